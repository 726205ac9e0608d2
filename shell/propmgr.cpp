/*
 * Turns the resource block of object records into usable records in place and answers questions
 * about them. Load finds the archive and passes the block to Install, where FixUp checks the
 * arrays and hardpoint tables before ConstructRecord writes into any record, then checks the
 * wreckage lists and fills the index. Index entries point into the block and are good until
 * Release. Construction must run once per block: a second pass would double extents and convert
 * angles again. The record methods find their fields through the kind written at construction.
 */
#include "shell/propmgr.h"

#include <algorithm>
#include <utility>
#include <vector>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "shell/resource.h"

PropertyManager* PropertyManager::s_instance = nullptr;

namespace {

constexpr float kDegreesToRadians = 0.017453293f;
constexpr uint32_t kArcSlot = 0x41524331;        // "ARC1": an arc, fixed up
constexpr uint32_t kHardpointSlot = 0x48505431;  // "HPT1": a hardpoint, fixed up
// The index is built array by array in this order.
constexpr int kIndexOrder[kPropertyKinds] = {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 13, 2};

const PropertyArc kZeroArc = {};
// 0xFFFF is "no type" everywhere else; no list can hold that index.
constexpr int kNoType = 0xFFFF;

template <class T>
T* At(uint8_t* record, int offset) {
    return reinterpret_cast<T*>(record + offset);
}

float Degrees(float degrees) { return degrees * kDegreesToRadians; }

// Raw fixed point has 256 steps per unit, the scale ConstructBase divides by: 1.5 units give 384.
int32_t RawOf(float units) { return Fint(units).Raw(); }

void LoadName(int32_t id, char* name) {
    if (id >= 1) SystemSettings::WindowsLoadString(static_cast<UINT>(id), name, ObjectProperty::kNameLength);
}

// Whole units of a float from the file, saturated (NaN gives 0).
int32_t WholeUnits(float value) {
    if (value != value) return 0;
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The base part's construction: names, extents and the bounding radius.
void ConstructBase(ObjectProperty& p) {
    std::fill(std::begin(p.fullExtent), std::end(p.fullExtent), 0);
    p.radius = 0.0f;
    p.radiusUnits = 0;
    p.halfThirdExtent = RawOf(p.extent[2]);
    // The names in the file end within their fields, whatever they hold.
    for (char* name : {p.displayName, p.shortName, p.longName}) name[ObjectProperty::kNameLength - 1] = '\0';
    // Short, then long, then display name, since each falls back on the one before. With neither a
    // long nor a display id, a short name "Truck" of type 12 gives "Truck" and "Truck (12)".
    LoadName(p.shortNameId, p.shortName);
    if (p.longNameId >= 1)
        LoadName(p.longNameId, p.longName);
    else
        std::snprintf(p.longName, sizeof p.longName, "%s", p.shortName);
    if (p.displayNameId >= 1)
        LoadName(p.displayNameId, p.displayName);
    else if (std::snprintf(p.displayName, sizeof p.displayName, "%s (%d)", p.longName, p.type) < 0)
        p.displayName[0] = '\0';

    // Both branches end with a full third extent and its fixed-point half. A full 20 in the file
    // stays 20 and gives a half of 2560; a half of 10 becomes 20 and gives the same 2560.
    if (p.thirdIsFull) {
        p.halfThirdExtent = RawOf(p.extent[2] / 2.0f);
    } else {
        p.extent[2] *= 2.0f;
    }
    // Doubled in 64 bits, because twice a large half does not fit an int32; the result is clamped
    // instead of wrapping.
    p.fullExtent[2] = static_cast<int32_t>(std::clamp<int64_t>(2 * int64_t{p.halfThirdExtent}, INT32_MIN, INT32_MAX));
    // The largest of the three half-extents; ties go to the later one.
    float radius = p.extent[0];
    // The first two extents are still halves here; the loop below doubles them, so the radius has
    // to come first. Half-extents 10, 4 and 6 give a radius of 10, the largest and not the
    // diagonal.
    if (p.extent[1] >= radius) radius = p.extent[1];
    const float third = static_cast<float>(p.halfThirdExtent) / 256.0f;
    if (third >= radius) radius = third;
    p.radius = radius;
    p.radiusUnits = WholeUnits(radius);
    for (int axis = 0; axis < 2; ++axis) {
        p.extent[axis] *= 2.0f;
        p.fullExtent[axis] = RawOf(p.extent[axis]);
    }
}

void FixArc(PropertyArc& arc, ObjectProperty& base) {
    arc.slot = kArcSlot;
    for (float& angle : arc.angles) angle = Degrees(angle);
    if (arc.value == 0) arc.value = 200;
    base.largestArcRange = std::max(base.largestArcRange, arc.range);
}

// Copies 24 + 9 * 24 = 240 bytes. The three sets occupy separate parts of the record, so the
// memcpy ranges do not overlap.
void CopyBlockSet(uint8_t* record, PropertyBlockSet to, PropertyBlockSet from) {
    std::memcpy(record + to.first, record + from.first, kPropertyBlockSize);
    std::memcpy(record + to.rest, record + from.rest, kPropertyBlockSize * kPropertyBlocksAfterFirst);
}

// The kind-specific steps after the base construction (the prefix angles
// of kinds with the base part at an offset come first).
void ConstructRecord(uint8_t* record, int kind) {
    const PropertyKind& k = PropertyKindOf(kind);
    auto& base = *At<ObjectProperty>(record, k.baseOffset);
    // Written before the other steps, since Hardpoints, HardpointCount and Record look the kind
    // up, and a wrong one would pick the wrong row of the kind table or none.
    base.kind = static_cast<uint32_t>(kind);
    // Angles of these kinds lie in front of the base part: kind 7 has them at 40 and 44 and its
    // base at 68.
    const bool prefixAngles = k.baseOffset != 0;
    auto convertAngles = [&] {
        for (uint16_t offset : k.angles)
            if (offset) *At<float>(record, offset) = Degrees(*At<float>(record, offset));
    };
    if (prefixAngles) convertAngles();
    ConstructBase(base);
    if (k.hardpoints) {
        auto* table = base.Hardpoints();
        for (int i = 0; i < base.HardpointCount(); ++i) const_cast<PropertyHardpoint*>(table)[i].slot = kHardpointSlot;
    }
    // The third arc of an aircraft, at 1040, is handled here, so its angles are left out of the
    // kind's angle list and converted once.
    for (uint16_t offset : k.arcs)
        if (offset) FixArc(*At<PropertyArc>(record, offset), base);
    if (k.clearedByte) record[k.clearedByte] = 0;
    if (k.aircraft) {
        auto& aircraft = *At<AircraftPerformance>(record, 960);
        for (auto& entry : aircraft.rates) entry.rate = Degrees(entry.rate);
    }
    if (!prefixAngles) convertAngles();
    if (k.aircraft) {
        // The whole-degree value at 1004 stays in degrees (truncating its
        // radians would keep nothing); WholeDegreesInRadians converts.
        auto& aircraft = *At<AircraftPerformance>(record, 960);
        aircraft.scaled1028 *= static_cast<float>(aircraft.topSpeedB);
    }
    // Done last, so the current set starts as a copy of the backup, whatever the file held there.
    if (k.blockSets) CopyBlockSet(record, kBackupBlockSet, kCurrentBlockSet);
}

// Compares against the room left after p rather than forming p + bytes, which could run past the
// address range. In a block of 1000, p at 900 with 200 bytes fails, as only 100 are left.
bool Inside(const uint8_t* block, size_t size, const uint8_t* p, size_t bytes) {
    return p >= block && p <= block + size && bytes <= size_t(block + size - p);
}

// A record's wreckage lists: types for every piece, values (when there are
// any) as many, both inside the block and aligned.
bool WreckageFits(const uint8_t* block, size_t size, const ObjectProperty& base) {
    const int32_t count = base.wreckCount;
    if (count < 0) return false;
    if (count == 0) return true;
    const auto* types = reinterpret_cast<const uint8_t*>(base.wreckTypes.get());
    const auto* values = reinterpret_cast<const uint8_t*>(base.wreckValues.get());
    if (!types || reinterpret_cast<uintptr_t>(types) % 2 != 0 || !Inside(block, size, types, size_t(count) * 2))
        return false;
    return base.wreckValues.isNull() ||
           (values && reinterpret_cast<uintptr_t>(values) % 4 == 0 && Inside(block, size, values, size_t(count) * 4));
}

}  // namespace

// ---- records -----------------------------------------------------------------

uint8_t* ObjectProperty::Record() { return reinterpret_cast<uint8_t*>(this) - PropertyKindOf(kind).baseOffset; }
// Steps back from the base part to the record start: 68 bytes for kind 7, 0 where the base comes
// first. The kind must be 1 to 14.
const uint8_t* ObjectProperty::Record() const {
    return reinterpret_cast<const uint8_t*>(this) - PropertyKindOf(kind).baseOffset;
}
int ObjectProperty::RecordSize() const { return PropertyKindOf(kind).recordSize; }

const PropertyArc& ObjectProperty::Arc(int index) const {
    const uint16_t offset = index >= 0 && index < 3 ? PropertyKindOf(kind).arcs[index] : 0;
    return offset ? *reinterpret_cast<const PropertyArc*>(Record() + offset) : kZeroArc;
}

int32_t ObjectProperty::Limit(int index) const {
    const uint16_t offset = PropertyKindOf(kind).limits;
    if (!offset || index < 0 || index > 1) return kNoLimit;
    return reinterpret_cast<const int32_t*>(Record() + offset)[index];
}

int ObjectProperty::HardpointCount() const {
    if (!PropertyKindOf(kind).hardpoints) return 0;
    return *reinterpret_cast<const int32_t*>(Record() + 888);
}

const PropertyHardpoint* ObjectProperty::Hardpoints() const {
    if (!PropertyKindOf(kind).hardpoints) return nullptr;
    return reinterpret_cast<const Addr32<const PropertyHardpoint>*>(Record() + 884)->get();
}

// Walks the table counting stations: an entry numbered 0 opens the next one, and the first entry
// opens station 0 whatever its number. With numbers 0, 1, 2, 0, 1, station 1 number 1 is entry 4.
// The walk stops once past the wanted station.
const PropertyHardpoint* ObjectProperty::FindHardpoint(int station, int number) const {
    const PropertyHardpoint* table = Hardpoints();
    int current = -1;
    for (int i = 0; table && i < HardpointCount(); ++i) {
        if (table[i].number == 0 || i == 0) ++current;
        if (current > station) break;
        if (current == station && table[i].number == number) return &table[i];
    }
    return nullptr;
}

bool ObjectProperty::CanEngage(const WOFlags& target, const EngageMask* masks, int count) const {
    const uint8_t* record = Record();
    const int size = RecordSize();
    const bool onGround = target.HasState(WOFlags::kOnGround);
    // Records of 941 bytes or fewer, such as the 888 of kind 1, do not reach this byte and carry
    // no such limit.
    if (size > kGroundTargetsOnlyByte && record[kGroundTargetsOnlyByte] && !onGround) return false;
    if (size > kAirTargetsOnlyByte && record[kAirTargetsOnlyByte] && onGround) return false;
    for (int i = 0; i < count; ++i)
        if (target.WithinFunction(masks[i].category, masks[i].subcategory, masks[i].function)) return true;
    return false;
}

void ObjectProperty::SelectBlockSet(bool alternative) {
    if (!PropertyKindOf(kind).blockSets) return;
    // Overwrites the current set, so changes made to it since the last copy are lost; the two
    // source sets stay as they are.
    CopyBlockSet(Record(), kCurrentBlockSet, alternative ? kAlternativeBlockSet : kBackupBlockSet);
}

float ProjectedSize(float a, float b, float c) {
    return std::sqrt(a * a + b * b + c * c) / (std::tan(0.6108652353286743f) / 320.0f);
}

// ---- the manager ---------------------------------------------------------------------

bool PropertyManager::FixUp(size_t size) {
    auto* block = reinterpret_cast<uint8_t*>(header_);
    // Every array lies inside the block, after the header and apart from
    // the others: construction writes into the records.
    std::vector<std::pair<const uint8_t*, const uint8_t*>> spans;
    for (int kind = 1; kind <= kPropertyKinds; ++kind) {
        const PropertyHeader::Array& array = header_->arrays[kind - 1];
        const size_t recordSize = PropertyKindOf(kind).recordSize;
        // An empty array may hold any address, as the loops below read no record of it.
        if (array.count == 0) continue;
        uint8_t* first = array.first.get();
        if (array.count < 0 || !first || reinterpret_cast<uintptr_t>(first) % 4 != 0 ||
            first < block + sizeof(PropertyHeader) || !Inside(block, size, first, size_t(array.count) * recordSize)) {
            debug("ERROR: %s: array %d (%d records) does not fit the resource\n", kArchive, kind, array.count);
            return false;
        }
        spans.emplace_back(first, first + size_t(array.count) * recordSize);
    }
    // Once sorted by start, only neighbours need comparing. Arrays may touch: one ending at byte
    // 1036 and the next starting there pass.
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i) {
        if (spans[i].first < spans[i - 1].second) {
            debug("ERROR: %s: two arrays of records overlap\n", kArchive);
            return false;
        }
    }
    // Hardpoint tables, which construction writes into, lie outside every
    // array and the header, so that no record's own words and no array's
    // place change under it.
    auto outsideArrays = [&](const uint8_t* from, const uint8_t* to) {
        for (const auto& [first, last] : spans)
            if (from < last && first < to) return false;
        return true;
    };
    for (int kind = 1; kind <= kPropertyKinds; ++kind) {
        const PropertyHeader::Array& array = header_->arrays[kind - 1];
        if (!PropertyKindOf(kind).hardpoints) continue;
        for (int i = 0; i < array.count; ++i) {
            uint8_t* record = array.first.get() + i * PropertyKindOf(kind).recordSize;
            // Read by offset, since HardpointCount and Hardpoints depend on the kind, which
            // construction has yet to write.
            const int32_t count = *At<int32_t>(record, 888);
            const auto* table = At<Addr32<uint8_t>>(record, 884)->get();
            const size_t bytes = size_t(count > 0 ? count : 0) * sizeof(PropertyHardpoint);
            if (count < 0 || (count > 0 && (!table || reinterpret_cast<uintptr_t>(table) % 4 != 0 ||
                                            table < block + sizeof(PropertyHeader) ||
                                            !Inside(block, size, table, bytes) || !outsideArrays(table, table + bytes)))) {
                debug("ERROR: %s: the hardpoints of record %d of array %d do not fit the resource\n", kArchive, i,
                      kind);
                return false;
            }
        }
    }
    // From here on the block is modified, so a later failure cannot leave it for another try;
    // Install frees it.
    for (int kind = 1; kind <= kPropertyKinds; ++kind) {
        const PropertyHeader::Array& array = header_->arrays[kind - 1];
        for (int i = 0; i < array.count; ++i) ConstructRecord(array.first.get() + i * PropertyKindOf(kind).recordSize, kind);
    }
    // The wreckage lists are only read: checked as the records stand after
    // construction.
    for (int kind = 1; kind <= kPropertyKinds; ++kind) {
        const PropertyHeader::Array& array = header_->arrays[kind - 1];
        for (int i = 0; i < array.count; ++i) {
            uint8_t* record = array.first.get() + i * PropertyKindOf(kind).recordSize;
            if (!WreckageFits(block, size, *At<ObjectProperty>(record, PropertyKindOf(kind).baseOffset))) {
                debug("ERROR: %s: the wreckage of record %d of array %d does not fit the resource\n", kArchive, i,
                      kind);
                return false;
            }
        }
    }
    for (int kind : kIndexOrder) {
        const PropertyHeader::Array& array = header_->arrays[kind - 1];
        const PropertyKind& k = PropertyKindOf(kind);
        for (int i = 0; i < array.count; ++i) {
            auto* record = At<ObjectProperty>(array.first.get() + i * k.recordSize, k.baseOffset);
            const int type = record->type;
            // Type 0xFFFF would make 65536 index entries, one more than the 16-bit indexCount can
            // store.
            if (type == kNoType) {
                debug("ERROR: %s: object %s has no type number; left out\n", kArchive, record->displayName);
                continue;
            }
            // Should debugFatal return, the later record in kIndexOrder takes the entry from the
            // earlier one.
            if (type < index_.Count() && index_[type])
                debugFatal("ERROR: object %s(%d) has same id as object %s\n", record->displayName, type,
                           index_[type]->displayName);
            index_.SetAt(type, record);
        }
    }
    index_.ShrinkWrap();
    header_->indexCapacity = static_cast<uint16_t>(index_.Capacity());
    header_->indexCount = static_cast<uint16_t>(index_.Count());
    header_->indexList.setWord(0);
    return true;
}

bool PropertyManager::Load() {
    if (s_instance) return true;
    const char* path = FileSettings::Find(kArchive, false);
    if (!path || ResAdd(path, 1) < 0) {
        debug("WARNING: the object property database %s is missing\n", kArchive);
        return false;
    }
    void* data = ResLoad(kResourceId);
    return Install(data, data ? static_cast<size_t>(ResSize(kResourceId)) : 0);
}

bool PropertyManager::Install(void* data, size_t size) {
    // A second block is not needed: it is freed and the first manager stays, so records already
    // handed out remain valid.
    if (s_instance) {
        ResFree(data);
        return true;
    }
    if (!data || size < sizeof(PropertyHeader) || reinterpret_cast<uintptr_t>(data) % 4 != 0) {
        debug("ERROR: %s: resource %d is missing or too short\n", kArchive, kResourceId);
        ResFree(data);
        return false;
    }
    auto* manager = new PropertyManager(static_cast<PropertyHeader*>(data));
    if (!manager->FixUp(size)) {
        delete manager;
        ResFree(data);
        return false;
    }
    // Published only now, so Instance never returns a manager whose index is incomplete.
    s_instance = manager;
    return true;
}

// Records returned by Get lie in the block freed here, so no pointer to one may be used
// afterwards.
void PropertyManager::Release() {
    if (!s_instance) return;
    ResFree(s_instance->header_);
    delete s_instance;
    s_instance = nullptr;
}

void PropertyManager::SetViewScale(int width, float fieldOfView) {
    // A width of 640 and a field of view of pi/2 radians give k of about 0.001565, so a record
    // whose full diagonal is 10 gets d of about 6390 and a viewScale of about 40.8 million.
    const double halfWidth = width / 2.0;
    const double s = std::sin(fieldOfView / 2.0);
    double k = std::cos(fieldOfView / 2.0) / halfWidth / (1.0 / s - s / halfWidth);
    // A field of view of 0 gives k = 0, and a width of 0 gives no finite k; the fallback keeps the
    // division by k below usable.
    if (k == 0.0 || !std::isfinite(k)) k = 1e-5;
    for (ObjectProperty* p : index_) {
        if (!p) continue;
        const double size = std::sqrt(double(p->extent[0]) * p->extent[0] + double(p->extent[1]) * p->extent[1] +
                                      double(p->extent[2]) * p->extent[2]);
        const double d = std::max(1.0, size / k);
        p->viewScale = static_cast<float>(d * d);
    }
}

// A database whose highest type is 0 also gives 0, so the result alone does not show that loading
// failed.
extern "C" int PropertyManagerMaxType() {
    if (!PropertyManager::Instance() && !PropertyManager::Load()) return 0;
    return static_cast<uint16_t>(PropertyManager::Instance()->TypeCount() - 1);
}
