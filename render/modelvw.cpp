/*
 * Shows one model in front of the player's aircraft and lets typed chat commands turn, move and
 * tune it. Command parses a line and changes the viewer's state; "m" goes through ChooseModel,
 * which swaps the held handle and keeps a copy of the level distances. Update then runs once per
 * frame: it places the node from the current distance and angles, poses the parts, and only
 * afterwards advances those values by their rates. Level distances are edited in the shared model
 * data itself, so ReleaseCurrent must put the copies back before the handle goes.
 */
#include "render/modelvw.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/model.h"
#include "outside/corekit/corekit.h"
#include "outside/lobbykit/lobbykit.h"
#include "platform/user.h"
#include "engine/matrix.h"
#include "render/modelhard.h"
#include "render/modelres.h"
#include "render/objview.h"
#include "render/renderobj.h"
#include "shell/gameclock.h"
#include "shell/matrix.h"
#include "world/objman.h"
#include "world/wobject.h"

namespace {

constexpr float kDegrees = 0.017453293f;

// The words after a command: true when they read as the format wants and
// nothing but blanks follows.
bool ReadWhole(const char* text, const char* format, int wanted, ...) {
    // The blank skips trailing spaces and %n stores how far the scan got, without counting in
    // sscanf's result. With "%d", "12 " gives used = 3 at the terminator and passes, while "12x"
    // stops at the x and fails.
    std::string f = std::string(format) + " %n";
    va_list args;
    va_start(args, wanted);
    void* slots[4] = {};
    for (int i = 0; i < wanted; ++i) slots[i] = va_arg(args, void*);
    va_end(args);
    // Stays -1 when a conversion fails before %n is reached, so text is not indexed then.
    int used = -1;
    int got = 0;
    switch (wanted) {
    case 1: got = std::sscanf(text, f.c_str(), slots[0], &used); break;
    case 2: got = std::sscanf(text, f.c_str(), slots[0], slots[1], &used); break;
    case 3: got = std::sscanf(text, f.c_str(), slots[0], slots[1], slots[2], &used); break;
    default: return false;
    }
    return got == wanted && used >= 0 && text[used] == 0;
}

// On success rest points into text's own buffer, so it holds only while text lives unchanged.
bool Prefix(const std::string& text, const char* prefix, const char** rest) {
    const size_t n = std::strlen(prefix);
    if (text.compare(0, n, prefix) != 0) return false;
    *rest = text.c_str() + n;
    return true;
}

GeometryModel* TreeOf(const ModelHandle* handle) {
    return handle && handle->model ? handle->model->tree.get() : nullptr;
}

}  // namespace

ModelViewer::~ModelViewer() { ReleaseCurrent(); }

// Replies longer than 255 characters are cut, and without a chat instance the line is dropped.
void ModelViewer::Reply(const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (NetChat* chat = NetChat::Instance()) chat->ReceiveChatMessage(kSender, line);
}

// Capped at kMaxLevels, which bounds the level loops, the saved copies and the index "lset"
// accepts; 0 without a linked model.
int ModelViewer::LevelCount() const {
    const GeometryModel* tree = TreeOf(handle_);
    return tree ? std::min(int(tree->levelCount), kMaxLevels) : 0;
}

// Leaves the enabled flag, the current model and any level distances set by "lset" as they are.
void ModelViewer::Reset() {
    distance_ = kStartDistance;
    pitch_ = yaw_ = roll_ = 0;
    pitchRate_ = yawRate_ = rollRate_ = 0;
    distanceRate_ = distanceMin_ = distanceMax_ = 0;
    released_ = persistent_ = verbose_ = false;
}

void ModelViewer::Command(const char* typed) {
    std::string text = typed ? typed : "";
    // The cast keeps characters above 127 from reaching tolower as negative values, which it does
    // not allow.
    for (char& c : text) c = char(std::tolower(uint8_t(c)));
    ObjectScene* scene = modelres::Scene();
    auto unknown = [&] { Reply("Unknown command '%s'", typed ? typed : ""); };
    const char* rest = nullptr;
    if (text == "on") {
        enabled_ = true;
        if (scene && handle_ && handle_->node) scene->ShowNode(handle_->node, true);
        Reply("Enabled");
        return;
    }
    // While disabled, only "on" is understood; even valid commands get the unknown reply.
    if (!enabled_) return unknown();
    if (text == "off") {
        enabled_ = false;
        if (scene && handle_ && handle_->node) scene->ShowNode(handle_->node, false);
        Reply("Disabled");
    } else if (Prefix(text, "m ", &rest)) {
        int type;
        if (!ReadWhole(rest, "%d", 1, &type) || type < 0 || type > 0xFFFF) return unknown();
        ChooseModel(type);
    } else if (Prefix(text, "d ", &rest)) {
        float v;
        if (!ReadWhole(rest, "%f", 1, &v)) return unknown();
        distance_ = v;
    } else if (Prefix(text, "p ", &rest) || Prefix(text, "y ", &rest) || Prefix(text, "r ", &rest)) {
        float v;
        // Angles are typed in degrees and kept in radians: "p 90" stores about 1.571.
        if (!ReadWhole(rest, "%f", 1, &v)) return unknown();
        (text[0] == 'p' ? pitch_ : text[0] == 'y' ? yaw_ : roll_) = v * kDegrees;
    } else if (Prefix(text, "ad ", &rest)) {
        float lo, hi, rate;
        if (!ReadWhole(rest, "%f %f %f", 3, &lo, &hi, &rate)) return unknown();
        distanceMin_ = lo, distanceMax_ = hi, distanceRate_ = rate;
        // The sweep starts at its lower bound: "ad 10 50 20" begins at 10 and moves out by 20 a
        // second.
        distance_ = lo;
    } else if (Prefix(text, "ap ", &rest) || Prefix(text, "ay ", &rest) || Prefix(text, "ar ", &rest)) {
        float v;
        if (!ReadWhole(rest, "%f", 1, &v)) return unknown();
        (text[1] == 'p' ? pitchRate_ : text[1] == 'y' ? yawRate_ : rollRate_) = v * kDegrees;
    } else if (Prefix(text, "lset ", &rest)) {
        int level;
        float range;
        if (!ReadWhole(rest, "%d %f", 2, &level, &range) || level < 0 || level >= LevelCount()) return unknown();
        TreeOf(handle_)->levels.get()[level].switchDistance = range;
        Reply("LOD %d set to range of %f", level, double(range));
    } else if (text == "reset") {
        Reset();
        Reply("Data reset");
    } else if (text == "release") {
        released_ = !released_;
        Reply(released_ ? "Released" : "Engaged");
    } else if (text == "persist") {
        persistent_ = !persistent_;
        Reply(persistent_ ? "Data persistent" : "Data reset on model load");
    } else if (text == "verbose") {
        verbose_ = !verbose_;
    } else if (text == "dump") {
        // Stops the per-frame lod lines from following the list.
        verbose_ = false;
        std::string list;
        const GeometryModel* tree = TreeOf(handle_);
        for (int i = 0; i < LevelCount(); ++i) {
            char entry[32];
            std::snprintf(entry, sizeof entry, "%d:%0.f ", i, double(tree->levels.get()[i].switchDistance));
            list += entry;
        }
        Reply("%s", list.c_str());
    } else {
        unknown();
    }
}

void ModelViewer::ReleaseCurrent() {
    if (!handle_) return;
    // Must come before the release: the distances live in the record's tree, which may not outlive
    // the handle's hold on it.
    if (GeometryModel* tree = TreeOf(handle_)) {
        for (int i = 0; i < savedCount_ && i < tree->levelCount; ++i) tree->levels.get()[i].switchDistance = savedDistances_[i];
    }
    savedCount_ = 0;
    ReleaseModelHandle(handle_, true);
    handle_ = nullptr;
}

void ModelViewer::ChooseModel(int type) {
    const int id = RenderObject::ModelIdsOf(uint16_t(type), nullptr);
    // A type without a model leaves the current one on show.
    if (!id) return;
    // Released before loading so that choosing the same model again saves its original distances,
    // not the ones tuned by "lset".
    ReleaseCurrent();
    ModelRecord* record = LoadModel(id, true, true);
    if (!record) return;
    handle_ = NewModelHandle();
    if (!AcquireModel(handle_, record)) {
        // The load's hold is given back here, so the handle is then freed with unload false to
        // avoid giving it back twice.
        UnloadModel(record);
        ReleaseModelHandle(handle_, false);
        handle_ = nullptr;
        return;
    }
    if (ObjectScene* scene = modelres::Scene()) scene->ShowNode(handle_->node, enabled_);
    // The rates are not cleared here, so a turn begun with "ay" carries on with the next model.
    if (!persistent_) {
        distance_ = kStartDistance;
        pitch_ = yaw_ = roll_ = 0;
        released_ = false;
    }
    const GeometryModel* tree = TreeOf(handle_);
    savedCount_ = LevelCount();
    for (int i = 0; i < savedCount_; ++i) savedDistances_[i] = tree->levels.get()[i].switchDistance;
    Reply("Set model to %d at distance %.2f", type, double(distance_));
}

void ModelViewer::Update(float seconds) {
    ObjectScene* scene = modelres::Scene();
    // While released, the node stays where it was last put and the rates stand still too.
    if (!handle_ || !handle_->node || released_ || !scene) return;
    const WorldObject* player = g_ObjectManager ? g_ObjectManager->PlayerAircraft() : nullptr;
    if (player) Place(*player);
    AnimateParts();
    // With no sweep the bounds are not applied, so a distance set by "d" may lie anywhere.
    if (std::fabs(distanceRate_) >= 0.0001f) {
        distance_ += distanceRate_ * seconds;
        // The value is not clamped; the sweep turns after passing a bound. For 10 to 50 at 20 a
        // second and half-second frames it goes 40, 50, 60, then back to 50.
        if (distance_ > distanceMax_ || distance_ < distanceMin_) distanceRate_ = -distanceRate_;
    }
    pitch_ += pitchRate_ * seconds;
    yaw_ += yawRate_ * seconds;
    roll_ += rollRate_ * seconds;
}

void ModelViewer::AnimateParts() {
    ModelRecord* m = handle_->model;
    ObjectScene* scene = modelres::Scene();
    if (!m || m->parts.isNull() || m->partCount == 0 || m->tree.isNull() || !scene) return;
    ModelPart* parts = m->parts.get();
    // A positive count marks a table not yet prepared. Preparing negates it in the record, 8
    // becoming -8, so this happens once and the code below reads -partCount.
    if (m->partCount > 0) {
        int count = 0;
        const PartCode* names = PropRenderer::Names(&count);
        HierarchicalRenderer::PrepareTable(parts, &m->partCount, names, count);
    }
    // Runs before the matrices are built, so a moved pivot shows in the same frame.
    TunePart(parts, -m->partCount);
    const bool folded = GameClock::GameTime() > PropRenderer::kFoldDelayMs;
    const double t = GameClock::RealSeconds();
    const float offset[3] = {0, 0, 0};
    for (int32_t i = 0; i < -m->partCount; ++i) {
        const ModelPart& p = parts[i];
        if (p.kind == 255) continue;
        const char* name = p.name.get();
        // The first byte of the name is the part code by now, not text; hidden or nameless parts
        // are posed at angle 0.
        const float angle = p.kind == 2 || !name ? 0.0f : PropRenderer::SpunAngle(uint8_t(name[0]), p.maxAngle, t, folded);
        Matrix44 matrix;
        HierarchicalRenderer::PartMatrix(p, angle, true, offset, &matrix);
        scene->SetPartTransform(handle_->node, i, matrix);
    }
}

void ModelViewer::TunePart(ModelPart* parts, int count) {
    if (count <= 0) return;
    auto down = [](int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; };
    const bool enter = down(VK_RETURN);
    // Acts only on the press, not while Enter is held; with 3 parts the selection runs 0, 1, 2, 0.
    if (enter && !enterDown_) selectedPart_ = (selectedPart_ + 1) % count;
    enterDown_ = enter;
    // The selection outlives a change of model, so it may lie past a shorter table.
    if (selectedPart_ >= count) selectedPart_ = 0;
    float* pivot = parts[selectedPart_].pointA;
    // The step is per call, not per second, and does nothing unless Alt (X), Ctrl (Y) or Shift (Z)
    // is held; several held together move several axes.
    const float step = down(VK_ADD) ? 0.1f : down(VK_SUBTRACT) ? -0.1f : 0.0f;
    if (step != 0.0f) {
        if (down(VK_MENU)) pivot[0] += step;
        if (down(VK_CONTROL)) pivot[1] += step;
        if (down(VK_SHIFT)) pivot[2] += step;
    }
    debugWatch("X:", "%f", double(pivot[0]));
    debugWatch("Y:", "%f", double(pivot[1]));
    debugWatch("Z:", "%f", double(pivot[2]));
}

// Relies on Update having checked the scene and the node.
void ModelViewer::Place(const WorldObject& player) {
    ObjectScene* scene = modelres::Scene();
    Mat3x3 orientation;
    player.GetOrientation(orientation);
    // Taken before the rotations below, so the model stays straight ahead of the aircraft however
    // it is turned.
    const Vectort<float> ahead = orientation.Row(0);
    const WOPosition& p = player.Position();
    // World positions are fixed point with 8 fraction bits: a raw 2560 is 10.0.
    const double position[3] = {p.x.Raw() / 256.0 + ahead.x * distance_, p.y.Raw() / 256.0 + ahead.y * distance_,
                                p.z.Raw() / 256.0 + ahead.z * distance_};
    // Rotations do not commute, so changing this order changes the pose for the same three angles.
    orientation.PreRotateX(roll_);
    orientation.PreRotateY(pitch_);
    orientation.PreRotateZ(yaw_);
    scene->PlaceNode(handle_->node, position, orientation);
    if (verbose_) {
        int32_t camera[3];
        RenderObject::CameraPosition(camera);
        double d = 0;
        for (int i = 0; i < 3; ++i) d += std::pow(camera[i] / 256.0 - position[i], 2);
        int level = 0;
        const GeometryModel* tree = TreeOf(handle_);
        // The last level whose range is reached wins, with the camera distance cut to a whole
        // number: for ranges 0, 100 and 300, a distance of 299.8 counts as 299 and gives level 1.
        for (int i = 0; i < LevelCount(); ++i)
            if (tree->levels.get()[i].switchDistance <= float(int(std::sqrt(d)))) level = i;
        Reply("lod %d dist %.2f [p %.2f y %.2f r %.2f]", level, double(distance_), double(pitch_), double(yaw_),
              double(roll_));
    }
}
