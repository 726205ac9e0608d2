// The cloud deck of the world scene: a second terrain scene of the engine,
// flat and one page large, linked to the main scene as its layer, at the
// weather's cloud altitude and in the scene's cloud colour. Seen from above
// it hides the ground (an overcast); close to it the view fades into it.
#pragma once

#include <cstdint>

struct EngineSystem;
struct MeteorologicalData;
struct RenderContext;
struct SearchPath;
struct TerrainScene;

class CloudLayer {
public:
    // The deck over the main scene at altitude (world units) in colour
    // (palette index, blue, green, red); at night on the 8-bit screen the
    // deck gets no light table of its own.
    CloudLayer(EngineSystem* engine, TerrainScene* main, RenderContext* context, float altitude, uint32_t colour,
               bool night);
    ~CloudLayer();
    CloudLayer(const CloudLayer&) = delete;
    CloudLayer& operator=(const CloudLayer&) = delete;

    // The deck's altitude for the weather: 5000 when VEXCLOUDS is set, else
    // the weather's cloud altitude (feet) in world units.
    static float AltitudeFor(const MeteorologicalData& weather);
    // Whether the flight has a deck: the setting DisplayClouds on, and a
    // cloud cover in the weather or VEXCLOUDS set, but not to "NO".
    static bool Wanted(const MeteorologicalData& weather);

    // At the terrain's start: the main scene's overcast option on, the
    // deck's heights marked absent.
    void Start();
    // Per frame: a deck without pages has no work.
    void Update(int frames) { (void)frames; }

    TerrainScene* Scene() const { return scene_; }
    float Altitude() const { return altitude_; }

private:
    TerrainScene* main_ = nullptr;
    SearchPath* path_ = nullptr;
    TerrainScene* scene_ = nullptr;
    float altitude_ = 0.0f;
};
