#include "host/recorder-core/ffmpeg_aac_writer.h"

#include "host/recorder-core/recorder_log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace kelvora {
namespace {

// What FFmpeg says of an error code, with the code.
std::string avReason(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return std::string(text) + " (ffmpeg error " + std::to_string(code) + ")";
}

// FFmpeg's own lines, at the recorder log's levels: errors as warnings, warnings as information, the rest
// (the encoder's statistics at the close among them) as debugging. What FFmpeg leaves below its own level (its
// verbose and debugging lines) is never formatted, and a line that repeats the one before it (as "error writing"
// does for every packet of a full disk) is dropped.
void forwardFfmpegLine(void* object, int level, const char* format, va_list args) {
    const int severity = level & 0xff;  // the bits above carry a colour
    if (severity > av_log_get_level() || !recorderLogSinkSet()) return;
    thread_local int printPrefix = 1;
    thread_local std::string last;
    char line[1024];
    av_log_format_line2(object, level, format, args, line, sizeof line, &printPrefix);
    std::size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) --n;
    if (n == 0) return;
    std::string text = "ffmpeg: " + std::string(line, n);
    if (text == last) return;
    last = text;
    const RecorderLogLevel ours = severity <= AV_LOG_ERROR     ? RecorderLogLevel::warning
                                  : severity <= AV_LOG_WARNING ? RecorderLogLevel::info
                                                               : RecorderLogLevel::debug;
    recorderLog(ours, text);
}

class FfmpegAacWriter final : public AacFileWriter {
public:
    ~FfmpegAacWriter() override { finalize(); }

    bool open(const std::string& path, int channels) override {
        finalize();
        if (path.empty() || channels < 1 || channels > 2) {
            recorderLog(RecorderLogLevel::warning, path.empty() ? std::string("ffmpeg: no file was named")
                                                                : "ffmpeg: no file of " + std::to_string(channels) +
                                                                      " channels");
            return false;
        }
        channels_ = channels;
        // The container is MPEG-4 whatever the name ends with.
        if (const int rc = avformat_alloc_output_context2(&fmt_, nullptr, "mp4", path.c_str()); rc < 0 || !fmt_)
            return abandon("no MPEG-4 muxer", rc);
        const AVCodec* codec = avcodec_find_encoder_by_name("aac");
        if (!codec) return abandon("no AAC encoder", AVERROR_ENCODER_NOT_FOUND);
        stream_ = avformat_new_stream(fmt_, nullptr);
        enc_ = avcodec_alloc_context3(codec);
        if (!stream_ || !enc_) return abandon("no stream or encoder context", AVERROR(ENOMEM));
        enc_->sample_fmt = AV_SAMPLE_FMT_FLTP;
        enc_->sample_rate = 48000;
        av_channel_layout_default(&enc_->ch_layout, channels);
        enc_->bit_rate = channels == 2 ? 128000 : 96000;
        enc_->time_base = AVRational{1, 48000};
        if (fmt_->oformat->flags & AVFMT_GLOBALHEADER) enc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // The same AAC-LC at the same rate for much less CPU: the fast coder; no joint stereo, since the two
        // channels carry unrelated sources that it could only blur into each other; no noise substitution, which
        // pays only at low rates.
        AVDictionary* codecOpts = nullptr;
        av_dict_set(&codecOpts, "aac_coder", "fast", 0);
        av_dict_set(&codecOpts, "aac_is", "0", 0);
        av_dict_set(&codecOpts, "aac_ms", "0", 0);
        av_dict_set(&codecOpts, "aac_pns", "0", 0);
        const int opened = avcodec_open2(enc_, codec, &codecOpts);
        av_dict_free(&codecOpts);
        if (opened < 0) return abandon("the AAC encoder did not open", opened);
        if (const int rc = avcodec_parameters_from_context(stream_->codecpar, enc_); rc < 0)
            return abandon("the encoder's parameters did not go to the stream", rc);
        stream_->time_base = enc_->time_base;
        frameSize_ = enc_->frame_size > 0 ? enc_->frame_size : 1024;

        // Nothing exists on disk before this point, so a missing folder fails without a trace.
        if (const int rc = avio_open(&fmt_->pb, path.c_str(), AVIO_FLAG_WRITE); rc < 0)
            return abandon("the file '" + path + "' could not be created", rc);
        path_ = path;
        AVDictionary* opts = nullptr;
        av_dict_set(&opts, "movflags", "empty_moov+default_base_moof", 0);
        // Just under a second: with the encoder's own delay of two frames, a kill still loses less than one.
        av_dict_set(&opts, "frag_duration", "900000", 0);
        av_dict_set(&opts, "flush_packets", "1", 0);
        const int rc = avformat_write_header(fmt_, &opts);
        av_dict_free(&opts);
        if (rc < 0) return abandon("the file's header could not be written", rc);

        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (!frame_ || !packet_) return abandon("no frame or packet", AVERROR(ENOMEM));
        frame_->nb_samples = frameSize_;
        frame_->format = AV_SAMPLE_FMT_FLTP;
        frame_->sample_rate = 48000;
        int buffered = av_channel_layout_copy(&frame_->ch_layout, &enc_->ch_layout);
        if (buffered >= 0) buffered = av_frame_get_buffer(frame_, 0);
        if (buffered < 0) return abandon("no frame buffer", buffered);
        fill_ = 0;
        open_ = true;
        failed_ = false;
        writeFailure_.reset();
        pts_ = 0;
        return true;
    }

    bool failed() const override { return failed_; }

    // Converted straight into the frame that the encoder takes next, one frame's worth at a time.
    bool write(const int16_t* s, std::size_t frames, int64_t) override {
        if (!open_ || frames == 0) return open_;
        const auto ch = static_cast<std::size_t>(channels_);
        while (frames > 0) {
            if (fill_ == 0) {
                if (const int rc = av_frame_make_writable(frame_); rc < 0) {
                    writeFailure_.tell("ffmpeg: a batch could not be taken: " + avReason(rc));
                    return false;
                }
            }
            const std::size_t n = std::min(frames, static_cast<std::size_t>(frameSize_ - fill_));
            for (std::size_t c = 0; c < ch; ++c) {
                float* plane = reinterpret_cast<float*>(frame_->extended_data[c]) + fill_;
                const int16_t* in = s + c;
                for (std::size_t i = 0; i < n; ++i) plane[i] = static_cast<float>(in[i * ch]) * (1.0f / 32768.0f);
            }
            s += n * ch;
            frames -= n;
            fill_ += static_cast<int>(n);
            if (fill_ == frameSize_) encode();
        }
        return true;
    }

    void finalize() override {
        if (open_) {
            // The rest as a short last frame, then everything the encoder still holds.
            if (fill_ > 0) encode();
            sendAndWrite(nullptr);
            av_write_trailer(fmt_);
            open_ = false;
        }
        release(false);
    }

private:
    // Hands the filled part of the frame to the encoder; the frame is empty again afterwards in any case.
    bool encode() {
        frame_->nb_samples = fill_;
        frame_->pts = pts_;
        pts_ += fill_;
        fill_ = 0;
        const bool ok = sendAndWrite(frame_);
        frame_->nb_samples = frameSize_;
        return ok;
    }

    bool sendAndWrite(AVFrame* frame) {
        if (const int rc = avcodec_send_frame(enc_, frame); rc < 0) {
            writeFailure_.tell("ffmpeg: the encoder took no more sound: " + avReason(rc));
            return false;
        }
        bool ok = true;
        while (avcodec_receive_packet(enc_, packet_) == 0) {
            av_packet_rescale_ts(packet_, enc_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            if (const int rc = av_interleaved_write_frame(fmt_, packet_); rc < 0) {
                writeFailure_.tell("ffmpeg: a packet could not be written: " + avReason(rc));
                ok = false;
            }
        }
        // The muxer keeps a fragment in memory and writes it whole: an error of that write stays on the context.
        if (fmt_->pb && fmt_->pb->error < 0) {
            if (!failed_) writeFailure_.tell("ffmpeg: the file could not be written: " + avReason(fmt_->pb->error));
            failed_ = true;
        }
        return ok;
    }

    // A failed open: says why, frees what exists and removes the file if it was created.
    bool abandon(const std::string& what, int code) {
        recorderLog(RecorderLogLevel::warning, "ffmpeg: " + what + ": " + avReason(code));
        release(true);
        return false;
    }

    void release(bool removeFile) {
        const bool created = fmt_ && fmt_->pb;
        if (created) avio_closep(&fmt_->pb);
        if (created && removeFile && !path_.empty()) std::remove(path_.c_str());
        if (fmt_) avformat_free_context(fmt_);
        fmt_ = nullptr;
        stream_ = nullptr;
        if (enc_) avcodec_free_context(&enc_);
        if (frame_) av_frame_free(&frame_);
        if (packet_) av_packet_free(&packet_);
        path_.clear();
    }

    AVFormatContext* fmt_ = nullptr;
    AVStream* stream_ = nullptr;
    AVCodecContext* enc_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    std::string path_;
    int channels_ = 1;
    int frameSize_ = 1024;
    int fill_ = 0;  // samples waiting in frame_
    int64_t pts_ = 0;
    bool open_ = false;
    bool failed_ = false;
    // The writes of a failing file fail one after another: the first says why.
    FirstFailure writeFailure_;
};

}  // namespace

std::unique_ptr<AacFileWriter> makeFfmpegAacWriter() {
    // FFmpeg's own lines (the encoder's statistics among them) would land on the host's standard error, which the
    // host keeps for itself: they go to the recorder's log instead.
    static std::once_flag forwarded;
    std::call_once(forwarded, [] { av_log_set_callback(forwardFfmpegLine); });
    return std::make_unique<FfmpegAacWriter>();
}

}  // namespace kelvora
