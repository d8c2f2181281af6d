/*
 * Turns a run into text, with one MD5 line per picture and per block of samples, merged in order
 * of time. addFrame copies pictures into a batch and appends samples; hashBatch and hashSamples
 * turn these into lines in two queues, and writeDue moves lines whose turn has come into a text
 * buffer that flush sends to the file. Only the hashing of pictures runs on other threads, and
 * they are joined before hashBatch goes on. finish hashes the partial batch and the last samples,
 * empties both queues and commits the file.
 */
#include "capture/formats/framemd5_recorder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

extern "C" {
#include <libavformat/version.h>
#include <libavutil/md5.h>
}

#include "capture/formats/mkv_recorder.h"
#include "capture/output_file.h"
#include "capture/formats/video_palette.h"
#include "platform/display.h"
#include "platform/speaker.h"

namespace dv {

namespace {

constexpr std::size_t rgb_bytes = 3 * Display::width * Display::height;
// The length of a picture in samples, which puts pictures and sound on one clock for writeDue. At
// the 48000 Hz named in the header it is 800, so picture 3 starts at sample 2400.
constexpr std::int64_t samples_per_frame = Synthesiser::sample_rate_hz / 60;
// Frames hashed together, spread over the threads.
constexpr std::size_t batch_frames = 32;
constexpr unsigned max_threads = 8;

std::string md5Of(const std::uint8_t* bytes, std::size_t size) {
    std::uint8_t digest[16];
    av_md5_sum(digest, bytes, static_cast<int>(size));
    char hex[33];
    // Each call writes two digits and a terminator that the next call overwrites; the last one
    // lands in hex[32], hence 33 characters.
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return hex;
}

// One line of the muxer's version 2: stream, dts, pts, duration, size, hash.
std::string lineOf(int stream, std::int64_t pts, std::int64_t duration, std::size_t size, const std::string& hash) {
    char line[128];
    std::snprintf(line, sizeof line, "%d, %10" PRId64 ", %10" PRId64 ", %8" PRId64 ", %8zu, %s\n", stream, pts, pts,
                  duration, size, hash.c_str());
    return line;
}

// The time bases fix the units of the lines below: a picture's pts is its frame number, a block's
// pts the index of its first sample. The software line comes from the libavformat headers of the
// build, so it can differ between builds.
std::string header() {
    return "#format: frame checksums\n"
           "#version: 2\n"
           "#hash: MD5\n"
           "#software: " LIBAVFORMAT_IDENT "\n"
           "#tb 0: 1/60\n"
           "#media_type 0: video\n"
           "#codec_id 0: rawvideo\n"
           "#dimensions 0: 640x480\n"
           "#sar 0: 1/1\n"
           "#tb 1: 1/48000\n"
           "#media_type 1: audio\n"
           "#codec_id 1: pcm_s16le\n"
           "#sample_rate 1: 48000\n"
           "#channel_layout_name 1: mono\n"
           "#stream#, dts,        pts, duration,     size, hash\n";
}

class Framemd5Recorder final : public Recorder {
public:
    explicit Framemd5Recorder(std::string path) : path_(std::move(path)), file_(path_) {
        // The header is far shorter than flush_bytes, so it waits in memory and goes out with the
        // first flush.
        write(header());
    }
    ~Framemd5Recorder() override {
        if (finished_) return;
        try {
            finish();
        } catch (const RecordError&) {
        }
    }

    void addFrame(const Frame& frame, std::span<const std::int16_t> samples) override {
        if (failed_ || finished_) return;
        Pending& pending = batch_.emplace_back();
        // The picture is hashed only when its batch is full, so its attributes and palette are
        // copied here rather than referred to.
        pending.attributes.assign(frame.attributes, frame.attributes + Display::width * Display::height);
        std::copy_n(frame.palette, pending.palette.size(), pending.palette.begin());
        samples_.insert(samples_.end(), samples.begin(), samples.end());
        while (samples_.size() >= sound_block_samples) hashSamples(sound_block_samples);
        if (batch_.size() == batch_frames) hashBatch();
        writeDue();
    }

    void finish() override {
        if (finished_) return;
        // Set before any work, so that if this throws, the destructor does not try to finish
        // again.
        finished_ = true;
        try {
            if (!failed_) {
                // An empty batch alone does not mean an empty recording: after exactly 32 frames
                // the batch has just been hashed and cleared, and frames_ is 32.
                if (frames_ == 0 && batch_.empty()) {
                    // As the video recorders: one black frame rather than none.
                    Pending& black = batch_.emplace_back();
                    black.attributes.assign(Display::width * Display::height, 0);
                }
                hashBatch();
                if (!samples_.empty()) hashSamples(samples_.size());
                // Must follow both hashing steps and precede writeDue, which from here on stops
                // waiting for lines that could come earlier.
                done_ = true;
                writeDue();
                flush();
            }
        } catch (const RecordError&) {
            file_.keepWritten();
            throw;
        }
        // Reached with failed_ set only when an earlier addFrame already threw the error, so it is
        // not thrown a second time.
        if (failed_) {
            file_.keepWritten();
            return;
        }
        file_.commit();
    }

private:
    struct Pending {
        std::vector<std::uint8_t> attributes;
        Display::Palette palette{};
    };
    struct Line {
        std::int64_t at_sample = 0;  // where it starts, in samples
        std::string text;
    };

    void write(const std::string& text) {
        unwritten_ += text;
        if (unwritten_.size() >= flush_bytes) flush();
    }

    // The lines held go to the file. When the disk is full, the file ends at the
    // last line that reached it whole.
    void flush() {
        std::size_t done = 0;
        while (done < unwritten_.size()) {
            const ssize_t written = ::write(file_.fd(), unwritten_.data() + done, unwritten_.size() - done);
            if (written < 0 && errno == EINTR) continue;
            // A write that takes no bytes is treated as a full disk; otherwise the loop would
            // never end.
            if (written <= 0) {
                const int error = written < 0 ? errno : ENOSPC;
                // Looks for the last newline among the bytes that were written. With "ab\ncd\n"
                // and 4 bytes done it is at 2, so 3 bytes are kept. At done == 0 the position done
                // - 1 would wrap round and search the whole text, hence the separate case.
                const std::size_t line_end = done == 0 ? std::string::npos : unwritten_.rfind('\n', done - 1);
                const std::size_t whole = line_end == std::string::npos ? 0 : line_end + 1;
                if (!file_.inPlace()) {
                    [[maybe_unused]] const int cut = ::ftruncate(file_.fd(), static_cast<off_t>(in_file_ + whole));
                }
                failed_ = true;
                throw RecordError(path_ + ": cannot write the recording: " + std::strerror(error));
            }
            done += static_cast<std::size_t>(written);
        }
        in_file_ += done;
        unwritten_.clear();
    }

    void hashSamples(std::size_t count) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples_.data());
        const std::size_t size = count * sizeof(std::int16_t);
        // The line takes sound_start_ before it moves on, and count as its duration, so the last
        // block of a recording may be shorter than the others.
        sound_lines_.push_back({sound_start_, lineOf(1, sound_start_, static_cast<std::int64_t>(count), size,
                                                     md5Of(bytes, size))});
        sound_start_ += static_cast<std::int64_t>(count);
        samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(count));
    }

    // Each frame as rgb24, hashed on a few threads at once.
    void hashBatch() {
        std::vector<std::string> hashes(batch_.size());
        // hardware_concurrency may return 0 when the number is unknown; the clamp then leaves one
        // thread.
        const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, max_threads);
        {
            // The vector's scope ends before the hashes are read: destroying the jthreads joins
            // them, so every hash is in place by then.
            std::vector<std::jthread> workers;
            for (unsigned t = 0; t < threads; ++t) {
                workers.emplace_back([&, t] {
                    std::vector<std::uint8_t> rgb(rgb_bytes);
                    // Threads take frames in turn: of 8, thread 3 takes frames 3, 11, 19 and 27.
                    // Each writes only its own elements of hashes and just reads the batch, so no
                    // lock is needed.
                    for (std::size_t i = t; i < batch_.size(); i += threads) {
                        const Pending& frame = batch_[i];
                        std::array<Rgb, 16> colours{};
                        for (int a = 0; a < 16; ++a) colours[a] = rgbOf(frame.palette[a]);
                        std::uint8_t* out = rgb.data();
                        for (const std::uint8_t attribute : frame.attributes) {
                            const Rgb& c = colours[attribute & 15];
                            out[0] = c.red;
                            out[1] = c.green;
                            out[2] = c.blue;
                            out += 3;
                        }
                        hashes[i] = md5Of(rgb.data(), rgb.size());
                    }
                });
            }
        }
        for (const std::string& hash : hashes) {
            // Lines are queued in frame order whichever thread ended first, and frames_ serves as
            // both pts and, scaled, the start in samples.
            picture_lines_.push_back({frames_ * samples_per_frame, lineOf(0, frames_, 1, rgb_bytes, hash)});
            ++frames_;
        }
        batch_.clear();
    }

    // The lines in order of time, a picture before a block of samples that starts
    // with it, as the muxer interleaves them. A line is written once nothing that
    // goes before it can still come: a picture once the blocks of samples up to
    // its time are hashed, a block once the pictures up to its start are.
    void writeDue() {
        std::string text;
        for (;;) {
            // With no picture line held, this is the start of the next picture to be hashed. Sound
            // from there on has to wait: until the first batch is hashed it is 0, and even the
            // block at sample 0 stays queued.
            const std::int64_t next_picture =
                picture_lines_.empty() ? frames_ * samples_per_frame : picture_lines_.front().at_sample;
            const std::int64_t next_sound = sound_lines_.empty() ? sound_start_ : sound_lines_.front().at_sample;
            // On equal times the picture goes first. Once done_ is set and no sound is left, the
            // remaining pictures go out even if they start after the last sample.
            if (!picture_lines_.empty() && (next_picture <= next_sound || (done_ && sound_lines_.empty()))) {
                text += picture_lines_.front().text;
                picture_lines_.pop_front();
            } else if (!sound_lines_.empty() && (next_sound < next_picture || done_)) {
                text += sound_lines_.front().text;
                sound_lines_.pop_front();
            } else {
                break;
            }
        }
        if (!text.empty()) write(text);
    }

    static constexpr std::size_t flush_bytes = 64 << 10;

    // Declared before file_, which is opened from it in the constructor's initialiser list;
    // members are initialised in this order.
    std::string path_;
    OutputFile file_;
    std::string unwritten_;         // whole lines not yet in the file
    std::uint64_t in_file_ = 0;     // bytes of whole lines in the file
    std::vector<Pending> batch_;
    std::vector<std::int16_t> samples_;  // fewer than a block
    std::deque<Line> picture_lines_;
    std::deque<Line> sound_lines_;
    std::int64_t frames_ = 0;        // pictures hashed
    std::int64_t sound_start_ = 0;   // the first sample not yet hashed
    bool done_ = false;  // every frame and sample is hashed
    // Set by flush when a write fails; after that addFrame drops its input and finish writes
    // nothing more.
    bool failed_ = false;
    bool finished_ = false;
};

}  // namespace

std::unique_ptr<Recorder> openFramemd5Recorder(const std::string& path) {
    return std::make_unique<Framemd5Recorder>(path);
}

}  // namespace dv
