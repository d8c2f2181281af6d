#pragma once
// A small picture of a frame, for the seek bar: a quarter of its width and
// height, each pixel the mean of the sixteen it stands for, in 8-bit RGB with
// the frame's palette applied.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/host.h"

namespace dv {

struct Preview {
    static constexpr int width = 160;
    static constexpr int height = 120;
    std::int64_t time_ns = 0;        // the frame's
    std::vector<std::uint8_t> rgb;   // width * height * 3, row-major
};

Preview previewOf(const Frame& frame);

// A run played ahead of the one a host shows, off the path that presents frames:
// the host says how far it should play, asks for previews and picks them up once
// made. A new ask replaces one not yet answered.
class PlayAhead {
public:
    virtual void playUpTo(std::int64_t time_ns) = 0;
    // The frame a seek to `time_ns` would show.
    virtual void askPreview(std::int64_t time_ns) = 0;
    virtual std::optional<Preview> takePreview() = 0;

protected:
    ~PlayAhead() = default;
};

}  // namespace dv
