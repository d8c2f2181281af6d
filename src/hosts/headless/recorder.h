#pragma once
// A recording being written: frames at 60 per second of virtual time and the
// speaker's samples at 48 kHz. Every recorder leaves a valid file when finish()
// runs, however early the run was stopped.
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "platform/host.h"

namespace dv {

// Why a recording cannot be opened or written; the message names the path.
class RecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Recorder {
public:
    virtual ~Recorder() = default;
    // One presented frame; `samples` are the 800 samples (1/60 s) that end at it.
    virtual void addFrame(const Frame& frame, std::span<const std::int16_t> samples) = 0;
    virtual void finish() = 0;
};

// Opens a recorder by the path's ending (.wav, .png folder "DIR/", ...). Throws
// RecordError for an unknown ending or a path that cannot be written.
std::unique_ptr<Recorder> openRecorder(const std::string& path);

}  // namespace dv
