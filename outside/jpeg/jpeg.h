// jpeg: the JPEG decoding queue. Sources are JPEG images in memory, each
// decoded into a caller's block of 8-bit palette indices; Process decodes
// the waiting sources in the order they were added and tells each one's
// caller through its completion callback. Decoding is libjpeg-turbo's; how
// colours become indices is README.md's palette rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

class Palette;

class JpegQueue {
public:
    // (the source's user value, true when the image was decoded whole).
    // Called once per source, from Process, also for a source refused.
    using Callback = void (*)(void* user, bool decoded);
    // The indexed form's completion: (the source's index, its user value,
    // true when decoded whole).
    using IndexCallback = void (*)(int32_t index, void* user, bool decoded);

    struct Source {
        const uint8_t* data = nullptr;  // must stay until the callback
        size_t size = 0;
        uint8_t* destination = nullptr;  // width x height indices, rows top-down
        int width = 0, height = 0;
        const Palette* palette = nullptr;  // null: grey levels are the indices
        Callback callback = nullptr;
        void* user = nullptr;
        // The indexed form: the index a source is known by, its completion.
        int32_t index = -1;
        IndexCallback indexCallback = nullptr;
    };

    JpegQueue() = default;
    // Sources still waiting are dropped without their callbacks.
    ~JpegQueue() = default;
    JpegQueue(const JpegQueue&) = delete;
    JpegQueue& operator=(const JpegQueue&) = delete;

    // Queues a source; false (logged, nothing queued) without data, a
    // destination or a size.
    bool AddSource(const Source& source);
    // Decodes at most maxSources waiting sources, and starts no further one
    // once budgetMicroseconds have passed; returns how many finished.
    int Process(int maxSources, int64_t budgetMicroseconds);
    // Drops a waiting source of that user value without its callback; false
    // when none waits.
    bool Cancel(void* user);
    // The indexed form the terrain pages and the moving map use: a source of
    // size bytes decoded into width x height indices of the palette (null:
    // grey levels), known by its index; false (logged, nothing queued) as
    // AddSource.
    bool Add(const uint8_t* data, size_t size, uint8_t* destination, int width, int height, const Palette* palette,
             int32_t index, void* user, IndexCallback callback);
    // Drops every waiting source of that index without its completion; false
    // when none waits.
    bool RemoveFromQueue(int32_t index);
    // The compressed data a waiting source of that index decodes; null when
    // none waits.
    const uint8_t* DataOf(int32_t index) const;
    int Pending() const { return static_cast<int>(waiting_.size()); }

private:
    std::deque<Source> waiting_;
};

// Decodes one image into the source's destination, which is first cleared
// to black (see README.md); false, logged, for data that is not one whole
// JPEG image or that cannot fit. The queue's work, for callers that decode
// at once.
bool DecodeJpeg(const JpegQueue::Source& source);

// The index a colour becomes (README.md's palette rule).
uint8_t JpegIndexOf(const Palette* palette, int r, int g, int b);
