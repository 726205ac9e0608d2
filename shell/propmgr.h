// The object property database: one fixed-size record per object type,
// read in place from resource 3001 of objprop.nob (layout in
// README-objprop.md). The loader fixes the records up where they lie and builds
// an index by object-type number. Records have no behaviour table: the
// first word of a record's base part holds its kind (the number of its
// array, 1-14) and the kind-dependent answers dispatch on it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/addr32.h"
#include "shell/blocklist.h"
#include "shell/fint.h"
#include "shell/woflags.h"

// A sensor or weapon arc inside a record (28 bytes).
struct PropertyArc {
    uint32_t slot;       // written at load
    int32_t range;       // whole units
    uint8_t value;       // 0 in the file reads 200
    uint8_t pad[3];
    float angles[4];     // degrees in the file, radians after load
};
static_assert(sizeof(PropertyArc) == 28);

// One hardpoint of a type's hardpoint table (20 bytes).
struct PropertyHardpoint {
    uint32_t slot;        // written at load
    float position[3];    // whole units, object frame
    uint8_t number;       // within its station; 0 starts a station
    uint8_t loaded;       // the hardpoint carries a store
    uint8_t pad[2];
};
static_assert(sizeof(PropertyHardpoint) == 20);

// A target mask of CanEngage: the bits a target may have.
struct EngageMask {
    uint8_t category;
    uint8_t subcategory;
    uint8_t function;  // the three function bits, as a value 0-7
    uint8_t spare;
};
static_assert(sizeof(EngageMask) == 4);

// The base part every record holds (884 bytes). Fields marked "chosen" sit
// where this program's archive writer puts them; the others are fixed by
// the format.
struct ObjectProperty {
    uint32_t kind;              // 0: written at load
    uint16_t type;              // 4: the index key
    uint8_t explosionFlag;      // 6
    uint8_t remainsAfterDeath;  // 7 (chosen)
    uint8_t surfaceEffectFlag;  // 8
    uint8_t hardTarget;         // 9 (chosen)
    uint16_t hitPoints;         // 10 (chosen)
    int32_t displayNameId;      // 12
    int32_t shortNameId;        // 16
    int32_t longNameId;         // 20
    float extent[3];            // 24: half-extents in the file; after load the first two are full
    int32_t fullExtent[3];      // 36: computed, fixed point
    int32_t halfThirdExtent;    // 48: computed, fixed point
    float radius;               // 52: computed bounding radius, whole units
    int32_t radiusUnits;        // 56: computed, its integer part
    uint16_t armour;            // 60 (chosen)
    uint16_t value;             // 62 (chosen): the campaign's 16-bit value
    int32_t missionCount;       // 64 (chosen): instances in the current mission
    uint8_t thirdIsFull;        // 68: the third extent in the file is a full extent
    uint8_t valueShift;         // 69 (chosen): the value's shift
    uint8_t threat;             // 70 (chosen): a threat to aircraft (air defence)
    uint8_t pad71;
    float viewScale;            // 72: computed by SetViewScale
    int32_t wreckValue;         // 76
    int32_t modelId;            // 80 (chosen): model for the own side
    int32_t otherSideModelId;   // 84 (chosen): 0 none
    uint8_t category;           // 88
    uint8_t subcategory;        // 89
    uint8_t function;           // 90
    uint8_t radar;              // 91
    Addr32<uint16_t> wreckTypes;  // 92: the main wreck, then one type per piece
    int32_t wreckCount;           // 96
    Addr32<int32_t> wreckValues;  // 100: per piece
    int32_t fallbackModelId;      // 104 (chosen)
    uint8_t pad108[4];
    char displayName[255];        // 112
    char shortName[255];          // 367
    char longName[255];           // 622
    uint8_t pad877[3];
    int32_t largestArcRange;      // 880: computed

    static constexpr int kNameLength = 255;
    static constexpr int32_t kNoLimit = 0x7FFFFFFF;

    // The start of the whole record, and a field of it by record offset.
    uint8_t* Record();
    const uint8_t* Record() const;
    int RecordSize() const;

    bool IsValid() const { return true; }
    // The first, second and third arc; an all-zero arc for a kind without.
    const PropertyArc& Arc(int index) const;
    // The two integer limits; 0x7FFFFFFF for a kind without.
    int32_t Limit(int index) const;
    WOFlags Flags() const { return WOFlags::FromObjectType(category, subcategory, function, radar != 0); }
    Fint FullExtent(int axis) const { return Fint::FromRaw(fullExtent[axis]); }

    int HardpointCount() const;
    const PropertyHardpoint* Hardpoints() const;
    // The entry of hardpoint number on station (stations counted from 0 in
    // table order); null when there is none.
    const PropertyHardpoint* FindHardpoint(int station, int number) const;
    // True for the first mask that the target's category, subcategory and
    // function bits lie within, unless the record is limited to targets on
    // the ground (byte 941) or in the air (byte 942) and the target is not.
    bool CanEngage(const WOFlags& target, const EngageMask* masks, int count) const;
    // The player aircraft's alternative (flag) or backup store-block set
    // becomes the current one; nothing for other kinds.
    void SelectBlockSet(bool alternative);
};
static_assert(sizeof(ObjectProperty) == 884);
static_assert(offsetof(ObjectProperty, type) == 4 && offsetof(ObjectProperty, displayNameId) == 12);
static_assert(offsetof(ObjectProperty, extent) == 24 && offsetof(ObjectProperty, fullExtent) == 36);
static_assert(offsetof(ObjectProperty, halfThirdExtent) == 48 && offsetof(ObjectProperty, radius) == 52);
static_assert(offsetof(ObjectProperty, radiusUnits) == 56 && offsetof(ObjectProperty, thirdIsFull) == 68);
static_assert(offsetof(ObjectProperty, viewScale) == 72 && offsetof(ObjectProperty, wreckValue) == 76);
static_assert(offsetof(ObjectProperty, category) == 88 && offsetof(ObjectProperty, wreckTypes) == 92);
static_assert(offsetof(ObjectProperty, wreckCount) == 96 && offsetof(ObjectProperty, wreckValues) == 100);
static_assert(offsetof(ObjectProperty, displayName) == 112 && offsetof(ObjectProperty, shortName) == 367);
static_assert(offsetof(ObjectProperty, longName) == 622 && offsetof(ObjectProperty, largestArcRange) == 880);

// The aircraft performance of kinds 3 and 4, at record offset 960.
struct AircraftPerformance {
    int32_t acceleration;   // 960: m/s^2
    int32_t deceleration;   // 964
    int32_t ceiling;        // 968: whole units
    int32_t cruiseSpeed;    // 972: m/s
    int32_t topSpeedA;      // 976
    int32_t dashSpeed;      // 980
    int32_t minimumSpeed;   // 984
    int32_t landingSpeed;   // 988
    float gearHeight;       // 992: whole units from the gear to the origin
    int32_t topSpeedB;      // 996
    float takeoffValue;     // 1000: above 0.088 the rotation pulls harder
    int32_t wholeDegrees;   // 1004: kept in degrees (see WholeDegreesInRadians)
    int32_t reserved1008[2];
    float ratePerSecond;    // 1016: radians per second after load
    float angle1020;        // 1020: radians after load
    int32_t reserved1024;
    float scaled1028;       // 1028: multiplied by the top speed B at load
    float angle1032;        // 1032: radians after load
    int32_t reserved1036;
    PropertyArc thirdArc;   // 1040
    uint8_t reserved1068[24];
    // Five entries from 1092; a speed band of the flight model reads the
    // speed and the rate of an entry and the first value of the next.
    struct RateEntry {
        float value;
        float speed;
        float rate;  // radians per second after load
    } rates[5];

    float WholeDegreesInRadians() const { return static_cast<float>(wholeDegrees) * 0.017453293f; }
};
static_assert(sizeof(AircraftPerformance) == 1152 - 960);
static_assert(offsetof(AircraftPerformance, topSpeedB) == 996 - 960);
static_assert(offsetof(AircraftPerformance, ratePerSecond) == 1016 - 960);
static_assert(offsetof(AircraftPerformance, thirdArc) == 1040 - 960);
static_assert(offsetof(AircraftPerformance, rates) == 1092 - 960);

// What each array's records hold, by kind 1-14.
struct PropertyKind {
    uint16_t recordSize;
    uint16_t baseOffset;   // where the base part sits in the record
    bool hardpoints;       // hardpoint table at record offset 884
    uint16_t arcs[3];      // record offsets of the arcs; 0 none
    uint16_t limits;       // record offset of the two limits; 0 none
    uint16_t clearedByte;  // record offset of a byte cleared at load; 0 none
    uint16_t angles[6];    // record offsets of float angles; 0 ends the list
    bool aircraft;         // AircraftPerformance at 960
    bool blockSets;        // the player aircraft's three store-block sets
};
inline constexpr int kPropertyKinds = 14;
inline constexpr PropertyKind kPropertyKindTable[kPropertyKinds] = {
    {888, 0, false, {}, 0, 0, {}, false, false},
    {952, 0, false, {896, 924, 0}, 888, 0, {}, false, false},
    {1176, 0, true, {900, 928, 1040}, 892, 936, {1016, 1020, 1032}, true, false},
    {1872, 0, true, {900, 928, 1040}, 892, 936, {1016, 1020, 1032}, true, true},
    {964, 0, true, {900, 928, 0}, 892, 936, {}, false, false},
    {1004, 0, true, {900, 928, 0}, 892, 936, {}, false, false},
    {1064, 68, false, {}, 0, 0, {40, 44}, false, false},
    {1000, 20, false, {}, 0, 0, {}, false, false},
    {968, 0, false, {}, 0, 0, {}, false, false},
    {1028, 48, false, {}, 0, 0, {40, 44}, false, false},
    {980, 0, false, {}, 0, 0, {}, false, false},
    {972, 0, false, {}, 0, 0, {}, false, false},
    {932, 0, false, {}, 0, 0, {908, 912, 916, 920, 924, 928}, false, false},
    {888, 0, false, {}, 0, 0, {}, false, false},
};
inline const PropertyKind& PropertyKindOf(int kind) { return kPropertyKindTable[kind - 1]; }

// The player aircraft's store-block sets: a first block, then nine more.
struct PropertyBlockSet {
    uint16_t first;
    uint16_t rest;
};
inline constexpr int kPropertyBlockSize = 24;
inline constexpr int kPropertyBlocksAfterFirst = 9;
inline constexpr PropertyBlockSet kCurrentBlockSet = {1152, 1176};
inline constexpr PropertyBlockSet kAlternativeBlockSet = {1824, 1392};
inline constexpr PropertyBlockSet kBackupBlockSet = {1848, 1608};

// Record offsets of the engagement limits read by CanEngage.
inline constexpr int kGroundTargetsOnlyByte = 941;
inline constexpr int kAirTargetsOnlyByte = 942;

// The header of resource 3001 (148 bytes).
struct PropertyHeader {
    struct Array {
        Addr32<uint8_t> first;
        int32_t count;
    };
    Array arrays[kPropertyKinds];  // 0
    uint16_t special[14];          // 112
    uint16_t indexCapacity;        // 140: rebuilt at load
    uint16_t indexCount;
    Addr32<void> indexList;        // 144: 0 (the index lives in the manager)
};
static_assert(sizeof(PropertyHeader) == 148 && offsetof(PropertyHeader, special) == 112);
static_assert(offsetof(PropertyHeader, indexCapacity) == 140);

class PropertyManager {
public:
    static constexpr int kResourceId = 3001;
    static constexpr const char* kArchive = "objprop.nob";
    // Special object types of the header, by slot (bytes 112 + 2 x slot).
    enum Special : int {
        kEjectionObject = 0,
        kDeathViewCamera = 1,
        kDesignatedType = 2,    // its models load at once
        kEnergyCheckExempt = 3,
        kTargetPoint = 4,
        kDeckAidStore = 5,      // the store type of the carrier's landing aid
        kExplosionEffect0 = 7,  // 7-9: explosion effects for surface kinds 0-2
        kSurfaceEffect0 = 10,   // 10-12: surface effects for surface kinds 0-2
    };

    // Mounts objprop.nob, loads resource 3001 and fixes it up, once. False
    // (the manager stays null) when the archive or the resource is missing
    // or malformed.
    static bool Load();
    // The same for resource 3001 once loaded (data of size bytes, which the
    // manager owns from here on and frees on failure).
    static bool Install(void* data, size_t size);
    static void Release();
    static PropertyManager* Instance() { return s_instance; }

    // The record of a type; null for a number no record has.
    ObjectProperty* Get(int type) const {
        return type >= 0 && type < index_.Count() ? index_[type] : nullptr;
    }
    // One more than the highest type number.
    int TypeCount() const { return index_.Count(); }
    uint16_t SpecialType(int slot) const { return header_->special[slot]; }
    const PropertyHeader& Header() const { return *header_; }

    // Each record's float at 72 becomes the square of its on-screen size
    // threshold for a screen of width pixels and the field of view.
    void SetViewScale(int width, float fieldOfView);

    PropertyManager(const PropertyManager&) = delete;
    PropertyManager& operator=(const PropertyManager&) = delete;

private:
    PropertyManager(PropertyHeader* header) : header_(header) {}
    // Checks the block, constructs every record in place and builds the
    // index; false (logged) for a block that does not hold what it says.
    bool FixUp(size_t size);

    PropertyHeader* header_;
    BlockList<ObjectProperty*, 500> index_;
    static PropertyManager* s_instance;
};

// sqrt(a^2 + b^2 + c^2) / (tan(0.6108652353286743) / 320).
float ProjectedSize(float a, float b, float c);

// The highest object-type number, loading the database when needed; 0
// without one.
extern "C" int PropertyManagerMaxType();
