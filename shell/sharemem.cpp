/*
 * Creates or opens named shared memory, maps it and keeps the blocks in a doubly linked list in
 * order of creation. A block joins the list only once its view exists and leaves it on
 * destruction, so a listed block has a view. Lookups by name go through one search of that list.
 */
#include "shell/sharemem.h"

#include "outside/corekit/corekit.h"
#include "platform/kernel.h"

namespace {

ShareMem* s_head = nullptr;

}  // namespace

ShareMem::ShareMem(const char* name, uint32_t size) {
    // Owner-only: the platform's named mappings are readable and writable
    // by this user alone.
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
    // Read at once, since later calls may replace it; after a success it still tells a new block
    // from an existing one.
    const DWORD error = GetLastError();
    if (!mapping) {
        debug("WARNING: ShareMem: cannot create \"%s\" (error %u)", name ? name : "", error);
        return;
    }
    void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0);
    if (!view) {
        debug("WARNING: ShareMem: cannot map \"%s\" (error %u)", name ? name : "", GetLastError());
        CloseHandle(mapping);
        return;
    }
    mapping_ = mapping;
    view_ = view;
    lstrcpynA(name_, name ? name : "", sizeof name_);
    size_ = size;
    if (error != ERROR_ALREADY_EXISTS) std::memset(view_, 0, size_);
    // Append to the list.
    ShareMem** link = &s_head;
    while (*link) {
        previous_ = *link;
        link = &(*link)->next_;
    }
    *link = this;
}

ShareMem::~ShareMem() {
    // The view is set only when construction succeeded, so a block without one was never linked
    // and has nothing to release.
    if (view_) {
        if (previous_) previous_->next_ = next_;
        if (next_) next_->previous_ = previous_;
        if (s_head == this) s_head = next_;
        UnmapViewOfFile(view_);
        CloseHandle(mapping_);
    }
    previous_ = next_ = nullptr;
    view_ = nullptr;
    mapping_ = nullptr;
}

ShareMem* ShareMem::FindBlock(const char* name) {
    for (ShareMem* block = s_head; block; block = block->next_)
        if (lstrcmpiA(block->name_, name) == 0) return block;
    return nullptr;
}

void* ShareMem::Find(const char* name) {
    ShareMem* block = FindBlock(name);
    return block ? block->view_ : nullptr;
}

bool ShareMem::Copy(const char* name, uint32_t offset, void* out, uint32_t bytes) {
    ShareMem* block = FindBlock(name);
    if (!block) return false;
    // Testing offset first keeps the subtraction from wrapping. With size 16 and offset 12, a read
    // of 4 bytes passes and one of 8 is refused.
    if (offset > block->size_ || bytes > block->size_ - offset) {
        Refuse(name, offset);
        return false;
    }
    // One copy: another process may change the block meanwhile.
    std::memcpy(out, static_cast<const char*>(block->view_) + offset, bytes);
    return true;
}

void ShareMem::Refuse(const char* name, uint32_t offset) {
    debug("WARNING: ShareMem: value at %u of \"%s\" refused", offset, name);
}
