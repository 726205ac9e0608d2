// Writing a step's archive into the data set.
#pragma once

#include <string>

#include "outside/corekit/corekit.h"
#include "tools/lib/vextools.h"
#include "tools/nob/nobwriter.h"

namespace vexdata {

// False, logged and the output marked failed, when it cannot be written.
inline bool WriteArchive(vextools::Context& context, const nob::Archive& archive, const char* name) {
    std::string error;
    if (!archive.Write(context.output.Path(name), &error)) {
        debug("ERROR: cannot write %s: %s", name, error.c_str());
        context.output.Fail();
        return false;
    }
    return true;
}

}  // namespace vexdata
