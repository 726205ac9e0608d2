// The debug model viewer of a flight, off when made. First form: it has no
// commands yet.
#pragma once

class ModelViewer {
public:
    ModelViewer() = default;
    ModelViewer(const ModelViewer&) = delete;
    ModelViewer& operator=(const ModelViewer&) = delete;
    void Command(const char* text) { (void)text; }
};

// Made at simulation start, deleted at the fly window's end.
inline ModelViewer* g_ModelViewer = nullptr;
