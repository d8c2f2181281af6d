// libFuzzer entry: random config files, read and parsed as options.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include "fuzz/config_fuzz_input.h"

namespace {

// A folder of this process's own for the file each input is written to, removed
// at exit.
struct Scratch {
    std::filesystem::path folder;
    Scratch() {
        std::string name = (std::filesystem::temp_directory_path() / "dv-config-fuzz-XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr) std::abort();
        folder = name;
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Scratch scratch;
    dv::fuzz::readConfigInput(data, size, scratch.folder / "dangavilkiai.conf");
    return 0;
}
