#pragma once
// The calls between the web host and its page (web/page.js). The page owns the
// canvas, the keyboard queue, the key timeline from the address and WebAudio; the
// host calls it through these functions and nothing else.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/key_event.h"

namespace dv::web {

// Waits for the first gesture on the page (a key or a click); `ended` says that
// a run has just ended, so that the page can offer to play again.
void awaitGesture(bool ended);

// Draws 640 x 480 RGBA pixels on the canvas. `attributes` and `palette` are the
// frame's own, for the page's frame capture.
void drawFrame(const std::uint32_t* rgba, const std::uint8_t* attributes,
               const std::uint32_t* palette, double index, double time_ns);

// Waits for the browser's next animation frame. With `idle_too`, an idle period
// of the browser's before it ends the wait too: returns its length in ms (the
// time the browser can spare before it needs the page again), else 0.
double awaitAnimationFrame(bool idle_too = false);

// The page's clock in ms (performance.now()).
double nowMs();

// The next key typed on the page, packed as 256 * kind + code, or -1 when none
// is waiting. The kinds: 0 a character, 1 an extended key, 2 Ctrl+Break, 3 the halt.
int takeKey();
KeyKind keyKind(int packed_kind);

// Shows whether a halt (Pause, Ctrl+NumLock) holds the show.
void showHalted(bool halted);
// Shows whether the show's stop screen waits for a key.
void showStopped(bool stopped);

// Schedules one tone of the speaker; `now_ns` is the frame's virtual time.
void scheduleTone(double start_ns, double duration_ns, int frequency_hz, double now_ns);

// What the page's address asks for: the seed (negative: none), the time of day
// at which the clock starts (the page's own local time unless given) and the
// key timeline (SECONDS:KEY,... as the command line's --keys).
double seedAsked();
double startTimeOfDayNs();
std::string keysAsked();

// The session in the address (its text, empty without one) and where to start
// (negative: from the beginning).
std::string sessionAsked();
double startAtNsAsked();

// The tour's times (SECONDS[,SECONDS[,SECONDS]] as --tour takes them, empty for
// its own), or none without a tour; and whether the show starts again when it
// ends (the kiosk asks for both).
std::optional<std::string> tourAsked();
bool loopAsked();

// The player's controls on the page, one at a time: what the viewer asked for
// (none, pause or resume, a seek to `controlValue()` ns, a frame back or on, the
// rate `controlValue()`, the session link) as the page's numbers.
enum class Control { None, TogglePause, Seek, StepBack, StepOn, Rate, CopyLink };
Control takeControl();
double controlValue();

// The seek bar's state: position and length of the run so far in ns, whether
// paused, the rate, where the scenes start (ns, `mark_count` of them) and the
// target of a seek played unseen (negative: none).
void showPlayer(double position_ns, double length_ns, bool paused, double rate,
                const double* marks_ns, int mark_count, double seeking_to_ns);

// The time (ns) whose preview the seek slider asks for since the last call, or
// negative when none.
double previewAsked();
// Shows the preview of the frame at `time_ns` over the slider: 160 x 120 pixels,
// 8-bit R G B each, row-major.
void showPreview(const std::uint8_t* rgb, double time_ns);
// The run played ahead worked `work_ms` of the page's clock and has played up
// to `played_ns` of virtual time.
void notePlayedAhead(double work_ms, double played_ns);

// Puts the session's text into the page's address and offers it as a link.
void putSessionLink(const std::string& session_text);

// Shows why the page cannot play what its address asks for.
void reportProblem(const std::string& message);

}  // namespace dv::web
