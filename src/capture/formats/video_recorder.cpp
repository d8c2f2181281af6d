#include "capture/formats/video_recorder.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include "platform/display.h"
#include "platform/speaker.h"

namespace dv {

namespace {

constexpr AVRational frame_rate{60, 1};
constexpr int sample_rate_hz = Synthesiser::sample_rate_hz;
constexpr int fallback_audio_frame_samples = 1024;  // for encoders that take any size
// The encoders' threads at most: 6, or one for every 160 rows of a taller
// picture (12 at 1920 rows). x264's frame threads each wait for the rows of the
// frame before that they may refer to, VP9's rows for the rows above, so a
// taller picture keeps more of them at work.
constexpr int min_max_threads = 6;
constexpr int rows_per_thread = 160;

// The processors this process may run on, not all the machine has.
unsigned usableProcessors() {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return static_cast<unsigned>(CPU_COUNT(&allowed));
    return std::thread::hardware_concurrency();
}

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

AVDictionary* dictionaryOf(const CodecOptions& options) {
    AVDictionary* dictionary = nullptr;
    for (const auto& [key, value] : options) av_dict_set(&dictionary, key.c_str(), value.c_str(), 0);
    return dictionary;
}


}  // namespace

void VideoRecorder::FreeOutput::operator()(AVFormatContext* context) const {
    if (context->pb != nullptr) avio_closep(&context->pb);
    avformat_free_context(context);
}

VideoRecorder::VideoRecorder(std::string path, const VideoContainer& container,
                             const VideoEncoding& video, const AudioEncoding& audio,
                             std::unique_ptr<PictureFill> fill)
    : path_(std::move(path)),
      file_(path_),
      fill_(std::move(fill)),
      audio_padding_from_zero_(container.audio_padding_from_zero) {
    // The libraries report their own progress and statistics at the "info" level;
    // a recording should only add its errors to the run's output.
    av_log_set_level(AV_LOG_ERROR);
    // "file:" keeps a colon in the path from being read as a protocol name. A
    // device or FIFO is reached through the descriptor already open on it, so
    // that FFmpeg's own open never creates or truncates anything at the path.
    const std::string url =
        "file:" + (file_.inPlace() ? "/proc/self/fd/" + std::to_string(file_.fd()) : file_.writingPath());
    AVFormatContext* output = nullptr;
    check(avformat_alloc_output_context2(&output, nullptr, container.format, url.c_str()),
          "cannot set up the container");
    output_.reset(output);
    packet_.reset(av_packet_alloc());
    if (!packet_) fail("cannot set up the encoder", AVERROR(ENOMEM));

    openVideo(video);
    openAudio(audio);

    check(avio_open(&output_->pb, url.c_str(), AVIO_FLAG_WRITE), "cannot create the file");
    AVDictionary* options = dictionaryOf(container.options);
    const int written = avformat_write_header(output_.get(), &options);
    av_dict_free(&options);
    check(written, "cannot write the recording");
}

VideoRecorder::~VideoRecorder() {
    // A recording abandoned by an exception elsewhere still ends as a valid file.
    if (!finished_ && !failed_) {
        try {
            finish();
        } catch (const RecordError&) {
        }
    }
    if (failed_) keepWritten();
}

void VideoRecorder::keepWritten() {
    // What reached the disk stays, as far as the container plays without its end.
    output_.reset();
    file_.keepWritten();
}

void VideoRecorder::fail(const std::string& what, int code) const {
    throw RecordError(path_ + ": " + what + ": " + errorText(code));
}

AVStream* VideoRecorder::openStream(AVCodecContext& codec, const AVCodec* encoder,
                                    const CodecOptions& options, const std::string& kind) {
    if ((output_->oformat->flags & AVFMT_GLOBALHEADER) != 0) codec.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* dictionary = dictionaryOf(options);
    const int opened = avcodec_open2(&codec, encoder, &dictionary);
    av_dict_free(&dictionary);
    if (opened < 0) fail("cannot open the " + kind + " encoder", opened);
    AVStream* stream = avformat_new_stream(output_.get(), nullptr);
    if (stream == nullptr) fail("cannot set up the " + kind + " stream", AVERROR(ENOMEM));
    const int described = avcodec_parameters_from_context(stream->codecpar, &codec);
    if (described < 0) fail("cannot set up the " + kind + " stream", described);
    stream->time_base = codec.time_base;
    return stream;
}

void VideoRecorder::openVideo(const VideoEncoding& video) {
    const AVCodec* encoder = avcodec_find_encoder_by_name(video.encoder);
    if (encoder == nullptr) {
        throw RecordError(path_ + ": the FFmpeg libraries have no " + video.encoder + " encoder");
    }
    video_codec_.reset(avcodec_alloc_context3(encoder));
    if (!video_codec_) fail("cannot set up the video encoder", AVERROR(ENOMEM));
    AVCodecContext& codec = *video_codec_;
    codec.width = video.width;
    codec.height = video.height;
    codec.pix_fmt = video.pixel_format;
    codec.time_base = av_inv_q(frame_rate);
    codec.framerate = frame_rate;
    codec.sample_aspect_ratio = {1, 1};
    codec.colorspace = video.colour_space;
    codec.color_primaries = video.primaries;
    codec.color_trc = video.transfer;
    codec.color_range = video.range;
    codec.chroma_sample_location = video.chroma_location;
    // A handful of threads, more for a taller picture: the encoders' own choice
    // (x264 takes 1.5 threads a core) is slower on a shared machine, where the
    // frame threads wait on one another. Fewer when the process may run on fewer
    // processors (taskset, a container's share).
    const int max_threads = std::max(min_max_threads, video.height / rows_per_thread);
    codec.thread_count = std::clamp(static_cast<int>(usableProcessors()), 1, max_threads);

    video_stream_ = openStream(codec, encoder, video.options, "video");
    video_stream_->avg_frame_rate = frame_rate;
    video_stream_->r_frame_rate = frame_rate;
    video_stream_->sample_aspect_ratio = codec.sample_aspect_ratio;

    picture_.reset(av_frame_alloc());
    if (!picture_) fail("cannot set up the video encoder", AVERROR(ENOMEM));
    picture_->format = codec.pix_fmt;
    picture_->width = codec.width;
    picture_->height = codec.height;
    check(av_frame_get_buffer(picture_.get(), 0), "cannot set up the video encoder");
}

void VideoRecorder::openAudio(const AudioEncoding& audio) {
    const AVCodec* encoder = avcodec_find_encoder_by_name(audio.encoder);
    if (encoder == nullptr) {
        throw RecordError(path_ + ": the FFmpeg libraries have no " + audio.encoder + " encoder");
    }
    audio_codec_.reset(avcodec_alloc_context3(encoder));
    if (!audio_codec_) fail("cannot set up the audio encoder", AVERROR(ENOMEM));
    AVCodecContext& codec = *audio_codec_;
    // The encoder's first sample format is its native one (planar float for AAC,
    // 16-bit for FLAC); the resampler converts ours to it.
    codec.sample_fmt = encoder->sample_fmts != nullptr ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    codec.sample_rate = sample_rate_hz;
    codec.ch_layout = AV_CHANNEL_LAYOUT_MONO;
    codec.time_base = {1, sample_rate_hz};
    codec.bit_rate = audio.bit_rate;
    codec.frame_size = static_cast<int>(audio.frame_samples);
    audio_stream_ = openStream(codec, encoder, audio.options, "audio");

    SwrContext* resampler = nullptr;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;  // swr_alloc_set_opts2 takes it non-const
    check(swr_alloc_set_opts2(&resampler, &mono, codec.sample_fmt, sample_rate_hz, &mono,
                              AV_SAMPLE_FMT_S16, sample_rate_hz, 0, nullptr),
          "cannot set up the audio conversion");
    resampler_.reset(resampler);
    check(swr_init(resampler), "cannot set up the audio conversion");

    sound_.reset(av_frame_alloc());
    if (!sound_) fail("cannot set up the audio encoder", AVERROR(ENOMEM));
    sound_->format = codec.sample_fmt;
    sound_->sample_rate = sample_rate_hz;
    check(av_channel_layout_copy(&sound_->ch_layout, &codec.ch_layout), "cannot set up the audio encoder");
    sound_->nb_samples = codec.frame_size > 0 ? codec.frame_size : fallback_audio_frame_samples;
    check(av_frame_get_buffer(sound_.get(), 0), "cannot set up the audio encoder");
}

void VideoRecorder::addFrame(const Frame& frame, std::span<const std::int16_t> samples) {
    if (finished_ || failed_) return;
    try {
        // Making it writable keeps its content (a copy if the encoder still holds it).
        check(av_frame_make_writable(picture_.get()), "cannot encode the video");
        fillPicture(frame);
        picture_->pts = frames_written_++;
        send(*video_codec_, *video_stream_, picture_.get());

        pending_samples_.insert(pending_samples_.end(), samples.begin(), samples.end());
        const int frame_samples = sound_->nb_samples;
        while (pending_samples_.size() >= static_cast<std::size_t>(frame_samples)) {
            encodeSamples(frame_samples);
        }
    } catch (const RecordError&) {
        failed_ = true;
        throw;
    }
}

void VideoRecorder::fillPicture(const Frame& frame) {
    constexpr std::size_t row_bytes = Display::width;
    const bool new_palette =
        !filled_ || !std::equal(filled_palette_.begin(), filled_palette_.end(), frame.palette);
    if (new_palette) {
        fill_->setPalette(frame.palette);
        std::copy_n(frame.palette, filled_palette_.size(), filled_palette_.begin());
    }
    filled_attributes_.resize(row_bytes * Display::height);
    for (int y = 0; y < Display::height; ++y) {
        const std::uint8_t* row = frame.attributes + y * row_bytes;
        std::uint8_t* filled_row = filled_attributes_.data() + y * row_bytes;
        if (!new_palette && std::memcmp(row, filled_row, row_bytes) == 0) continue;
        fill_->fillRow(row, y, *picture_);
        std::memcpy(filled_row, row, row_bytes);
    }
    fill_->finishPicture(*picture_);
    filled_ = true;
}

void VideoRecorder::encodeSamples(int count) {
    AVCodecContext& codec = *audio_codec_;
    const int frame_samples = sound_->nb_samples;
    // Encoders that cannot take a short last frame get it padded with silence.
    const bool pad = count < frame_samples &&
                     (codec.codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) == 0 &&
                     (codec.codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) == 0;
    std::vector<std::int16_t> input(pending_samples_.begin(), pending_samples_.begin() + count);
    pending_samples_.erase(pending_samples_.begin(), pending_samples_.begin() + count);
    if (pad) input.resize(frame_samples, 0);
    const int encoded = static_cast<int>(input.size());

    check(av_frame_make_writable(sound_.get()), "cannot encode the sound");
    const std::uint8_t* in = reinterpret_cast<const std::uint8_t*>(input.data());
    check(swr_convert(resampler_.get(), sound_->data, encoded, &in, encoded), "cannot convert the sound");
    const int full_size = sound_->nb_samples;
    sound_->nb_samples = encoded;
    sound_->pts = samples_written_;
    samples_written_ += encoded;
    send(codec, *audio_stream_, sound_.get());
    sound_->nb_samples = full_size;
}

void VideoRecorder::send(AVCodecContext& codec, AVStream& stream, const AVFrame* frame) {
    check(avcodec_send_frame(&codec, frame), "cannot encode the recording");
    for (;;) {
        const int received = avcodec_receive_packet(&codec, packet_.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
        check(received, "cannot encode the recording");
        if (&stream == audio_stream_ && audio_padding_from_zero_) {
            packet_->pts += codec.initial_padding;
            packet_->dts += codec.initial_padding;
        }
        av_packet_rescale_ts(packet_.get(), codec.time_base, stream.time_base);
        packet_->stream_index = stream.index;
        check(av_interleaved_write_frame(output_.get(), packet_.get()), "cannot write the recording");
    }
}

void VideoRecorder::finishStreams() {
    if (!pending_samples_.empty()) encodeSamples(static_cast<int>(pending_samples_.size()));
    send(*audio_codec_, *audio_stream_, nullptr);
    send(*video_codec_, *video_stream_, nullptr);
    check(av_write_trailer(output_.get()), "cannot finish the recording");
    check(avio_closep(&output_->pb), "cannot finish the recording");
}

void VideoRecorder::finish() {
    if (finished_ || failed_) return;
    if (frames_written_ == 0) {
        // Players reject a video without pictures: one black frame of silence.
        const std::vector<std::uint8_t> black(Display::width * Display::height, 0);
        const Display::Palette palette{};
        addFrame({black.data(), palette.data(), 0, 0}, {});
        pending_samples_.assign(sample_rate_hz / frame_rate.num, 0);
    }
    finished_ = true;
    try {
        finishStreams();
    } catch (const RecordError&) {
        keepWritten();
        throw;
    }
    file_.commit();
}

}  // namespace dv
