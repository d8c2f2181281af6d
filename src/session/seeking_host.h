#pragma once
// The host's side of seeking: a host that plays a session in real time (the
// window, the page) asks for a seek by throwing HostSeek from presentFrame, and
// the run's seek loop then plays the branch on a fresh machine and tells the
// host about it through this interface.
#include <cstdint>
#include <vector>

#include "platform/host.h"
#include "session/key_log.h"
#include "session/timed_key.h"

namespace dv {

class SeekingHost : public Host {
public:
    // A fresh machine plays the run again: `keys` are the keys still to come,
    // `delivered` those it received already (when it goes on from a snapshot),
    // frames before `live_from_ns` are played unseen.
    virtual void beginBranch(KeySchedule keys, std::int64_t live_from_ns,
                             std::vector<TimedKey> delivered) = 0;
    // The branch's keys: those received and those still to come.
    virtual std::vector<TimedKey> branchKeys() const = 0;
    // A scene starts at this time of the run: the seek bar marks it.
    virtual void markScene(std::int64_t time_ns) = 0;
    // What the run has shown: every key it received and its last frame (see
    // TimeControl::shownLog), for the session it saves.
    virtual const KeyLog& shownLog() const = 0;
};

}  // namespace dv
