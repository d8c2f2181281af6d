#include "capture/formats/gif_recorder.h"

#include <algorithm>
#include <cstring>

#include "capture/formats/gif_writer.h"
#include "capture/formats/video_background.h"

namespace dv {

namespace {

constexpr std::int64_t shortest_delay_cs = 2;

// Frame n begins at n/60 s, which is 5n/3 centiseconds; to the nearest one (the
// fraction is never a half).
constexpr std::int64_t centisecondsAt(std::int64_t frame) { return (5 * frame + 1) / 3; }

bool sameAs(const GifPicture& picture, const Frame& frame) {
    return std::equal(picture.palette.begin(), picture.palette.end(), frame.palette) &&
           std::memcmp(picture.attributes.data(), frame.attributes, picture.attributes.size()) == 0;
}

void copyInto(GifPicture& picture, const Frame& frame) {
    std::copy_n(frame.attributes, picture.attributes.size(), picture.attributes.begin());
    std::copy_n(frame.palette, picture.palette.size(), picture.palette.begin());
}

// The frames arrive at 60 a second and GIF pictures last whole centiseconds, 2 at
// least. Each picture begins at the centisecond nearest to its frame's time, or
// 2 centiseconds after the picture before it, whichever is later, and shows what
// the show shows at that moment: a frame overtaken before its picture begins is
// dropped, and a frame like the one before it only lengthens that picture.
// Since beginnings are reckoned from the frame count, not from summed delays, the
// GIF's total time stays that of the frames.
class GifRecorder final : public Recorder {
public:
    explicit GifRecorder(const std::string& path) : writer_(path) {}

    ~GifRecorder() override {
        // A recording abandoned by an exception elsewhere still ends as a valid file.
        if (!finished_ && !failed_) {
            try {
                finish();
            } catch (const RecordError&) {
            }
        }
    }

    void addFrame(const Frame& frame, std::span<const std::int16_t>) override {
        if (finished_ || failed_) return;
        const std::int64_t begins_cs = centisecondsAt(frames_++);
        if (!has_shown_) {
            copyInto(shown_, frame);
            shown_begins_cs_ = begins_cs;
            has_shown_ = true;
            return;
        }
        if (sameAs(has_next_ ? next_ : shown_, frame)) return;
        if (has_next_ && begins_cs <= next_begins_cs_) {
            // The next picture has not begun yet: it will show this frame instead.
            if (sameAs(shown_, frame)) {
                has_next_ = false;
            } else {
                copyInto(next_, frame);
            }
            return;
        }
        guarded([&] {
            if (has_next_) advance();
            copyInto(next_, frame);
            next_begins_cs_ = std::max(begins_cs, shown_begins_cs_ + shortest_delay_cs);
            has_next_ = true;
        });
    }

    void finish() override {
        if (finished_ || failed_) return;
        finished_ = true;
        guarded([&] {
            // A recording without frames still holds one (black) picture.
            if (has_next_) advance();
            const std::int64_t ends_cs = centisecondsAt(frames_);
            writer_.write(shown_, std::max(ends_cs - shown_begins_cs_, shortest_delay_cs));
            writer_.close();
        });
    }

private:
    // Writes the shown picture, whose length is now known, and moves on to the next.
    void advance() {
        writer_.write(shown_, next_begins_cs_ - shown_begins_cs_);
        std::swap(shown_, next_);
        shown_begins_cs_ = next_begins_cs_;
        has_next_ = false;
    }

    template <typename Work>
    void guarded(Work work) {
        try {
            work();
        } catch (const RecordError&) {
            failed_ = true;
            throw;
        }
    }

    GifWriter writer_;
    GifPicture shown_;  // the picture being shown, not yet written
    GifPicture next_;   // the picture that follows it, when known
    std::int64_t shown_begins_cs_ = 0;
    std::int64_t next_begins_cs_ = 0;
    bool has_shown_ = false;
    bool has_next_ = false;
    std::int64_t frames_ = 0;
    bool finished_ = false;
    bool failed_ = false;
};

}  // namespace

std::unique_ptr<Recorder> openGifRecorder(const std::string& path) {
    return std::make_unique<BackgroundRecorder>(std::make_unique<GifRecorder>(path));
}

}  // namespace dv
