#pragma once
// A 48 kHz mono 16-bit PCM WAV file written as the samples come. The header's
// sizes are patched by finish(), which the destructor also runs, so a file whose
// run was stopped early is still valid.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "hosts/headless/recorder.h"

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
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::string path_;
    std::unique_ptr<std::FILE, Closer> file_;
    std::uint64_t samples_written_ = 0;
};

std::unique_ptr<Recorder> openWavRecorder(const std::string& path);

}  // namespace dv
