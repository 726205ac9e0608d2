// Geometry models described as plain values, read from their text source
// and laid out as the engine's flat geometry block with offsets, byte by
// byte (tools/geom/README.md). The engine's own flattening is not used, so
// the two can be checked against each other.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/nob/nobwriter.h"

namespace geom {

using Vec3 = std::array<float, 3>;

// A vertex array; arrays are shared by name between sub-objects and levels.
struct ArrayDesc {
    int kind = 0;  // 0 positions, 1 normals, 2 texture coordinates
    std::vector<float> values;  // 3 or 2 per entry
    int Entries() const { return int(values.size()) / (kind == 2 ? 2 : 3); }
};

struct SubObjectDesc {
    int32_t index = -1;
    int arrays[3] = {-1, -1, -1};  // positions, normals, texture coordinates
};

struct PolygonDesc {
    int32_t position[3], normal[3], texCoord[3];
    float plane[4];
    int32_t material;
};

struct ElementDesc {
    int32_t type = 0;
    // 0 split
    float plane[4] = {};
    std::vector<ElementDesc> positive, negative;
    // 1 polygon set: polygons and bounds (box min, max, reach, centre)
    std::vector<PolygonDesc> polygons;
    float bounds[10] = {};
    // 2 sprite
    float sprite[15] = {};  // centre, box min, box max, radius, half-height, half-width
    int32_t headings = 1, pitches = 1;
    std::vector<int32_t> images;
    uint32_t mirror = 0;
    // 3 value, 8 hardpoint slot, 6 and 7 material
    int32_t value = 0;
    // 4 sub-object begin
    SubObjectDesc object;
    // 6 point set (lights, texture coordinates empty when absent), 7 pairs
    std::vector<int32_t> indices, lights, texCoords;
    // 8 hardpoint position
    Vec3 position = {};
};

struct LodDesc {
    float distance = 0;
    SubObjectDesc root;
    float bounds[10] = {};  // box min, max, reach, centre
    std::vector<ElementDesc> elements;
};

struct ModelDesc {
    std::string name;
    int32_t descriptors = 0;
    float bounds[10] = {};  // reach, box min, max, centre
    std::vector<ArrayDesc> arrays;
    std::vector<LodDesc> levels;
};

// The plane through three points, normal of unit length (a, b, c, d).
std::array<float, 4> PlaneOf(const Vec3& p0, const Vec3& p1, const Vec3& p2);

// Reads a model source; false with the reason and line on an error.
bool ParseModel(const std::string& text, ModelDesc& model, std::string* error);
// The flat block with offsets, its size word and length the block size rule.
std::string WriteBlock(const ModelDesc& model);
// A "GEOM" resource: a non-zero link word, then the block.
nob::Blob GeometryResource(const ModelDesc& model);

}  // namespace geom
