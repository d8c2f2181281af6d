#pragma once
// A run played ahead of the page's, for snapshots of time not yet watched and
// the slider's previews. The page has no threads: the host gives it the idle
// periods the browser has between animation frames, playing or paused, each
// for as long as the browser says it can spare. Its run never yields to the
// browser, so nothing of it is on the stack when the host does.
#include <chrono>
#include <cstdint>

#include "platform/preview.h"

namespace dv {

class PageAhead : public PlayAhead {
public:
    // Plays for about `budget` of wall time: the preview asked for, else on
    // ahead. Returns whether there is more to do.
    virtual bool work(std::chrono::nanoseconds budget) = 0;
    // The last frame played ahead on the keys as they stand.
    virtual std::int64_t playedNs() const = 0;

protected:
    ~PageAhead() = default;
};

}  // namespace dv
