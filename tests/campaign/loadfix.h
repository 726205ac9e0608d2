// Standard loadouts for tests: records the loadout writer lays out, copied
// into a low-arena block with their words relocated and built in place, as
// the tables' loaders do.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "campaign/loadout.h"
#include "platform/arena.h"
#include "tools/loadout/loadoutwriter.h"

namespace loadfix {

// A relocated copy of a blob in the low arena.
class Block {
public:
    explicit Block(const nob::Blob& blob) : size_(blob.size()) {
        data_ = static_cast<uint8_t*>(platform::LowAllocZeroed(size_ ? size_ : 1));
        std::memcpy(data_, blob.bytes().data(), size_);
        const uint32_t base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data_));
        for (const uint32_t at : blob.relocations()) {
            uint32_t word = 0;
            std::memcpy(&word, data_ + at, 4);
            word += base;
            std::memcpy(data_ + at, &word, 4);
        }
    }
    ~Block() { platform::LowFree(data_); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// The aircraft records (list words at 0 and 4) and single types' entries
// (at 8 and 12) of `types`, built in place.
class Records {
public:
    static constexpr size_t kHeader = 16;

    static nob::Blob Layout(const std::vector<loadouts::TypeLoadouts>& types) {
        nob::Blob blob;
        blob.Append(std::string(kHeader, '\0'));
        loadouts::AppendAircraft(blob, 0, types);
        loadouts::AppendTypeEntries(blob, 8, types);
        return blob;
    }

    explicit Records(const std::vector<loadouts::TypeLoadouts>& types,
                     const LoadoutTypes& objectTypes = LoadoutTypes::Database())
        : Records(Layout(types), objectTypes) {}
    Records(const nob::Blob& blob, const LoadoutTypes& objectTypes) : block_(blob), built_(block_.data(), block_.size()) {
        ok_ = built_.AddAircraft(First(0), Count(4), "aircraft loadouts");
        ok_ = built_.AddTyped(First(8), Count(12), "type loadouts") && ok_;
        ok_ = built_.Build(objectTypes) && ok_;
    }
    ~Records() {
        if (Installed() == this) Uninstall();
        built_.Destroy();
    }
    Records(const Records&) = delete;
    Records& operator=(const Records&) = delete;

    bool Built() const { return ok_; }
    const AircraftLoadouts* Aircraft(int type) const {
        for (int32_t i = 0; i < Count(4); ++i) {
            const auto* record = reinterpret_cast<const AircraftLoadouts*>(static_cast<uint8_t*>(First(0)) +
                                                                            AircraftLoadouts::kRecordSize * size_t(i));
            if (record->ObjectType() == type) return record;
        }
        return nullptr;
    }
    const Loadout* Single(int type) const {
        for (int32_t i = 0; i < Count(12); ++i) {
            const auto* record = static_cast<const TypeLoadoutRecord*>(First(8)) + i;
            if (record->type == type) return record->Composition();
        }
        return nullptr;
    }
    StandardLoadouts Of(int type) const { return {Aircraft(type), Aircraft(type) ? nullptr : Single(type)}; }

    // The campaign serves these while they live (or until Uninstall).
    void Install() {
        Installed() = this;
        standardloadouts::Install([](int type, int) { return Installed() ? Installed()->Of(type) : StandardLoadouts{}; });
    }
    static void Uninstall() {
        Installed() = nullptr;
        standardloadouts::Install(nullptr);
    }

private:
    static Records*& Installed() {
        static Records* installed = nullptr;
        return installed;
    }
    void* First(size_t at) const {
        uint32_t word = 0;
        std::memcpy(&word, block_.data() + at, 4);
        return reinterpret_cast<void*>(uintptr_t{word});
    }
    int32_t Count(size_t at) const {
        int32_t count = 0;
        std::memcpy(&count, block_.data() + at, 4);
        return count;
    }

    Block block_;
    LoadoutBlock built_;
    bool ok_ = true;
};

// Short forms of the writer's records for tests.
inline loadouts::Entry E(uint16_t type, int count, const std::vector<LoadoutPair>& pairs = {}) {
    loadouts::Entry entry;
    entry.type = type;
    entry.count = static_cast<uint16_t>(count);
    for (const LoadoutPair& p : pairs) entry.pairs.push_back({p.hardpoint, p.position});
    return entry;
}
// The first `weapons` entries are weapon entries, the rest rack entries.
inline loadouts::Composition C(int mission, int weapons, const std::vector<loadouts::Entry>& entries,
                               uint16_t fuel = 0, uint8_t loadoutByte = 0) {
    loadouts::Composition c;
    c.mission = mission;
    c.fuel = fuel;
    c.loadoutByte = loadoutByte;
    for (size_t i = 0; i < entries.size(); ++i) (int(i) < weapons ? c.weapons : c.racks).push_back(entries[i]);
    return c;
}

// The standard loadouts the campaign serves, by object type: a type added
// again replaces its loadouts (the records are built anew each time).
class Served {
public:
    static void Add(const loadouts::TypeLoadouts& type) {
        auto& all = Types();
        for (auto it = all.begin(); it != all.end(); ++it)
            if (it->type == type.type) {
                all.erase(it);
                break;
            }
        all.push_back(type);
        Current().reset();
        Current() = std::make_unique<Records>(all);
        Current()->Install();
    }
    static void Clear() {
        Types().clear();
        Current().reset();
        Records::Uninstall();
    }

private:
    static std::vector<loadouts::TypeLoadouts>& Types() {
        static std::vector<loadouts::TypeLoadouts> types;
        return types;
    }
    static std::unique_ptr<Records>& Current() {
        static std::unique_ptr<Records> current;
        return current;
    }
};

}  // namespace loadfix
