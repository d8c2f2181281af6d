/*
 * Streams samples to disk behind a header that at first claims no data; finish() seeks back and
 * rewrites it, as the length is known only then. WavRecorder fits this to the Recorder interface
 * and ignores the picture. Once finished, the handle is gone and further calls do nothing.
 */
#include "hosts/headless/wav_writer.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/speaker.h"

namespace dv {

namespace {

// The length of what header() builds. The first and the patched header must be equally long, or
// patching would overwrite samples.
constexpr std::uint32_t header_bytes = 44;
// The RIFF sizes are 32-bit: a WAV holds at most this many samples (12 h 25 min).
constexpr std::uint64_t max_samples = (0xFFFFFFFFULL - header_bytes) / 2;

// Low byte first, as RIFF requires: 0x1234 goes out as 34 12.
void put16(std::vector<unsigned char>& out, std::uint32_t value) {
    out.push_back(static_cast<unsigned char>(value & 0xff));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xff));
}

void put32(std::vector<unsigned char>& out, std::uint32_t value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

std::vector<unsigned char> header(std::uint32_t data_bytes) {
    constexpr std::uint32_t rate = Synthesiser::sample_rate_hz;
    std::vector<unsigned char> out;
    out.reserve(header_bytes);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // This size leaves out the 8 bytes of the RIFF tag and the size itself: 36 for an empty file,
    // 1636 after 800 samples.
    put32(out, header_bytes - 8 + data_bytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(out, 16);        // size of the format chunk
    put16(out, 1);         // PCM
    put16(out, 1);         // mono
    put32(out, rate);
    put32(out, rate * 2);  // bytes per second
    put16(out, 2);         // bytes per sample frame
    put16(out, 16);        // bits per sample
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(out, data_bytes);
    return out;
}

class WavRecorder : public Recorder {
public:
    explicit WavRecorder(const std::string& path) : writer_(path) {}
    void addFrame(const Frame&, std::span<const std::int16_t> samples) override {
        writer_.write(samples);
    }
    void finish() override { writer_.finish(); }

private:
    WavWriter writer_;
};

}  // namespace

WavWriter::WavWriter(const std::string& path) : path_(path), file_(std::fopen(path.c_str(), "wb")) {
    if (!file_) throw RecordError(path + ": " + std::strerror(errno));
    const std::vector<unsigned char> empty = header(0);
    if (std::fwrite(empty.data(), 1, empty.size(), file_.get()) != empty.size()) {
        throw RecordError(path + ": the WAV could not be written");
    }
}

WavWriter::~WavWriter() {
    try {
        finish();
    } catch (const RecordError&) {
        // A destructor cannot report; finish() is called explicitly where it can.
    }
}

void WavWriter::write(std::span<const std::int16_t> samples) {
    if (!file_) return;
    // Tested before writing, so a refused call leaves the file and the count as they were.
    if (samples_written_ + samples.size() > max_samples) {
        throw RecordError(path_ + ": a WAV file holds at most 12 h 25 min of sound");
    }
    std::vector<unsigned char> bytes;
    bytes.reserve(samples.size() * 2);
    for (const std::int16_t sample : samples) put16(bytes, static_cast<std::uint16_t>(sample));
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) {
        throw RecordError(path_ + ": the WAV could not be written");
    }
    // Reached only after a full write, so the patched header does not count a block that failed.
    samples_written_ += samples.size();
}

void WavWriter::finish() {
    if (!file_) return;
    // Ownership is given up first: the fclose below is then the single close, even when an error
    // is thrown.
    std::FILE* file = file_.release();
    const std::vector<unsigned char> patched =
        header(static_cast<std::uint32_t>(samples_written_ * 2));
    const bool written = std::fseek(file, 0, SEEK_SET) == 0 &&
                         std::fwrite(patched.data(), 1, patched.size(), file) == patched.size();
    // fclose stands first in the condition so that it runs even when the patch failed.
    if (std::fclose(file) != 0 || !written) {
        throw RecordError(path_ + ": the WAV could not be written");
    }
}

std::unique_ptr<Recorder> openWavRecorder(const std::string& path) {
    return std::make_unique<WavRecorder>(path);
}

}  // namespace dv
