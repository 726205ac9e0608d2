// The fields of weapon and pod records that choosing a store reads, at the
// record offsets this program chose for the kinds with engagement limits
// (8-12; README-objprop.md). A record too short for a field reads 0.
#pragma once

#include <cstdint>
#include <cstring>

#include "shell/propmgr.h"

class WeaponProperty {
public:
    static constexpr int kPodContent = 932;     // uint16: the weapon type a pod holds
    static constexpr int kRackCount = 934;      // uint16: how many of them a rack holds
    static constexpr int kMinimumRange = 936;   // float, whole units
    static constexpr int kMaximumRange = 944;   // float, whole units
    static constexpr int kPrimaryMasks = 948;   // two EngageMask; category 0 ends the list
    static constexpr int kSecondaryMasks = 956;
    static constexpr int kMasks = 2;
    // int32: the speed figure of the weapon's reach (see TimeOfFlight).
    static constexpr int kReachSpeed = 964;
    // The warhead (records of 980 bytes and more): damage points (uint16),
    // armour levels it penetrates in hard and in soft targets (bytes), blast
    // radius (float, whole units).
    static constexpr int kDamage = 968;
    static constexpr int kHardPenetration = 970;
    static constexpr int kSoftPenetration = 971;
    static constexpr int kBlastRadius = 972;
    // byte: what the seeker follows (10 heat, 0 radar), which decoys fool.
    static constexpr int kSeekerKind = 976;
    // What the numbers of a low-fidelity attack read: the shifts of the
    // damage against soft and hard targets (bytes 977, 978) and the
    // guidance byte (979: bit 2 alone or none, unguided).
    static constexpr int kSoftShift = 977;
    static constexpr int kHardShift = 978;
    static constexpr int kGuidance = 979;

    // What the weapon controller flies by, in a block of 28 bytes where the
    // record's kind leaves room: at 884 in kinds 9, 11 and 12 (base part at
    // 0), at 904 in kind 8 and at 980 in kind 10; other kinds have none.
    // Field offsets within the block:
    static constexpr int kRange = 0;            // int32, whole units
    static constexpr int kReferenceSpeed = 4;   // int32, whole units per second
    static constexpr int kLoadFactor = 8;       // float, g at the reference speed
    static constexpr int kThrustRate = 12;      // float, the motor's acceleration gained per second
    static constexpr int kIgnitionDelay = 16;   // float, seconds after release
    static constexpr int kSeekerHalfAngle = 20; // float, degrees in the file
    static constexpr int kProfileFlight = 24;   // byte: flies the terrain-hugging profile
    static constexpr int kMinimumTurn = 25;     // byte: every steering step turns at least 3 degrees
    static constexpr int kLockTone = 26;        // byte: the seeker sounds its lock tone in the cockpit
    static constexpr int kFlightBlockSize = 28;
    // The record offset of the block for a record of the kind; -1 for none.
    static constexpr int FlightBlock(int kind) {
        switch (kind) {
            case 9: case 11: case 12: return 884;
            case 8: return 904;
            case 10: return 980;
            default: return -1;
        }
    }

    // What a seeker sees by, in a block of 12 bytes after the flight block:
    // at 912 in kinds 9, 11 and 12, at 980 in kind 8 and at 1008 in kind 10.
    static constexpr int kRadarSeekerRange = 0;     // int32, whole units
    static constexpr int kInfraredSeekerRange = 4;  // int32, whole units: infrared and visual
    static constexpr int kSeekerFieldOfView = 8;    // float, degrees in the file
    static constexpr int kSeekerBlockSize = 12;
    static constexpr int SeekerBlock(int kind) {
        switch (kind) {
            case 9: case 11: case 12: return 912;
            case 8: return 980;
            case 10: return 1008;
            default: return -1;
        }
    }

    // How a store rides on the player's aircraft, in a block of 8 bytes
    // where the record's kind leaves room: at 924 in kinds 9, 11 and 12, at
    // 992 in kind 8 and at 1020 in kind 10; other kinds have none. Each
    // field is a uint16:
    static constexpr int kDrag = 0;            // the flight model's drag coefficient x 10000
    static constexpr int kWeight = 2;          // kg
    static constexpr int kRefireInterval = 4;  // ms before the next store may go
    static constexpr int kFuelCapacity = 6;    // a tank's, in the flight model's fuel units
    static constexpr int kStoresBlockSize = 8;
    static constexpr int StoresBlock(int kind) {
        switch (kind) {
            case 9: case 11: case 12: return 924;
            case 8: return 992;
            case 10: return 1020;
            default: return -1;
        }
    }

    explicit WeaponProperty(const ObjectProperty& record) : record_(record) {}

    uint16_t PodContent() const { return Read<uint16_t>(kPodContent); }
    uint16_t RackCount() const { return Read<uint16_t>(kRackCount); }
    float MinimumRange() const { return Read<float>(kMinimumRange); }
    float MaximumRange() const { return Read<float>(kMaximumRange); }
    int32_t ReachSpeed() const { return Read<int32_t>(kReachSpeed); }
    uint16_t Damage() const { return Read<uint16_t>(kDamage); }
    uint8_t Penetration(bool hardTarget) const { return Read<uint8_t>(hardTarget ? kHardPenetration : kSoftPenetration); }
    float BlastRadius() const { return Read<float>(kBlastRadius); }
    uint8_t SeekerKind() const { return Read<uint8_t>(kSeekerKind); }
    int32_t Range() const { return Flight<int32_t>(kRange); }
    int32_t ReferenceSpeed() const { return Flight<int32_t>(kReferenceSpeed); }
    float LoadFactor() const { return Flight<float>(kLoadFactor); }
    float ThrustRate() const { return Flight<float>(kThrustRate); }
    float IgnitionDelay() const { return Flight<float>(kIgnitionDelay); }
    // Radians.
    float SeekerHalfAngle() const { return Flight<float>(kSeekerHalfAngle) * 0.017453293f; }
    bool ProfileFlight() const { return Flight<uint8_t>(kProfileFlight) != 0; }
    bool MinimumTurn() const { return Flight<uint8_t>(kMinimumTurn) != 0; }
    bool LockTone() const { return Flight<uint8_t>(kLockTone) != 0; }
    uint8_t DamageShift(bool hardTarget) const { return Read<uint8_t>(hardTarget ? kHardShift : kSoftShift); }
    uint8_t Guidance() const { return Read<uint8_t>(kGuidance); }
    float Drag() const { return Stores<uint16_t>(kDrag); }
    float Weight() const { return Stores<uint16_t>(kWeight); }
    int RefireInterval() const { return Stores<uint16_t>(kRefireInterval); }
    int FuelCapacity() const { return Stores<uint16_t>(kFuelCapacity); }
    int32_t RadarSeekerRange() const { return Seeker<int32_t>(kRadarSeekerRange); }
    int32_t InfraredSeekerRange() const { return Seeker<int32_t>(kInfraredSeekerRange); }
    // Radians.
    float SeekerFieldOfView() const { return Seeker<float>(kSeekerFieldOfView) * 0.017453293f; }
    // The primary (pass 0) or secondary (pass 1) target masks in use.
    int Masks(int pass, EngageMask (&out)[kMasks]) const {
        int n = 0;
        for (int i = 0; i < kMasks; ++i) {
            out[i] = Read<EngageMask>((pass ? kSecondaryMasks : kPrimaryMasks) + 4 * i);
            if (out[i].category == 0) break;
            ++n;
        }
        return n;
    }
    bool CanEngage(const WOFlags& target, int pass) const {
        EngageMask masks[kMasks];
        const int n = Masks(pass, masks);
        return n > 0 && record_.CanEngage(target, masks, n);
    }

private:
    template <class T>
    T Stores(int field) const {
        const int block = StoresBlock(static_cast<int>(record_.kind));
        return block < 0 ? T{} : Read<T>(block + field);
    }
    template <class T>
    T Seeker(int field) const {
        const int block = SeekerBlock(static_cast<int>(record_.kind));
        return block < 0 ? T{} : Read<T>(block + field);
    }
    template <class T>
    T Flight(int field) const {
        const int block = FlightBlock(static_cast<int>(record_.kind));
        return block < 0 ? T{} : Read<T>(block + field);
    }
    template <class T>
    T Read(int offset) const {
        T value{};
        if (offset + int(sizeof(T)) <= record_.RecordSize()) std::memcpy(&value, record_.Record() + offset, sizeof value);
        return value;
    }

    const ObjectProperty& record_;
};
