// The renderers of airfield components and bridges: runways, roadways,
// parking ramps and four kinds of bridge, laid out at run time from the
// kit of list 61001 along the object's points. Every piece is a model node
// of its own placed in world units (no group nodes or draw priorities
// yet); the ramp's surface is not reshaped to its corners yet.
#pragma once

#include <cstdint>
#include <vector>

#include "render/modelfx.h"
#include "shell/matrix.h"

class ComponentRenderer : public RenderObject {
public:
    // The kit's entries used.
    enum Kit : int {
        kCentreA = 0, kCentreB = 1, kRunwayEnd = 2, kThreshold = 14, kSurface = 15, kRoad = 18, kCorner = 19,
        kRampSurface = 20, kKitEntries = 29
    };
    // The light models, after the kit's entries.
    enum Light : int { kEdgeLight = 100, kApproachLight = 101, kTaxiLight = 102 };

    struct Point {
        double x, y, z;
    };

    explicit ComponentRenderer(WorldObject* owner) : RenderObject(owner) {}
    ~ComponentRenderer() override;

    void Update(int) override { CheckRange(); }
    void SetActive(bool active) override;
    void CreateInstance() override;
    void ReleaseInstance() override;

    static void LoadDefaults();
    static void FreeDefaults();
    // A kit entry's length (along z) and width (along x), 0 for none.
    static float Length(int component);
    static float Width(int component);

    // The direction frame from a to b and its length: rows d, (0, 0, -1)
    // x d and (0, 0, -1).
    static Mat3x3 FrameBetween(const Point& a, const Point& b, float* lengthOut);

    int Capacity() const { return capacity_; }
    int Used() const { return int(pieces_.size()); }
    int LightCount() const { return int(lights_.size()); }
    int LightCapacity() const { return lightCapacity_; }
    // The pieces laid, kit entry and position, in order.
    struct Laid {
        int component;
        Point at;
    };
    const std::vector<Laid>& Layout() const { return laid_; }

    // One piece of the kit; refused with an ERROR beyond the capacity.
    bool AddComponent(int component, const Point& at, const Mat3x3& orientation);
    // One light; refused beyond the light capacity.
    bool AddLight(int model, const Point& at, const Mat3x3& orientation);

protected:
    // The layout: with counting set it only counts the pieces and lights.
    virtual void BuildComponents() = 0;
    // The object's points in world units.
    std::vector<Point> Points() const;

    // length / len(a) pieces from at along the frame's first row, a and b
    // alternating (b -1: all a); at moves on.
    void RowOfComponents(int a, int b, float length, Point& at, const Mat3x3& frame);
    // count corner pieces turning left or right at a joint.
    void CornerFan(int count, bool leftTurn, const Point& at, Mat3x3 frame);
    // Lights along d from at: n steps of spacing s.
    void LightRow(int model, int n, float s, Point& at, const Mat3x3& frame);
    static void Advance(Point& at, const Mat3x3& frame, double by);
    bool Night() const;

    bool counting_ = false;

private:
    // A node of the model at that place, shown as the instance is.
    ModelHandle* Place(ModelRecord* model, const Point& at, const Mat3x3& orientation);
    void ReleasePieces();

    std::vector<ModelHandle*> pieces_, lights_;
    std::vector<Laid> laid_;
    int capacity_ = 0, lightCapacity_ = 0;
    int counted_ = 0, lightsCounted_ = 0;
    bool built_ = false, refused_ = false;
};

class RunwayRenderer : public ComponentRenderer {
public:
    using ComponentRenderer::ComponentRenderer;
    ~RunwayRenderer() override { Hide(); }
    // The number sector (1-12) of a heading in whole degrees and the kit
    // entries of the near and far numbers.
    static int Sector(int heading);
    static int NearNumber(int heading) { return Sector(heading) + 1; }
    static int FarNumber(int heading);
    // runwaysOff in the environment, read with the kit once a mission.
    static bool RunwaysOff();

protected:
    void BuildComponents() override;
};

class RoadwayRenderer : public ComponentRenderer {
public:
    using ComponentRenderer::ComponentRenderer;
    ~RoadwayRenderer() override { Hide(); }
    // The corner pieces that close a bend between two unit directions.
    static int BendPieces(const Vectort<float>& from, const Vectort<float>& to);

protected:
    void BuildComponents() override;
};

class ParkingRampRenderer : public ComponentRenderer {
public:
    using ComponentRenderer::ComponentRenderer;
    ~ParkingRampRenderer() override { Hide(); }

protected:
    void BuildComponents() override;
};

// A bridge of end pieces e and span pieces e + 1.
template <int kEnd>
class BridgeRenderer : public ComponentRenderer {
public:
    using ComponentRenderer::ComponentRenderer;
    ~BridgeRenderer() override { Hide(); }

protected:
    void BuildComponents() override;
};

class StoneBridgeRenderer : public BridgeRenderer<21> {
public:
    using BridgeRenderer::BridgeRenderer;
};
class HighwayBridgeRenderer : public BridgeRenderer<23> {
public:
    using BridgeRenderer::BridgeRenderer;
};
class GirderBridgeRenderer : public BridgeRenderer<25> {
public:
    using BridgeRenderer::BridgeRenderer;
};
class CausewayBridgeRenderer : public BridgeRenderer<27> {
public:
    using BridgeRenderer::BridgeRenderer;
};
