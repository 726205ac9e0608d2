/*
 * Turns a text catalogue of materials, models and lists into two archives of binary resources.
 * ParseCatalogue reads the lines in order and gathers a model's boxes, quads and hardpoints in a
 * ShapeSource, which becomes geometry text at the model's end line. BuildArchives then settles an
 * id for each name, parses that text with geom::ParseModel and writes records that refer to one
 * another by those ids. Most ids follow from a place in the archive, so resources must be added in
 * the same order in which they were counted.
 */
#include "tools/model/modelwriter.h"

#include <array>
#include <cmath>
#include <map>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "engine/material.h"
#include "shell/nobfile.h"
#include "tools/geom/geomwriter.h"
#include "tools/lib/vextools.h"

namespace modelwriter {

namespace {

using Vec = std::array<float, 3>;

// The geometry source of a model's shapes, level by level: the shapes of a
// part make the sub-object its part index names; hardpoint marks follow the
// level's own polygons.
class ShapeSource {
public:
    // Shapes and hardpoints that follow go to this newest level. One given before any level opens
    // a level at distance 0.
    void Level(float distance) {
        levels_.push_back({distance, {}, {}});
    }
    // c is the centre and h half the size along each axis. Bit 0 of a corner's number picks the +
    // side in x, bit 1 in y and bit 2 in z, so corner 5 lies at +x, -y, +z.
    void Box(int material, Vec c, Vec h, int part = -1) {
        Group& s = GroupOf(part);
        const int base = int(s.positions.size());
        for (int k = 0; k < 8; ++k)
            s.positions.push_back({c[0] + (k & 1 ? h[0] : -h[0]), c[1] + (k & 2 ? h[1] : -h[1]),
                                   c[2] + (k & 4 ? h[2] : -h[2])});
        // Faces by their outward axis: the corners with that bit fixed.
        static constexpr int kFaces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3},
                                             {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
        // f is at once the row of kFaces, the index into kAxes and the number of the normal in the
        // normals line of Text, so those three orders must stay the same. Each face is cut along
        // the diagonal from its first to its third corner, which gives a box 12 triangles.
        for (int f = 0; f < 6; ++f) {
            const int* q = kFaces[f];
            Triangle(s, base + q[0], base + q[1], base + q[2], f, material);
            Triangle(s, base + q[0], base + q[2], base + q[3], f, material);
        }
    }
    // A flat rectangle facing up.
    void Quad(int material, Vec c, float hx, float hz, int part = -1) {
        Group& s = GroupOf(part);
        const int base = int(s.positions.size());
        s.positions.push_back({c[0] - hx, c[1], c[2] - hz});
        s.positions.push_back({c[0] + hx, c[1], c[2] - hz});
        s.positions.push_back({c[0] + hx, c[1], c[2] + hz});
        s.positions.push_back({c[0] - hx, c[1], c[2] + hz});
        // Normal 2 is +y, the up axis; Triangle turns the corners round if their order faces down.
        Triangle(s, base, base + 1, base + 2, 2, material);
        Triangle(s, base, base + 2, base + 3, 2, material);
    }
    void Hardpoint(int slot, Vec at) {
        if (levels_.empty()) Level(0);
        levels_.back().marks.push_back({slot, at});
    }
    bool Empty() const { return levels_.empty(); }
    bool HasParts() const {
        for (const Shapes& l : levels_)
            if (l.groups.size() > 1) return true;
        return false;
    }

    // descriptors: the sub-object descriptors the parts need (0 without).
    std::string Text(const std::string& name, int descriptors) const {
        // The position arrays of all levels are written ahead of the first level line, and the
        // levels then refer to them by ArrayName: "p0" for the own shapes of level 0, "p0_2" for
        // those of its part 2.
        std::ostringstream out;
        out << "model " << name << "\n";
        if (descriptors > 0) out << "descriptors " << descriptors << "\n";
        out << "normals n 1 0 0  -1 0 0  0 1 0  0 -1 0  0 0 1  0 0 -1\ntexcoords t 0 0\n";
        for (size_t l = 0; l < levels_.size(); ++l)
            for (const auto& [part, g] : levels_[l].groups) {
                out << "positions " << ArrayName(l, part);
                for (const Vec& p : g.positions) out << "  " << p[0] << " " << p[1] << " " << p[2];
                out << "\n";
            }
        auto polygons = [&out](const Group& g) {
            // A poly line holds three corners, one normal repeated for each of them because the
            // faces are flat, texture coordinate 0 three times, and the material's index.
            out << "polygons\n";
            for (const auto& t : g.triangles)
                out << "poly " << t[0] << " " << t[1] << " " << t[2] << " " << t[3] << " " << t[3] << " " << t[3]
                    << " 0 0 0 " << t[4] << "\n";
        };
        for (size_t l = 0; l < levels_.size(); ++l) {
            const Shapes& level = levels_[l];
            // A level whose shapes all sit on parts has no group -1, so no array was written for
            // it and its root is named "-".
            const auto root = level.groups.find(-1);
            out << "level " << level.distance << "\nroot " << (root != level.groups.end() ? ArrayName(l, -1) : "-")
                << " n t\n";
            if (root != level.groups.end()) polygons(root->second);
            for (const auto& [part, g] : level.groups) {
                if (part < 0) continue;
                out << "begin " << part << " " << ArrayName(l, part) << " n t\n";
                polygons(g);
                out << "end\n";
            }
            for (const auto& [slot, at] : level.marks)
                out << "hardpoint " << slot << " " << at[0] << " " << at[1] << " " << at[2] << "\n";
        }
        return out.str();
    }

private:
    struct Group {
        std::vector<Vec> positions;
        std::vector<std::array<int, 5>> triangles;  // corners, normal, material
    };
    struct Shapes {
        float distance;
        std::map<int, Group> groups;  // -1 the level's own, else a part's
        std::vector<std::pair<int, Vec>> marks;
    };
    static constexpr float kAxes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

    static std::string ArrayName(size_t level, int part) {
        return "p" + std::to_string(level) + (part < 0 ? "" : "_" + std::to_string(part));
    }
    Group& GroupOf(int part) {
        if (levels_.empty()) Level(0);
        return levels_.back().groups[part < 0 ? -1 : part];
    }
    // Wound so that the plane through the corners faces along the normal.
    static void Triangle(Group& s, int a, int b, int c, int normal, int material) {
        // Corners may be given in either order: when the plane's normal points against the wanted
        // axis, exchanging two corners reverses it.
        const auto plane = geom::PlaneOf(s.positions[size_t(a)], s.positions[size_t(b)], s.positions[size_t(c)]);
        const float* n = kAxes[normal];
        if (plane[0] * n[0] + plane[1] * n[1] + plane[2] * n[2] < 0) std::swap(b, c);
        s.triangles.push_back({a, b, c, normal, material});
    }

    std::vector<Shapes> levels_;
};

// The whole word must be a number: "1.5" passes, "1.5m" and an empty word do not.
bool Number(const std::string& word, float& value) {
    char* end = nullptr;
    value = std::strtof(word.c_str(), &end);
    return !word.empty() && end && *end == 0;
}

// Base 0 accepts decimal, hexadecimal after "0x" and octal after a leading 0, so "0x10" is 16 and
// "010" is 8.
bool Integer(const std::string& word, long& value) {
    char* end = nullptr;
    value = std::strtol(word.c_str(), &end, 0);
    return !word.empty() && end && *end == 0;
}

}  // namespace

// Adds to catalogue and stops at the first bad line, leaving in place what was read before it.
// Materials must be given before a model names them, and a model's materials and parts before the
// shapes that use them.
bool ParseCatalogue(const std::string& text, Catalogue& catalogue, std::string* error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // Points into catalogue.models while a model is open. A model line inside a model is refused,
    // so the vector cannot grow and move the element before the end line clears this pointer.
    ModelDesc* model = nullptr;
    ShapeSource shapes;
    std::map<std::string, int> materialIndex;
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    auto floats = [&](const std::vector<std::string>& w, size_t from, size_t n, float* out) {
        if (w.size() < from + n) return false;
        for (size_t i = 0; i < n; ++i)
            if (!Number(w[from + i], out[i])) return false;
        return true;
    };
    // The index is the place in this model's own materials, not in the catalogue: after "materials
    // steel glass", glass is 1 wherever the catalogue has it.
    auto materialOf = [&](const std::string& name, int& index) {
        for (size_t i = 0; model && i < model->materials.size(); ++i)
            if (model->materials[i] == name) return (index = int(i)), true;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        const size_t hash = line.find('#');
        // The cut comes before the words are split, so a "#" ends the line even between double
        // quotes.
        if (hash != std::string::npos) line.resize(hash);
        const std::vector<std::string> w = vextools::Words(line);
        if (w.empty()) continue;
        const std::string& word = w[0];
        if (word == "material") {
            MaterialDesc m;
            float rgb[3];
            if (w.size() < 5 || !floats(w, 2, 3, rgb)) return fail("material NAME R G B [options]");
            m.name = w[1];
            // The casts drop any fraction, so 127.9 is stored as 127.
            m.red = uint8_t(rgb[0]), m.green = uint8_t(rgb[1]), m.blue = uint8_t(rgb[2]);
            // Options are pairs of a name and a value. A known option whose value cannot be read,
            // or a mode outside its range, falls through the chain and gets the same message as an
            // unknown option.
            for (size_t i = 5; i < w.size(); i += 2) {
                if (i + 1 >= w.size()) return fail("an option without its value");
                float v;
                long n;
                if (w[i] == "ambient" && Number(w[i + 1], v)) m.ambient = v;
                else if (w[i] == "diffuse" && Number(w[i + 1], v)) m.diffuse = v;
                else if (w[i] == "flags" && Integer(w[i + 1], n)) m.flags = uint32_t(n);
                else if (w[i] == "ramp" && Integer(w[i + 1], n)) m.rampSize = int32_t(n);
                else if (w[i] == "mode" && Integer(w[i + 1], n) && n >= 1 && n <= 9 && n != 6) m.mode = int(n);
                else return fail("unknown material option '" + w[i] + "'");
            }
            if (materialIndex.count(m.name)) return fail("material '" + m.name + "' given twice");
            materialIndex[m.name] = int(catalogue.materials.size());
            catalogue.materials.push_back(m);
        } else if (word == "model") {
            if (model) return fail("model inside a model");
            long id = 0;
            // Without an ID the model keeps 0, which tells BuildArchives to take its id from its
            // place in the models archive.
            if (w.size() == 3 && (!Integer(w[2], id) || id <= kListBase || id > kLastList || !(id & 1)))
                return fail("model NAME [ID] (an odd id from 61001 to 61051)");
            if (w.size() != 2 && w.size() != 3) return fail("model NAME [ID]");
            catalogue.models.push_back({});
            model = &catalogue.models.back();
            model->name = w[1];
            model->id = int32_t(id);
            // Starts with no levels, so that nothing from the previous model is carried into this
            // one.
            shapes = ShapeSource();
        } else if (word == "end") {
            if (!model) return fail("end outside a model");
            // A model without any level, shape or hardpoint gets a 1 by 1 quad facing up at its
            // origin. A level line alone is enough to prevent this.
            if (shapes.Empty() && model->geometry.empty()) shapes.Quad(0, {0, 0, 0}, 0.5f, 0.5f);
            if (!shapes.Empty()) model->geometry = shapes.Text(model->name, shapes.HasParts() ? int(model->parts.size()) : 0);
            model = nullptr;
        } else if (!model && word == "list") {
            long id;
            if (w.size() < 2 || !Integer(w[1], id) || id <= kListBase || id > kLastList || !(id & 1))
                return fail("list ID (an odd id from 61001 to 61051) names...");
            ListDesc list;
            list.id = int32_t(id);
            // Names stay as text here because they may belong to models or materials further down;
            // BuildArchives looks them up. A list line with no names gives an empty list.
            list.entries.assign(w.begin() + 2, w.end());
            catalogue.lists.push_back(list);
        } else if (!model) {
            return fail("'" + word + "' outside a model");
        } else if (word == "materials") {
            for (size_t i = 1; i < w.size(); ++i) {
                if (!materialIndex.count(w[i])) return fail("no material '" + w[i] + "'");
                model->materials.push_back(w[i]);
            }
        } else if (word == "sound") {
            long id;
            if (w.size() != 2 || !Integer(w[1], id) || !(id & 1)) return fail("sound ID (odd)");
            model->sound = uint32_t(id);
        } else if (word == "part") {
            PartDesc p;
            float v[8];
            long kind;
            if (w.size() != 11 || !Integer(w[2], kind) || kind < 0 || kind > 255 || !floats(w, 3, 8, v))
                return fail("part NAME KIND AX AY AZ BX BY BZ MIN MAX");
            p.name = w[1];
            p.kind = uint8_t(kind);
            // Points in model axes; the table keeps them with y and z
            // exchanged, which the renderer's preparation undoes, and a
            // kind-0 part keeps its axis as the unit direction.
            const float a[3] = {v[0], v[1], v[2]};
            float b[3] = {v[3], v[4], v[5]};
            // From 0 0 0 to 0 0 2 the length is 2, so b becomes 0 0 1 and is stored as 0 1 0.
            // Equal points have no direction and would mean dividing by 0; the negated test
            // refuses a NaN length as well. For other kinds b stays a point.
            if (kind == 0) {
                const float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
                const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                if (!(length > 0)) return fail("part '" + p.name + "': its two points are one");
                for (int k = 0; k < 3; ++k) b[k] = d[k] / length;
            }
            p.a[0] = a[0], p.a[1] = a[2], p.a[2] = a[1];
            p.b[0] = b[0], p.b[1] = b[2], p.b[2] = b[1];
            p.minAngle = v[6], p.maxAngle = v[7];
            // Shapes find their part by name, so a name may occur once in a model; another model
            // may use it again.
            for (const PartDesc& other : model->parts)
                if (other.name == p.name) return fail("part '" + p.name + "' given twice");
            model->parts.push_back(p);
        } else if (word == "level") {
            float d;
            if (w.size() != 2 || !Number(w[1], d)) return fail("level DISTANCE");
            shapes.Level(d);
        } else if (word == "box" || word == "quad") {
            int m;
            const size_t n = word == "box" ? 6 : 5;
            float v[6];
            // An optional "part NAME" puts the shape on that part.
            const bool onPart = w.size() == 4 + n && w[2 + n] == "part";
            if ((w.size() != 2 + n && !onPart) || !floats(w, 2, n, v))
                return fail(word + " MATERIAL and " + std::to_string(n) + " numbers [part NAME]");
            if (!materialOf(w[1], m)) return fail("'" + w[1] + "' is not one of the model's materials");
            int part = -1;
            if (onPart) {
                // The part's number is its place among the model's parts, which is also its row in
                // the table ModelResource writes, so the order of the part lines matters.
                for (size_t i = 0; i < model->parts.size(); ++i)
                    if (model->parts[i].name == w[3 + n]) part = int(i);
                if (part < 0) return fail("no part '" + w[3 + n] + "' before this shape");
            }
            if (word == "box") shapes.Box(m, {v[0], v[1], v[2]}, {v[3], v[4], v[5]}, part);
            else shapes.Quad(m, {v[0], v[1], v[2]}, v[3], v[4], part);
        } else if (word == "hardpoint") {
            long slot;
            float v[3];
            if (w.size() != 5 || !Integer(w[1], slot) || slot < 0 || slot > 255 || !floats(w, 2, 3, v))
                return fail("hardpoint SLOT X Y Z");
            shapes.Hardpoint(int(slot), {v[0], v[1], v[2]});
        } else {
            return fail("unknown line '" + word + "'");
        }
    }
    // Geometry text is made only at the end line, so a model still open here has none.
    if (model) return fail("model '" + model->name + "' has no end");
    return true;
}

uint8_t CubeIndex(uint8_t red, uint8_t green, uint8_t blue) {
    // Rounds a channel to the nearest of six levels 51 apart: 25 gives 0, 26 gives 1, 128 gives 3
    // and 255 gives 5. Red 255, green 128, blue 0 is thus kCubeFirst + 180 + 18 + 0.
    auto step = [](uint8_t v) { return (v + 25) / 51; };
    return uint8_t(kCubeFirst + 36 * step(red) + 6 * step(green) + step(blue));
}

nob::Blob MaterialResource(const MaterialDesc& m) {
    Material record{};
    // Mode bits that came in with the flags option are cleared first, so the mode field alone
    // decides the shading mode.
    record.flags = (m.flags & ~kShadingModeMask) | uint32_t(m.mode);
    record.colour.index = CubeIndex(m.red, m.green, m.blue);
    record.colour.red = m.red;
    record.colour.green = m.green;
    record.colour.blue = m.blue;
    record.ambient = m.ambient;
    record.diffuse = m.diffuse;
    record.rampSize = m.rampSize;
    nob::Blob blob;
    blob.Put(record);  // image, engine word (24) and device state stay 0
    return blob;
}

nob::Blob ModelResource(uint32_t geometry, const std::vector<uint32_t>& materials, const std::vector<PartDesc>& parts,
                        uint32_t sound) {
    // The resource is a 32-byte record, the material ids, the part table and then the part names.
    // With two materials and one part, the ids start at 32, the part at 40 and its name at 80.
    // These offsets are worked out before anything is written, so a change to the fields below
    // must change the sizes here too.
    constexpr uint32_t kRecordBytes = 32, kPartBytes = 40;
    const uint32_t materialsAt = kRecordBytes;
    const uint32_t partsAt = materialsAt + 4 * uint32_t(materials.size());
    uint32_t namesAt = partsAt + kPartBytes * uint32_t(parts.size());
    nob::Blob blob;
    blob.Put(geometry);
    // An empty table is a plain 0 instead of a reference, which would otherwise point at whatever
    // comes next.
    if (materials.empty()) blob.Put(uint32_t(0));
    else blob.PutRef(materialsAt);
    blob.Put(int32_t(materials.size()));
    blob.Put(uint32_t(0));  // tree
    blob.Put(uint32_t(0));  // engine materials
    blob.Put(sound);
    if (parts.empty()) blob.Put(uint32_t(0));
    else blob.PutRef(partsAt);
    blob.Put(int32_t(parts.size()));
    for (uint32_t id : materials) blob.Put(id);
    for (const PartDesc& p : parts) {
        // Names are referred to before they are written: each takes its length plus a closing
        // zero, so "gear" moves namesAt on by 5. The last loop must write them in this same order.
        blob.PutRef(namesAt);
        namesAt += uint32_t(p.name.size()) + 1;
        blob.Put(p.kind);
        blob.Append("\0\0\0", 3);
        for (float v : p.a) blob.Put(v);
        for (float v : p.b) blob.Put(v);
        blob.Put(p.minAngle);
        blob.Put(p.maxAngle);
    }
    for (const PartDesc& p : parts) blob.Append(p.name.c_str(), p.name.size() + 1);
    // Names may have any length, so the end is padded.
    blob.Align(4);
    return blob;
}

nob::Blob ListResource(const std::vector<uint32_t>& ids) {
    nob::Blob blob;
    for (uint32_t id : ids) blob.Put(id);
    return blob;
}

// On failure the archives may already hold some resources, while idsOut is filled only on success.
// Both error and idsOut may be null.
bool BuildArchives(const Catalogue& catalogue, nob::Archive& models, nob::Archive& lists,
                   std::string* error, std::map<std::string, uint32_t>* idsOut) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // Models first, so their ids follow the catalogue; then materials and
    // geometry blocks. A model with a fixed id takes no place among them.
    int32_t modelCount = 0;
    const int32_t materialCount = int32_t(catalogue.materials.size());
    std::map<std::string, uint32_t> ids;
    std::map<int32_t, const ModelDesc*> fixed;
    for (const ModelDesc& m : catalogue.models) {
        if (ids.count(m.name)) return fail("model '" + m.name + "' given twice");
        if (m.id && !fixed.emplace(m.id, &m).second) return fail("two models at " + std::to_string(m.id));
        // Only models without a fixed id advance the count. With three models, one of them fixed,
        // and two materials, the models take places 0 and 1, the materials 2 and 3 and the
        // geometry blocks 4, 5 and 6.
        ids[m.name] = m.id ? uint32_t(m.id) : uint32_t(models.IdOf(modelCount++));
    }
    for (int32_t i = 0; i < materialCount; ++i) {
        const std::string& name = catalogue.materials[size_t(i)].name;
        // Models and materials share one name table because a list may name either, so a name has
        // to mean one thing.
        if (ids.count(name)) return fail("'" + name + "' names a model and a material");
        ids[name] = uint32_t(models.IdOf(modelCount + i));
    }
    int32_t geometryIndex = modelCount + materialCount;
    std::vector<geom::ModelDesc> geometry;
    std::map<int32_t, nob::Blob> fixedRecords;
    for (const ModelDesc& m : catalogue.models) {
        geom::ModelDesc g;
        std::string why;
        if (!geom::ParseModel(m.geometry, g, &why)) return fail("model '" + m.name + "': " + why);
        std::vector<uint32_t> materials;
        // at() throws for a name that has no id; ParseCatalogue refuses such names, and a
        // catalogue made another way must hold to the same rule.
        for (const std::string& name : m.materials) materials.push_back(ids.at(name));
        nob::Blob record = ModelResource(uint32_t(models.IdOf(geometryIndex++)), materials, m.parts, m.sound);
        // A fixed model's record waits here for its slot in lists, but its geometry block still
        // goes into models with the others, which is why geometryIndex advances for it too.
        if (m.id) fixedRecords[m.id] = std::move(record);
        else models.Add(ResTypeCode("MODL"), record);
        geometry.push_back(std::move(g));
    }
    // Materials and then geometry blocks, in the order the ids above were given out; another order
    // would leave the model records pointing at the wrong resources.
    for (const MaterialDesc& m : catalogue.materials) models.Add(ResTypeCode("MTRL"), MaterialResource(m));
    for (const geom::ModelDesc& g : geometry) models.Add(ResTypeCode("GEOM"), geom::GeometryResource(g));

    std::map<int32_t, std::vector<uint32_t>> byId;
    for (const ListDesc& list : catalogue.lists) {
        if (byId.count(list.id)) return fail("list " + std::to_string(list.id) + " given twice");
        if (fixed.count(list.id)) return fail("list " + std::to_string(list.id) + " is a model's id");
        std::vector<uint32_t>& entries = byId[list.id];
        for (const std::string& name : list.entries) {
            // The word "0" writes an entry of 0, which keeps a place in the list without naming
            // anything.
            if (name == "0") entries.push_back(0);
            else if (ids.count(name)) entries.push_back(ids.at(name));
            else return fail("list " + std::to_string(list.id) + " names no model or material '" + name + "'");
        }
    }
    // Add takes no id, so every odd id in the range gets one resource in turn: a fixed model, a
    // list or, where the catalogue gives neither, an empty list. Leaving one out would shift those
    // after it.
    for (int32_t id = kListBase + 1; id <= kLastList; id += 2) {
        if (const auto model = fixedRecords.find(id); model != fixedRecords.end()) {
            lists.Add(ResTypeCode("MODL"), model->second);
            continue;
        }
        const auto found = byId.find(id);
        lists.Add(kListType, ListResource(found != byId.end() ? found->second : std::vector<uint32_t>{}));
    }
    if (idsOut) *idsOut = ids;
    return true;
}

}  // namespace modelwriter
