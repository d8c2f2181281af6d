// libFuzzer entry: random replay scripts on a fresh machine.
#include <cstddef>
#include <cstdint>

#include "fuzz/replay_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dv::fuzz::runReplayInput(data, size);
    return 0;
}
