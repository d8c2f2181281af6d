// Each call forwards to the page's own script (web/page.js), which keeps the
// browser side in one readable place.
#include "hosts/web/page_bridge.h"

#include <emscripten.h>

// Stands outside the unnamed namespace because the from_chars of libcxx_polyfill.h links to it by
// name. The text there is a slice of a longer buffer with no NUL of its own, so `length` is what
// ends it.
EM_JS(double, dv_read_decimal, (const char* text, int length), { return Number(UTF8ToString(text, length)); });

namespace {

// An EM_ASYNC_JS call suspends the C++ stack until the page's promise settles, so the browser runs
// its own events meanwhile. The plain EM_JS calls return without yielding.
EM_ASYNC_JS(void, dv_await_gesture, (int ended), { await dvPage.awaitGesture(ended !== 0); });

// Pointers reach the script as byte offsets into HEAPU8. Times cross as doubles, which hold whole
// nanoseconds exactly up to 2^53, about 104 days.
EM_JS(void, dv_draw_frame, (const void* rgba, const void* attributes, const void* palette, double index,
                            double time_ns),
      { dvPage.drawFrame(HEAPU8, rgba, attributes, palette, index, time_ns); });

EM_ASYNC_JS(double, dv_await_animation_frame, (int idle_too), { return await dvPage.awaitAnimationFrame(idle_too !== 0); });

EM_JS(double, dv_now_ms, (), { return performance.now(); });

EM_JS(int, dv_take_key, (), { return dvPage.takeKey(); });

EM_JS(void, dv_schedule_tone, (double start_ns, double duration_ns, int frequency_hz, double now_ns),
      { dvPage.scheduleTone(start_ns, duration_ns, frequency_hz, now_ns); });

EM_JS(void, dv_show_halted, (int halted), { dvPage.showHalted(halted !== 0); });

EM_JS(void, dv_show_stopped, (int stopped), { dvPage.showStopped(stopped !== 0); });

EM_JS(double, dv_seed_asked, (), { return dvPage.seedAsked(); });

EM_JS(double, dv_start_time_of_day_ns, (), { return dvPage.startTimeOfDayNs(); });

// Texts cross in two calls: the length in UTF-8 bytes without the NUL, then a copy into a buffer
// whose `size` counts the NUL.
EM_JS(int, dv_keys_asked_length, (), { return lengthBytesUTF8(dvPage.keysAsked()); });

EM_JS(void, dv_keys_asked, (char* out, int size), { stringToUTF8(dvPage.keysAsked(), out, size); });

// -1 stands for no tour at all, since 0 is the length of an empty text.
EM_JS(int, dv_tour_asked_length, (), {
    const tour = dvPage.tourAsked();
    return tour === null ? -1 : lengthBytesUTF8(tour);
});

EM_JS(void, dv_tour_asked, (char* out, int size), { stringToUTF8(dvPage.tourAsked(), out, size); });

EM_JS(int, dv_loop_asked, (), { return dvPage.loopAsked() ? 1 : 0; });

EM_JS(int, dv_session_asked_length, (), { return lengthBytesUTF8(dvPage.sessionAsked()); });

EM_JS(void, dv_session_asked, (char* out, int size), { stringToUTF8(dvPage.sessionAsked(), out, size); });

EM_JS(double, dv_start_at_ns_asked, (), { return dvPage.startAtNsAsked(); });

EM_JS(int, dv_take_control, (), { return dvPage.takeControl(); });

EM_JS(double, dv_control_value, (), { return dvPage.controlValue(); });

// HEAPF64 is indexed in doubles, so the byte address is divided by 8: marks at 4096 with a count
// of 3 give elements 512 up to, not including, 515. The subarray is a view of the program's
// memory, not a copy, so it shows later writes to that memory too.
EM_JS(void, dv_show_player, (double position_ns, double length_ns, int paused, double rate,
                             const double* marks, int mark_count, double seeking_to_ns),
      { dvPage.showPlayer(position_ns, length_ns, paused !== 0, rate, HEAPF64.subarray(marks >> 3, (marks >> 3) + mark_count), seeking_to_ns); });

EM_JS(double, dv_preview_asked, (), { return dvPage.previewAsked(); });

EM_JS(void, dv_show_preview, (const void* rgb, double time_ns), { dvPage.showPreview(HEAPU8, rgb, time_ns); });

EM_JS(void, dv_note_played_ahead, (double work_ms, double played_ns),
      { dvPage.notePlayedAhead(work_ms, played_ns); });

EM_JS(void, dv_put_session_link, (const char* text), { dvPage.putSessionLink(UTF8ToString(text)); });

EM_JS(void, dv_report_problem, (const char* message), { dvPage.reportProblem(UTF8ToString(message)); });

}  // namespace

namespace dv::web {

void awaitGesture(bool ended) { dv_await_gesture(ended ? 1 : 0); }

void drawFrame(const std::uint32_t* rgba, const std::uint8_t* attributes, const std::uint32_t* palette,
               double index, double time_ns) {
    dv_draw_frame(rgba, attributes, palette, index, time_ns);
}

double awaitAnimationFrame(bool idle_too) { return dv_await_animation_frame(idle_too ? 1 : 0); }

double nowMs() { return dv_now_ms(); }

int takeKey() { return dv_take_key(); }

// Any number other than 1, 2 or 3 counts as a plain character.
KeyKind keyKind(int packed_kind) {
    switch (packed_kind) {
        case 1: return KeyKind::Extended;
        case 2: return KeyKind::Break;
        case 3: return KeyKind::Halt;
        default: return KeyKind::Character;
    }
}

void scheduleTone(double start_ns, double duration_ns, int frequency_hz, double now_ns) {
    dv_schedule_tone(start_ns, duration_ns, frequency_hz, now_ns);
}

void showHalted(bool halted) { dv_show_halted(halted ? 1 : 0); }

void showStopped(bool stopped) { dv_show_stopped(stopped ? 1 : 0); }

double seedAsked() { return dv_seed_asked(); }

double startTimeOfDayNs() { return dv_start_time_of_day_ns(); }

namespace {

// A text of the page's of `length` UTF-8 bytes, which `fill` writes with its NUL.
std::string textAsked(int length, void (*fill)(char*, int)) {
    // One byte more than the text, for the NUL that stringToUTF8 writes: a text of 5 bytes gets a
    // buffer of 6, and the resize below cuts it back to 5. An empty text still has room for its
    // NUL.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    fill(text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

}  // namespace

// The page is asked twice, for the length and for the text, and both answers must agree: a longer
// second text would be cut off, a shorter one would leave NULs at the end. Neither call yields to
// the browser in between.
std::string keysAsked() { return textAsked(dv_keys_asked_length(), dv_keys_asked); }

std::string sessionAsked() { return textAsked(dv_session_asked_length(), dv_session_asked); }

std::optional<std::string> tourAsked() {
    const int length = dv_tour_asked_length();
    // Tested before textAsked(), which would turn a negative length into a huge size.
    if (length < 0) return std::nullopt;
    return textAsked(length, dv_tour_asked);
}

bool loopAsked() { return dv_loop_asked() != 0; }

double startAtNsAsked() { return dv_start_at_ns_asked(); }

Control takeControl() {
    const int control = dv_take_control();
    // The page's number is checked before the cast, so one outside the range becomes None.
    // CopyLink has to stay the highest value of Control: a control numbered above it would be
    // dropped here.
    return control >= 0 && control <= static_cast<int>(Control::CopyLink) ? static_cast<Control>(control)
                                                                           : Control::None;
}

double controlValue() { return dv_control_value(); }

void showPlayer(double position_ns, double length_ns, bool paused, double rate,
                const double* marks_ns, int mark_count, double seeking_to_ns) {
    dv_show_player(position_ns, length_ns, paused ? 1 : 0, rate, marks_ns, mark_count, seeking_to_ns);
}

double previewAsked() { return dv_preview_asked(); }

void showPreview(const std::uint8_t* rgb, double time_ns) { dv_show_preview(rgb, time_ns); }

void notePlayedAhead(double work_ms, double played_ns) { dv_note_played_ahead(work_ms, played_ns); }

// The script reads up to the first NUL, so the text must not hold one inside.
void putSessionLink(const std::string& session_text) { dv_put_session_link(session_text.c_str()); }

void reportProblem(const std::string& message) { dv_report_problem(message.c_str()); }

}  // namespace dv::web
