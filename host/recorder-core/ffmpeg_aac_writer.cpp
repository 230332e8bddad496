#include "host/recorder-core/ffmpeg_aac_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

namespace kelvora {
namespace {

class FfmpegAacWriter final : public AacFileWriter {
public:
    ~FfmpegAacWriter() override { finalize(); }

    bool open(const std::string& path, int channels) override {
        finalize();
        if (path.empty() || channels < 1 || channels > 2) return false;
        channels_ = channels;
        // The container is MPEG-4 whatever the name ends with.
        if (avformat_alloc_output_context2(&fmt_, nullptr, "mp4", path.c_str()) < 0 || !fmt_) return abandon();
        const AVCodec* codec = avcodec_find_encoder_by_name("aac");
        if (!codec) return abandon();
        stream_ = avformat_new_stream(fmt_, nullptr);
        enc_ = avcodec_alloc_context3(codec);
        if (!stream_ || !enc_) return abandon();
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
        if (opened < 0) return abandon();
        if (avcodec_parameters_from_context(stream_->codecpar, enc_) < 0) return abandon();
        stream_->time_base = enc_->time_base;
        frameSize_ = enc_->frame_size > 0 ? enc_->frame_size : 1024;

        // Nothing exists on disk before this point, so a missing folder fails without a trace.
        if (avio_open(&fmt_->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return abandon();
        path_ = path;
        AVDictionary* opts = nullptr;
        av_dict_set(&opts, "movflags", "empty_moov+default_base_moof", 0);
        // Just under a second: with the encoder's own delay of two frames, a kill still loses less than one.
        av_dict_set(&opts, "frag_duration", "900000", 0);
        av_dict_set(&opts, "flush_packets", "1", 0);
        const int rc = avformat_write_header(fmt_, &opts);
        av_dict_free(&opts);
        if (rc < 0) return abandon();

        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (!frame_ || !packet_) return abandon();
        frame_->nb_samples = frameSize_;
        frame_->format = AV_SAMPLE_FMT_FLTP;
        frame_->sample_rate = 48000;
        if (av_channel_layout_copy(&frame_->ch_layout, &enc_->ch_layout) < 0 || av_frame_get_buffer(frame_, 0) < 0)
            return abandon();
        fill_ = 0;
        open_ = true;
        failed_ = false;
        pts_ = 0;
        return true;
    }

    bool failed() const override { return failed_; }

    // Converted straight into the frame that the encoder takes next, one frame's worth at a time.
    bool write(const int16_t* s, std::size_t frames, int64_t) override {
        if (!open_ || frames == 0) return open_;
        const auto ch = static_cast<std::size_t>(channels_);
        while (frames > 0) {
            if (fill_ == 0 && av_frame_make_writable(frame_) < 0) return false;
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
        if (avcodec_send_frame(enc_, frame) < 0) return false;
        bool ok = true;
        while (avcodec_receive_packet(enc_, packet_) == 0) {
            av_packet_rescale_ts(packet_, enc_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            if (av_interleaved_write_frame(fmt_, packet_) < 0) ok = false;
        }
        // The muxer keeps a fragment in memory and writes it whole: an error of that write stays on the context.
        if (fmt_->pb && fmt_->pb->error < 0) failed_ = true;
        return ok;
    }

    // A failed open: free what exists and remove the file if it was created.
    bool abandon() {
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
};

}  // namespace

std::unique_ptr<AacFileWriter> makeFfmpegAacWriter() {
    // The encoder's own statistics would land on the host's standard error, which the host keeps for itself.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    return std::make_unique<FfmpegAacWriter>();
}

}  // namespace kelvora
