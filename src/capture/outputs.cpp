// The outputs pipeline: every presented frame goes to each recorder with the
// sound that ends at it, and to the progress line; at the end of the run each
// output is finished and every failure is said.
#include <cstdio>

#include "capture/capture.h"
#include "capture/progress_line.h"
#include "platform/display.h"
#include "platform/message_text.h"
#include "platform/speaker.h"

namespace dv {

namespace {

constexpr std::size_t samples_per_frame = Synthesiser::sample_rate_hz / 60;

}  // namespace

Outputs::Outputs() = default;
Outputs::~Outputs() = default;
Outputs::Outputs(Outputs&&) noexcept = default;
Outputs& Outputs::operator=(Outputs&&) noexcept = default;

void Outputs::addRecorder(std::unique_ptr<Recorder> recorder) {
    needs_sound_ = needs_sound_ || recorder->needsSound();
    recorders_.push_back(std::move(recorder));
}

TraceSink* Outputs::trace() const { return trace_; }

void Outputs::presentOpening() {
    // The screen before the show's first operation: the state of a fresh display.
    static const Display fresh;
    const Frame opening{fresh.pixels(), fresh.palette().data(), 0, 0};
    for (const auto& recorder : recorders_) recorder->addFrame(opening, {});
}

void Outputs::present(const Frame& frame, const Speaker& speaker) {
    if (QuitSignals::quitRequested()) throw HostQuit{};
    if (!recorders_.empty()) {
        std::span<const std::int16_t> sound;
        const bool first_of_run = frameNumberAt(frame.time_ns) == 1;
        if (!opened_ && first_of_run) presentOpening();
        // A run shown from later on (--start-at) opens its recordings with its
        // first frame, whose time the sound then starts from.
        if ((opened_ || first_of_run) && needs_sound_) {
            samples_.resize(samples_per_frame);
            const std::int64_t first_sample = (frameNumberAt(frame.time_ns) - 1) * samples_per_frame;
            // The voice gives the straight run's samples at every time, so the
            // sound after a cut (a seek, a run shown from later on) is exact too.
            voice_.render(speaker, first_sample, samples_);
            sound = samples_;
        }
        for (const auto& recorder : recorders_) recorder->addFrame(frame, sound);
    }
    opened_ = true;
    last_frame_ns_ = frame.time_ns;
    if (progress_) progress_->update(frame.time_ns);
}

void Outputs::passUnseen(const Frame& frame) {
    if (QuitSignals::quitRequested()) throw HostQuit{};
    last_frame_ns_ = frame.time_ns;
    if (progress_) progress_->update(frame.time_ns);
}

void Outputs::report(const std::string& message) {
    if (progress_) progress_->finish(last_frame_ns_);
    std::string line = "dangavilkiai: ";
    line += messageText(message);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

int Outputs::finish(std::int64_t ended_at_ns) {
    if (progress_) progress_->finish(ended_at_ns);
    int status = 0;
    for (const auto& recorder : recorders_) {
        try {
            recorder->finish();
        } catch (const RecordError& error) {
            report(error.what());
            status = 1;
        }
    }
    recorders_.clear();
    trace_ = nullptr;
    return status;
}

}  // namespace dv
