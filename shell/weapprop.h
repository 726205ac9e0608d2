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

    explicit WeaponProperty(const ObjectProperty& record) : record_(record) {}

    uint16_t PodContent() const { return Read<uint16_t>(kPodContent); }
    float MinimumRange() const { return Read<float>(kMinimumRange); }
    float MaximumRange() const { return Read<float>(kMaximumRange); }
    int32_t ReachSpeed() const { return Read<int32_t>(kReachSpeed); }
    uint16_t Damage() const { return Read<uint16_t>(kDamage); }
    uint8_t Penetration(bool hardTarget) const { return Read<uint8_t>(hardTarget ? kHardPenetration : kSoftPenetration); }
    float BlastRadius() const { return Read<float>(kBlastRadius); }
    uint8_t SeekerKind() const { return Read<uint8_t>(kSeekerKind); }
    uint8_t DamageShift(bool hardTarget) const { return Read<uint8_t>(hardTarget ? kHardShift : kSoftShift); }
    uint8_t Guidance() const { return Read<uint8_t>(kGuidance); }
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
    T Read(int offset) const {
        T value{};
        if (offset + int(sizeof(T)) <= record_.RecordSize()) std::memcpy(&value, record_.Record() + offset, sizeof value);
        return value;
    }

    const ObjectProperty& record_;
};
