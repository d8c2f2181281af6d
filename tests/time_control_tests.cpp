// Time control: TimeControl's answers to the viewer's asks one by one, and the
// window host playing through the seek loop in this process (offscreen), with a
// script that presses keys at the frames it names.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "cli/seek_loop.h"
#include "hosts/sdl/overlay.h"
#include "hosts/sdl/pacing.h"
#include "hosts/sdl/window_title.h"
#include "session/session.h"
#include "session/time_control.h"
#include "support/offscreen_window.h"

namespace dv {
namespace {

// Nanoseconds in a second, so that 60 * s is a minute.
constexpr std::int64_t s = 1'000'000'000;

// Frame numbers count from 1 while the index in the frame counts from 0. At 60 frames a second
// frame 600 is at 10 s, which the expected times below rest on.
Frame frameAt(std::int64_t number) { return Frame{nullptr, nullptr, number - 1, frameTimeNs(number)}; }

TEST(TimeControl, ChordsAskedBeforeTheFirstIsPlayedCountOneByOne) {
    TimeControl playing;
    // Both asks name the same frame, as when two chords come before another frame is played. The
    // second counts from the target of the first: 10 s to 15 s to 20 s.
    playing.stepOn(frameAt(600));
    playing.stepOn(frameAt(600));
    EXPECT_EQ(playing.takeSeek(), 20 * s) << "two seeks on, 5 s each";
    // Taking the seek has cleared it, so these count from the frame's 10 s again; from the old
    // target of 20 s they would end at 5 s.
    playing.stepBack(frameAt(600));
    playing.stepBack(frameAt(600));
    playing.stepBack(frameAt(600));
    EXPECT_EQ(playing.takeSeek(), 0) << "15 s back from 10 s stops at the start";

    TimeControl paused;
    paused.togglePause(frameAt(600));
    // While paused a step is one frame and not 5 s, and two of them add up in the same way.
    paused.stepBack(frameAt(600));
    paused.stepBack(frameAt(600));
    EXPECT_EQ(paused.takeSeek(), frameTimeNs(598)) << "two frames back";
    EXPECT_TRUE(paused.holds());
    // Steps on while paused need no seek: each lets one frame through. holds() stays false until
    // endHold() has been called once for each step asked, then the pause holds again.
    paused.stepOn(frameAt(600));
    paused.stepOn(frameAt(600));
    for (int step = 0; step < 2; ++step) {
        EXPECT_FALSE(paused.holds()) << "frame step " << step;
        paused.endHold();
    }
    EXPECT_TRUE(paused.holds());
    paused.stepBack(frameAt(1));
    EXPECT_EQ(paused.takeSeek(), std::nullopt) << "no frame before the first";
}

TEST(TimeControl, ASeekPlayedUnseenIsMovedOnReplacedOrEndedByAPause) {
    TimeControl control;
    // The branch starts with a target of 60 s, and frames before it are played unseen; frame 60 is
    // only at 1 s.
    control.beginBranch(KeySchedule(), 60 * s, {});
    ASSERT_TRUE(control.unseen(frameAt(60)));
    EXPECT_EQ(control.seekingTo(), 60 * s);
    EXPECT_EQ(control.lengthNs(), 60 * s) << "the bar fills toward the target";
    control.stepOn(frameAt(60));
    // A later target can be reached by playing on, so there is no seek to take; the target itself
    // moves to 65 s.
    EXPECT_EQ(control.takeSeek(), std::nullopt) << "ahead of the target: the same branch plays on";
    EXPECT_EQ(control.seekingTo(), 65 * s);
    control.stepBack(frameAt(61));
    // The step back counts from the target of 65 s, not from the frame reached at about 1 s, which
    // would give 0.
    EXPECT_EQ(control.takeSeek(), 60 * s) << "back from the new target: a new branch";
    control.togglePause(frameAt(62));
    EXPECT_FALSE(control.unseen(frameAt(62))) << "the pause shows the frame reached";
    // goesLive() answers true once for the change from unseen to shown, so a second call in a row
    // is false.
    EXPECT_TRUE(control.goesLive());
    EXPECT_FALSE(control.goesLive());
    EXPECT_TRUE(control.paused());
}

TEST(TimeControl, TheShownLogIsTheBranchShownLastUntilASeekShowsItsFrames) {
    TimeControl control;
    const KeyEvent key{KeyKind::Character, 'a'};
    // No target is set yet, so frame 1 is shown, and going live makes this first branch the one
    // that shownLog() gives.
    control.unseen(frameAt(1));
    control.goesLive();
    control.log().add(frameTimeNs(1), key);
    control.log().noteFrame(frameTimeNs(120));
    // The new branch has no keys and starts a log of its own. Until it reaches 600 s, log() and
    // shownLog() are different logs: notes go to the new one while the old one still ends at frame
    // 120.
    control.beginBranch(KeySchedule(), 600 * s, {});
    control.unseen(frameAt(2));
    control.log().noteFrame(frameTimeNs(2));
    EXPECT_EQ(control.shownLog().lastFrameNs(), frameTimeNs(120)) << "a quit now ends the run as it was shown";
    EXPECT_EQ(control.shownLog().keys().size(), 1u);
    // Frame 36000 is at 600 s, the target itself. Once it goes live the shown log is the new
    // branch's, and the key of the old one is gone from it.
    control.unseen(frameAt(36000));
    control.goesLive();
    control.log().noteFrame(frameTimeNs(36000));
    EXPECT_EQ(control.shownLog().lastFrameNs(), frameTimeNs(36000));
    EXPECT_TRUE(control.shownLog().keys().empty());
}

TEST(TimeControl, SceneMarksStayInOrderOnceEachAndABranchDropsThoseFromItsTarget) {
    TimeControl control;
    // The marks come out of order and 30 s comes twice, so both the sorting and the dropping of
    // repeats are tried.
    for (const std::int64_t ns : {30 * s, 10 * s, 30 * s, 20 * s}) control.markScene(ns);
    EXPECT_EQ(control.sceneMarks(), (std::vector<std::int64_t>{10 * s, 20 * s, 30 * s}));
    // The mark at the target goes too, not just the later ones: from 20 s on, the new branch marks
    // its scenes itself.
    control.beginBranch(KeySchedule(), 20 * s, {});
    EXPECT_EQ(control.sceneMarks(), (std::vector<std::int64_t>{10 * s}));
}

TEST(TimeControl, TheRateStepsBetweenAQuarterAndFourTimes) {
    TimeControl control;
    // A rate between the steps, such as 3, is refused and changes nothing, so two steps up still
    // reach 4.
    EXPECT_FALSE(control.setRate(3.0));
    EXPECT_TRUE(control.faster());
    EXPECT_TRUE(control.faster());
    EXPECT_TRUE(control.atTopRate());
    // A step past either end answers false; at the top the rate stays at 4.
    EXPECT_FALSE(control.faster());
    EXPECT_EQ(control.rate(), 4.0);
    EXPECT_TRUE(control.setRate(0.25));
    EXPECT_FALSE(control.slower());
}

TEST(Pacer, AtTwiceTheRateAFrameIsDueInHalfItsVirtualTime) {
    const Pacer::Clock::time_point start{};
    Pacer pacer(start);
    // This ties virtual time 10 s to the real moment start at rate 2, so the virtual second up to
    // 11 s takes 500 ms.
    pacer.rebase(10 * s, start, 2.0);
    EXPECT_EQ(pacer.due(11 * s, start), start + std::chrono::milliseconds(500));
    EXPECT_EQ(pacer.due(10 * s + frameTimeNs(1), start) - start, std::chrono::nanoseconds(frameTimeNs(1) / 2));
}

TEST(WindowTitle, SaysWhatHoldsTheShowAndHowItPlays) {
    // Fields a case leaves out keep their defaults, and the first case shows that the default
    // state adds nothing to the name. The last one fixes the order of the tags, which is not the
    // order of the fields.
    const struct {
        TitleState state;
        const char* title;
    } cases[] = {
        {{}, "dangavilkiai"},
        {{.rate = 4.0}, "dangavilkiai [4x]"},
        {{.rate = 0.25}, "dangavilkiai [0.25x]"},
        {{.stopped = true}, "dangavilkiai [stopped: press a key]"},
        {{.paused = true, .seeking = true, .recording = true}, "dangavilkiai [seeking] [paused] [rec]"},
    };
    for (const auto& c : cases) EXPECT_EQ(windowTitle(c.state), c.title);
}

TEST(SeekBar, ItsTrackRunsFromTheStartToTheRunsLengthAndTheTimeShowsEachFrameWhilePaused) {
    const SeekBarLayout layout = seekBarLayout(1280, 960);
    EXPECT_EQ(trackTimeNs(layout, layout.track.x, 60 * s), 0);
    // Positions left of the track or right of it are held to its ends, 0 and the whole length, so
    // a pointer dragged off the bar still gives a time within the run.
    EXPECT_EQ(trackTimeNs(layout, layout.track.x - 50, 60 * s), 0);
    EXPECT_EQ(trackTimeNs(layout, layout.track.x + layout.track.w, 60 * s), 60 * s);
    EXPECT_EQ(trackTimeNs(layout, 5000, 60 * s), 60 * s);

    SeekBarState bar;
    // Frame 122 is at 2.033 s. Playing shows tenths, 2.0; paused shows hundredths, 2.03, fine
    // enough to tell one frame of 1/60 s from the next.
    bar.position_ns = frameTimeNs(122);
    bar.length_ns = 62 * s;
    EXPECT_EQ(seekBarText(bar), "0:02.0 / 1:02.0");
    bar.paused = true;
    EXPECT_EQ(seekBarText(bar), "0:02.03 / 1:02.0");
    // A seek's text replaces position and length with the target, here with hundredths since the
    // bar is still paused. Minutes do not carry into hours: 3600 s reads 60:00.
    bar.seeking_to_ns = 3600 * s;
    bar.rate = 2;
    EXPECT_EQ(seekBarText(bar), "seeking 60:00.00 2x");
}

// The window playing through the seek loop, every frame before `start_at_ns`
// unseen; returns when the script ends the run.
void play(test::OffscreenWindow& window, const std::vector<TimedKey>& keys, std::int64_t start_at_ns,
          std::int64_t snapshot_spacing_ns = SnapshotStore::default_spacing_ns) {
    Session session;
    // A fixed seed makes the runs repeat.
    session.seed = 7;
    session.keys = keys;
    // The host gets the same keys as the session, with the target set before the clock starts and
    // the loop asks for its first frame.
    window.host->beginBranch(KeySchedule(keys), start_at_ns, {});
    window.host->startClock();
    SnapshotStore snapshots(snapshot_spacing_ns);
    playSeeking(*window.host, session, window.outputs(), snapshots);
}

TEST(WindowTimeControl, AStartPartWayRecordsFromItsFrameAndASeekBackFromASnapshotKeepsTheKeysBefore) {
    const std::vector<TimedKey> keys{{1 * s, {KeyKind::Character, 'a'}}, {2500'000'000, {KeyKind::Character, 'b'}}};
    int shown = 0;
    test::OffscreenWindow window([&](const Frame&) {
        // The first frame shown, at 8 s, asks for a seek 5 s back; the second, at 3 s, quits. Both
        // keys, at 1 s and 2.5 s, lie before 3 s, so the new branch has to keep them though it
        // does not start from 0.
        if (++shown == 1) test::pushKey(SDLK_LEFT, KMOD_LCTRL | KMOD_LSHIFT);
        if (shown == 2) test::pushQuit();
    });
    play(window, keys, 8 * s, 1 * s);
    EXPECT_EQ(window.shown->times_ns, (std::vector<std::int64_t>{8 * s, 3 * s}));
    const KeyLog& log = window.host->shownLog();
    ASSERT_EQ(log.keys().size(), 2u);
    EXPECT_EQ(log.keys()[0].time_ns, 1 * s);
    EXPECT_EQ(log.keys()[1].time_ns, 2500'000'000);
    EXPECT_EQ(log.lastFrameNs(), 3 * s);
}

TEST(WindowTimeControl, TwoSeeksInOneFrameAreTwoAndTheStopScreenShowsInTheTitle) {
    int shown = 0;
    std::string stopped_title;
    // The callback needs the window it is itself passed to, so it goes through a pointer that is
    // set once the window exists and before play() shows a frame.
    test::OffscreenWindow* on = nullptr;
    test::OffscreenWindow window([&](const Frame&) {
        ++shown;
        if (shown == 1) {
            // Both chords come within one shown frame: 8 s + 5 s + 5 s = 18 s, where a lost one
            // would give 13 s.
            test::pushKey(SDLK_RIGHT, KMOD_LCTRL | KMOD_LSHIFT);
            test::pushKey(SDLK_RIGHT, KMOD_LCTRL | KMOD_LSHIFT);
        } else if (shown == 2) {
            test::pushKey(SDLK_PAUSE, KMOD_LCTRL);
        } else if (shown == 5) {
            stopped_title = on->title();
            test::pushQuit();
        }
    });
    on = &window;
    play(window, {}, 8 * s);
    // An assertion that ends the test here keeps the next line from reading past the end of the
    // times.
    ASSERT_GE(window.shown->times_ns.size(), 2u);
    EXPECT_EQ(window.shown->times_ns[1], 18 * s);
    EXPECT_EQ(stopped_title, "dangavilkiai [stopped: press a key]");
}

TEST(WindowTimeControl, APauseOrASeekWhileASeekPlaysUnseenTakesItsPlace) {
    for (const bool pause : {true, false}) {
        test::OffscreenWindow window([&](const Frame&) { test::pushQuit(); });
        // Waiting before the run starts: its first unseen slice takes it in.
        if (pause) {
            test::pushKey(SDLK_F6, KMOD_LCTRL);
        } else {
            test::pushKey(SDLK_LEFT, KMOD_LCTRL | KMOD_LSHIFT);
        }
        play(window, {}, 60 * s);
        // A recording of the run from its first frame opens with the screen at time 0.
        const std::vector<std::int64_t> expected =
            pause ? std::vector<std::int64_t>{0, frameTimeNs(1)} : std::vector<std::int64_t>{55 * s};
        EXPECT_EQ(window.shown->times_ns, expected) << (pause ? "paused" : "seeked back");
    }
}

TEST(WindowTimeControl, ASeekPastTheShowsEndLeavesTheRunAsItWasLastShown) {
    const std::vector<TimedKey> keys{{12 * s, {KeyKind::Character, ' '}},
                                     {40 * s, {KeyKind::Character, ' '}},
                                     {50 * s, {KeyKind::Character, ' '}}};
    test::OffscreenWindow window([](const Frame&) {
        // Each shown frame asks for 10 s more, so the one at 51 s aims at 61 s. The show ends
        // first, so no second frame is shown and the run ends without a quit.
        test::pushKey(SDLK_RIGHT, KMOD_LCTRL | KMOD_LSHIFT);
        test::pushKey(SDLK_RIGHT, KMOD_LCTRL | KMOD_LSHIFT);
    });
    // The show ends at about 55 s, before the seek's 61 s.
    play(window, keys, 51 * s);
    EXPECT_EQ(window.shown->times_ns, (std::vector<std::int64_t>{51 * s}));
    EXPECT_EQ(window.host->shownLog().lastFrameNs(), 51 * s) << "the session saved ends at the last frame shown";
    // All three keys come before 51 s, so the log of the branch last shown still holds them.
    EXPECT_EQ(window.host->shownLog().keys().size(), 3u);
}

TEST(WindowTimeControl, ThePreviewUnderThePointerShowsAboveTheSeekBarAtItsTime) {
    // A run played ahead that answers every ask at once with a red picture.
    struct RedPictures final : PlayAhead {
        void playUpTo(std::int64_t) override {}
        void askPreview(std::int64_t time_ns) override {
            asked_ns = time_ns;
            std::vector<std::uint8_t> rgb(Preview::width * Preview::height * 3, 0);
            for (std::size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 255;
            made = Preview{time_ns, std::move(rgb)};
        }
        // The exchange hands a picture over once and leaves nothing behind, so the next call
        // answers empty until another is asked for.
        std::optional<Preview> takePreview() override { return std::exchange(made, std::nullopt); }
        std::optional<Preview> made;
        std::optional<std::int64_t> asked_ns;
    } previews;
    int shown = 0;
    int red = 0;
    SeekBarLayout layout{};
    test::OffscreenWindow* on = nullptr;
    test::OffscreenWindow window([&](const Frame&) {
        SDL_Surface& surface = on->surface();
        layout = seekBarLayout(surface.w, surface.h);
        // Half way along the track of a 10 s run stands for 5 s; the tolerance of 0.1 s below
        // takes in the pixel the second motion adds.
        const int x = layout.track.x + layout.track.w / 2;
        if (++shown == 1) {
            test::pushMotion(x, layout.track.y);
            test::pushMotion(x + 1, layout.track.y);
        } else if (shown == 3) {
            // Only rows above the bar are searched, so nothing drawn in the bar itself can add to
            // the count.
            for (int y = 0; y < layout.bar.y; ++y) {
                // The pitch is in bytes, so it is added before the cast to 32-bit pixels.
                const auto* line = reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(surface.pixels) +
                                                                          y * surface.pitch);
                for (int column = 0; column < surface.w; ++column) red += line[column] == SDL_MapRGB(surface.format, 255, 0, 0);
            }
            test::pushQuit();
        }
    });
    on = &window;
    // The previews are declared before the window and so outlive it, as the host goes on asking
    // them during the run.
    window.host->playAhead(previews);
    play(window, {}, 10 * s);
    ASSERT_TRUE(previews.asked_ns);
    EXPECT_NEAR(static_cast<double>(*previews.asked_ns), 5.0 * s, 0.1 * s) << "the middle of a 10 s track";
    // The exact count, 19200, means that the preview is drawn whole, unscaled and with nothing
    // over it.
    EXPECT_EQ(red, 160 * 120);
}

}  // namespace
}  // namespace dv
