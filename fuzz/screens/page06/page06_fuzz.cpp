// Book 6's long texts from the fuzz bytes (fuzz/screens/bookfuzz.h).
#include "fuzz/screens/bookfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return bookfuzz::Run(6, data, size); }
