// Handle tables of the platform layer (internal). A handle is a number that
// is never reused, so a stale handle finds nothing instead of a newer
// object; the object lives while a handle or a user holds it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace platform::detail {

template <class T>
class HandleTable {
public:
    explicit HandleTable(uintptr_t first) : next_(first) {}

    uintptr_t Add(std::shared_ptr<T> object) {
        std::lock_guard<std::mutex> guard(lock_);
        uintptr_t handle = next_;
        next_ += 4;
        objects_.emplace(handle, std::move(object));
        return handle;
    }
    std::shared_ptr<T> Get(uintptr_t handle) const {
        std::lock_guard<std::mutex> guard(lock_);
        auto it = objects_.find(handle);
        return it == objects_.end() ? nullptr : it->second;
    }
    std::shared_ptr<T> Remove(uintptr_t handle) {
        std::lock_guard<std::mutex> guard(lock_);
        auto it = objects_.find(handle);
        if (it == objects_.end()) return nullptr;
        std::shared_ptr<T> object = std::move(it->second);
        objects_.erase(it);
        return object;
    }
    template <class Fn>
    void ForEach(Fn fn) const {
        std::lock_guard<std::mutex> guard(lock_);
        for (auto& [handle, object] : objects_) fn(handle, object);
    }

private:
    mutable std::mutex lock_;
    uintptr_t next_;
    std::unordered_map<uintptr_t, std::shared_ptr<T>> objects_;
};

// Everything a kernel HANDLE can name: files, searches, mutexes, file
// mappings, threads and events. Closing the last handle destroys it.
struct KernelObject {
    virtual ~KernelObject() = default;
    // Waitable objects override this: true when signalled within the time.
    virtual bool CanWait() const { return false; }
    virtual bool Wait(uint32_t /*milliseconds*/) { return false; }
};

HandleTable<KernelObject>& KernelHandles();

template <class T>
std::shared_ptr<T> GetKernel(void* handle) {
    return std::dynamic_pointer_cast<T>(KernelHandles().Get(reinterpret_cast<uintptr_t>(handle)));
}

inline void* AddKernel(std::shared_ptr<KernelObject> object) {
    return reinterpret_cast<void*>(KernelHandles().Add(std::move(object)));
}

}  // namespace platform::detail
