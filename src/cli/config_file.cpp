/*
 * Finds the user's config file and splits it into ConfigLine entries of name, optional value, file
 * and line number. Only the shape of a line is checked here; whether the option exists and takes
 * the value is decided by parseOptions, which uses the file and line for its messages.
 */
#include "cli/config_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>

#include "platform/message_text.h"

namespace dv {

namespace {

// The carriage return is trimmed too, so files with CRLF line ends read the same.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// With HOME=/home/u, "~/Videos" becomes "/home/u/Videos". A lone "~" or "~name/" stays as written,
// as does any value when HOME is unset or empty.
std::string expandedHome(std::string value) {
    const char* home = std::getenv("HOME");
    if (value.starts_with("~/") && home && *home) return std::string(home) + value.substr(1);
    return value;
}

}  // namespace

std::optional<std::filesystem::path> configFilePath() {
    const char* config_home = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::filesystem::path folder;
    // A relative XDG_CONFIG_HOME is to be ignored.
    if (config_home && *config_home == '/') {
        folder = config_home;
    } else if (home && *home) {
        folder = std::filesystem::path(home) / ".config";
    } else {
        return std::nullopt;
    }
    return folder / "dangavilkiai" / "dangavilkiai.conf";
}

std::vector<ConfigLine> readConfigFile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return {};
    const std::string file = path.string();
    if (std::filesystem::is_directory(path, error)) throw OptionError(file + ": is a folder, not a config file");
    std::ifstream in(path);
    if (!in) throw OptionError(file + ": cannot read the config file: " + std::strerror(errno));
    std::vector<ConfigLine> lines;
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        // Editors may start the file with a UTF-8 byte-order mark.
        if (number == 1 && text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
        const std::string_view line = trimmed(text);
        if (line.empty() || line.front() == '#') continue;
        const std::size_t equals = line.find('=');
        ConfigLine option{.file = file, .line = number};
        // Without '=' the position is npos and the whole line is the name. "mute" leaves the value
        // unset, while "mute=" sets an empty one, and parseOptions tells the two apart.
        option.name = std::string(trimmed(line.substr(0, equals)));
        if (equals != std::string_view::npos) {
            option.value = expandedHome(std::string(trimmed(line.substr(equals + 1))));
        }
        if (option.name.empty() || option.name.starts_with("-")) {
            throw OptionError(file + ":" + std::to_string(number) + ": " + inQuotes(line) +
                              " is not an option (write NAME or NAME=VALUE, without dashes)");
        }
        lines.push_back(std::move(option));
    }
    // getline stops both at the end of the file and on a read error; bad() is true only for the
    // latter.
    if (in.bad()) throw OptionError(file + ": cannot read the config file: " + std::strerror(errno));
    return lines;
}

}  // namespace dv
