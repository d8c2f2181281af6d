// libFuzzer entry: random session files, read and saved again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/session_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (dv::fuzz::readSessionInput(data, size) == dv::fuzz::SessionEnding::SavedDiffers) std::abort();
    return 0;
}
