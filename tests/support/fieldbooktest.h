// A tagged file written by the library's own writer and opened for reading,
// so that load tests read exactly what the program writes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "outside/fieldbook/fieldbook.h"

namespace vextest {

struct WrittenFile {
    std::vector<uint8_t> bytes;
    Fieldbook in;
    WrittenFile(const char* name, const std::function<void(Fieldbook&)>& write) {
        Fieldbook out;
        out.OpenForWrite();
        write(out);
        bytes = out.Bytes();
        out.Close();
        in.SetFileName(name);
        EXPECT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
    }
};

}  // namespace vextest
