#include "shell/woref.h"

namespace {
int liveCount = 0;
}  // namespace

WORef& WORef::operator=(WORef&& other) noexcept {
    if (this != &other) {
        Clear();
        object_ = other.object_;
        other.object_ = nullptr;
    }
    return *this;
}

// The new reference is taken before the old one goes, so setting the object
// a reference already holds never lets it be destroyed in between.
void WORef::Set(WorldObject* object) {
    if (object && woref::IsAlive(*object)) {
        woref::AddRef(*object);
        ++liveCount;
    } else {
        object = nullptr;
    }
    Clear();
    object_ = object;
}

WorldObject* WORef::Get() const {
    if (object_ && !woref::IsAlive(*object_)) Clear();
    return object_;
}

void WORef::Clear() const {
    if (!object_) return;
    WorldObject* object = object_;
    object_ = nullptr;
    --liveCount;
    woref::Release(*object);
}

int WORef::LiveCount() { return liveCount; }
