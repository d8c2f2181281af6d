#include "cli/options.h"

#include <cmath>
#include <functional>
#include <string_view>

#include "platform/costs.h"
#include "session/key_timeline.h"
#include "session/parse_number.h"

namespace dv {

namespace {

using Mode = Options::Mode;

// Which runs an option belongs to.
enum class For { Any, Show, Replay };

// Whether a config file may set the option: settings a user keeps, not the
// outputs, keys or clock of one run.
enum class Config { Allowed, Refused };

struct OptionSpec {
    std::string_view name;
    bool takes_value;
    For runs;
    std::function<void(Options&, const std::string&)> apply;
    Config config = Config::Refused;
};

[[noreturn]] void bad(std::string_view option, std::string_view value, std::string_view expected) {
    throw OptionError(std::string(option) + ": '" + std::string(value) + "' is not " +
                      std::string(expected));
}

double speedOf(const std::string& text) {
    const std::optional<double> value = parseNumber<double>(text);
    if (!value || !std::isfinite(*value) || *value < cost::min_speed || *value > cost::max_speed) {
        bad("--speed", text, "a number from 0.01 to 100");
    }
    return *value;
}

std::int64_t startTimeOf(const std::string& text) {
    // HH:MM:SS with an optional fraction of up to nine digits.
    const auto two = [&](std::size_t at, int limit) -> std::optional<int> {
        if (text.size() < at + 2) return std::nullopt;
        const auto value = parseNumber<int>(std::string_view(text).substr(at, 2));
        if (!value || *value >= limit || text[at] < '0' || text[at] > '9') return std::nullopt;
        return value;
    };
    const auto hours = two(0, 24);
    const auto minutes = two(3, 60);
    const auto whole_seconds = two(6, 60);
    const bool shaped = text.size() >= 8 && text[2] == ':' && text[5] == ':' &&
                        (text.size() == 8 || text[8] == '.');
    const std::optional<std::int64_t> seconds_ns =
        shaped ? parseSecondsNs(std::string_view(text).substr(6)) : std::nullopt;
    if (!hours || !minutes || !whole_seconds || !seconds_ns) {
        bad("--start-time", text, "a time of day HH:MM:SS or HH:MM:SS.fff");
    }
    return (*hours * 3600LL + *minutes * 60LL) * 1'000'000'000 + *seconds_ns;
}

Screenshot screenshotOf(const std::string& text) {
    const std::size_t colon = text.find(':');
    const std::optional<std::int64_t> time_ns =
        colon == std::string::npos ? std::nullopt
                                   : parseSecondsNs(std::string_view(text).substr(0, colon));
    if (!time_ns || colon + 1 == text.size()) bad("--screenshot", text, "SECONDS:FILE.png");
    return {*time_ns, text.substr(colon + 1)};
}

const std::vector<OptionSpec>& optionSpecs() {
    static const std::vector<OptionSpec> specs = {
        {"--headless", false, For::Show, [](Options& o, const std::string&) { o.mode = Mode::Headless; }},
        {"--keys", true, For::Any,
         [](Options& o, const std::string& v) {
             try {
                 o.keys = parseKeyTimeline(v);
             } catch (const KeyTimelineError& error) {
                 throw OptionError(std::string("--keys: ") + error.what());
             }
         }},
        {"--speed", true, For::Any, [](Options& o, const std::string& v) { o.speed = speedOf(v); },
         Config::Allowed},
        {"--start-time", true, For::Any,
         [](Options& o, const std::string& v) { o.start_time_of_day_ns = startTimeOf(v); }},
        {"--seed", true, For::Any,
         [](Options& o, const std::string& v) {
             const auto seed = parseNumber<std::uint32_t>(v);
             if (!seed) bad("--seed", v, "a whole number from 0 to 4294967295");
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
             if (!o.start_at_ns) bad("--start-at", v, "a number of seconds");
         }},
        {"--screenshot", true, For::Show,
         [](Options& o, const std::string& v) { o.screenshots.push_back(screenshotOf(v)); }},
        {"--record", true, For::Show,
         [](Options& o, const std::string& v) {
             if (v.empty()) bad("--record", v, "a file or a folder/");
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
             o.video.chroma = v == "444" ? Chroma::Yuv444 : Chroma::Yuv420;
         },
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
        {"--png", true, For::Replay,
         [](Options& o, const std::string& v) {
             if (v.empty()) bad("--png", v, "a file");
             o.png_path = v;
         }},
        {"--wav", true, For::Replay,
         [](Options& o, const std::string& v) {
             if (v.empty()) bad("--wav", v, "a file");
             o.wav_path = v;
         }},
    };
    return specs;
}

const OptionSpec* specNamed(std::string_view name) {
    for (const OptionSpec& spec : optionSpecs()) {
        if (spec.name == name) return &spec;
    }
    return nullptr;
}

// The config file's settings, each as its option would set them.
void applyConfig(Options& options, const std::vector<ConfigLine>& config) {
    for (const ConfigLine& line : config) {
        const std::string where = line.file + ":" + std::to_string(line.line) + ": ";
        const OptionSpec* spec = specNamed("--" + line.name);
        if (!spec) throw OptionError(where + "unknown option '" + line.name + "'");
        if (spec->config == Config::Refused) {
            throw OptionError(where + "'" + line.name +
                              "' belongs on the command line, not in the config file");
        }
        if (spec->takes_value != line.value.has_value()) {
            throw OptionError(where + "'" + line.name + "' " +
                              (spec->takes_value ? "needs a value (" + line.name + "=VALUE)"
                                                 : "takes no value"));
        }
        try {
            spec->apply(options, line.value.value_or(""));
        } catch (const OptionError& error) {
            throw OptionError(where + error.what());
        }
    }
}

}  // namespace

Options parseOptions(const std::vector<std::string>& args, const std::vector<ConfigLine>& config) {
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h" || arg == "--version") {
            Options asked;
            asked.mode = arg == "--version" ? Mode::Version : Mode::Help;
            return asked;
        }
    }
    Options options;
    applyConfig(options, config);
    bool replay = false;
    bool script_given = false;
    std::vector<const OptionSpec*> used;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!arg.starts_with("-") || arg == "-") {
            if (i == 0 && arg == "replay") {
                replay = true;
            } else if (replay && !script_given) {
                options.script_path = arg;
                script_given = true;
            } else {
                throw OptionError("unexpected argument '" + arg + "'");
            }
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const OptionSpec* spec = specNamed(name);
        if (!spec) throw OptionError("unknown option '" + name + "'");
        std::string value;
        if (!spec->takes_value) {
            if (equals != std::string::npos) throw OptionError(name + " takes no value");
        } else if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            throw OptionError(name + " needs a value");
        }
        spec->apply(options, value);
        used.push_back(spec);
    }
    for (const OptionSpec* spec : used) {
        if (replay && spec->runs == For::Show) {
            throw OptionError(std::string(spec->name) + " does not go with replay");
        }
        if (!replay && spec->runs == For::Replay) {
            throw OptionError(std::string(spec->name) + " goes only with replay");
        }
    }
    if (options.session_path) {
        // The session holds the run's keys, seed, start time and speed.
        for (const OptionSpec* spec : used) {
            for (const std::string_view held : {"--keys", "--seed", "--start-time", "--speed"}) {
                if (spec->name == held) {
                    throw OptionError(std::string(held) +
                                      " does not go with --session (the session holds it)");
                }
            }
        }
    }
    if (replay) {
        if (!script_given) throw OptionError("replay needs a SCRIPT");
        options.mode = Mode::Replay;
    }
    return options;
}

std::string helpText() {
    return std::string(R"(Usage: dangavilkiai [OPTION]...
       dangavilkiai --headless [OPTION]...
       dangavilkiai replay SCRIPT [--png OUT.png] [--wav FILE] [--keys SPEC] [MACHINE OPTION]...

Plays the show: in a window by default, or headless on a virtual clock as fast
as the machine allows. `replay` runs a script of platform calls (or a trace) on a
fresh machine and saves the final frame.

Runs:
  --headless              play on the virtual clock without a window
  --help, -h              show this help and exit
  --version               show the version and exit

The machine (any run):
  --keys SPEC             the keys, as comma-separated SECONDS:KEY items in virtual
                          seconds from the start; KEY is one printable character or
                          space, enter, esc, tab, backspace, comma, colon, f1-f12,
                          up, down, left, right, home, end, pgup, pgdn, ins, del,
                          ctrl+a ... ctrl+z, ctrl+break, ctrl+numlock, pause.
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

Outputs (window and headless):
  --screenshot SECONDS:FILE.png
                          save the frame presented at that virtual time as an
                          indexed PNG (repeatable)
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
  --video-scale N         enlarge the .mp4 and .webm N times, nearest neighbour
                          (1-4; default 2: 1280 x 960)
  --video-chroma 420|444  the .mp4's and .webm's colour: 420 (default) plays
                          everywhere; 444 keeps every pixel's colour, to upload or edit
  --quiet                 print no progress line (headless)

The sound (window, page and recordings):
  --speaker raw|cone      cone (default): as a small speaker in a PC case;
                          raw: the bare square wave
  --volume N              0-100 (default 100)

The window:
  --scale N               enlarge the picture N times (1-16; default: what fits)
  --fullscreen            start in full screen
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
  long option a line without its dashes: speed, quiet, scale, fullscreen, mute,
  output-dir, speaker, volume, video-scale, video-chroma (e.g. "scale=3", "mute",
  "output-dir=~/Videos"); lines starting with # are comments. The command line
  overrides it.

Replay:
  --png OUT.png           write the final frame as an indexed PNG
  --wav FILE              write the sound as a WAV file

A headless run stops 60 virtual seconds after its key timeline is spent and no
key is waiting (longer on machines slower than 1), since the show's loops end
only on a key.

Exit status: 0 when the show ran (also after a stop screen), 1 when an output
failed or a replayed call faulted, 2 for a bad command line, a malformed script
or an output that cannot be written.
)";
}

}  // namespace dv
