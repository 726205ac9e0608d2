// The model viewer of a flight: any object type's model shown in front of
// the player's aircraft, turned, moved nearer and farther, its detail
// distances read and set, through "mv " commands on the chat line. Off
// until switched on; replies go to the chat under "ModelViewer".
#pragma once

#include <cstdint>

struct ModelHandle;
struct ModelPart;
class WorldObject;

class ModelViewer {
public:
    static constexpr const char* kSender = "ModelViewer";
    static constexpr float kStartDistance = 50.0f;
    static constexpr int kMaxLevels = 10;

    ModelViewer() = default;
    ~ModelViewer();
    ModelViewer(const ModelViewer&) = delete;
    ModelViewer& operator=(const ModelViewer&) = delete;

    // One command, the text after "mv ".
    void Command(const char* text);
    // Once a frame while enabled: places and turns the model.
    void Update(float frameSeconds);

    bool Enabled() const { return enabled_; }
    bool Released() const { return released_; }
    bool Persistent() const { return persistent_; }
    float Distance() const { return distance_; }
    float Pitch() const { return pitch_; }
    float Yaw() const { return yaw_; }
    float Roll() const { return roll_; }
    const ModelHandle* Handle() const { return handle_; }
    int SelectedPart() const { return selectedPart_; }

private:
    void Reply(const char* format, ...);
    void ChooseModel(int type);
    void ReleaseCurrent();
    // Distance units ahead of the player's aircraft, turned by the angles.
    void Place(const WorldObject& player);
    // The model's parts turn as a propeller renderer's do; folding wings
    // fold once the game is 5 s old.
    void AnimateParts();
    // Tuning, keys read directly: Enter picks the next part; Alt, Ctrl or
    // Shift with the keypad's plus or minus moves its pivot by 0.1 along x,
    // y or z each frame; the pivot shows in the watches "X:", "Y:", "Z:".
    void TunePart(ModelPart* parts, int count);
    void Reset();
    // The detail switch distances of the current model's levels.
    int LevelCount() const;

    bool enabled_ = false, verbose_ = false, released_ = false, persistent_ = false;
    ModelHandle* handle_ = nullptr;
    float savedDistances_[kMaxLevels] = {};
    int savedCount_ = 0;
    float pitch_ = 0, yaw_ = 0, roll_ = 0;
    float distance_ = kStartDistance;
    float pitchRate_ = 0, yawRate_ = 0, rollRate_ = 0;
    float distanceRate_ = 0, distanceMin_ = 0, distanceMax_ = 0;
    int selectedPart_ = 0;
    bool enterDown_ = false;
};

// Made at simulation start, deleted at the fly window's end.
inline ModelViewer* g_ModelViewer = nullptr;
