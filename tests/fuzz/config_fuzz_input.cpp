/*
 * Feeds raw bytes through a real file to the config reader and option parser, and reports whether
 * they refused them with OptionError.
 */
#include "fuzz/config_fuzz_input.h"

#include <fstream>
#include <stdexcept>

#include "cli/config_file.h"
#include "cli/options.h"

namespace dv::fuzz {

ConfigEnding readConfigInput(const std::uint8_t* data, std::size_t size,
                             const std::filesystem::path& file) {
    {
        // Truncating drops the tail of a longer earlier input; the block closes the file before it
        // is read.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
    }
    try {
        // Other exceptions reach the caller.
        parseOptions({}, readConfigFile(file));
    } catch (const OptionError&) {
        return ConfigEnding::Refused;
    }
    return ConfigEnding::Taken;
}

}  // namespace dv::fuzz
