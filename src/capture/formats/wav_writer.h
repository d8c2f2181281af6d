#pragma once
// A 48 kHz mono 16-bit PCM WAV file written as the samples come. The header's
// sizes are patched by finish(), which the destructor also runs, so a file whose
// run was stopped early is still valid. The samples go straight to the file, not
// through a buffer, so that after a failed write (a full disk) the header can
// give the size of the whole samples that reached it.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "capture/capture.h"
#include "capture/output_file.h"

namespace dv {

class WavWriter {
public:
    explicit WavWriter(const std::string& path);  // throws RecordError naming the path
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    void write(std::span<const std::int16_t> samples);
    void finish();

private:
    [[noreturn]] void fail(const char* what, int error);

    std::string path_;
    OutputFile file_;
    int fd_ = -1;
    std::uint64_t data_bytes_ = 0;  // of samples on disk, a half sample included
    bool failed_ = false;           // a write failed: nothing more is written
};

std::unique_ptr<Recorder> openWavRecorder(const std::string& path);

}  // namespace dv
