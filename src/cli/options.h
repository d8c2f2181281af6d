#pragma once
// What the command line asks for. Parsed by parseOptions (options.cpp); every
// host reads its part.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "session/timed_key.h"
#include "session/tour.h"

namespace dv {

struct Options {
    enum class Mode { Window, Headless, Replay, Help, Version };
    Mode mode = Mode::Window;

    // The machine.
    double speed = 1.0;                                 // --speed X
    std::optional<std::int64_t> start_time_of_day_ns;   // --start-time HH:MM:SS[.fff]
    std::optional<std::uint32_t> seed;                  // --seed N
    std::optional<std::vector<TimedKey>> keys;          // --keys SPEC; unset: the built-in timeline

    // Sessions and time (window and headless).
    std::optional<std::string> session_path;       // --session FILE: the run to play
    std::optional<std::string> save_session_path;  // --save-session FILE
    std::optional<std::int64_t> start_at_ns;       // --start-at SECONDS

    // Unattended play.
    std::optional<TourTimes> tour;          // --tour [NIGHT,SAUCER,RAIN]
    bool loop = false;                      // --loop: the show starts again when it ends
    std::optional<std::int64_t> until_ns;   // --until SECONDS: headless, the run ends there
    std::optional<std::uint64_t> window_id; // --window-id ID: draw into that X window
    bool root = false;                      // --root (-root): into $XSCREENSAVER_WINDOW or the root window

    // Outputs, from any run.
    std::vector<Screenshot> screenshots;  // --screenshot SECONDS:FILE.png (repeatable)
    std::vector<std::string> records;     // --record FILE (repeatable; by ending, or DIR/)
    std::optional<std::string> trace_path;  // --trace FILE
    bool quiet = false;                   // --quiet: no progress line
    VideoSettings video;                  // --video-scale N, --video-chroma 420|444, --video-look

    // The sound, in the window, the page and every recording.
    SoundSettings sound;                  // --speaker raw|cone, --volume 0-100

    // The window.
    int scale = 0;            // --scale N; 0 = the largest whole number that fits
    bool fullscreen = false;  // --fullscreen
    Fit fit = Fit::Sharp;     // --fit sharp|integer
    Look look = Look::Plain;  // --look plain|crt (the window and the page)
    bool mute = false;        // --mute
    std::optional<std::string> output_dir;  // --output-dir DIR: where Ctrl+F5 and Ctrl+F7 save
    // The window's options given to a headless run, where they do nothing.
    std::vector<std::string> no_effect;

    // replay SCRIPT [--png OUT.png] [--wav FILE] [--keys SPEC]
    std::string script_path;
    std::optional<std::string> png_path;
    std::optional<std::string> wav_path;
};

// A bad command line; the message names the option or argument.
class OptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One line of the config file: a long option without its dashes.
struct ConfigLine {
    std::string file{};
    int line = 0;
    std::string name{};
    std::optional<std::string> value{};
};

// Parses the arguments after the program's name, GNU style (`--opt value` and
// `--opt=value`), over the settings of the config file's lines. Throws
// OptionError; one for a config line starts with "FILE:LINE: ".
Options parseOptions(const std::vector<std::string>& args,
                     const std::vector<ConfigLine>& config = {});

// An X window's id, in decimal or 0x hexadecimal, as screen saver daemons give
// it. Throws OptionError.
std::uint64_t parseWindowId(const std::string& text);

// What --help prints.
std::string helpText();
// What --version prints: the player's version, the libraries it runs with, its
// licence.
std::string versionText();

}  // namespace dv
