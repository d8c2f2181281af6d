#pragma once
// One fuzz input read as the config file, from `file` (which it writes), and its
// lines parsed as the player's options. Every input must be taken or refused with
// an OptionError; anything else (a crash, another exception, a sanitizer report)
// is a fault in the player.
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace dv::fuzz {

enum class ConfigEnding { Taken, Refused };

ConfigEnding readConfigInput(const std::uint8_t* data, std::size_t size,
                             const std::filesystem::path& file);

}  // namespace dv::fuzz
