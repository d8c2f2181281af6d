#include "capture/formats/wav_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/speaker.h"

namespace dv {

namespace {

constexpr std::uint32_t header_bytes = 44;
// The RIFF sizes are 32-bit: a WAV holds at most this many samples (12 h 25 min).
constexpr std::uint64_t max_samples = (0xFFFFFFFFULL - header_bytes) / 2;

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

// Writes all of `bytes`, adding to `written` what reached the file; the error
// number when a write failed, else 0.
int writeAll(int fd, std::span<const unsigned char> bytes, std::uint64_t& written) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<std::size_t>(wrote);
        written += static_cast<std::uint64_t>(wrote);
    }
    return 0;
}

}  // namespace

WavWriter::WavWriter(const std::string& path)
    : path_(path), file_(path), fd_(file_.fd()) {
    std::uint64_t header_written = 0;
    if (const int error = writeAll(fd_, header(0), header_written); error != 0) {
        fd_ = -1;
        fail("cannot write the recording", error);
    }
}

WavWriter::~WavWriter() {
    try {
        finish();
    } catch (const RecordError&) {
        // A destructor cannot report; finish() is called explicitly where it can.
    }
}

void WavWriter::fail(const char* what, int error) {
    throw RecordError(path_ + ": " + what + ": " + std::strerror(error));
}

void WavWriter::write(std::span<const std::int16_t> samples) {
    if (fd_ < 0 || failed_) return;
    if (data_bytes_ / 2 + samples.size() > max_samples) {
        throw RecordError(path_ + ": a WAV file holds at most 12 h 25 min of sound");
    }
    std::vector<unsigned char> bytes;
    bytes.reserve(samples.size() * 2);
    for (const std::int16_t sample : samples) put16(bytes, static_cast<std::uint16_t>(sample));
    if (const int error = writeAll(fd_, bytes, data_bytes_); error != 0) {
        failed_ = true;
        fail("cannot write the recording", error);
    }
}

void WavWriter::finish() {
    if (fd_ < 0) return;
    const int fd = std::exchange(fd_, -1);
    // A write cut short may have left half a sample: the file ends at the last
    // whole one, and the header gives the size of what is there.
    const std::uint64_t data_bytes = data_bytes_ & ~std::uint64_t{1};
    const std::vector<unsigned char> patched = header(static_cast<std::uint32_t>(data_bytes));
    int error = 0;
    if (data_bytes != data_bytes_ && ::ftruncate(fd, static_cast<off_t>(header_bytes + data_bytes)) != 0) {
        error = errno;
    }
    if (error == 0) {
        const ssize_t wrote = ::pwrite(fd, patched.data(), patched.size(), 0);
        if (wrote != static_cast<ssize_t>(patched.size())) error = wrote < 0 ? errno : EIO;
    }
    if (error != 0 || failed_) {
        file_.keepWritten();
        if (error != 0) fail("cannot finish the recording", error);
        return;
    }
    file_.commit();
}

std::unique_ptr<Recorder> openWavRecorder(const std::string& path) {
    return std::make_unique<WavRecorder>(path);
}

void writeWavFile(const std::string& path, std::span<const std::int16_t> samples) {
    WavWriter wav(path);
    wav.write(samples);
    wav.finish();
}

}  // namespace dv
