// The render manager's 3-D scene. First form: the debug switches the shell's
// debug keys send; with nothing drawn yet each does nothing.
#pragma once

class SceneGraph {
public:
    // Raise or lower the detail regulator's lower bound by one terrain step.
    void IncLODScale(int value, int ignored) { (void)value, (void)ignored; }
    void DecLODScale(int value, int ignored) { (void)value, (void)ignored; }
    void TogglePerspectiveCorrection(int value, int ignored) { (void)value, (void)ignored; }
    // Ordered 2x2 dithering of textures in the 8-bit fillers.
    void ToggleTextureDither(int value, int ignored) { (void)value, (void)ignored; }
    // The wire-frame and debug-output bits of the render context.
    void ToggleWireFrame(int value, int ignored) { (void)value, (void)ignored; }
    // Cases 1-6: the debug view offset moves by 0.01 along one of three
    // axes, plus and minus per axis.
    void MoveViewOffset(int direction) { (void)direction; }
};
