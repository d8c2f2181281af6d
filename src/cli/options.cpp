/*
 * Turns the command line and the config file's lines into one Options, and holds the help text. A
 * table of OptionSpec rows ties a name to the runs it belongs to, to whether the config file may
 * set it, and to a function that checks the value and stores it. parseOptions first collects the
 * given options without applying them, then applies the config lines and after them the command
 * line, so that the latter wins. Last it checks how the options go together and fills in what some
 * of them imply. Bad input comes out as an OptionError.
 */
#include "cli/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <string_view>
#include <utility>

#include "platform/message_text.h"
#include "session/key_timeline.h"
#include "session/parse_number.h"
#include "session/tour.h"

namespace dv {

namespace {

using Mode = Options::Mode;

// Which runs an option belongs to.
enum class For { Any, Show, Replay };

// Whether a config file may set the option: settings a user keeps, not the
// outputs, keys or clock of one run.
enum class Config { Allowed, Refused };

// One row of the option table. apply gets the value as text, empty when there is none, and throws
// OptionError if it does not fit. A row that leaves out the last fields is refused in the config
// file and, if it takes a value, requires it.
struct OptionSpec {
    std::string_view name;
    bool takes_value = false;
    For runs = For::Any;
    std::function<void(Options&, const std::string&)> apply;
    Config config = Config::Refused;
    // The value may be left out (`--tour`, or `--tour 60,90` / `--tour=60,90`):
    // the next argument is taken as it only when it starts with a digit.
    bool value_optional = false;
};

// `expected` has to read on after "is not", as in "a whole number from 0 to 100". It never
// returns, so callers may use the value right after their check.
[[noreturn]] void bad(std::string_view option, std::string_view value, std::string_view expected) {
    throw OptionError(std::string(option) + ": " + inQuotes(value) + " is not " + std::string(expected));
}

// Whether `path` ends in `ending`, in any case.
bool endsIn(std::string_view path, std::string_view ending) {
    // Without this test the subtraction below would wrap around for a path shorter than the
    // ending.
    if (path.size() < ending.size()) return false;
    const std::string_view end = path.substr(path.size() - ending.size());
    return std::equal(end.begin(), end.end(), ending.begin(), [](char a, char b) {
        // Only the path's letters are lowered, so `ending` must be given in lower case. The cast
        // is needed because tolower is undefined for negative char values, such as the bytes of a
        // UTF-8 name.
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

// Serves both --look and --video-look; the option's name is passed in so that the message names
// the one that was given.
Look lookOf(std::string_view option, const std::string& text) {
    if (text != "plain" && text != "crt") bad(option, text, "plain or crt");
    return text == "crt" ? Look::Crt : Look::Plain;
}

// A file a run writes in one format: its name must say which.
std::string fileOf(std::string_view option, const std::string& path, std::string_view ending,
                   std::string_view format) {
    if (path.empty()) bad(option, path, "a file");
    if (!endsIn(path, ending)) {
        throw OptionError(std::string(option) + ": " + inQuotes(path) + " does not end in " +
                          std::string(ending) + " (the file written is " + std::string(format) + ")");
    }
    return path;
}

// Splits at the first colon, so the file name may hold others: "12.5:a:b.png" is the time 12.5 s
// and the file "a:b.png".
Screenshot screenshotOf(const std::string& text) {
    const std::size_t colon = text.find(':');
    const std::optional<std::int64_t> time_ns =
        colon == std::string::npos ? std::nullopt
                                   : parseSecondsNs(std::string_view(text).substr(0, colon));
    // A text without a colon has no time and fails on the first test; "5:" has a time but no file
    // and fails on the second.
    if (!time_ns || colon + 1 == text.size()) {
        bad("--screenshot", text, std::string("SECONDS:FILE.png (SECONDS: ") + seconds_rule + ")");
    }
    return {*time_ns, fileOf("--screenshot", text.substr(colon + 1), ".png", "a PNG image")};
}

}  // namespace

// Reads "26" and "0x1a" as the same id, 26. Besides --window-id it serves the XSCREENSAVER_WINDOW
// variable, whose errors the caller prefixes with that name.
std::uint64_t parseWindowId(const std::string& text) {
    const bool hex = text.starts_with("0x") || text.starts_with("0X");
    std::uint64_t id = 0;
    // from_chars does not take a 0x prefix itself, so it is stepped over here.
    const char* const first = text.data() + (hex ? 2 : 0);
    const char* const last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, id, hex ? 16 : 10);
    // An empty text or a bare "0x" leaves nothing to read. from_chars stops at the first character
    // that is not a digit, so "12x" is caught by the end not being reached, and a number beyond 64
    // bits by the error. Zero is refused as well.
    if (first == last || error != std::errc() || end != last || id == 0) {
        bad("--window-id", text, "a window id (decimal, or hexadecimal after 0x)");
    }
    return id;
}

namespace {

// Built on first use and not changed afterwards, so parseOptions can hold pointers to its rows.
// Rows are found by name and their order has no meaning. A new option needs a row here and its own
// lines in helpText, which is not made from the table; one marked Config::Allowed also belongs in
// the help's list of config settings.
const std::vector<OptionSpec>& optionSpecs() {
    static const std::vector<OptionSpec> specs = {
        {"--headless", false, For::Show, [](Options& o, const std::string&) { o.mode = Mode::Headless; }},
        {"--keys", true, For::Any,
         [](Options& o, const std::string& v) {
             try {
                 o.keys = parseKeyTimeline(v);
             } catch (const KeyTimelineError& error) {
                 // Turned into an OptionError because that is the type applyConfig and
                 // runCommandLine catch; --tour does the same with its own error.
                 throw OptionError(std::string("--keys: ") + error.what());
             }
         }},
        {"--speed", true, For::Any,
         [](Options& o, const std::string& v) {
             const std::optional<double> speed = parseSpeed(v);
             if (!speed) bad("--speed", v, speedRule() + " (" + decimal_rule + ")");
             o.speed = *speed;
         },
         Config::Allowed},
        {"--start-time", true, For::Any,
         [](Options& o, const std::string& v) {
             o.start_time_of_day_ns = parseTimeOfDayNs(v);
             // The result is stored before it is tested. That is harmless, since the throw
             // abandons the Options being filled.
             if (!o.start_time_of_day_ns) bad("--start-time", v, time_of_day_rule);
         }},
        {"--seed", true, For::Any,
         [](Options& o, const std::string& v) {
             const auto seed = parseNumber<std::uint32_t>(v);
             if (!seed) bad("--seed", v, "a whole number from 0 to 4294967295");
             // Stored as an optional, so a given seed of 0 stays distinct from no seed at all.
             o.seed = seed;
         }},
        {"--session", true, For::Show,
         [](Options& o, const std::string& v) {
             if (v.empty()) bad("--session", v, "a file");
             o.session_path = v;
         }},
        {"--save-session", true, For::Show,
         [](Options& o, const std::string& v) {
             if (v.empty()) bad("--save-session", v, "a file");
             o.save_session_path = v;
         }},
        {"--start-at", true, For::Show,
         [](Options& o, const std::string& v) {
             o.start_at_ns = parseSecondsNs(v);
             if (!o.start_at_ns) bad("--start-at", v, std::string("a number of seconds (") + seconds_rule + ")");
         }},
        {"--screenshot", true, For::Show,
         [](Options& o, const std::string& v) { o.screenshots.push_back(screenshotOf(v)); }},
        {"--record", true, For::Show,
         [](Options& o, const std::string& v) {
             if (v.empty()) bad("--record", v, "a file or a folder/");
             // Adds to a list, as --screenshot does, so that repeating the option gives several
             // outputs; for an option that stores a single value the last one given wins. The
             // file's ending is not looked at here.
             o.records.push_back(v);
         }},
        {"--trace", true, For::Any,
         [](Options& o, const std::string& v) {
             if (v.empty()) bad("--trace", v, "a file");
             o.trace_path = v;
         }},
        {"--quiet", false, For::Show, [](Options& o, const std::string&) { o.quiet = true; },
         Config::Allowed},
        {"--scale", true, For::Show,
         [](Options& o, const std::string& v) {
             const auto scale = parseNumber<int>(v);
             if (!scale || *scale < 1 || *scale > 16) bad("--scale", v, "a whole number from 1 to 16");
             o.scale = *scale;
         },
         Config::Allowed},
        {"--video-scale", true, For::Show,
         [](Options& o, const std::string& v) {
             const auto scale = parseNumber<int>(v);
             if (!scale || *scale < 1 || *scale > 4) bad("--video-scale", v, "a whole number from 1 to 4");
             o.video.scale = *scale;
         },
         Config::Allowed},
        {"--video-chroma", true, For::Show,
         [](Options& o, const std::string& v) {
             if (v != "420" && v != "444") bad("--video-chroma", v, "420 or 444");
             // The check above leaves only two texts, so whatever is not "444" is "420". The other
             // two-way choices in this table rely on their checks in the same way.
             o.video.chroma = v == "444" ? Chroma::Yuv444 : Chroma::Yuv420;
         },
         Config::Allowed},
        {"--video-look", true, For::Show,
         [](Options& o, const std::string& v) { o.video.look = lookOf("--video-look", v); },
         Config::Allowed},
        {"--fit", true, For::Show,
         [](Options& o, const std::string& v) {
             if (v != "sharp" && v != "integer") bad("--fit", v, "sharp or integer");
             o.fit = v == "integer" ? Fit::Integer : Fit::Sharp;
         },
         Config::Allowed},
        {"--look", true, For::Show,
         [](Options& o, const std::string& v) { o.look = lookOf("--look", v); },
         Config::Allowed},
        {"--speaker", true, For::Show,
         [](Options& o, const std::string& v) {
             if (v != "raw" && v != "cone") bad("--speaker", v, "raw or cone");
             o.sound.voicing = v == "raw" ? Voicing::Raw : Voicing::Cone;
         },
         Config::Allowed},
        {"--volume", true, For::Show,
         [](Options& o, const std::string& v) {
             const auto volume = parseNumber<int>(v);
             if (!volume || *volume < 0 || *volume > 100) bad("--volume", v, "a whole number from 0 to 100");
             o.sound.volume_percent = *volume;
         },
         Config::Allowed},
        {"--fullscreen", false, For::Show, [](Options& o, const std::string&) { o.fullscreen = true; },
         Config::Allowed},
        {"--mute", false, For::Show, [](Options& o, const std::string&) { o.mute = true; },
         Config::Allowed},
        {"--output-dir", true, For::Show,
         [](Options& o, const std::string& v) {
             if (v.empty()) bad("--output-dir", v, "a folder");
             o.output_dir = v;
         },
         Config::Allowed},
        {"--no-config", false, For::Any, [](Options&, const std::string&) {}},
        {"--tour", true, For::Show,
         [](Options& o, const std::string& v) {
             try {
                 // Both `--tour` and `--tour=` arrive as an empty text and take the default times.
                 o.tour = v.empty() ? TourTimes{} : parseTourTimes(v);
             } catch (const TourError& error) {
                 throw OptionError(std::string("--tour: ") + error.what());
             }
         },
         Config::Allowed, true},
        {"--loop", false, For::Show, [](Options& o, const std::string&) { o.loop = true; },
         Config::Allowed},
        {"--until", true, For::Show,
         [](Options& o, const std::string& v) {
             o.until_ns = parseSecondsNs(v);
             if (!o.until_ns) bad("--until", v, std::string("a number of seconds (") + seconds_rule + ")");
         }},
        {"--window-id", true, For::Show,
         [](Options& o, const std::string& v) { o.window_id = parseWindowId(v); }},
        {"--root", false, For::Show, [](Options& o, const std::string&) { o.root = true; }},
        {"--png", true, For::Replay,
         [](Options& o, const std::string& v) { o.png_path = fileOf("--png", v, ".png", "a PNG image"); }},
        {"--wav", true, For::Replay,
         [](Options& o, const std::string& v) { o.wav_path = fileOf("--wav", v, ".wav", "a WAV sound"); }},
    };
    return specs;
}

// Matches the whole name with its dashes; abbreviations are not known. Returns null for an unknown
// name, and each caller makes its own error of that.
const OptionSpec* specNamed(std::string_view name) {
    for (const OptionSpec& spec : optionSpecs()) {
        if (spec.name == name) return &spec;
    }
    return nullptr;
}

// The config file's settings, each as its option would set them.
void applyConfig(Options& options, const std::vector<ConfigLine>& config) {
    // Goes through the lines in file order, so a later line for the same option replaces the value
    // of an earlier one.
    for (const ConfigLine& line : config) {
        const std::string where = line.file + ":" + std::to_string(line.line) + ": ";
        const OptionSpec* spec = specNamed("--" + line.name);
        if (!spec) throw OptionError(where + "unknown option " + inQuotes(line.name));
        // Tested before the value, so an option such as "record" is refused here with or without
        // one.
        if (spec->config == Config::Refused) {
            throw OptionError(where + "'" + line.name +
                              "' belongs on the command line, not in the config file");
        }
        // A value must be there exactly when the option takes one: "scale" and "mute=1" both fail,
        // and so does "mute=", whose empty value still counts as one. An option with an optional
        // value, such as "tour", passes either way.
        if (spec->takes_value != line.value.has_value() && !spec->value_optional) {
            throw OptionError(where + "'" + line.name + "' " +
                              (spec->takes_value ? "needs a value (" + line.name + "=VALUE)"
                                                 : "takes no value"));
        }
        try {
            // A missing value becomes an empty text, the same thing apply gets from the command
            // line.
            spec->apply(options, line.value.value_or(""));
        } catch (const OptionError& error) {
            // The option's own message names only the option, so the file and line are put in
            // front of it here.
            throw OptionError(where + error.what());
        }
    }
}

}  // namespace

// Works in a fixed order: sort the arguments into options and plain arguments, answer help or
// version, apply the config and then the command line, refuse what does not go together, and set
// what other options imply. Nothing is applied during the first step, because the config has to
// come first. Throws OptionError at the first problem it meets.
Options parseOptions(const std::vector<std::string>& args, const std::vector<ConfigLine>& config) {
    // The command line's options with their values, and its arguments.
    std::vector<std::pair<const OptionSpec*, std::string>> given;
    std::vector<std::string> arguments;
    bool help = false;
    bool version = false;
    bool options_end = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Options and plain arguments may be mixed, so "replay a.txt --png b.png" and "--png b.png
        // replay a.txt" are the same. A lone "-" counts as a plain argument, as does everything
        // after "--".
        if (options_end || !arg.starts_with("-") || arg == "-") {
            arguments.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_end = true;
            continue;
        }
        // Only noted here; the scan goes on, so that an unknown option later on the line is still
        // an error.
        if (arg == "--help" || arg == "-h" || arg == "--version") {
            (arg == "--version" ? version : help) = true;
            continue;
        }
        // The first '=' divides name and value, so "--output-dir=a=b" gives "a=b". Without one the
        // position is npos and the whole argument is the name.
        const std::size_t equals = arg.find('=');
        // Screen saver daemons give their programs -root, with one dash.
        const std::string name = arg == "-root" ? "--root" : arg.substr(0, equals);
        const OptionSpec* spec = specNamed(name);
        if (!spec) throw OptionError("unknown option " + inQuotes(name));
        std::string value;
        if (!spec->takes_value) {
            // Also refuses "--mute=", where the value is there but empty.
            if (equals != std::string::npos) throw OptionError(name + " takes no value");
        } else if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (spec->value_optional) {
            // In "--tour 60,90,10" the next argument is the value; in "--tour --loop" it is left
            // to be read as an option of its own.
            if (i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] >= '0' &&
                args[i + 1][0] <= '9') {
                value = args[++i];
            }
        } else if (i + 1 < args.size()) {
            // Taken whatever it starts with: in "--trace --loop" the file is named "--loop" and
            // the show does not loop.
            value = args[++i];
        } else {
            throw OptionError(name + " needs a value");
        }
        given.emplace_back(spec, std::move(value));
    }
    if (help || version) {
        // Every option is still checked, but neither the config file nor how the
        // options go together.
        Options checked;
        // Applied to an Options that is then dropped, just for the errors a bad value throws.
        for (const auto& [spec, value] : given) spec->apply(checked, value);
        Options asked;
        // Help wins when both were asked for. The Options returned holds defaults apart from the
        // mode, since nothing will run.
        asked.mode = help ? Mode::Help : Mode::Version;
        return asked;
    }

    Options options;
    // This order makes the command line win. The two lists, --record and --screenshot, are refused
    // in the config file, so they hold only what the command line gave.
    applyConfig(options, config);
    for (const auto& [spec, value] : given) spec->apply(options, value);
    // "replay" counts only as the first plain argument, and one more, the script, may follow it.
    // In "replay a b" the unexpected one is "b"; without replay any plain argument is unexpected,
    // and the first is named.
    const bool replay = !arguments.empty() && arguments.front() == "replay";
    if (arguments.size() > (replay ? 2u : 0u)) {
        throw OptionError("unexpected argument " + inQuotes(arguments[replay ? 2 : 0]));
    }
    // Looks only at what was typed. A config file with "scale=3" is meant for every kind of run
    // and does not stop a replay.
    for (const auto& [spec, value] : given) {
        if (replay && spec->runs == For::Show) {
            throw OptionError(std::string(spec->name) + " does not go with replay");
        }
        if (!replay && spec->runs == For::Replay) {
            throw OptionError(std::string(spec->name) + " goes only with replay");
        }
    }
    if (options.session_path) {
        // The session holds the run's keys, seed, start time and speed.
        for (const auto& [spec, value] : given) {
            // Here too only the command line counts, so a "speed" line in the config file does not
            // clash with --session.
            for (const std::string_view held : {"--keys", "--seed", "--start-time", "--speed"}) {
                if (spec->name == held) {
                    throw OptionError(std::string(held) +
                                      " does not go with --session (the session holds it)");
                }
            }
        }
    }
    // Runs after everything is applied, so tour times from the config file or the command line are
    // kept and the defaults fill in only when there are none. Looping and muting are set
    // regardless.
    if (options.window_id || options.root) {
        // A screen saver: it runs by itself, silently.
        if (options.mode == Mode::Headless) throw OptionError("--window-id and --root do not go with --headless");
        if (!options.tour) options.tour = TourTimes{};
        options.loop = true;
        options.mute = true;
    }
    // The look may come from either source, so it is read from the finished options, while whether
    // a scale was given has to be asked of both lists. The config's names carry no dashes, hence
    // the two spellings.
    if (options.video.look == Look::Crt) {
        // The look's lines and stripes take three output pixels a pixel at least.
        const bool scale_given =
            std::any_of(given.begin(), given.end(), [](const auto& option) { return option.first->name == "--video-scale"; }) ||
            std::any_of(config.begin(), config.end(), [](const ConfigLine& line) { return line.name == "video-scale"; });
        // Must come before the test below: left alone, the default of 2 becomes 4 and passes,
        // while a 2 the user asked for is refused rather than changed.
        if (!scale_given) options.video.scale = 4;
        if (options.video.scale < 3) {
            throw OptionError("--video-look crt needs --video-scale 3 or 4 (not " +
                              std::to_string(options.video.scale) + ")");
        }
    }
    if (replay) {
        // Only "replay" itself was given. An argument past the script was refused above, so
        // arguments[1] is the script and the last one.
        if (arguments.size() < 2) throw OptionError("replay needs a SCRIPT");
        // A replay opens no window, so without one of these three files the run would leave no
        // result.
        if (!options.png_path && !options.wav_path && !options.trace_path) {
            throw OptionError("replay writes nothing without --png, --wav or --trace");
        }
        options.script_path = arguments[1];
        options.mode = Mode::Replay;
    }
    if (options.mode == Mode::Headless) {
        // Only typed options are gathered, not the config file's, which hold for window runs as
        // well. runCommandLine prints the names in one message, and the search keeps "--scale 2
        // --scale 3" from naming --scale twice.
        for (const auto& [spec, value] : given) {
            for (const std::string_view window_only : {"--scale", "--fullscreen", "--mute", "--output-dir"}) {
                if (spec->name == window_only &&
                    std::find(options.no_effect.begin(), options.no_effect.end(), window_only) ==
                        options.no_effect.end()) {
                    options.no_effect.emplace_back(window_only);
                }
            }
        }
    }
    return options;
}

// Kept by hand next to the table: names, ranges and defaults here have to be changed together with
// the rows above. The key timeline is the exception, joined in from the constant itself. The text
// is a raw string, so quotes and backslashes stand as they are, but a closing parenthesis directly
// followed by a double quote would end it.
std::string helpText() {
    return std::string(R"(Usage: dangavilkiai [OPTION]...
       dangavilkiai --headless [OPTION]...
       dangavilkiai replay SCRIPT [--png OUT.png] [--wav OUT.wav] [--keys SPEC] [MACHINE OPTION]...

Plays the show: in a window by default, or headless on a virtual clock as fast
as the machine allows. `replay` runs a script of platform calls (or a trace) on a
fresh machine and saves the final frame. `--` ends the options.

Runs:
  --headless              play on the virtual clock without a window
  --help, -h              show this help and exit
  --version               show the version, the libraries and the licence, and exit

The machine (any run):
  --keys SPEC             the keys, as comma-separated SECONDS:KEY items in virtual
                          seconds from the start; KEY is one printable character or
                          space, enter, esc, tab, backspace, comma, colon, f1-f12,
                          up, down, left, right, home, end, pgup, pgdn, ins, del,
                          ctrl+a ... ctrl+z, ctrl+break, ctrl+numlock, pause, or
                          a code: char:N (a character code 0-255) or scan:N (an
                          extended key's scan code 0-255).
                          Headless without --keys: the built-in reference timeline
                          )") + reference_key_timeline + R"(
  --start-time HH:MM:SS[.fff]
                          the time of day at which the clock starts (headless and
                          replay: 21:00:00; in a window: the real time of day)
  --seed N                the random seed (0-4294967295) instead of the clock's
  --speed X               how fast the emulated machine is, 0.01 to 100 (1 = the
                          period machine; 2 = twice as fast)
  --trace FILE            write every platform call, one a line, to FILE

Sessions and time (window and headless):
  --session FILE          play the session in FILE (its seed, start time, speed and
                          keys; see docs/session.md) instead of --keys, --seed,
                          --start-time and --speed
  --save-session FILE     when the run ends (also on Ctrl+F9, closing the window,
                          SIGINT or SIGTERM), save it as a session to FILE
  --start-at SECONDS      start at that virtual time, the run before it played
                          unseen

Unattended (window and headless):
  --tour [NIGHT,SAUCER,RAIN]
                          move the scenes on by themselves: a space is typed when
                          the night scene, the saucer scene and the line rain have
                          played so many seconds (default 12,27,10); the keys go
                          into the session like typed ones
  --loop                  start the show again when it ends, with the next seed
                          (the run's seed + 1, + 2, ...), the clock going on
  --until SECONDS         end the run at that virtual time (headless; a headless
                          --loop needs it)
  --window-id ID          draw into that X window (decimal or 0x hexadecimal), as
                          a screen saver: its size followed, its keys and mouse
                          left alone; implies --tour --loop --mute
  --root                  the same in the window $XSCREENSAVER_WINDOW names, or
                          the root window (also with one dash, as screen saver
                          daemons give it)

Outputs (window and headless):
  --screenshot SECONDS:FILE.png
                          save the frame presented at that virtual time as an
                          indexed PNG (repeatable; FILE ends in .png)
  --record FILE           record the run (repeatable), by the file's ending:
                            .mp4  H.264 video (1280 x 960 by default) with AAC
                                  sound, to share
                            .webm VP9 video (as the .mp4) with Opus sound
                            .mkv  lossless video at 640 x 480 with FLAC sound, exact
                            .framemd5  the MD5 of every frame (rgb24) and block
                                  of samples, as FFmpeg's framemd5 of the .mkv
                            .gif  animated GIF, the show's palette, up to 50 fps
                            .wav  the sound
                            DIR/  frame N (at N/60 s) as DIR/00000N.png, from 0
                          Frame N of every file is the picture at N/60 s.
                          Endings are read in any case (.MP4 is .mp4).
                          An output's folder must be there; a file there is
                          replaced once the output is complete; no link is
                          followed; DIR/ must hold no frames yet.
  --video-scale N         enlarge the .mp4 and .webm N times, nearest neighbour
                          (1-4; default 2: 1280 x 960)
  --video-chroma 420|444  the .mp4's and .webm's colour: 420 (default) plays
                          everywhere; 444 keeps every pixel's colour, to upload or edit
  --video-look plain|crt  crt: the .mp4 and .webm as a VGA monitor showed the
                          show (at --video-scale 3 or 4; default 4 with crt)
  --quiet                 print no progress line (headless)

The sound (window, page and recordings):
  --speaker raw|cone      cone (default): as a small speaker in a PC case;
                          raw: the bare square wave
  --volume N              0-100 (default 100)

The window (these have no effect headless, which says so):
  --scale N               enlarge the picture N times (1-16; default: what fits)
  --fullscreen            start in full screen
  --fit sharp|integer     sharp (default): the largest 4:3 picture that fits,
                          each pixel a crisp block blended only at its edges;
                          integer: the largest whole-number scale, with bars
  --look plain|crt        crt: as a VGA monitor showed it (its lines, phosphor
                          stripes and glow; needs OpenGL, else plain)
  --mute                  play without sound
  --output-dir DIR        where Ctrl+F5 and Ctrl+F7 save their files, and where
                          the show is recorded without a display (default: the
                          current folder)
  Keys in the window: Alt+Enter full screen, Ctrl+F5 screenshot, Ctrl+F7 start or
  stop a video (numbered together: dangavilkiai-0001.png, dangavilkiai-0002.mp4,
  ... in the output folder, never overwriting a file), Ctrl+F8 sound off and on,
  Ctrl+F9 quit. Ctrl+Pause is Ctrl+Break, Pause or Ctrl+NumLock halts the show;
  without those keys: Ctrl+Shift+B for Ctrl+Break, Ctrl+Shift+P for the halt.
  Time control in the window: Ctrl+F6 pause or resume; Ctrl+Shift+Left and
  Ctrl+Shift+Right seek 5 s back or on (paused: one frame); Ctrl+Shift+Down and
  Ctrl+Shift+Up halve or double the playback rate (0.25x to 4x; sound only at 1x).
  The mouse over the picture shows the seek bar: click or drag it to seek, click
  its left end to pause or resume. A seek plays the run on unseen from its latest
  snapshot before the target and goes on from the target with the keys after it
  dropped; a new seek, a pause or a quit meanwhile takes its place.
  Without a display, dangavilkiai alone records the show on the built-in
  timeline to the next free dangavilkiai-NNNN.mp4 in the output folder instead.

The config file:
  --no-config             do not read the config file
  $XDG_CONFIG_HOME/dangavilkiai/dangavilkiai.conf (by default
  ~/.config/dangavilkiai/dangavilkiai.conf) holds settings for every run, one
  long option a line without its dashes: speed, quiet, scale, fullscreen, fit,
  look, mute, output-dir, speaker, volume, video-scale, video-chroma, video-look
  (e.g. "scale=3", "mute", "output-dir=~/Videos"); lines starting with # are
  comments. The command line overrides it.

Replay (writes at least one of --png, --wav and --trace):
  --png OUT.png           write the final frame as an indexed PNG
  --wav OUT.wav           write the sound as a WAV file

Numbers are decimal digits, without sign or exponent; seconds and speeds may
have a fraction after a point (0.5; seconds at most nine decimals). A headless
run that would take over an hour of virtual time says so before it plays.

A headless run stops 60 virtual seconds after its key timeline is spent and no
key is waiting (longer on machines slower than 1), since the show's loops end
only on a key.

Exit status:
  0  the show ran (also after a stop screen, Ctrl+F9, closing the window, SIGINT
     or SIGTERM); --help and --version
  1  an output failed during the run, the session could not be saved, a
     replayed call faulted, or no window could be opened (the options given
     ask for one; dangavilkiai alone records a video instead)
  2  a bad command line, config file, session file or script; an output that
     cannot be written (its folder missing, say); --start-at past the run's
     end; a module of the player that cannot be loaded
)";
}

}  // namespace dv
