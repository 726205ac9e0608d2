/*
 * Turns the line-based text source of a model into ModelDesc values and lays those out as one
 * string of 32-bit words linked by byte offsets. ParseModel feeds lines to a Parser, which tracks
 * the open element list, the open splits and the current sub-object on stacks, and computes the
 * bounds once the last line is in. WriteBlock then walks the finished values with a Writer that
 * appends records and patches their offsets in. The Writer copies bounds as it finds them, so a
 * model that did not come from ParseModel needs them filled beforehand.
 */
#include "tools/geom/geomwriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

#include "shell/nobfile.h"

namespace geom {

// The normal is the cross product of p1 - p0 and p2 - p0, so swapping p1 and p2 reverses it.
// Corners (0,0,2), (1,0,2) and (0,1,2) give the normal (0,0,1) and d = -2. When the cross product
// has no length the division is left out, and the plane comes out as zeros instead of NaN.
std::array<float, 4> PlaneOf(const Vec3& p0, const Vec3& p1, const Vec3& p2) {
    float ux = p1[0] - p0[0], uy = p1[1] - p0[1], uz = p1[2] - p0[2];
    float vx = p2[0] - p0[0], vy = p2[1] - p0[1], vz = p2[2] - p0[2];
    float a = uy * vz - uz * vy, b = uz * vx - ux * vz, c = ux * vy - uy * vx;
    float length = std::sqrt(a * a + b * b + c * c);
    if (length > 0) {
        a /= length;
        b /= length;
        c /= length;
    }
    return {a, b, c, -(a * p0[0] + b * p0[1] + c * p0[2])};
}

namespace {

struct Box {
    float min[3] = {1e30f, 1e30f, 1e30f}, max[3] = {-1e30f, -1e30f, -1e30f};
    float reach = 0;
    bool empty = true;
    void Add(const Vec3& p) {
        for (int i = 0; i < 3; ++i) {
            min[i] = std::min(min[i], p[i]);
            max[i] = std::max(max[i], p[i]);
        }
        reach = std::max(reach, std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]));
        empty = false;
    }
    // Merging adds the other box's two corners as points, so reach can grow past the farthest real
    // point: (1,0,0) and (0,1,0) have reach 1, but their box corner (1,1,0) makes it 1.414. The
    // other reach is still needed, because the farthest point may lie near a corner that is
    // neither min nor max.
    void Add(const Box& other) {
        if (other.empty) return;
        Add(Vec3{other.min[0], other.min[1], other.min[2]});
        Add(Vec3{other.max[0], other.max[1], other.max[2]});
        reach = std::max(reach, other.reach);
    }
    // box min, max, reach, centre
    void Store(float* out) const {
        // An empty box leaves out untouched, so bounds that start as zeros stay zeros instead of
        // receiving the 1e30 limits.
        if (empty) return;
        for (int i = 0; i < 3; ++i) {
            out[i] = min[i];
            out[3 + i] = max[i];
            out[7 + i] = (min[i] + max[i]) / 2;
        }
        out[6] = reach;
    }
};

class Parser {
public:
    explicit Parser(ModelDesc& model) : model_(model) {}

    bool Line(const std::string& text) {
        std::istringstream in(text);
        std::string word;
        if (!(in >> word) || word[0] == '#') return true;
        if (word == "model") return bool(in >> model_.name);
        if (word == "descriptors") return bool(in >> model_.descriptors) && model_.descriptors >= 0;
        if (word == "positions" || word == "normals" || word == "texcoords") {
            std::string name;
            if (!(in >> name) || names_.count(name)) return false;
            ArrayDesc array;
            array.kind = word == "positions" ? 0 : word == "normals" ? 1 : 2;
            float value;
            while (in >> value) array.values.push_back(value);
            // Only whole entries are taken: 12 values make four positions or six texture
            // coordinates, while 10 values fail as positions.
            if (array.values.size() % (array.kind == 2 ? 2 : 3)) return false;
            names_[name] = int(model_.arrays.size());
            model_.arrays.push_back(array);
            return true;
        }
        if (word == "level") {
            LodDesc level;
            if (!(in >> level.distance)) return false;
            model_.levels.push_back(level);
            // Appending a level can move the earlier ones in memory, so the list and split
            // pointers start afresh here. Nothing open in the previous level carries over.
            lists_.assign(1, &model_.levels.back().elements);
            splits_.clear();
            spaces_.assign(1, SubObjectDesc());
            return true;
        }
        if (lists_.empty()) return false;
        std::vector<ElementDesc>& list = *lists_.back();
        if (word == "root") {
            if (!Arrays(in, model_.levels.back().root)) return false;
            // The root is the bottom entry of spaces_, against which poly lines check their
            // indices. Until a root line names positions, a poly outside any begin fails.
            spaces_[0] = model_.levels.back().root;
            return true;
        }
        if (word == "split") {
            ElementDesc split;
            split.type = 0;
            for (float& value : split.plane)
                if (!(in >> value)) return false;
            list.push_back(split);
            // This pointer stays good while the split is open, because new elements then go into
            // its child lists and the list that holds the split does not grow. Lines that follow
            // fill the positive side until a negative line.
            splits_.push_back(&list.back());
            lists_.push_back(&list.back().positive);
            return true;
        }
        if (word == "negative") {
            if (splits_.empty()) return false;
            // The top of lists_ is replaced, not pushed, so lists_ stays one deeper than splits_
            // and endsplit can pop one entry from each.
            lists_.back() = &splits_.back()->negative;
            return true;
        }
        if (word == "endsplit") {
            if (splits_.empty()) return false;
            splits_.pop_back();
            lists_.pop_back();
            return true;
        }
        if (word == "polygons") {
            ElementDesc set;
            set.type = 1;
            list.push_back(set);
            return true;
        }
        if (word == "poly") {
            if (list.empty() || list.back().type != 1) return false;
            PolygonDesc polygon;
            for (int32_t& i : polygon.position) in >> i;
            for (int32_t& i : polygon.normal) in >> i;
            for (int32_t& i : polygon.texCoord) in >> i;
            // A failed read leaves the stream failed, so this one check also catches a missing or
            // malformed index among the nine before it.
            if (!(in >> polygon.material)) return false;
            // The corners are looked up while the current sub-object is known, both to reject a
            // bad position index and to compute the plane.
            Vec3 corners[3];
            for (int k = 0; k < 3; ++k)
                if (!Position(polygon.position[k], corners[k])) return false;
            std::array<float, 4> plane = PlaneOf(corners[0], corners[1], corners[2]);
            std::copy(plane.begin(), plane.end(), polygon.plane);
            list.back().polygons.push_back(polygon);
            return true;
        }
        if (word == "sprite") {
            ElementDesc sprite;
            sprite.type = 2;
            float* f = sprite.sprite;
            if (!(in >> f[0] >> f[1] >> f[2] >> f[9] >> f[10] >> f[11] >> sprite.headings >> sprite.pitches >> sprite.mirror))
                return false;
            if (sprite.headings < 0 || sprite.pitches < 0) return false;
            // The box is a cube around the centre: centre (5,0,0) with radius 2 gives (3,-2,-2) to
            // (7,2,2).
            for (int i = 0; i < 3; ++i) {
                f[3 + i] = f[i] - f[9];
                f[6 + i] = f[i] + f[9];
            }
            int32_t image;
            while (in >> image) sprite.images.push_back(image);
            // One image is needed for each pairing of heading and pitch, so 8 headings and 3
            // pitches take 24. If either count is zero, no images may follow.
            if (int(sprite.images.size()) != sprite.headings * sprite.pitches) return false;
            list.push_back(sprite);
            return true;
        }
        if (word == "value" || word == "hardpoint") {
            ElementDesc element;
            element.type = word == "value" ? 3 : 8;
            if (!(in >> element.value)) return false;
            if (element.type == 8 && !(in >> element.position[0] >> element.position[1] >> element.position[2]))
                return false;
            list.push_back(element);
            return true;
        }
        if (word == "begin") {
            ElementDesc begin;
            begin.type = 4;
            if (!(in >> begin.object.index) || !Arrays(in, begin.object)) return false;
            list.push_back(begin);
            // From here to the matching end, poly indices count in this object's own arrays.
            // Positions given as - are not inherited from the enclosing object, so polys inside
            // would fail.
            spaces_.push_back(begin.object);
            return true;
        }
        if (word == "end") {
            if (spaces_.size() < 2) return false;
            spaces_.pop_back();
            ElementDesc end;
            end.type = 5;
            list.push_back(end);
            return true;
        }
        if (word == "points" || word == "lines") {
            ElementDesc set;
            set.type = word == "points" ? 6 : 7;
            if (!(in >> set.value)) return false;
            int32_t index;
            while (in >> index) set.indices.push_back(index);
            if (set.type == 7 && set.indices.size() % 2) return false;
            list.push_back(set);
            return true;
        }
        if (word == "pointlights" || word == "pointtex") {
            if (list.empty() || list.back().type != 6) return false;
            std::vector<int32_t>& out = word == "pointlights" ? list.back().lights : list.back().texCoords;
            int32_t index;
            while (in >> index) out.push_back(index);
            // There must be one entry per point. A second line of the same kind appends to the
            // first, so it fails unless it adds nothing.
            return out.size() == list.back().indices.size();
        }
        return false;
    }

    // Fills the bounds of polygon sets, levels and the model. The begin and end elements are
    // replayed through spaces_, since a position index has no meaning without the arrays in force
    // at that element.
    void Bounds() {
        Box model;
        for (LodDesc& level : model_.levels) {
            Box box;
            spaces_.assign(1, level.root);
            ListBounds(level.elements, box);
            box.Store(level.bounds);
            model.Add(box);
        }
        if (!model.empty) {
            model_.bounds[0] = model.reach;
            float stored[10];
            // Levels keep min, max, reach, centre but the model keeps reach first, so the values
            // are stored aside and moved into place. The box is not empty here, so Store fills all
            // ten.
            model.Store(stored);
            std::copy(stored, stored + 6, model_.bounds + 1);
            std::copy(stored + 7, stored + 10, model_.bounds + 7);
        }
    }

private:
    bool Arrays(std::istringstream& in, SubObjectDesc& object) {
        for (int kind = 0; kind < 3; ++kind) {
            std::string name;
            if (!(in >> name)) return false;
            if (name == "-") continue;
            auto found = names_.find(name);
            if (found == names_.end() || model_.arrays[found->second].kind != kind) return false;
            object.arrays[kind] = found->second;
        }
        return true;
    }

    // Looks the index up in the positions of the current sub-object, and fails where it has none
    // or the index is outside them. With 12 values, indices 0 to 3 pass.
    bool Position(int32_t index, Vec3& out) const {
        int array = spaces_.back().arrays[0];
        if (array < 0 || index < 0 || index >= model_.arrays[array].Entries()) return false;
        const float* p = &model_.arrays[array].values[3 * size_t(index)];
        out = {p[0], p[1], p[2]};
        return true;
    }

    // Polygon corners and sprite boxes widen box; the other element types do not. The positive
    // list is walked before the negative one, the order in which their lines were read, so begin
    // and end take effect in the same sequence as during parsing.
    void ListBounds(std::vector<ElementDesc>& list, Box& box) {
        for (ElementDesc& element : list) {
            if (element.type == 0) {
                ListBounds(element.positive, box);
                ListBounds(element.negative, box);
            } else if (element.type == 1) {
                Box set;
                for (const PolygonDesc& polygon : element.polygons)
                    for (int32_t index : polygon.position) {
                        Vec3 p;
                        if (Position(index, p)) set.Add(p);
                    }
                set.Store(element.bounds);
                box.Add(set);
            } else if (element.type == 2) {
                Box sprite;
                sprite.Add(Vec3{element.sprite[3], element.sprite[4], element.sprite[5]});
                sprite.Add(Vec3{element.sprite[6], element.sprite[7], element.sprite[8]});
                box.Add(sprite);
            } else if (element.type == 4) {
                spaces_.push_back(element.object);
            } else if (element.type == 5 && spaces_.size() > 1) {
                spaces_.pop_back();
            }
        }
    }

    ModelDesc& model_;
    std::map<std::string, int> names_;
    // The level's own list is at the bottom, with one child list above it for each open split. It
    // is empty until the first level line, and element lines are refused until then.
    std::vector<std::vector<ElementDesc>*> lists_;
    std::vector<ElementDesc*> splits_;
    std::vector<SubObjectDesc> spaces_;
};

// Places in the block are kept as byte offsets, because an append may move the string. Offset zero
// means absent, which cannot clash since the header occupies the start. One Writer serves one
// Write, as out_ and written_ keep their contents.
class Writer {
public:
    explicit Writer(const ModelDesc& model) : model_(model) {}

    std::string Write() {
        size_t levels = model_.levels.size();
        Words(15);
        Set(4, uint32_t(levels));
        Set(12, uint32_t(model_.descriptors));
        SetF(20, model_.bounds, 10);
        if (model_.descriptors) Set(16, Words(16 * size_t(model_.descriptors)));
        // The 84-byte level records are reserved together, so that level i sits at levelAt + 84 *
        // i. With two levels and no descriptors they start at 60, right after the header, and at
        // 144.
        uint32_t levelAt = levels ? Words(21 * levels) : 0;
        Set(8, levelAt);
        for (size_t i = 0; i < levels; ++i) {
            const LodDesc& level = model_.levels[i];
            uint32_t at = levelAt + uint32_t(i) * 84;
            SetF(at + 4, &level.distance, 1);
            SubObject(at + 8, level.root);
            SetF(at + 40, level.bounds, 10);
            Set(at + 80, List(level.elements));
        }
        Words(8 * levels);  // the size rule counts each root twice
        // Set last, so that the size covers the trailing zeros, 32 bytes per level.
        Set(0, uint32_t(out_.size()));
        return out_;
    }

private:
    // Appends count zero words; the offset of the first.
    uint32_t Words(size_t count) {
        uint32_t at = uint32_t(out_.size());
        out_.append(4 * count, '\0');
        return at;
    }
    // Stores the low byte first whatever the machine's byte order. Words must already have
    // reserved the four bytes.
    void Set(uint32_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) out_[at + i] = char(value >> (8 * i) & 0xff);
    }
    void SetF(uint32_t at, const float* values, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            uint32_t bits;
            std::memcpy(&bits, &values[i], 4);
            Set(at + uint32_t(4 * i), bits);
        }
    }
    uint32_t Ints(const std::vector<int32_t>& values) {
        if (values.empty()) return 0;
        uint32_t at = Words(values.size());
        for (size_t i = 0; i < values.size(); ++i) Set(at + uint32_t(4 * i), uint32_t(values[i]));
        return at;
    }

    // Writes a sub-object's arrays the first time each is met.
    void SubObject(uint32_t at, const SubObjectDesc& object) {
        Set(at, uint32_t(object.index));
        for (int kind = 0; kind < 3; ++kind) {
            int id = object.arrays[kind];
            // A missing or empty array leaves both its count and its offset at the zeros written
            // by Words.
            if (id < 0 || model_.arrays[id].values.empty()) continue;
            const ArrayDesc& array = model_.arrays[id];
            Set(at + 4 + 8 * kind, uint32_t(array.Entries()));
            auto found = written_.find(id);
            uint32_t where;
            if (found != written_.end()) {
                where = found->second;
            } else {
                where = Words(array.values.size());
                SetF(where, array.values.data(), array.values.size());
                written_[id] = where;
            }
            Set(at + 8 + 8 * kind, where);
        }
    }

    // Chains the elements as three-word nodes: type, data offset, next offset. A node's next field
    // is filled when the following node is appended, after all the earlier node's data, and stays
    // zero on the last. An empty list returns zero.
    uint32_t List(const std::vector<ElementDesc>& list) {
        uint32_t head = 0, previous = 0;
        for (const ElementDesc& element : list) {
            uint32_t at = Words(3);
            Set(at, uint32_t(element.type));
            if (previous) Set(previous + 8, at);
            else head = at;
            previous = at;
            Data(at, element);
        }
        return head;
    }

    void Data(uint32_t element, const ElementDesc& e) {
        // Record sizes in words by element type; type 5 has no record and keeps a zero data
        // offset. A field added in the switch needs its size raised here, or Set would write
        // beyond the record.
        static const size_t kWords[9] = {6, 13, 19, 1, 8, 0, 5, 3, 4};
        if (e.type == 5) return;
        uint32_t at = Words(kWords[e.type]);
        Set(element + 4, at);
        switch (e.type) {
        case 0:
            SetF(at, e.plane, 4);
            // List appends the whole subtree before its offset is stored, so the positive side
            // precedes the negative one in the block.
            Set(at + 16, List(e.positive));
            Set(at + 20, List(e.negative));
            break;
        case 1: {
            Set(at + 4, uint32_t(e.polygons.size()));
            SetF(at + 12, e.bounds, 10);
            if (e.polygons.empty()) break;
            uint32_t polygons = Words(14 * e.polygons.size());
            Set(at + 8, polygons);
            for (size_t i = 0; i < e.polygons.size(); ++i) {
                const PolygonDesc& p = e.polygons[i];
                uint32_t q = polygons + uint32_t(56 * i);
                for (int k = 0; k < 3; ++k) {
                    Set(q + 4 * k, uint32_t(p.position[k]));
                    Set(q + 12 + 4 * k, uint32_t(p.normal[k]));
                    Set(q + 24 + 4 * k, uint32_t(p.texCoord[k]));
                }
                SetF(q + 36, p.plane, 4);
                Set(q + 52, uint32_t(p.material));
            }
            break;
        }
        case 2:
            SetF(at + 12, e.sprite, 12);
            Set(at + 60, uint32_t(e.headings));
            Set(at + 64, uint32_t(e.pitches));
            Set(at + 72, e.mirror);
            if (e.headings * e.pitches != 0) Set(at + 68, Ints(e.images));
            break;
        case 3:
            Set(at, uint32_t(e.value));
            break;
        case 4:
            SubObject(at, e.object);
            break;
        case 6:
            Set(at, uint32_t(e.indices.size()));
            Set(at + 16, uint32_t(e.value));
            Set(at + 4, Ints(e.indices));
            Set(at + 8, Ints(e.lights));
            Set(at + 12, Ints(e.texCoords));
            break;
        case 7:
            Set(at, uint32_t(e.indices.size() / 2));
            Set(at + 8, uint32_t(e.value));
            Set(at + 4, Ints(e.indices));
            break;
        case 8:
            Set(at, uint32_t(e.value));
            SetF(at + 4, e.position.data(), 3);
            break;
        }
    }

    const ModelDesc& model_;
    std::string out_;
    std::map<int, uint32_t> written_;
};

}  // namespace

// Clears the model first, so nothing from an earlier parse remains. It stops at the first bad
// line, leaving what was read so far in model without computed bounds. error may be null, and the
// line number counts blank and comment lines too.
bool ParseModel(const std::string& text, ModelDesc& model, std::string* error) {
    model = ModelDesc();
    Parser parser(model);
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!parser.Line(line)) {
            if (error) *error = "line " + std::to_string(number) + ": " + line;
            return false;
        }
    }
    parser.Bounds();
    return true;
}

std::string WriteBlock(const ModelDesc& model) {
    return Writer(model).Write();
}

// Offsets inside the block count from the block's own start, so the four bytes put ahead of it do
// not shift them.
nob::Blob GeometryResource(const ModelDesc& model) {
    nob::Blob blob;
    blob.Put(uint32_t(1));
    blob.Append(WriteBlock(model));
    return blob;
}

}  // namespace geom
