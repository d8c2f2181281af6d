// The headless host: the key timeline, its end rule, screenshots and recordings.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "capture/capture.h"
#include "hosts/headless/headless_host.h"
#include "platform/machine.h"
#include "platform/speaker.h"
#include "session/key_timeline.h"
#include "support/png_reader.h"

namespace dv {
namespace {

namespace fs = std::filesystem;
constexpr std::int64_t ns_per_s = 1'000'000'000;

// Empties the folder first, so that a file left by an earlier run cannot satisfy a check. Each
// test needs a name of its own, or it would delete another's files.
fs::path scratch(const std::string& name) {
    const fs::path dir = fs::path(DV_BINARY_DIR) / "headless_tests" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The casts keep a byte of 0x80 or more from being sign-extended where char is signed: 0x80, 0xBB
// gives 0xBB80, or 48000. The caller must make sure that both bytes exist.
std::uint32_t le16(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8;
}

// The top byte is widened to 32 unsigned bits before its shift, because as a promoted int a value
// of 0x80 or more would run into the sign bit.
std::uint32_t le32(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint8_t>(bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3])) << 24;
}

TEST(HeadlessHost, StopsAMinuteAfterTheLastKeyWasTaken) {
    Outputs none;
    HeadlessHost host(KeySchedule(parseKeyTimeline("30:a")), idle_limit_ns, none);
    Machine m(host, MachineConfig{});
    // Stays -1 if no key is ever read, and -1 / ns_per_s is 0, so the check for 30 then fails.
    std::int64_t taken_ns = -1;
    try {
        // The loop has no exit of its own: it polls until the host throws HostQuit.
        while (true) {
            if (!m.readKey().empty()) taken_ns = m.nowNs();
        }
    } catch (const HostQuit&) {
    }
    EXPECT_EQ(taken_ns / ns_per_s, 30);
    ASSERT_TRUE(host.stoppedIdleAtNs());
    // The key at 30 s plus a minute gives 90 s. The tolerance of 0.02 s is a little over one frame
    // (1/60 s, about 0.0167 s).
    EXPECT_NEAR(static_cast<double>(*host.stoppedIdleAtNs()), 90e9, 0.02e9);
}

TEST(HeadlessHost, AKeyWaitingInTheBufferKeepsTheRunGoing) {
    Outputs none;
    HeadlessHost host(KeySchedule(), idle_limit_ns, none);
    Machine m(host, MachineConfig{});
    m.pressKey({KeyKind::Character, 'a'});
    // The key is never read, and 100 s is well past the minute after which an idle run stops.
    EXPECT_NO_THROW(m.pauseSeconds(100));
}

TEST(HeadlessHost, RecordsEveryFramesSamplesToAValidWav) {
    const fs::path dir = scratch("wav");
    {
        // The raw voicing: the synthesiser's samples as they are.
        Outputs outputs = openOutputs({.records = {(dir / "sound.wav").string()},
                                       .sound = {.voicing = Voicing::Raw}});
        HeadlessHost host(KeySchedule(), std::nullopt, outputs);
        Machine m(host, MachineConfig{});
        m.playTone(440, 9);
        m.pauseSeconds(1);
        // The file is read back while `outputs` is still alive, so the recording has to be
        // finished explicitly first.
        EXPECT_EQ(outputs.finish(m.nowNs()), 0);

        const std::string wav = bytesOf(dir / "sound.wav");
        // A 44-byte header, then 60 frames of 800 samples of 2 bytes: 96044 bytes in all. This is
        // an ASSERT because the reads below index into the header without checking.
        ASSERT_EQ(wav.size(), 44u + 60 * 800 * 2);
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        // The RIFF size leaves out the first 8 bytes, the tag and the size field itself, so it is
        // 96036 here.
        EXPECT_EQ(le32(wav, 4), wav.size() - 8);
        EXPECT_EQ(le16(wav, 22), 1u);          // mono
        EXPECT_EQ(le32(wav, 24), 48000u);      // samples a second
        EXPECT_EQ(le32(wav, 28), 48000u * 2);  // bytes a second
        EXPECT_EQ(le16(wav, 32), 2u);          // bytes a sample frame
        EXPECT_EQ(le16(wav, 34), 16u);         // bits a sample
        EXPECT_EQ(le32(wav, 40), 60u * 800 * 2);
        std::vector<std::int16_t> expected(48000);
        // A second synthesiser renders the same second from sample 0 in one go, so the comparison
        // also shows that the recording has no gap or jump where one frame's samples meet the
        // next.
        Synthesiser(m.speaker()).render(0, expected);
        EXPECT_EQ(std::memcmp(wav.data() + 44, expected.data(), expected.size() * 2), 0);
    }
}

TEST(HeadlessHost, AFrameFolderFrameWhosePaletteAloneChangedShowsTheNewPalette) {
    const fs::path dir = scratch("palette");
    fs::create_directories(dir / "frames");
    Outputs outputs = openOutputs({.records = {(dir / "frames/").string()}});
    HeadlessHost host(KeySchedule(), std::nullopt, outputs);
    Machine m(host, MachineConfig{});
    m.fillBox(0, 0, 9, 9, 1);
    m.pauseSeconds(1);
    m.setPaletteEntry(1, 63);  // attribute 1 from blue to red; not a pixel changes
    m.pauseSeconds(1);
    EXPECT_EQ(outputs.finish(m.nowNs()), 0);
    // Frame 30 is at 0.5 s, in the middle of the first pause, and frame 90 at 1.5 s, in the middle
    // of the second, so neither lies near the palette change at 1 s.
    const auto before = test::readIndexedPng((dir / "frames/000030.png").string());
    const auto after = test::readIndexedPng((dir / "frames/000090.png").string());
    ASSERT_TRUE(before && after);
    EXPECT_EQ(before->indices, after->indices);
    ASSERT_GT(before->palette.size(), 1u);
    ASSERT_GT(after->palette.size(), 1u);
    EXPECT_EQ(before->palette[1], (std::array<std::uint8_t, 3>{0, 0, 170}));
    EXPECT_EQ(after->palette[1], (std::array<std::uint8_t, 3>{255, 0, 0}));
}

TEST(HeadlessHost, SavesEachScreenshotFromTheFirstFrameAtOrAfterItsTime) {
    const fs::path dir = scratch("screenshots");
    // The later time is listed first, so the test also covers screenshots given out of order. 1.01
    // s falls between frame 60 (1 s) and frame 61 (about 1.0167 s), so it must be saved from frame
    // 61.
    Outputs outputs = openOutputs({.screenshots = {{1'010'000'000, (dir / "late.png").string()},
                                                   {1'000'000'000, (dir / "early.png").string()}},
                                   .records = {(dir / "frames/").string()}});
    HeadlessHost host(KeySchedule(), std::nullopt, outputs);
    Machine m(host, MachineConfig{});
    m.fillBox(0, 0, 9, 9, 1);
    // If this pause lasted a second, the second box would be drawn at 2 s and the late screenshot
    // would still show attribute 1.
    m.pauseSeconds(0.5f);  // rounds to 0: whole seconds only
    m.pauseSeconds(0.6f);  // rounds to 1
    m.fillBox(0, 0, 9, 9, 2);
    m.pauseSeconds(1);
    EXPECT_EQ(outputs.finish(m.nowNs()), 0);
    const auto early = test::readIndexedPng((dir / "early.png").string());
    const auto late = test::readIndexedPng((dir / "late.png").string());
    ASSERT_TRUE(early && late);
    EXPECT_EQ(early->indices[0], 1);  // the frame at 1 s, presented as the pause ends
    EXPECT_EQ(late->indices[0], 2);   // the next one, at 1.0167 s
    // Frame N of the folder is the picture at N / 60 s, from the screen at 0 on.
    EXPECT_EQ(test::readIndexedPng((dir / "frames/000000.png").string())->indices[0], 0);
    EXPECT_EQ(test::readIndexedPng((dir / "frames/000060.png").string())->indices,
              early->indices);
    EXPECT_EQ(test::readIndexedPng((dir / "frames/000061.png").string())->indices, late->indices);
    EXPECT_TRUE(fs::exists(dir / "frames/000120.png"));  // the last, at 2 s
    // Two seconds at 60 frames a second, with both ends counted, give the 121 files 000000 to
    // 000120.
    EXPECT_FALSE(fs::exists(dir / "frames/000121.png"));
}

TEST(HeadlessHost, OpensRecordingsByTheirEnding) {
    const fs::path dir = scratch("endings");
    EXPECT_NO_THROW(openRecorder((dir / "a.wav").string()));
    // The folder does not exist yet, since scratch() has just emptied its parent, and that is
    // accepted. A .wav in a folder that does not exist is refused below.
    EXPECT_NO_THROW(openRecorder((dir / "new/").string()));
    EXPECT_THROW(openRecorder((dir / "a.xyz").string()), RecordError);
    EXPECT_THROW(openRecorder((dir / "missing/a.wav").string()), RecordError);
}

}  // namespace
}  // namespace dv
