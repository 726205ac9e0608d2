/*
 * Keeps the damage points of forty aircraft systems and a running total in percent of the hit
 * points. The constructor mounts the archive and checks its table; without a table each maximum
 * reads as 0 and only the total grows. Apply raises the total first, takes the band from it, then
 * spreads the points by random rolls, while RandomHit aims at one system. Both answer with State,
 * which reads the same counters and total.
 */
#include "control/pldamage.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "platform/random.h"
#include "shell/resource.h"

namespace {

int Roll16() { return platform::Random() & 0xFFFF; }

// A share as the whole percent the rolls compare against; data that is no
// number or out of range cannot reach beyond 0..100.
int ShareLimit(float share) {
    // Written as a negated comparison so that a NaN share also gives 0. Fractions are cut off:
    // 12.9 becomes 12.
    if (!(share > 0.0f)) return 0;
    if (share >= 100.0f) return 100;
    return static_cast<int>(share);
}

// Points taken at once: 1-4, or what is left when a first draw exceeds it.
int Chunk(int points) {
    const int n = Roll16() % 4 + 1;
    return n <= points ? Roll16() % 4 + 1 : points;
}

}  // namespace

PlayerDamage::PlayerDamage() : PlayerDamage(FileSettings::Find(kArchive, false)) {}

PlayerDamage::PlayerDamage(const char* path) {
    if (!path) {
        debug("WARNING: %s not found: the player's systems take no damage", kArchive);
        return;
    }
    Load(path);
}

PlayerDamage::~PlayerDamage() {
    // The table goes before the archive it was loaded from. mounted_ is empty when mounting
    // failed, so nothing is unmounted then.
    if (table_) ResFree(const_cast<DamageTableRecord*>(table_));
    if (!mounted_.empty()) ResRemove(mounted_.c_str());
}

void PlayerDamage::Load(const char* path) {
    const int added = ResAdd(path, 1);
    if (added != RES_OK) {
        debug("WARNING: cannot mount %s (%d): the player's systems take no damage", path, added);
        return;
    }
    mounted_ = path;
    void* data = ResLoad(kResourceId);
    if (!data) {
        debug("WARNING: %s has no damage table %d: the player's systems take no damage", path, kResourceId);
        return;
    }
    // A negative size becomes 0, which CheckTable rejects; cast directly it would turn into a huge
    // size_t.
    table_ = CheckTable(data, static_cast<size_t>(std::max(ResSize(kResourceId), 0)));
    if (!table_) {
        debug("WARNING: damage table %d of %s is not %d records of %d bytes: the player's systems take no damage",
              kResourceId, path, kSystems, int(sizeof(DamageTableRecord)));
        ResFree(data);
    }
}

const DamageTableRecord* PlayerDamage::CheckTable(const void* data, size_t size) {
    if (!data || size != kSystems * sizeof(DamageTableRecord)) return nullptr;
    return static_cast<const DamageTableRecord*>(data);
}

void PlayerDamage::Reset() {
    std::fill(std::begin(counters_), std::end(counters_), uint8_t{0});
    total_ = 0;
}

int PlayerDamage::Maximum(int system) const {
    return table_ && system >= 0 && system < kSystems ? table_[system].maximum : 0;
}

int PlayerDamage::SystemPercent(int system) const {
    const int maximum = Maximum(system);
    // A maximum above 0 proves the index valid, so counters_ is not read out of range. Rounds
    // down: 3 points of 8 give 37.
    return maximum > 0 ? counters_[system] * 100 / maximum : 0;
}

void PlayerDamage::AddTotal(int points, int hitPoints) {
    // An aircraft type without hit points counts as one.
    const long long added = static_cast<long long>(points) * 100 / std::max(hitPoints, 1);
    total_ = static_cast<int>(std::clamp(total_ + added, static_cast<long long>(INT_MIN / 2),
                                         static_cast<long long>(INT_MAX / 2)));
}

// Shares are cumulative, so a system owns the rolls above its predecessor's limit up to its own.
// With limits 10 and 25, roll 10 gives system 0 and roll 11 system 1; a system whose limit equals
// the one before gets no roll.
int PlayerDamage::SystemForRoll(int band, int roll) const {
    if (!table_ || band < 0 || band > 2) return -1;
    int below = 0;
    for (int i = 0; i < kSystems; ++i) {
        const int upTo = ShareLimit(table_[i].share[band]);
        if (below < roll && roll <= upTo) return i;
        below = upTo;
    }
    return -1;
}

int PlayerDamage::Apply(int points, int hitPoints) {
    AddTotal(points, hitPoints);
    if (table_) {
        // The total already includes this hit: 25 before and 10 added choose the middle band.
        const int band = total_ < 30 ? 0 : total_ < 60 ? 1 : 2;
        int owner[100];
        for (int roll = 1; roll <= 99; ++roll) owner[roll] = SystemForRoll(band, roll);
        auto anyRoom = [&] {
            for (int roll = 1; roll <= 99; ++roll)
                if (owner[roll] >= 0 && counters_[owner[roll]] < table_[owner[roll]].maximum) return true;
            return false;
        };
        // Rolls that land on a full system draw again; once no roll can
        // reach a system with room the rest of the hit is dropped.
        int left = points;
        bool room = anyRoom();
        while (left > 0 && room) {
            const int chunk = Chunk(left);
            const int system = owner[Roll16() % 99 + 1];
            if (system < 0) continue;
            const int free = table_[system].maximum - counters_[system];
            if (free <= 0) continue;
            const int taken = std::min(chunk, free);
            // Fits the byte, because taken never lifts the counter above the record's maximum,
            // itself a byte.
            counters_[system] = static_cast<uint8_t>(counters_[system] + taken);
            left -= taken;
            // Only a system that has just filled up can change the answer, so the scan is repeated
            // only then.
            if (taken == free) room = anyRoom();
        }
    }
    return State();
}

int PlayerDamage::RandomHit(int points, int hitPoints, int system) {
    const int chunk = Chunk(points);
    AddTotal(points, hitPoints);
    // An invalid system has maximum 0 and counter 0, so there is no room and counters_ is left
    // alone. The total still grows by the full points, though the counter gains at most 4.
    const int room = Maximum(system) - Counter(system);
    if (room > 0 && chunk > 0) counters_[system] = static_cast<uint8_t>(counters_[system] + std::min(room, chunk));
    return State();
}

int PlayerDamage::State() const {
    if (SystemPercent(kLeftEngine) >= 100 || SystemPercent(kAirframe) >= 100 || total_ >= 100) return kDestroyed;
    if (total_ >= 65) return kHeavy;
    if (total_ >= 25) return kLight;
    return kIntact;
}
