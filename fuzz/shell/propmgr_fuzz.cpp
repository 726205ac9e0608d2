// Fuzzes the object property database reader: each input is an archive,
// mounted, its resource 3001 loaded and installed as the manager's, every
// record's hardpoints and wreckage read, then released.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>

#include "fuzz/support/resstart.h"
#include "fuzz/support/scratch.h"
#include "shell/propmgr.h"
#include "shell/resource.h"

namespace {

// Writes each input to a scratch archive, mounts it, and checks the loaded resource for repeated
// type numbers before the property manager gets it. The records the manager then returns are
// summed, and the sum goes to a volatile variable so that the compiler must keep the store. The
// manager is released before its archive is unmounted.
volatile unsigned sink;

unsigned Touch(const ObjectProperty& p) {
    unsigned sum = p.type;
    const PropertyHardpoint* hardpoints = p.Hardpoints();
    // A null pointer skips the loop, whatever the count says.
    for (int i = 0; hardpoints && i < p.HardpointCount(); ++i) sum += hardpoints[i].number;
    const uint16_t* types = p.wreckTypes.get();
    const int32_t* values = p.wreckValues.get();
    // Values may be missing while types are present. The cast lets a negative value wrap in the
    // unsigned sum: type 60 with value -1 adds 59.
    for (int i = 0; types && i < p.wreckCount; ++i) sum += types[i] + (values ? unsigned(values[i]) : 0u);
    return sum;
}

// Two records of one type number end the program by design; such inputs
// are left out (as are arrays the loader would refuse anyway).
bool TypesUnique(const void* data, size_t size) {
    if (size < sizeof(PropertyHeader)) return true;
    const auto* header = static_cast<const PropertyHeader*>(data);
    const auto* block = static_cast<const uint8_t*>(data);
    // One set serves all kinds, so a number shared by records of two different kinds also counts
    // as a duplicate.
    std::set<uint16_t> seen;
    for (int kind = 1; kind <= kPropertyKinds; ++kind) {
        const PropertyHeader::Array& array = header->arrays[kind - 1];
        const PropertyKind& k = PropertyKindOf(kind);
        const uint8_t* first = array.first.get();
        // The address tests come before the subtraction, which would otherwise go negative and
        // wrap to a huge size_t, letting a stray array pass.
        if (array.count <= 0 || !first || reinterpret_cast<uintptr_t>(first) % 4 != 0 || first < block ||
            first > block + size ||
            size_t(array.count) * k.recordSize > size_t(block + size - first))
            continue;
        for (int i = 0; i < array.count; ++i) {
            const auto* p = reinterpret_cast<const ObjectProperty*>(first + size_t(i) * k.recordSize + k.baseOffset);
            // 0xFFFF is exempt and may repeat.
            if (p->type != 0xFFFF && !seen.insert(p->type).second) return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!vexfuzz::StartResources()) return 0;
    const std::string path =
        vexfuzz::WriteScratch("objprop.nob", std::string_view(reinterpret_cast<const char*>(data), size));
    if (ResAdd(path.c_str(), 0) >= 0) {
        void* resource = ResLoad(PropertyManager::kResourceId);
        const size_t bytes = resource ? static_cast<size_t>(ResSize(PropertyManager::kResourceId)) : 0;
        if (resource && !TypesUnique(resource, bytes)) {
            ResFree(resource);
        } else if (resource && PropertyManager::Install(resource, bytes)) {
            const PropertyManager* properties = PropertyManager::Instance();
            unsigned sum = 0;
            for (int type = 0; type < properties->TypeCount(); ++type)
                if (const ObjectProperty* p = properties->Get(type)) sum += Touch(*p);
            sink = sum;
            PropertyManager::Release();
        }
        ResRemove(path.c_str());
    }
    return 0;
}
