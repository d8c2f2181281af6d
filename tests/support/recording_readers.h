/*
 * Decodes whole recordings into memory so that tests can compare pictures, samples, timing and
 * stream tags with what was shown. For a video, stream facts are collected while a decoder is
 * opened per stream; packets then go to the decoder of their stream, and a final flush brings out
 * what the decoders still hold. For a GIF, a single canvas is carried through the images and
 * copied after each. A file that cannot be opened records a test failure and gives an empty
 * result.
 */
#pragma once
// Reading recordings back in tests: videos decoded with libavformat and
// libavcodec (every picture as RGB24, 16-bit sound as samples), GIFs with giflib
// (each image composed onto the canvas).
#include <gif_lib.h>
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "capture/formats/video_palette.h"
#include "platform/display.h"

namespace dv::test {

// What the container and codec parameters say of one stream, before decoding. The defaults mean
// unknown, and fields that do not suit the stream's type, such as the width of a sound stream, say
// nothing.
struct DecodedStream {
    std::string codec;
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    int width = 0;
    int height = 0;
    AVPixelFormat pixel_format = AV_PIX_FMT_NONE;
    AVRational frame_rate{0, 1};
    int sample_rate = 0;
    int channels = 0;
    double duration_s = 0;
    AVRational sample_aspect{0, 1};
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
};

struct DecodedVideo {
    std::vector<DecodedStream> streams;
    std::vector<std::vector<std::uint8_t>> frames;  // RGB24, one per picture, in order
    std::vector<std::int16_t> samples;              // 16-bit sound as it is, float sound rounded
    double first_picture_s = -1;                    // when the first picture and the first
    double first_sample_s = -1;                     // sample decoded are presented
};

// Decodes every picture (converted to RGB24) and every sample of mono sound.
inline DecodedVideo decode(const std::filesystem::path& path) {
    DecodedVideo video;
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << "cannot open " << path;
        return video;
    }
    // Closes the input on leaving the function. The lambda passes the address of its own copy of
    // the pointer because avformat_close_input wants a pointer to a pointer.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> closer(
        input, [](AVFormatContext* c) { avformat_close_input(&c); });
    avformat_find_stream_info(input, nullptr);
    // Kept in stream order, so that a packet's stream_index picks its decoder.
    std::vector<AVCodecContext*> decoders;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        const AVCodecParameters* p = stream->codecpar;
        DecodedStream info;
        info.codec = avcodec_get_name(p->codec_id);
        info.type = p->codec_type;
        info.width = p->width;
        info.height = p->height;
        info.pixel_format = static_cast<AVPixelFormat>(p->format);
        info.frame_rate = stream->avg_frame_rate;
        info.sample_rate = p->sample_rate;
        info.channels = p->ch_layout.nb_channels;
        // The duration counts time base units: 90000 at 1/30000 is 3 seconds. An unknown duration
        // is a negative marker in libavformat and becomes 0.
        info.duration_s = stream->duration > 0 ? stream->duration * av_q2d(stream->time_base) : 0;
        info.sample_aspect = av_guess_sample_aspect_ratio(input, const_cast<AVStream*>(stream), nullptr);
        info.range = p->color_range;
        info.matrix = p->color_space;
        info.primaries = p->color_primaries;
        info.transfer = p->color_trc;
        video.streams.push_back(info);
        const AVCodec* codec = avcodec_find_decoder(p->codec_id);
        AVCodecContext* decoder = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoder, p);
        // Frame timestamps stay in the stream's units; take() reads this time base back to turn
        // them into seconds.
        decoder->pkt_timebase = stream->time_base;
        avcodec_open2(decoder, codec, nullptr);
        decoders.push_back(decoder);
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Collects what a decoder has ready. One packet may yield no frame or several, so it loops
    // until the decoder wants more input or has ended, both of which are nonzero results.
    const auto take = [&](AVCodecContext* decoder) {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            const double presented_s = static_cast<double>(frame->best_effort_timestamp) * av_q2d(decoder->pkt_timebase);
            double& first_s = decoder->codec_type == AVMEDIA_TYPE_VIDEO ? video.first_picture_s : video.first_sample_s;
            // The negative start value marks a time not yet set, so later frames leave it alone.
            if (first_s < 0) first_s = presented_s;
            if (decoder->codec_type == AVMEDIA_TYPE_VIDEO) {
                std::vector<std::uint8_t> rgb(static_cast<std::size_t>(frame->width) * frame->height * 3);
                // Source and target sizes are equal, so this converts the pixel format without
                // scaling the picture.
                SwsContext* sws = sws_getContext(frame->width, frame->height,
                                                 static_cast<AVPixelFormat>(frame->format), frame->width,
                                                 frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
                // The colours as the stream is tagged (the scaler assumes BT.601).
                if (frame->colorspace != AVCOL_SPC_RGB && frame->colorspace != AVCOL_SPC_UNSPECIFIED) {
                    // The source range follows the frame's tag, and the RGB output is full range
                    // (the 1). Brightness 0 leaves the level alone, and contrast and saturation
                    // are 16.16 fixed point, where 1 << 16 is 1.0.
                    sws_setColorspaceDetails(sws, sws_getCoefficients(frame->colorspace),
                                             frame->color_range == AVCOL_RANGE_JPEG,
                                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
                }
                std::uint8_t* planes[1] = {rgb.data()};
                const int strides[1] = {frame->width * 3};
                sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
                sws_freeContext(sws);
                video.frames.push_back(std::move(rgb));
            } else if (frame->format == AV_SAMPLE_FMT_S16) {
                const auto* s = reinterpret_cast<const std::int16_t*>(frame->data[0]);
                video.samples.insert(video.samples.end(), s, s + frame->nb_samples);
            } else if (frame->format == AV_SAMPLE_FMT_FLTP || frame->format == AV_SAMPLE_FMT_FLT) {
                const auto* s = reinterpret_cast<const float*>(frame->data[0]);  // mono: one plane
                for (int i = 0; i < frame->nb_samples; ++i) {
                    // Clamping first keeps the result within 16 bits: 1.5 becomes 32767 and -1.0
                    // becomes -32767, while 0.5 gives 16383.5 and rounds to 16384.
                    video.samples.push_back(static_cast<std::int16_t>(std::lround(std::clamp(s[i], -1.0f, 1.0f) * 32767)));
                }
            }
        }
    };
    while (av_read_frame(input, packet) >= 0) {
        AVCodecContext* decoder = decoders[packet->stream_index];
        avcodec_send_packet(decoder, packet);
        // The decoder holds its own reference to the data, so the packet can be released for the
        // next read before the frames are taken.
        av_packet_unref(packet);
        take(decoder);
    }
    for (AVCodecContext* decoder : decoders) {
        // A null packet tells the decoder that the input has ended. Codecs that reorder pictures
        // hold some back, and without this flush the last ones would be missing from the result.
        avcodec_send_packet(decoder, nullptr);
        take(decoder);
        avcodec_free_context(&decoder);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    return video;
}

// One step of the animation, with the full picture as a viewer would see it at that point, even
// when the file stores just a changed rectangle.
struct GifImage {
    int delay_cs = 0;
    std::array<dv::Rgb, 16> colours{};  // the first 16 entries of the colour map in force
    std::vector<std::uint8_t> canvas;  // the attributes shown after this image
};

// Reads the GIF back with giflib and composes each image onto the canvas.
inline std::vector<GifImage> readGif(const std::filesystem::path& path) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) {
        ADD_FAILURE() << "cannot open " << path << ": " << GifErrorString(error);
        return {};
    }
    // Loads all images and their extensions into SavedImages, which the loop below walks.
    EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    EXPECT_EQ(gif->SWidth, Display::width);
    EXPECT_EQ(gif->SHeight, Display::height);
    std::vector<GifImage> images;
    // Outlives the loop's passes: pixels that an image leaves out keep the value from earlier
    // images, starting from attribute 0.
    std::vector<std::uint8_t> canvas(Display::width * Display::height, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& saved = gif->SavedImages[i];
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(gif, i, &control);
        // An image's own colour map takes precedence over the file's global one. The map in force
        // needs at least 16 entries for the copy below.
        const ColorMapObject* map = saved.ImageDesc.ColorMap ? saved.ImageDesc.ColorMap : gif->SColorMap;
        GifImage image;
        image.delay_cs = control.DelayTime;
        for (int a = 0; a < 16; ++a) {
            const GifColorType& c = map->Colors[a];
            image.colours[a] = {c.Red, c.Green, c.Blue};
        }
        const GifImageDesc& d = saved.ImageDesc;
        for (int y = 0; y < d.Height; ++y) {
            for (int x = 0; x < d.Width; ++x) {
                const std::uint8_t index = saved.RasterBits[y * d.Width + x];
                // Transparent pixels let the earlier picture show through; for an image without
                // transparency giflib gives -1, which no index equals. The rectangle's offset is
                // added to reach the canvas: with Left 8 and Top 2 on a canvas 640 wide, pixel (3,
                // 1) lands at 3 * 640 + 11 = 1931.
                if (index != control.TransparentColor) canvas[(d.Top + y) * Display::width + d.Left + x] = index;
            }
        }
        // A copy, since the next image is drawn over the same canvas.
        image.canvas = canvas;
        images.push_back(std::move(image));
    }
    DGifCloseFile(gif, &error);
    return images;
}

}  // namespace dv::test
