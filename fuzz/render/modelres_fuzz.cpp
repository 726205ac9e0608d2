// Fuzzes model loading and linking: each input is a model archive; every
// record is loaded, linked and unloaded, synchronously and through the
// load queue, on a handle too, and every list is loaded and unloaded; the
// ship wake's material is read from its lists and a wake drawn with it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support/resstart.h"
#include "fuzz/support/scratch.h"
#include "render/modelres.h"
#include "render/shiprend.h"
#include "shell/resource.h"
#include "shell/resqueue.h"
#include "tests/render/objscenetest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!vexfuzz::StartResources()) return 0;
    static objscenetest::RecordingScene scene;
    static const bool hooked = [] {
        RegisterModelUnloadHooks();
        modelres::SetScene(&scene);
        return true;
    }();
    (void)hooked;
    const std::string path =
        vexfuzz::WriteScratch("models.nob", std::string_view(reinterpret_cast<const char*>(data), size));
    if (ResAdd(path.c_str(), 0) != RES_OK) return 0;
    std::vector<int> models, lists;
    ResEnumCursor cursor;
    while (ResEnumerate(&cursor)) {
        if (cursor.type == kModelType) models.push_back(cursor.id);
        else lists.push_back(cursor.id);
    }
    for (int id : models) {
        ModelRecord* record = LoadModel(id, true, true);
        ModelRecord* again = LoadModel(id, true, true);
        ModelHandle handle{};
        if (AcquireModel(&handle, record)) ReleaseModel(&handle, false);
        UnloadModel(again);
        UnloadModel(record);
        ModelRecord* queued = nullptr;
        if (RequestModel(&queued, id)) {
            UnloadModel(queued);
            queued = nullptr;
        }
        ModelHandle* pending = nullptr;
        RequestModelHandle(&pending, id);
        // A failed step ends a call early: the rest is served by the next.
        for (int calls = 0; ResQueueSize() > 0 && calls < 1000; ++calls) ResProcessQueue(0);
        DropModelRequests();
        UnloadModel(queued);
        ReleaseModelHandle(pending, true);
    }
    for (int id : lists) {
        ModelRecord** records = nullptr;
        int count = 0;
        if (LoadModelList(id, &records, &count)) UnloadModelList(records, count);
    }
    ShipWake::LoadMaterials();
    {
        ShipWake wake(10.0f, 50.0f, true);
        const double at[3] = {0, 0, 0};
        const float heading[2] = {0, 1};
        wake.Lay(at, heading);
        wake.AddToScene(scene);
    }
    ShipWake::FreeMaterials();
    ResRemove(path.c_str());
    return 0;
}
