// The object models of the data set: "MODL" records, their "MTRL"
// materials, part tables and model lists, with geometry blocks laid out by
// tools/geom's writer from shapes of the catalogue (tools/model/README.md).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/nob/nobwriter.h"

namespace modelwriter {

struct MaterialDesc {
    std::string name;
    uint8_t red = 0, green = 0, blue = 0;
    uint32_t flags = 0;
    float ambient = 0.4f, diffuse = 0.6f;
    int32_t rampSize = 0;
    int mode = 1;  // the engine's shading mode: 1 flat in its colour
};

// The first entry of the flight palette's 6 x 6 x 6 colour cube, the
// entries a material's colour index is chosen from.
inline constexpr int kCubeFirst = 16;
inline constexpr uint32_t kShadingModeMask = 0xFFFF;
// The cube entry nearest a colour.
uint8_t CubeIndex(uint8_t red, uint8_t green, uint8_t blue);

struct PartDesc {
    std::string name;
    uint8_t kind = 0;
    float a[3] = {}, b[3] = {};
    float minAngle = 0, maxAngle = 0;
};

struct ModelDesc {
    std::string name;
    int32_t id = 0;  // a fixed id of the list archive (0: the next model id)
    std::string geometry;  // a geometry source (tools/geom/README.md)
    std::vector<std::string> materials;
    std::vector<PartDesc> parts;
    uint32_t sound = 0;
};

struct ListDesc {
    int32_t id = 0;
    std::vector<std::string> entries;  // model or material names; "0" for none
};

struct Catalogue {
    std::vector<MaterialDesc> materials;
    std::vector<ModelDesc> models;
    std::vector<ListDesc> lists;
};

// Reads a catalogue; false with the reason and line on an error.
bool ParseCatalogue(const std::string& text, Catalogue& catalogue, std::string* error);

// Resource layouts.
nob::Blob MaterialResource(const MaterialDesc& material);
// materials and geometry are resource ids (0 for none).
nob::Blob ModelResource(uint32_t geometry, const std::vector<uint32_t>& materials, const std::vector<PartDesc>& parts,
                        uint32_t sound);
nob::Blob ListResource(const std::vector<uint32_t>& ids);

// The two archives: models (every model without a fixed id, in catalogue
// order from the id base + 1, then materials, then geometry blocks) and
// lists (at the list ids, an id base of 61000; ids without a list are
// empty, a model with a fixed id stands at it). The ids the names got come
// back through ids when given.
bool BuildArchives(const Catalogue& catalogue, nob::Archive& models, nob::Archive& lists,
                   std::string* error, std::map<std::string, uint32_t>* ids = nullptr);

inline constexpr int32_t kListBase = 61000;
inline constexpr int32_t kLastList = 61051;
inline constexpr uint32_t kListType = 0x5453494C;  // "LIST"

}  // namespace modelwriter
