#pragma once
// Everything the player writes: screenshots, recordings (video, GIF, WAV, frame
// folders), the trace and the progress line, gathered in one outputs pipeline
// that every host hands its frames to. The formats live behind this header in
// capture/formats; nothing outside capture/ includes them.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "platform/speaker_voice.h"
#include "platform/trace_sink.h"

namespace dv {

class ProgressLine;
class Speaker;

// Why an output cannot be opened or written; the message names the path.
class RecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The frame at (the first frame at or after) a virtual time, as an indexed PNG.
struct Screenshot {
    std::int64_t time_ns = 0;
    std::string path;
};

// An output being written frame by frame. Every recorder leaves a valid file when
// finish() runs, however early the run was stopped.
class Recorder {
public:
    virtual ~Recorder() = default;
    // One presented frame; `samples` are the 800 samples (1/60 s) that end at it,
    // or empty when no recorder of the run needs the sound. A recording begins
    // at its first frame, whose samples are therefore empty: the screen at time 0
    // for a recording of the whole run (Outputs presents it before the machine's
    // first frame), the frame at which Ctrl+F7 started it in a window.
    virtual void addFrame(const Frame& frame, std::span<const std::int16_t> samples) = 0;
    // Throws RecordError when the output could not be completed.
    virtual void finish() = 0;
    virtual bool needsSound() const { return true; }
};

enum class Chroma { Yuv420, Yuv444 };

// How the picture looks on a modern screen: as it is, or as a VGA monitor of the
// period showed it (docs/picture.md).
enum class Look { Plain, Crt };

// How the picture fills a window or a screen: the largest 4:3 rectangle, each
// pixel a sharp block blended only at its edges, or the largest whole-number scale.
enum class Fit { Sharp, Integer };

// How the videos to share (.mp4, .webm) are made.
struct VideoSettings {
    int scale = 2;                  // 1-4: each pixel of the show becomes scale x scale
    Chroma chroma = Chroma::Yuv420;
    Look look = Look::Plain;        // Crt at scale 3 and 4 only
};

// What a run asks to write.
struct OutputRequests {
    std::vector<Screenshot> screenshots{};
    std::vector<std::string> records{};     // by ending (.mp4, .webm, .mkv, .framemd5, .gif, .wav) or DIR/
    VideoSettings video{};
    SoundSettings sound{};                  // the voicing of every recording's sound
    std::optional<std::string> trace_path{};
    // A file the run writes itself when it ends (--save-session): checked with
    // the others before anything is opened.
    std::optional<std::string> session_path{};
    bool progress = false;                  // the progress line on stderr
    std::optional<std::int64_t> expected_ns{};  // the run's expected length, for the progress line
};

// Where a run says what went wrong as it plays: the command line's outputs say it
// on stderr, the page on its overlay.
class Reporter {
public:
    virtual void report(const std::string& message) = 0;

protected:
    ~Reporter() = default;
};

// The outputs of one run, opened together before it starts and finished together
// when it ends.
class Outputs final : public Reporter {
public:
    Outputs();
    ~Outputs();
    Outputs(Outputs&&) noexcept;
    Outputs& operator=(Outputs&&) noexcept;

    void addRecorder(std::unique_ptr<Recorder> recorder);
    // The trace file's sink for the machine, or nullptr without one.
    TraceSink* trace() const;

    // Hands a presented frame and its sound to every output. Throws HostQuit once
    // SIGINT or SIGTERM asked the run to end (see QuitSignals), so that each host
    // ends the run at its next frame with every output finished; throws
    // RecordError when a recording cannot be written.
    void present(const Frame& frame, const Speaker& speaker);
    // A frame played unseen (before --start-at): it reaches no recording, but the
    // progress line counts it, and SIGINT or SIGTERM end the run there as well.
    void passUnseen(const Frame& frame);

    // Says something on stderr ("dangavilkiai: ..."), the progress line ended first.
    void report(const std::string& message) override;

    // Finishes every recording and the trace, reporting each that failed (and each
    // screenshot whose time never came). Returns 1 when any failed, else 0.
    int finish(std::int64_t ended_at_ns);

private:
    void presentOpening();

    // The trace file, when there is one, is the last of the recorders: it is
    // finished after them. Held as a recorder, it reaches a build that opens no
    // outputs (the page) through openOutputs alone.
    std::vector<std::unique_ptr<Recorder>> recorders_;
    TraceSink* trace_ = nullptr;
    std::unique_ptr<ProgressLine> progress_;
    std::vector<std::int16_t> samples_;
    SpeakerVoice voice_;
    bool needs_sound_ = false;
    bool opened_ = false;  // the recordings have had their first picture
    std::int64_t last_frame_ns_ = 0;

    friend Outputs openOutputs(const OutputRequests& requests);
};

// Checks every output asked for before it opens any: each path as checkWritable
// (a frame folder as an empty or new folder), and no file given to two outputs
// (the same file however named). Then opens them in order. Throws RecordError
// naming the first that cannot be opened.
Outputs openOutputs(const OutputRequests& requests);

// Opens a recorder by the path's ending. Throws RecordError for an unknown ending
// or a path that cannot be written.
std::unique_ptr<Recorder> openRecorder(const std::string& path, const VideoSettings& video = {});

// Throws RecordError when an output may not be written at `path`, without
// creating anything: the folder it goes into must be there, and what is at the
// path must be a regular file (replaced when the output is complete), a
// character device or a FIFO (written in place), or nothing. A link is never
// followed.
void checkWritable(const std::string& path);
// Writes `bytes` as the whole file at `path`, replacing a regular file there
// only once all is written; `what` names it in errors ("PATH: cannot write WHAT:
// REASON"). Throws RecordError.
void writeWholeFile(const std::string& path, const std::string& bytes, const char* what);

// The frame at 1:1 as an indexed PNG: the palette is the VGA palette of the frame
// (6-bit channels spread to 8 bits), the indices are the attributes.
void writeIndexedPng(const std::string& path, const Frame& frame);
// 48 kHz mono 16-bit samples as a WAV file.
void writeWavFile(const std::string& path, std::span<const std::int16_t> samples);

// The monitor look's glow (docs/picture.md), what the window's shader draws
// from: rows [first_row, end_row) of `glowed` from `rgb`, both 640 x 480 RGB
// (formats/crt_picture.h).
void mixCrtGlow(const std::uint8_t* rgb, std::uint8_t* glowed, int first_row, int end_row);

// The files the window saves on request share one numbering in their folder:
// dangavilkiai-0001.png, dangavilkiai-0002.mp4, ... Creates the name numbered
// after the highest such file in the folder, with `ending` (".png" or ".mp4"), as
// an empty file, so that no other run takes it meanwhile, and returns its path.
// Never overwrites a file. Throws RecordError naming the path when it cannot
// create one.
std::string claimNumberedPath(const std::filesystem::path& folder, std::string_view ending);

// Ctrl+F5: the frame saved as an indexed PNG under the next numbered name in
// `folder`; says on stderr where (the whole path), or why it could not. Returns
// the whole path of the file saved; throws RecordError (the name claimed given
// back) when it could not be saved.
std::filesystem::path saveNumberedScreenshot(const Frame& frame, const std::filesystem::path& folder);

// The video that Ctrl+F7 starts and stops: each start records to the next
// numbered name in a folder, each stop finishes that file. As a Recorder it takes
// every frame and keeps those that come while a recording runs. A recording that
// fails to write stops, and its failure waits to be taken, so the show plays on.
class VideoToggle final : public Recorder {
public:
    explicit VideoToggle(std::filesystem::path folder, VideoSettings video = {})
        : folder_(std::move(folder)), video_(video) {}

    // Starts a recording, or stops the one running; returns its path either way.
    // Throws RecordError when it cannot start or finish one.
    std::string toggle();
    bool recording() const { return recorder_ != nullptr; }

    // Why the last recording stopped by itself, once; empty when it did not.
    std::string takeFailure() { return std::exchange(failure_, {}); }

    void addFrame(const Frame& frame, std::span<const std::int16_t> samples) override;
    // Finishes a recording still running.
    void finish() override;

private:
    std::filesystem::path folder_;
    VideoSettings video_;
    std::unique_ptr<Recorder> recorder_;
    bool started_ = false;  // the running recording has had its first frame
    std::string path_;
    std::string failure_;
};

// SIGINT and SIGTERM, for as long as a QuitSignals lives, ask the run to end:
// Outputs::present sees it at the next frame and throws HostQuit, so that
// recordings finish, the window and the sound close cleanly, and the process
// ends with status 0.
class QuitSignals {
public:
    QuitSignals();
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    static bool quitRequested();

private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
};

// The image libraries the player runs with, as --version names them: libpng as
// loaded, giflib as built with (it has no way to ask).
std::string imageLibraryVersions();

}  // namespace dv
