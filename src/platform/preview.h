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

// Where a host asks for previews and picks them up once made, off the path that
// presents frames. A new ask replaces one not yet answered.
class PreviewSource {
public:
    // The frame a seek to `time_ns` would show.
    virtual void askPreview(std::int64_t time_ns) = 0;
    virtual std::optional<Preview> takePreview() = 0;

protected:
    ~PreviewSource() = default;
};

}  // namespace dv
