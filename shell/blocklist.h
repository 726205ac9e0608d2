// BlockList: the program's growable array. It grows and shrinks in blocks of
// GrowBy elements and keeps a 16-bit capacity and count, so a list holds at
// most 65535 elements. Unused slots hold a default-constructed element.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace blocklistdetail {

constexpr int kMaxCapacity = 65535;

// The debug reports, each switched by its environment variable at the moment
// of the change.
void ReportGrow(int oldCapacity, int newCapacity, size_t elementSize);
void ReportShrink(int oldCapacity, int newCapacity, size_t elementSize);
void ReportShrinkWrap(int capacity, int count, size_t elementSize);
// An index no 16-bit list can hold ends the program.
[[noreturn]] void IndexTooLarge(long index);
void CheckAllocation(const void* block);

}  // namespace blocklistdetail

// A and B only keep the layout of the lists that cross library interfaces.
template <class T, int GrowBy = 10, int A = 0, int B = 1>
class BlockList {
    static_assert(GrowBy > 0);

public:
    BlockList() = default;
    ~BlockList() { delete[] array_; }
    BlockList(const BlockList& o) { *this = o; }
    BlockList& operator=(const BlockList& o) {
        if (this == &o) return *this;
        Clear();
        if (o.capacity_ > 0) {
            array_ = Allocate(o.capacity_);
            for (int i = 0; i < o.count_; ++i) array_[i] = o.array_[i];
            capacity_ = o.capacity_;
            count_ = o.count_;
        }
        return *this;
    }
    BlockList(BlockList&& o) noexcept { Swap(o); }
    BlockList& operator=(BlockList&& o) noexcept {
        if (this != &o) {
            Clear();
            Swap(o);
        }
        return *this;
    }

    // Stores the value at index, growing the list when needed. Returns the new
    // count when the list got longer, else the index.
    int SetAt(int index, const T& value) {
        assert(index >= 0);
        if (index >= capacity_) Reallocate(GrownCapacity(index + 1), true);
        array_[index] = value;
        if (index >= count_) {
            count_ = static_cast<uint16_t>(index + 1);
            return count_;
        }
        return index;
    }
    void Append(const T& value) { SetAt(count_, value); }
    // Room for at least n elements.
    void Grow(int n) {
        if (n > capacity_) Reallocate(GrownCapacity(n), true);
    }

    T& At(int index) {
        assert(index >= 0 && index < capacity_);
        return array_[index];
    }
    const T& At(int index) const {
        assert(index >= 0 && index < capacity_);
        return array_[index];
    }
    T& operator[](int index) { return At(index); }
    const T& operator[](int index) const { return At(index); }

    int Count() const { return count_; }
    int Capacity() const { return capacity_; }
    static constexpr int FirstIndex() { return 0; }
    int LastIndex() const { return count_ - 1; }
    // The not-found index of searches.
    static constexpr int InvalidIndex() { return -1; }

    T* begin() { return array_; }
    T* end() { return array_ + count_; }
    const T* begin() const { return array_; }
    const T* end() const { return array_ + count_; }

    // Moves the last element into index; the last one out frees the storage.
    void RemoveAtSwap(int index) {
        assert(index >= 0 && index < count_);
        if (count_ == 1) {
            Clear();
            return;
        }
        const int last = count_ - 1;
        if (index != last) array_[index] = std::move(array_[last]);
        array_[last] = T();
        --count_;
    }
    // Removes first..last inclusive. Emptying frees the storage; removing a
    // range (not a single element) shrinks when more than a block is spare.
    void RemoveRange(int first, int last) {
        assert(first >= 0 && first <= last && last < count_);
        const int removed = last - first + 1;
        if (removed == count_) {
            Clear();
            return;
        }
        for (int i = last + 1; i < count_; ++i) array_[i - removed] = std::move(array_[i]);
        for (int i = count_ - removed; i < count_; ++i) array_[i] = T();
        count_ = static_cast<uint16_t>(count_ - removed);
        if (removed > 1 && capacity_ - count_ > GrowBy) Reallocate((count_ / GrowBy) * GrowBy + GrowBy, false);
    }
    // Storage for exactly the elements in use.
    void ShrinkWrap() {
        if (capacity_ == count_) return;
        blocklistdetail::ReportShrinkWrap(capacity_, count_, sizeof(T));
        if (count_ == 0)
            Clear();
        else
            Reallocate(count_, false, false);
    }
    void Clear() {
        delete[] array_;
        array_ = nullptr;
        capacity_ = 0;
        count_ = 0;
    }

private:
    // The next multiple of the step strictly above needed - 1 (an index of 19
    // with step 20 gives 40), at most 65535.
    static int GrownCapacity(long needed) {
        if (needed > blocklistdetail::kMaxCapacity) blocklistdetail::IndexTooLarge(needed - 1);
        const long grown = (needed / GrowBy) * GrowBy + GrowBy;
        return grown > blocklistdetail::kMaxCapacity ? blocklistdetail::kMaxCapacity : static_cast<int>(grown);
    }
    static T* Allocate(int capacity) {
        T* block = new (std::nothrow) T[capacity]();
        blocklistdetail::CheckAllocation(block);
        return block;
    }
    void Reallocate(int capacity, bool growing, bool report = true) {
        if (report) {
            if (growing)
                blocklistdetail::ReportGrow(capacity_, capacity, sizeof(T));
            else
                blocklistdetail::ReportShrink(capacity_, capacity, sizeof(T));
        }
        T* block = Allocate(capacity);
        for (int i = 0; i < count_; ++i) block[i] = std::move(array_[i]);
        delete[] array_;
        array_ = block;
        capacity_ = static_cast<uint16_t>(capacity);
    }
    void Swap(BlockList& o) noexcept {
        std::swap(capacity_, o.capacity_);
        std::swap(count_, o.count_);
        std::swap(array_, o.array_);
    }

    uint16_t capacity_ = 0;
    uint16_t count_ = 0;
    T* array_ = nullptr;
};
