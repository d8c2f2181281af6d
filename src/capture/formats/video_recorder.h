#pragma once
// A recording to a video file through the FFmpeg libraries: one video stream at
// 60 frames per second (constant), one mono 48 kHz audio stream. The formats
// (mp4_recorder.cpp, mkv_recorder.cpp) choose the container, the encoders and how
// a frame becomes a picture; this class does the rest: opening (so that a path
// that cannot be written fails before the show starts), encoding, interleaving
// and finishing the file.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include "capture/capture.h"
#include "capture/output_file.h"

namespace dv {

using CodecOptions = std::vector<std::pair<std::string, std::string>>;

struct VideoEncoding {
    const char* encoder = nullptr;  // a libavcodec encoder name
    int width = 0;
    int height = 0;
    AVPixelFormat pixel_format = AV_PIX_FMT_NONE;
    CodecOptions options;  // the encoder's private options
    AVColorSpace colour_space = AVCOL_SPC_UNSPECIFIED;
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
    AVChromaLocation chroma_location = AVCHROMA_LOC_UNSPECIFIED;
};

struct AudioEncoding {
    const char* encoder = nullptr;
    std::int64_t bit_rate = 0;  // 0: the encoder's own choice
    std::size_t frame_samples = 0;  // samples per audio frame; 0: the encoder's own choice
    CodecOptions options;       // the encoder's private options
};

struct VideoContainer {
    const char* format = nullptr;  // a libavformat muxer name
    CodecOptions options;          // the muxer's options
    // Whether the container stamps the audio encoder's leading padding from 0
    // and takes it off again when read (WebM's CodecDelay), rather than taking
    // the encoder's stamps, which begin before 0 by the padding.
    bool audio_padding_from_zero = false;
};

// Turns presented frames into the encoder's picture (writable, of the encoding's
// size and pixel format, and holding the picture made before). The recorder
// sets the palette when it changes and refills only the rows that changed.
class PictureFill {
public:
    virtual ~PictureFill() = default;
    virtual void setPalette(const std::uint32_t* palette) = 0;
    // `attributes` is row `y` of the frame (640 attributes).
    virtual void fillRow(const std::uint8_t* attributes, int y, AVFrame& picture) = 0;
    // After the rows of a frame that changed, for a picture whose rows depend on
    // their neighbours.
    virtual void finishPicture(AVFrame& /*picture*/) {}
};

class VideoRecorder final : public Recorder {
public:
    VideoRecorder(std::string path, const VideoContainer& container, const VideoEncoding& video,
                  const AudioEncoding& audio, std::unique_ptr<PictureFill> fill);
    ~VideoRecorder() override;

    void addFrame(const Frame& frame, std::span<const std::int16_t> samples) override;
    void finish() override;

private:
    struct FreeOutput { void operator()(AVFormatContext* context) const; };
    struct FreeCodec { void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); } };
    struct FreeFrame { void operator()(AVFrame* frame) const { av_frame_free(&frame); } };
    struct FreePacket { void operator()(AVPacket* packet) const { av_packet_free(&packet); } };
    struct FreeResampler { void operator()(SwrContext* swr) const { swr_free(&swr); } };

    [[noreturn]] void fail(const std::string& what, int code) const;
    void check(int code, const char* what) const { if (code < 0) fail(what, code); }
    // Opens `codec` as `encoder` with its options and adds its stream to the
    // output; `kind` ("video", "audio") names both in errors.
    AVStream* openStream(AVCodecContext& codec, const AVCodec* encoder, const CodecOptions& options,
                         const std::string& kind);
    void openVideo(const VideoEncoding& video);
    void openAudio(const AudioEncoding& audio);
    void fillPicture(const Frame& frame);
    void encodeSamples(int count);
    void send(AVCodecContext& codec, AVStream& stream, const AVFrame* frame);
    void finishStreams();
    void keepWritten();

    std::string path_;
    OutputFile file_;  // closed after output_, which FFmpeg writes through
    std::unique_ptr<PictureFill> fill_;
    // The frame the picture was last made from.
    std::vector<std::uint8_t> filled_attributes_;
    std::array<std::uint32_t, 16> filled_palette_{};
    bool filled_ = false;
    std::unique_ptr<AVFormatContext, FreeOutput> output_;
    std::unique_ptr<AVCodecContext, FreeCodec> video_codec_;
    std::unique_ptr<AVCodecContext, FreeCodec> audio_codec_;
    AVStream* video_stream_ = nullptr;
    AVStream* audio_stream_ = nullptr;
    std::unique_ptr<AVFrame, FreeFrame> picture_;
    std::unique_ptr<AVFrame, FreeFrame> sound_;
    std::unique_ptr<AVPacket, FreePacket> packet_;
    std::unique_ptr<SwrContext, FreeResampler> resampler_;
    std::vector<std::int16_t> pending_samples_;  // fewer than one audio frame
    std::int64_t frames_written_ = 0;
    std::int64_t samples_written_ = 0;
    bool audio_padding_from_zero_ = false;
    bool finished_ = false;
    bool failed_ = false;
};

}  // namespace dv
