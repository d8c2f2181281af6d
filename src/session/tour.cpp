#include "session/tour.h"

#include <algorithm>

#include "session/parse_number.h"

namespace dv {

TourTimes parseTourTimes(std::string_view text) {
    TourTimes times;
    std::size_t scene = 0;
    for (std::size_t at = 0;; ++scene) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string_view item = text.substr(at, comma - at);
        const std::optional<std::int64_t> ns = parseSecondsNs(item);
        if (scene >= times.scene_ns.size() || !ns || *ns <= 0) {
            throw TourError("'" + std::string(text) +
                            "' is not up to three positive numbers of seconds, NIGHT,SAUCER,RAIN");
        }
        times.scene_ns[scene] = *ns;
        if (comma == text.size()) break;
        at = comma + 1;
    }
    return times;
}

void Tour::sceneStarts(TourScene scene, std::int64_t time_ns) {
    branchFrom(time_ns);
    starts_.push_back({scene, time_ns});
}

void Tour::branchFrom(std::int64_t time_ns) {
    std::erase_if(starts_, [&](const Start& start) { return start.time_ns >= time_ns; });
}

std::optional<KeyEvent> Tour::keyDue(std::int64_t frame_ns, const KeyLog& log) const {
    if (starts_.empty()) return std::nullopt;
    const Start& running = starts_.back();
    if (frame_ns - running.time_ns < times_.scene_ns[static_cast<std::size_t>(running.scene)]) {
        return std::nullopt;
    }
    // Keys are logged at the frame that delivered them. One at the start's own
    // frame may have ended the scene before, so only a later one counts: at worst
    // the tour then types a space that finds the scene already ended.
    if (!log.keys().empty() && log.keys().back().time_ns > running.time_ns) return std::nullopt;
    return KeyEvent{KeyKind::Character, ' '};
}

}  // namespace dv
