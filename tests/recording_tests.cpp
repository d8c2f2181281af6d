// The recorders write files that other programs read back as the show made them:
// the .mkv exactly, the .mp4 as a 60 fps video with sound, the .gif with its
// palettes and delays; and they fail clearly, naming the path.
#include <gtest/gtest.h>

#include <gif_lib.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "capture/formats/crt_picture.h"
#include "capture/formats/framemd5_recorder.h"
#include "capture/formats/gif_recorder.h"
#include "capture/formats/gif_writer.h"
#include "capture/formats/mkv_recorder.h"
#include "capture/formats/mp4_recorder.h"
#include "capture/formats/video_palette.h"
#include "capture/formats/webm_recorder.h"
#include "capture/progress_line.h"
#include "platform/display.h"
#include "support/child_process.h"
#include "support/full_device.h"
#include "support/png_reader.h"
#include "support/recording_readers.h"

namespace {

namespace fs = std::filesystem;
using dv::Display;
using dv::test::decode;
using dv::test::DecodedVideo;
using dv::test::DecodedStream;
using dv::test::GifImage;
using dv::test::readGif;

constexpr int width = Display::width;
constexpr int height = Display::height;
constexpr int samples_per_frame = 800;

// A frame as the recorders receive it, with storage of its own.
struct Picture {
    std::vector<std::uint8_t> attributes = std::vector<std::uint8_t>(width * height, 0);
    Display::Palette palette{};

    void box(int x0, int y0, int w, int h, std::uint8_t colour) {
        for (int y = y0; y < y0 + h; ++y) std::fill_n(&attributes[y * width + x0], w, colour);
    }
    dv::Rgb rgb(int x, int y) const { return dv::rgbOf(palette[attributes[y * width + x]]); }
};

Display::Palette rampPalette() {
    Display::Palette palette{};
    for (std::uint32_t a = 0; a < 16; ++a) palette[a] = (a * 4) | ((63 - a * 4) << 8) | ((a * 3 + 10) << 16);
    palette[0] = 0;
    return palette;
}

// Frame n of a small moving scene: single-pixel stars of every colour, a box
// that moves 3 pixels a frame, and from frame 40 on another palette.
Picture movingScene(int n) {
    Picture picture;
    picture.palette = rampPalette();
    if (n >= 40) picture.palette[5] = 63 << 16;  // attribute 5 turns blue
    for (int a = 1; a < 16; ++a) picture.attributes[(20 + 3 * a) * width + 10 + 37 * a] = static_cast<std::uint8_t>(a);
    picture.box(100 + 3 * n, 300, 40, 30, static_cast<std::uint8_t>(1 + n % 15));
    return picture;
}

std::vector<std::int16_t> toneOf(int frames) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * samples_per_frame);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>((i / 40) % 2 == 0 ? 9000 + i % 7 : -9000 - i % 5);
    }
    return samples;
}

void feed(dv::Recorder& recorder, const std::vector<Picture>& pictures,
          const std::vector<std::int16_t>& samples) {
    for (std::size_t n = 0; n < pictures.size(); ++n) {
        const dv::Frame frame{pictures[n].attributes.data(), pictures[n].palette.data(),
                              static_cast<std::int64_t>(n), static_cast<std::int64_t>(n) * 1'000'000'000 / 60};
        recorder.addFrame(frame, std::span(samples).subspan(n * samples_per_frame, samples_per_frame));
    }
}

std::vector<Picture> scene(int frames, const std::function<Picture(int)>& make = movingScene) {
    std::vector<Picture> pictures;
    for (int n = 0; n < frames; ++n) pictures.push_back(make(n));
    return pictures;
}

// Each test process has its own folder, so that runs of the suite side by side
// (two builds, ctest's parallel jobs) never write over each other's files.
fs::path scratchFolder() {
    return fs::temp_directory_path() / ("dv_recording_tests_" + std::to_string(::getpid()));
}

fs::path scratch_path(const std::string& name) { return scratchFolder() / name; }

fs::path scratch(const std::string& name) {
    const fs::path folder = scratchFolder();
    fs::create_directories(folder);
    const fs::path path = folder / name;
    fs::remove_all(path);
    return path;
}

// ---- Reading videos back (support/recording_readers.h) --------------------

const DecodedStream* streamOf(const DecodedVideo& video, AVMediaType type) {
    for (const auto& stream : video.streams) {
        if (stream.type == type) return &stream;
    }
    return nullptr;
}

dv::Rgb rgbAt(const std::vector<std::uint8_t>& rgb, int frame_width, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * frame_width + x) * 3;
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

// ---- .mkv -------------------------------------------------------------------

TEST(MkvRecording, KeepsEveryPixelAndEverySample) {
    const fs::path path = scratch("exact.mkv");
    const auto pictures = scene(60);
    const auto samples = toneOf(60);
    auto recorder = dv::openMkvRecorder(path);
    feed(*recorder, pictures, samples);
    recorder->finish();

    const DecodedVideo video = decode(path);
    const DecodedStream* picture_stream = streamOf(video, AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(picture_stream, nullptr);
    EXPECT_EQ(picture_stream->width, width);
    EXPECT_EQ(picture_stream->height, height);
    ASSERT_EQ(video.frames.size(), pictures.size());
    for (const int n : {0, 1, 39, 40, 59}) {  // the first, around the palette change, the last
        int wrong = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) wrong += rgbAt(video.frames[n], width, x, y) != pictures[n].rgb(x, y);
        }
        EXPECT_EQ(wrong, 0) << "frame " << n;
    }
    const DecodedStream* sound = streamOf(video, AVMEDIA_TYPE_AUDIO);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->codec, "flac");
    EXPECT_EQ(sound->sample_rate, 48000);
    EXPECT_EQ(sound->channels, 1);
    EXPECT_EQ(video.samples, samples);
}

// ---- .mp4 -------------------------------------------------------------------

bool moovBeforeMdat(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto moov = bytes.find("moov");
    const auto mdat = bytes.find("mdat");
    return moov != std::string::npos && mdat != std::string::npos && moov < mdat;
}

TEST(Mp4Recording, IsSixtyFramesASecondAtTwiceTheSizeWithSoundAndItsIndexFirst) {
    const fs::path path = scratch("shared.mp4");
    const int frames = 120;
    auto recorder = dv::openMp4Recorder(path);
    feed(*recorder, scene(frames), toneOf(frames));
    recorder->finish();

    const DecodedVideo video = decode(path);
    const DecodedStream* picture_stream = streamOf(video, AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(picture_stream, nullptr);
    EXPECT_EQ(picture_stream->codec, "h264");
    EXPECT_EQ(picture_stream->pixel_format, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(picture_stream->width, 2 * width);
    EXPECT_EQ(picture_stream->height, 2 * height);
    EXPECT_EQ(av_cmp_q(picture_stream->frame_rate, AVRational{60, 1}), 0);
    EXPECT_NEAR(picture_stream->duration_s, frames / 60.0, 1e-3);
    EXPECT_EQ(video.frames.size(), static_cast<std::size_t>(frames));
    const DecodedStream* sound = streamOf(video, AVMEDIA_TYPE_AUDIO);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->codec, "aac");
    EXPECT_EQ(sound->sample_rate, 48000);
    EXPECT_EQ(sound->channels, 1);
    EXPECT_NEAR(sound->duration_s, frames / 60.0, 0.03);
    EXPECT_TRUE(moovBeforeMdat(path));
}

// The videos to share at the sizes and chroma people upload: square pixels,
// BT.709 limited-range tags, and single-pixel stars that keep their colour.
struct SharedVideo {
    const char* ending;
    dv::VideoSettings settings;
    AVPixelFormat pixel_format;
    int tolerance;  // of each channel of a star, of 255
};

TEST(SharedVideo, HasItsSizeChromaAndTagsAndStarsKeepTheirColour) {
    const SharedVideo cases[] = {
        {".mp4", {2, dv::Chroma::Yuv420}, AV_PIX_FMT_YUV420P, 24},
        {".mp4", {4, dv::Chroma::Yuv444}, AV_PIX_FMT_YUV444P, 12},
        {".webm", {2, dv::Chroma::Yuv420}, AV_PIX_FMT_YUV420P, 24},
        {".webm", {3, dv::Chroma::Yuv444}, AV_PIX_FMT_YUV444P, 12},
    };
    const auto pictures = scene(30);
    for (const SharedVideo& c : cases) {
        const int s = c.settings.scale;
        const std::string name = "stars-" + std::to_string(s) + (c.settings.chroma == dv::Chroma::Yuv444 ? "-444" : "-420");
        const fs::path path = scratch(name + c.ending);
        auto recorder = dv::openRecorder(path, c.settings);
        feed(*recorder, pictures, toneOf(30));
        recorder->finish();

        const DecodedVideo video = decode(path);
        const DecodedStream* picture_stream = streamOf(video, AVMEDIA_TYPE_VIDEO);
        ASSERT_NE(picture_stream, nullptr) << path;
        EXPECT_EQ(picture_stream->width, s * width) << path;
        EXPECT_EQ(picture_stream->height, s * height) << path;
        EXPECT_EQ(picture_stream->pixel_format, c.pixel_format) << path;
        EXPECT_EQ(av_cmp_q(picture_stream->sample_aspect, AVRational{1, 1}), 0) << path;
        EXPECT_EQ(picture_stream->range, AVCOL_RANGE_MPEG) << path;
        EXPECT_EQ(picture_stream->matrix, AVCOL_SPC_BT709) << path;
        EXPECT_EQ(picture_stream->primaries, AVCOL_PRI_BT709) << path;
        EXPECT_EQ(picture_stream->transfer, AVCOL_TRC_BT709) << path;
        ASSERT_EQ(video.frames.size(), pictures.size()) << path;
        const Picture& last = pictures.back();
        for (int a = 1; a < 16; ++a) {
            const int x = 10 + 37 * a;
            const int y = 20 + 3 * a;
            const dv::Rgb expected = last.rgb(x, y);
            for (const auto& [dx, dy] : {std::pair{0, 0}, {s - 1, 0}, {0, s - 1}, {s - 1, s - 1}}) {
                const dv::Rgb got = rgbAt(video.frames.back(), s * width, s * x + dx, s * y + dy);
                EXPECT_NEAR(got.red, expected.red, c.tolerance) << path << ", attribute " << a;
                EXPECT_NEAR(got.green, expected.green, c.tolerance) << path << ", attribute " << a;
                EXPECT_NEAR(got.blue, expected.blue, c.tolerance) << path << ", attribute " << a;
            }
        }
    }
}

// The monitor look as the CPU draws it (crt_picture.h): the frame's glow, then
// each line's rows at `scale`.
std::vector<std::uint8_t> lookOf(const Picture& picture, int scale) {
    std::vector<std::uint8_t> rgb(3 * width * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const dv::Rgb c = picture.rgb(x, y);
            std::copy_n(std::array{c.red, c.green, c.blue}.begin(), 3, rgb.begin() + 3 * (y * width + x));
        }
    }
    std::vector<std::uint8_t> glowed(rgb.size());
    dv::mixCrtGlow(rgb.data(), glowed.data(), 0, height);
    const dv::CrtRows rows(scale);
    const std::ptrdiff_t pitch = 3 * width * scale;
    std::vector<std::uint8_t> look(static_cast<std::size_t>(pitch * height * scale));
    for (int y = 0; y < height; ++y) rows.draw(glowed.data(), y, look.data() + y * scale * pitch, pitch);
    return look;
}

double psnrOf(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& expected) {
    double squares = 0;
    for (std::size_t i = 0; i < got.size(); ++i) squares += (got[i] - expected[i]) * (got[i] - expected[i]);
    return 10 * std::log10(255.0 * 255.0 * static_cast<double>(got.size()) / std::max(squares, 1.0));
}

// With the monitor look each picture is the look of its frame, the rows that
// did not change kept from before: the moving box redraws a few rows a frame,
// the palette change at frame 40 all of them. 4:2:0 halves the stripes' colour
// across, which costs most of the difference there.
TEST(SharedVideo, WithTheMonitorLookShowsTheLookOfEachFrame) {
    const struct {
        dv::VideoSettings settings;
        double psnr_at_least;
    } cases[] = {{{3, dv::Chroma::Yuv444, dv::Look::Crt}, 50}, {{4, dv::Chroma::Yuv420, dv::Look::Crt}, 40}};
    const auto pictures = scene(45);
    for (const auto& c : cases) {
        const int s = c.settings.scale;
        const fs::path path = scratch("look-" + std::to_string(s) + ".mp4");
        auto recorder = dv::openRecorder(path, c.settings);
        feed(*recorder, pictures, toneOf(45));
        recorder->finish();

        const DecodedVideo video = decode(path);
        ASSERT_EQ(video.frames.size(), pictures.size()) << path;
        for (const int n : {0, 20, 39, 44}) {
            EXPECT_GE(psnrOf(video.frames[n], lookOf(pictures[n], s)), c.psnr_at_least) << path << ", frame " << n;
        }
    }
}

// ---- .gif -------------------------------------------------------------------

std::vector<GifImage> recordGif(const std::string& name, const std::vector<Picture>& pictures) {
    const fs::path path = scratch(name);
    auto recorder = dv::openGifRecorder(path);
    feed(*recorder, pictures, toneOf(static_cast<int>(pictures.size())));
    recorder->finish();
    return readGif(path);
}

int totalDelay(const std::vector<GifImage>& images) {
    return std::accumulate(images.begin(), images.end(), 0,
                           [](int sum, const GifImage& image) { return sum + image.delay_cs; });
}

TEST(GifRecording, DelaysAreAtLeastTwoCentisecondsAndAddUpToTheFramesTime) {
    struct Case {
        const char* name;
        int frames;
        std::function<Picture(int)> make;
        std::vector<int> delays_cs;  // empty: only the sums and the shortest delay are checked
    };
    const auto still = [](int) { return movingScene(0); };
    const auto blink = [](int n) { return movingScene(n == 10 ? 1 : 0); };  // one frame long
    const auto every_third = [](int n) { return movingScene(n / 3); };      // 5 centiseconds each
    const std::vector<Case> cases = {
        {"a still picture is one image", 120, still, {200}},
        {"a one-frame blink still shows, for the shortest delay", 30, blink, {17, 2, 31}},
        {"changes every 3 frames keep their time", 12, every_third, {5, 5, 5, 5}},
        {"a change every frame gives 50 images a second", 60, movingScene, {}},
        {"a single frame", 1, movingScene, {2}},
    };
    for (const Case& c : cases) {
        const auto images = recordGif("delays.gif", scene(c.frames, c.make));
        std::vector<int> delays;
        for (const auto& image : images) delays.push_back(image.delay_cs);
        if (!c.delays_cs.empty()) {
            EXPECT_EQ(delays, c.delays_cs) << c.name;
        } else {
            EXPECT_EQ(totalDelay(images), (5 * c.frames + 1) / 3) << c.name;
            EXPECT_EQ(images.size(), static_cast<std::size_t>(c.frames * 5 / 6)) << c.name;
        }
        for (const int delay : delays) EXPECT_GE(delay, 2) << c.name;
    }
}

TEST(GifRecording, APictureHeldPastTheLongestDelayKeepsItsWholeTime) {
    // 700 s (a long halt in the window) is more than a GIF delay's 655.35 s.
    const fs::path path = scratch_path("long_hold.gif");
    fs::create_directories(path.parent_path());
    const Picture held = movingScene(0);
    const Picture after = movingScene(1);
    {
        dv::GifWriter writer(path.string());
        writer.write({held.attributes, held.palette}, 70'000);
        writer.write({after.attributes, after.palette}, 2);
        writer.close();
    }
    const auto images = readGif(path);
    ASSERT_GE(images.size(), 3u);
    EXPECT_EQ(totalDelay(images), 70'002);
    for (const auto& image : images) {
        EXPECT_GE(image.delay_cs, 2);
        EXPECT_LE(image.delay_cs, 65'535);
    }
    EXPECT_TRUE(images[images.size() - 2].canvas == held.attributes);
    EXPECT_TRUE(images.back().canvas == after.attributes);
}

TEST(GifRecording, ShowsEachPictureWithItsPaletteAtItsTime) {
    // A change every 5 centiseconds, and the palette changes half way.
    const auto pictures = scene(60, [](int n) { return movingScene(30 + n / 3); });
    const auto images = recordGif("palette.gif", pictures);
    ASSERT_EQ(images.size(), 20u);
    int begins_cs = 0;
    for (const auto& image : images) {
        const Picture& shown = pictures[begins_cs * 3 / 5];
        for (int a = 0; a < 16; ++a) {
            EXPECT_EQ(image.colours[a], dv::rgbOf(shown.palette[a])) << "attribute " << a << " at " << begins_cs << " cs";
        }
        EXPECT_TRUE(image.canvas == shown.attributes) << "at " << begins_cs << " cs";
        begins_cs += image.delay_cs;
    }
}

// ---- All formats ------------------------------------------------------------

struct Format {
    const char* ending;
    std::unique_ptr<dv::Recorder> (*open)(const std::string& path);
};
const std::array<Format, 5> formats = {{
    {".mp4", [](const std::string& path) { return dv::openMp4Recorder(path); }},
    {".webm", [](const std::string& path) { return dv::openWebmRecorder(path); }},
    {".mkv", dv::openMkvRecorder},
    {".framemd5", dv::openFramemd5Recorder},
    {".gif", dv::openGifRecorder},
}};

// A frame hashes file ends with a whole line for the last block of samples.
bool wholeHashes(const fs::path& path) {
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find("\n0,          0,          0,        1,   921600, ") != std::string::npos &&
           text.ends_with("\n");
}

bool playable(const fs::path& path, const char* ending) {
    if (std::string(ending) == ".gif") return !readGif(path).empty();
    if (std::string(ending) == ".framemd5") return wholeHashes(path);
    return !decode(path).frames.empty();
}

TEST(Recording, AnUnwritablePathFailsWhenOpeningAndIsNamed) {
    for (const Format& format : formats) {
        const std::string path = "/nonexistent-folder/show" + std::string(format.ending);
        try {
            format.open(path);
            ADD_FAILURE() << format.ending << " opened";
        } catch (const dv::RecordError& error) {
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find("the folder /nonexistent-folder does not exist"),
                      std::string::npos)
                << error.what();
        }
    }
}

// Into a device node that is always full, made in the test's folder: each
// recorder writes into the device, says why it failed, and leaves the node.
TEST(Recording, AFullDiskIsReportedClearlyAndADeviceIsWrittenInPlace) {
    for (const Format& format : formats) {
        const fs::path path = scratch(std::string("full") + format.ending);
        if (!dv::test::makeFullDevice(path)) GTEST_SKIP() << "making a device node needs root";
        std::string message;
        try {
            auto recorder = format.open(path);
            feed(*recorder, scene(30), toneOf(30));
            recorder->finish();
        } catch (const dv::RecordError& error) {
            message = error.what();
        }
        EXPECT_NE(message.find(path.string()), std::string::npos) << format.ending << ": " << message;
        EXPECT_NE(message.find("No space left on device"), std::string::npos) << format.ending << ": " << message;
        EXPECT_TRUE(dv::test::isCharacterDevice(path)) << format.ending;
        fs::remove(path);
    }
}

TEST(Recording, ARecordingCutShortIsStillPlayable) {
    for (const Format& format : formats) {
        for (const int frames : {0, 1, 7}) {
            const fs::path path = scratch("short-" + std::to_string(frames) + format.ending);
            {
                auto recorder = format.open(path);
                feed(*recorder, scene(frames), toneOf(frames));
                if (frames != 7) recorder->finish();  // 7: abandoned, as when an exception unwinds
            }
            EXPECT_TRUE(playable(path, format.ending)) << format.ending << " after " << frames << " frames";
        }
    }
}

TEST(NumberedNames, ScreenshotsAndVideosShareOneNumberingAfterTheHighestAndNeverTakeAnExistingFile) {
    const fs::path folder = scratch("names");
    fs::create_directories(folder);
    EXPECT_EQ(dv::claimNumberedPath(folder, ".png"), (folder / "dangavilkiai-0001.png").string());
    std::ofstream(folder / "dangavilkiai-0002.png") << "kept";
    std::ofstream(folder / "dangavilkiai-0007.mp4") << "kept";
    // Names of other files, and numbers left free below the highest, count for nothing.
    std::ofstream(folder / "dangavilkiai-0099.txt") << "kept";
    std::ofstream(folder / "dangavilkiai-12.png") << "kept";
    fs::remove(folder / "dangavilkiai-0001.png");
    EXPECT_EQ(dv::claimNumberedPath(folder, ".mp4"), (folder / "dangavilkiai-0008.mp4").string());
    EXPECT_EQ(dv::claimNumberedPath(folder, ".png"), (folder / "dangavilkiai-0009.png").string());
    std::ofstream(folder / "dangavilkiai-9999.png") << "kept";
    EXPECT_EQ(dv::claimNumberedPath(folder, ".png"), (folder / "dangavilkiai-10000.png").string());
    std::ifstream kept(folder / "dangavilkiai-0002.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
    fs::remove_all(folder);
    EXPECT_THROW(dv::claimNumberedPath(folder, ".png"), dv::RecordError);
}

TEST(VideoToggle, EachStartRecordsTheFramesUntilItsStopToTheNextFreeName) {
    const fs::path folder = scratch("toggled");
    fs::create_directories(folder);
    dv::VideoToggle video(folder);
    const auto pictures = scene(30);
    const auto samples = toneOf(30);
    const auto feedRange = [&](int from, int to) {
        for (int n = from; n < to; ++n) {
            video.addFrame({pictures[n].attributes.data(), pictures[n].palette.data(), n, 0},
                           std::span(samples).subspan(n * samples_per_frame, samples_per_frame));
        }
    };
    feedRange(0, 5);  // not recording: dropped
    EXPECT_EQ(video.toggle(), (folder / "dangavilkiai-0001.mp4").string());
    EXPECT_TRUE(video.recording());
    feedRange(5, 15);
    EXPECT_EQ(video.toggle(), (folder / "dangavilkiai-0001.mp4").string());
    EXPECT_FALSE(video.recording());
    feedRange(15, 20);
    EXPECT_EQ(video.toggle(), (folder / "dangavilkiai-0002.mp4").string());
    feedRange(20, 23);
    video.finish();  // the run ends while recording
    EXPECT_FALSE(video.recording());

    const DecodedVideo first = decode(folder / "dangavilkiai-0001.mp4");
    ASSERT_EQ(first.frames.size(), 10u);
    EXPECT_NEAR(int(rgbAt(first.frames[0], 2 * width, 2 * 130, 2 * 310).green),
                int(pictures[5].rgb(130, 310).green), 24);  // the box as it was at frame 5
    EXPECT_EQ(decode(folder / "dangavilkiai-0002.mp4").frames.size(), 3u);
    EXPECT_EQ(video.takeFailure(), "");
}

// ---- Recording from the command line ---------------------------------------

struct Child {
    int status = -1;  // the exit status, or -1 when it did not exit normally
    std::string err;
};

enum class Stderr { Pipe, Terminal };

struct Launch {
    Stderr err = Stderr::Pipe;
    fs::path folder = ".";     // the current folder
    bool display = true;       // false: DISPLAY and WAYLAND_DISPLAY unset
    std::optional<fs::path> out{};  // a file made for stdout; else /dev/null
};

// Runs the player with `args`; `until` (if given) is called with what it has
// written to stderr so far and returns true to have it sent SIGTERM.
Child runPlayer(const std::vector<std::string>& args, const Launch& launch = {},
                const std::function<bool(const std::string&)>& until = nullptr) {
    int ours = -1;
    int theirs = -1;
    if (launch.err == Stderr::Terminal) {
        ours = posix_openpt(O_RDWR | O_NOCTTY);
        if (ours < 0 || grantpt(ours) != 0 || unlockpt(ours) != 0) return {};
        theirs = open(ptsname(ours), O_RDWR | O_NOCTTY);
    } else {
        int ends[2];
        if (pipe(ends) != 0) return {};
        ours = ends[0];
        theirs = ends[1];
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(theirs, STDERR_FILENO);
        close(ours);
        close(theirs);
        // The system's nodes are only ever opened, never created or truncated.
        const int out = launch.out ? open(launch.out->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                                   : open("/dev/null", O_WRONLY);
        if (out >= 0) dup2(out, STDOUT_FILENO);
        if (chdir(launch.folder.c_str()) != 0) _exit(126);
        if (!launch.display) {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        }
        std::vector<char*> argv{const_cast<char*>(DV_PLAYER)};
        for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(DV_PLAYER, argv.data());
        _exit(127);
    }
    close(theirs);
    Child child;
    char buffer[4096];
    bool signalled = false;
    // A terminal's reads end with EIO once the player has exited.
    for (ssize_t got; (got = read(ours, buffer, sizeof buffer)) > 0;) {
        child.err.append(buffer, static_cast<std::size_t>(got));
        if (until && !signalled && until(child.err)) {
            kill(pid, SIGTERM);
            signalled = true;
        }
    }
    close(ours);
    int raw = 0;
    waitpid(pid, &raw, 0);
    if (WIFEXITED(raw)) child.status = WEXITSTATUS(raw);
    return child;
}

// On a terminal the progress line is rewritten every 0.1 s from the first frame
// on: the third report shows that frames are being recorded.
bool recordingUnderWay(const std::string& err) { return std::count(err.begin(), err.end(), '\r') >= 3; }

TEST(RecordingRun, AnUnwritableRecordingExitsTwoBeforeTheShowStarts) {
    for (const Format& format : formats) {
        const std::string path = scratch("missing").string() + "/show" + format.ending;
        const Child child = runPlayer({"--headless", "--record", path}, {.err = Stderr::Terminal});
        EXPECT_EQ(child.status, 2) << format.ending;
        EXPECT_NE(child.err.find(path), std::string::npos) << child.err;
        EXPECT_EQ(child.err.find(" s of "), std::string::npos) << "no progress: " << child.err;
    }
}

TEST(RecordingRun, SigtermDuringARecordingLeavesFilesThatDecode) {
    // A halt whose key comes only after a day keeps the run going until the signal.
    std::vector<std::string> args{"--headless", "--keys", "0:pause,86400:a"};
    for (const Format& format : formats) {
        args.push_back("--record");
        args.push_back(scratch(std::string("terminated") + format.ending).string());
    }
    const Child child = runPlayer(args, {.err = Stderr::Terminal}, recordingUnderWay);
    EXPECT_EQ(child.status, 0) << child.err;
    EXPECT_TRUE(child.err.ends_with("real time\r\n")) << child.err;  // the terminal's newline
    const auto mkv = decode(scratch_path("terminated.mkv"));
    EXPECT_GE(mkv.frames.size(), 6u);
    // The screen at 0 opens the video; the sound ends with the last frame.
    EXPECT_EQ(mkv.samples.size(), (mkv.frames.size() - 1) * samples_per_frame);
    EXPECT_GE(decode(scratch_path("terminated.mp4")).frames.size(), 6u);
    EXPECT_GE(totalDelay(readGif(scratch_path("terminated.gif"))), 10);
}

// One short run recorded to every file: each key ends a scene loop; 1.5 s is in
// the saucer scene, where every frame differs from the one before, and the
// departure's first tone starts at 2.012434875 s (the run's trace says so).
class OneRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A folder of this process's own: ctest runs each test in a process of its own.
        folder_ = scratch("one-run-" + std::to_string(getpid()));
        fs::create_directories(folder_);
        std::vector<std::string> args{"--headless", "--quiet", "--keys", "1:space,2:space,3:space",
                                      "--speaker", "raw", "--screenshot", "1.5:" + (folder_ / "shot.png").string(),
                                      "--record", (folder_ / "frames/").string()};
        for (const char* ending : {".mkv", ".mp4", ".webm", ".wav", ".framemd5"}) {
            args.push_back("--record");
            args.push_back((folder_ / (std::string("run") + ending)).string());
        }
        status_ = runPlayer(args).status;
    }
    static void TearDownTestSuite() { fs::remove_all(folder_); }
    void SetUp() override { ASSERT_EQ(status_, 0); }

    static inline fs::path folder_;
    static inline int status_ = -1;
};

int differingPixels(const std::vector<std::uint8_t>& rgb, const dv::test::IndexedImage& image) {
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto& colour = image.palette[image.indices[y * width + x]];
            wrong += rgbAt(rgb, width, x, y) != dv::Rgb{colour[0], colour[1], colour[2]};
        }
    }
    return wrong;
}

TEST_F(OneRun, TheMkvFrameAtTTheFolderFrame60TAndTheScreenshotAtTAreOnePicture) {
    const auto shot = dv::test::readIndexedPng((folder_ / "shot.png").string());
    const auto folder_frame = dv::test::readIndexedPng((folder_ / "frames/000090.png").string());
    ASSERT_TRUE(shot && folder_frame);
    EXPECT_EQ(folder_frame->indices, shot->indices);
    EXPECT_EQ(folder_frame->palette, shot->palette);
    const DecodedVideo mkv = decode(folder_ / "run.mkv");
    ASSERT_GT(mkv.frames.size(), 91u);
    EXPECT_EQ(differingPixels(mkv.frames[90], *shot), 0);
    // Its neighbours differ: the match is to the frame, not to a still picture.
    EXPECT_GT(differingPixels(mkv.frames[89], *shot), 0);
    EXPECT_GT(differingPixels(mkv.frames[91], *shot), 0);
    // The video opens with the screen at time 0 (black), as the folder does.
    EXPECT_TRUE(fs::exists(folder_ / "frames/000000.png"));
    EXPECT_EQ(std::count(mkv.frames[0].begin(), mkv.frames[0].end(), 0), width * height * 3);
}

TEST_F(OneRun, TheFrameHashesAreFfmpegsFramemd5OfTheMkv) {
    std::ifstream in(folder_ / "run.framemd5");
    const std::string hashes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_GT(std::count(hashes.begin(), hashes.end(), '\n'), 480);
    EXPECT_EQ(dv::test::output("ffmpeg -v error -i " + (folder_ / "run.mkv").string() +
                               " -pix_fmt rgb24 -f framemd5 -"),
              hashes);
}

// The first sample louder than a quarter of the tone's swing.
std::ptrdiff_t onsetOf(const std::vector<std::int16_t>& samples) {
    const auto loud = std::find_if(samples.begin(), samples.end(), [](std::int16_t s) { return std::abs(s) > 4000; });
    return loud - samples.begin();
}

TEST_F(OneRun, AToneIsHeardAtItsTimeInEveryFile) {
    const std::ptrdiff_t tone_sample = 96597;  // the first sample at or after 2.012434875 s
    const std::string wav = [&] {
        std::ifstream in(folder_ / "run.wav", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    std::vector<std::int16_t> wav_samples((wav.size() - 44) / 2);
    std::memcpy(wav_samples.data(), wav.data() + 44, wav_samples.size() * 2);
    // The square wave starts at phase 0, its first sample 0 and the next ones rising.
    EXPECT_EQ(std::find_if(wav_samples.begin(), wav_samples.end(), [](std::int16_t s) { return s != 0; }) -
                  wav_samples.begin(),
              tone_sample + 1);
    const std::ptrdiff_t onset = onsetOf(wav_samples);
    ASSERT_LT(onset - tone_sample, 48);
    const DecodedVideo mkv = decode(folder_ / "run.mkv");
    EXPECT_EQ(mkv.samples, wav_samples);
    // In every video the first picture and the first sample are presented at 0,
    // and the lossy files have the onset within a millisecond: their encoders'
    // delay is undone.
    EXPECT_EQ(mkv.first_picture_s, 0);
    EXPECT_EQ(mkv.first_sample_s, 0);
    for (const char* file : {"run.mp4", "run.webm"}) {
        const DecodedVideo video = decode(folder_ / file);
        EXPECT_EQ(video.first_picture_s, 0) << file;
        EXPECT_NEAR(video.first_sample_s, 0, 1e-3) << file;
        EXPECT_NEAR(onsetOf(video.samples), onset, 48) << file;
    }
}

TEST(RecordingRun, WithoutADisplayThePlayerAloneRecordsTheShowToTheNextFreeName) {
    const fs::path folder = scratch("no-display");
    fs::create_directories(folder);
    std::ofstream(folder / "dangavilkiai-0001.png") << "kept";
    // Stopped once it records, to keep the test short.
    const Child child = runPlayer({}, {.err = Stderr::Terminal, .folder = folder, .display = false,
                                       .out = folder / "stdout.txt"},
                                  recordingUnderWay);
    EXPECT_EQ(child.status, 0) << child.err;
    const std::string video = (folder / "dangavilkiai-0002.mp4").string();
    EXPECT_EQ(child.err.substr(0, child.err.find("\r\n")),
              "dangavilkiai: no display (DISPLAY and WAYLAND_DISPLAY are not set): recording the show to " +
                  video + " instead");
    std::ifstream out(folder / "stdout.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(out), {}),
              "dangavilkiai: the show is recorded in " + video + "\n");
    std::ifstream kept(folder / "dangavilkiai-0001.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
    EXPECT_GE(decode(video).frames.size(), 6u);
}

// ---- Progress line ------------------------------------------------------

TEST(RecordingRun, OnATerminalTheProgressLineEndsBeforeTheNextMessage) {
    const fs::path session = scratch("progress-session.txt");
    const Child child = runPlayer({"--headless", "--keys", "1:space,2:space,3:space", "--save-session", session.string()},
                                  {.err = Stderr::Terminal});
    EXPECT_EQ(child.status, 0) << child.err;
    // The terminal turns each newline into "\r\n".
    EXPECT_NE(child.err.find(" real time\r\ndangavilkiai: saved the session to "), std::string::npos) << child.err;
}

// Reports every 0.5 s of virtual time of a run ten times faster than real time,
// and returns what was written.
std::string progressOf(bool terminal, std::optional<std::int64_t> expected_ns, std::int64_t until_ns) {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    std::int64_t wall_ns = 0;
    {
        dv::ProgressLine progress(out, terminal, expected_ns, [&] { return wall_ns; });
        for (std::int64_t virtual_ns = 0; virtual_ns <= until_ns; virtual_ns += 500'000'000) {
            wall_ns = virtual_ns / 10;
            progress.update(virtual_ns);
        }
        progress.finish(until_ns);
    }
    std::fclose(out);
    std::string written(text, size);
    std::free(text);
    return written;
}

TEST(ProgressLine, RewritesOneLineOnATerminalAndWritesPlainLinesElsewhere) {
    const std::string terminal = progressOf(true, 25'000'000'000, 25'000'000'000);
    // Every other update (0.1 s of wall time apart), each over the last, then a newline.
    EXPECT_EQ(std::count(terminal.begin(), terminal.end(), '\r'), 26 + 1);
    EXPECT_EQ(std::count(terminal.begin(), terminal.end(), '\n'), 1);
    EXPECT_TRUE(terminal.ends_with("\rdangavilkiai: 25.0 s of 25.0 s, 10.0x real time\n")) << terminal;

    const std::string log = progressOf(false, 25'000'000'000, 25'000'000'000);
    EXPECT_EQ(log,
              "dangavilkiai: 10.0 s of 25.0 s, 10.0x real time\n"
              "dangavilkiai: 20.0 s of 25.0 s, 10.0x real time\n"
              "dangavilkiai: 25.0 s of 25.0 s, 10.0x real time\n");
}

TEST(ProgressLine, ARunLongerThanExpectedOrOfUnknownLengthCountsItsSeconds) {
    EXPECT_TRUE(progressOf(false, 5'000'000'000, 12'000'000'000).ends_with("dangavilkiai: 12.0 s, 10.0x real time\n"));
    EXPECT_TRUE(progressOf(false, std::nullopt, 3'000'000'000).ends_with("dangavilkiai: 3.0 s, 10.0x real time\n"));
}

}  // namespace
