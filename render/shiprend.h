// The renderers of ships and of the aircraft carrier, and the wake both lay
// behind the stern: a strip of fading segments, a new one every 6 s of
// steaming, at most 15. The carrier's parts turn as the hierarchical
// renderer turns them; the deck aid's lit lamp, a store on the lens
// stations, follows the player's glide slope.
#pragma once

#include <cstdint>
#include <deque>

#include "render/modelhard.h"

class ObjectScene;
class WeaponLoad;
struct Material;
struct WakeRow;

class ShipWake {
public:
    static constexpr int kMaxSegments = 15;
    static constexpr float kInterval = 6.0f;  // seconds between segments
    static constexpr float kSpread = 0.001f;
    static constexpr int kTableEntries = 20;

    struct Segment {
        double left[2], right[2];
        double leftSpread[2], rightSpread[2];  // outward, units a second
        float edge, middle;                    // intensities
    };

    // The class-wide wake materials: the first entry of each list, read at
    // mission start.
    static constexpr int kSoftwareList = 61045, kDeviceList = 61029;
    static void LoadMaterials();
    static void FreeMaterials();
    // The description a scene's strip is made from (with the engine flag of
    // the mode), or null when the list gave none.
    static const Material* MaterialFor(bool software);

    ShipWake(float halfWidth, float sternOffset, bool software);
    ~ShipWake() { Destroy(); }
    ShipWake(const ShipWake&) = delete;
    ShipWake& operator=(const ShipWake&) = delete;

    // One step: the ship at position (world units) heading along (x, y)
    // after elapsed seconds.
    void Advance(float elapsed, const double position[3], const float heading[2]);
    // The first step: a whole wake laid at once behind the ship.
    void Lay(const double position[3], const float heading[2]);
    // The intensity tables by age.
    float EdgeIntensity(int age) const { return edge_[age < 0 ? 0 : age >= kTableEntries ? kTableEntries - 1 : age]; }
    float MiddleIntensity(int age) const {
        return middle_[age < 0 ? 0 : age >= kTableEntries ? kTableEntries - 1 : age];
    }

    // The strip's rows: one across the stern, then one a segment, newest
    // first (left, middle and right points, alpha from the intensities).
    int BuildRows(WakeRow* head, WakeRow* rows, int capacity) const;
    // Queues the strip in the scene for its next frame drawn (the strip is
    // made there on first use); nothing without a wake material.
    void AddToScene(ObjectScene& scene);
    // Gives the strip back to the scene it was made in.
    void Destroy();

    const std::deque<Segment>& Segments() const { return segments_; }  // newest first
    const double* Stern() const { return stern_; }
    float Accumulated() const { return accumulated_; }

private:
    float halfWidth_, sternOffset_;
    float accumulated_ = 0;
    double stern_[2] = {}, left_[2] = {}, right_[2] = {};
    bool started_ = false, software_ = false;
    float edge_[kTableEntries], middle_[kTableEntries];
    void* strip_ = nullptr;
    ObjectScene* stripScene_ = nullptr;
    std::deque<Segment> segments_;
};

// The wake of one renderer and the game time of its last step.
class ShipWakeHolder {
public:
    ~ShipWakeHolder() { delete wake_; }
    // Made at once from the owner's size; a first step lays a full wake
    // behind the ship, later ones follow it.
    void Step(const WorldObject& owner, bool software);
    // The strip into the frame, when the scene draws.
    void Draw();
    const ShipWake* Wake() const { return wake_; }

private:
    ShipWake* wake_ = nullptr;
    double lastTime_ = -1.0;
};

class ShipRenderer : public ModelRenderer {
public:
    using ModelRenderer::ModelRenderer;
    ~ShipRenderer() override { Hide(); }
    // 1 from the group's move only advances the wake; 0 draws.
    void Update(int flag) override;
    void CreateInstance() override;
    const ShipWake* Wake() const { return wake_.Wake(); }

private:
    ShipWakeHolder wake_;
};

class CarrierRenderer : public HierarchicalRenderer {
public:
    // Beyond this the player's approach lights the middle cell.
    static constexpr float kApproachRange = 3704.0f;
    static constexpr int kCells = 5;
    static constexpr int kFirstStation = 1, kLastStation = 11;

    // The lens lamp's material sets: wave-off, and on the glide slope.
    static constexpr int kWaveOffList = 61023, kLensList = 61025;

    using HierarchicalRenderer::HierarchicalRenderer;
    ~CarrierRenderer() override;
    void Update(int flag) override;
    void CreateInstance() override;
    // The carrier keeps its model and wake for the flight: only hidden.
    void ReleaseInstance() override;
    const ShipWake* Wake() const { return wake_.Wake(); }

    // Called by the carrier's traffic control; the deck animations stay at
    // rest.
    void StartDeckAnimation(int slot) { (void)slot; }
    void StopDeckAnimation(int slot) { (void)slot; }

    // The glide-slope value of an approach: 0 from the range on, else the
    // deviation in degrees over 0.85.
    static float GlideValue(float distance, float deviationDegrees);
    // The lens cell the value lights; cells 0-4 are on the lens, any other
    // lights none.
    static int LitCell(float glide);
    static bool OnLens(int cell) { return cell >= 0 && cell < kCells; }
    // The first station of the load holding the deck-aid store type, -1
    // for none; stations outside 1-11 are no lens stations.
    static int DeckStation(const WeaponLoad* load, uint16_t deckAidType);
    static bool LensStation(int station) { return station >= kFirstStation && station <= kLastStation; }
    // The lamp handle a night lens switches: the byte given, when below the
    // store count; else none (-1).
    static int LampHandle(int byte, int storeCount) { return byte >= 0 && byte < storeCount ? byte : -1; }

    // The two material sets, loaded at mission start.
    static void LoadDefaults();
    static void FreeDefaults();

    // The load's deck station (-1 for none), found once.
    int DeckStationOf();
    // Lights the lens cell for the glide value: the five lens stations
    // each keep none but the lit one, which gets one store.
    static void LightCell(WeaponLoad& load, int deckStation, int cell);

protected:
    // The player's approach to this carrier as its traffic control sees
    // it: the glide value and the wave-off flag (0 and clear without one).
    virtual void PlayerApproach(float* glide, bool* waveOff) const;

    // The deck-animation slots never start, so every part rests at 0; the
    // carrier's part names keep their first bytes.
    float PartAngle(const ModelPart&, bool* enable, float*) override {
        *enable = true;
        return 0.0f;
    }
    const PartCode* PartNames(int* count) const override {
        *count = 0;
        return nullptr;
    }

private:
    // The lens step of a drawn frame.
    void UpdateLens();

    ShipWakeHolder wake_;
    int deckStation_ = -1;
    bool deckFound_ = false;   // the search has run
    bool ending_ = false;  // the renderer goes: its instance with it
};
