// Movies through FFmpeg: the AVI demuxer and the decoders, swscale into the display
// surface's format, swresample into the sound device's format, and the clip that paces
// pictures on the application's clock and hands the sound to the device in parts.
#include "platform/FfmpegMovie.h"

#include "platform/DXSound.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr int MaxMovieSide = 4096;
// Work limits of one call: packets read, and rounds of the decoder's send and receive.
constexpr int MaxPacketsPerCall = 64;
constexpr int MaxRoundsPerCall = 4 * MaxPacketsPerCall;
// Packets in a row the decoder refuses before the stream counts as damaged beyond use.
constexpr int MaxErrorsInARow = 50;
// A picture's time is held within this of the previous one, whatever the file says.
constexpr int64_t MaxFrameGapMs = 5000;
constexpr double DefaultFrameRate = 15.0;
// Sound decoded frames of one packet are at most this many (a larger one is damaged).
constexpr int MaxSoundFramesPerPacket = 1 << 20;

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

bool ValidRational(AVRational r) {
    return r.num > 0 && r.den > 0;
}

// One reader of the file: the demuxer reading one stream (the others discarded) and its
// decoder.
struct TStreamReader {
    AVFormatContext* Format = nullptr;
    AVCodecContext* Codec = nullptr;
    AVPacket* Packet = nullptr;
    int Stream = -1;
    bool PacketHeld = false; // read, and not yet taken by the decoder
    bool Draining = false;   // the end of the file was read; the decoder gives what it holds
    bool Ended = false;
    bool Damaged = false;
    int ErrorsInARow = 0;

    TStreamReader() = default;
    TStreamReader(const TStreamReader&) = delete;
    TStreamReader& operator=(const TStreamReader&) = delete;
    ~TStreamReader() {
        av_packet_free(&Packet);
        avcodec_free_context(&Codec);
        avformat_close_input(&Format);
    }

    AVStream* StreamInfo() const { return Format->streams[Stream]; }

    bool Open(const std::string& path, AVMediaType type, std::string& error) {
        const AVInputFormat* avi = av_find_input_format("avi");
        if (!avi) {
            error = "FFmpeg reads no AVI files";
            return false;
        }
        // The file protocol only: whatever the file holds, nothing else is opened.
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        int r = avformat_open_input(&Format, ("file:" + path).c_str(), avi, &options);
        av_dict_free(&options);
        if (r < 0) {
            Format = nullptr;
            error = "not a readable AVI file (" + ErrorText(r) + ")";
            return false;
        }
        if ((r = avformat_find_stream_info(Format, nullptr)) < 0) {
            error = "no stream information (" + ErrorText(r) + ")";
            return false;
        }
        Stream = av_find_best_stream(Format, type, -1, -1, nullptr, 0);
        if (Stream < 0) {
            error = type == AVMEDIA_TYPE_VIDEO ? "no video stream" : "no sound stream";
            return false;
        }
        for (unsigned i = 0; i < Format->nb_streams; ++i)
            if (int(i) != Stream) Format->streams[i]->discard = AVDISCARD_ALL;
        const AVCodecParameters* par = StreamInfo()->codecpar;
        const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
        if (!decoder) {
            error = std::string("no decoder for ") + avcodec_get_name(par->codec_id);
            return false;
        }
        Codec = avcodec_alloc_context3(decoder);
        Packet = av_packet_alloc();
        if (!Codec || !Packet || avcodec_parameters_to_context(Codec, par) < 0) {
            error = "out of memory";
            return false;
        }
        Codec->thread_count = 1; // pictures come out as the packets go in
        Codec->pkt_timebase = StreamInfo()->time_base;
        if ((r = avcodec_open2(Codec, decoder, nullptr)) < 0) {
            error = std::string("the ") + decoder->name + " decoder refuses the stream (" +
                    ErrorText(r) + ")";
            return false;
        }
        return true;
    }

    // Decodes the next frame, reading packets as the decoder needs them.
    TDecodeResult Receive(AVFrame* frame) {
        if (Ended) return TDecodeResult::End;
        int packets = 0;
        for (int round = 0; round < MaxRoundsPerCall; ++round) {
            int r = avcodec_receive_frame(Codec, frame);
            if (r >= 0) return TDecodeResult::Frame;
            if (r == AVERROR_EOF) return Finish(false);
            if (r != AVERROR(EAGAIN)) {
                if (Refused()) return Finish(true);
                continue;
            }
            if (Draining) return Finish(false);
            if (!PacketHeld) {
                if (packets >= MaxPacketsPerCall) return TDecodeResult::Pending;
                ++packets;
                r = av_read_frame(Format, Packet);
                if (r < 0) {
                    // The end of the file, or of what a cut-short file holds: the decoder
                    // gives out what it still has.
                    avcodec_send_packet(Codec, nullptr);
                    Draining = true;
                    continue;
                }
                if (Packet->stream_index != Stream) {
                    av_packet_unref(Packet);
                    continue;
                }
                PacketHeld = true;
            }
            r = avcodec_send_packet(Codec, Packet);
            if (r == AVERROR(EAGAIN)) continue; // frames first; the packet is kept
            av_packet_unref(Packet);
            PacketHeld = false;
            if (r < 0 && Refused()) return Finish(true);
        }
        return TDecodeResult::Pending;
    }

    // A packet or frame the decoder refused: players go on after a damaged packet, but
    // not forever.
    bool Refused() { return ++ErrorsInARow > MaxErrorsInARow; }
    void Accepted() { ErrorsInARow = 0; }

    TDecodeResult Finish(bool damaged) {
        Ended = true;
        Damaged = Damaged || damaged;
        return TDecodeResult::End;
    }
};

} // namespace

struct TFfmpegMovieDecoder::TImpl {
    TMovieInfo Info;
    TStreamReader Video;
    std::unique_ptr<TStreamReader> Sound; // null for a silent movie
    AVFrame* Picture = av_frame_alloc();
    AVFrame* SoundFrame = av_frame_alloc();
    bool HavePicture = false;
    SwsContext* Scaler = nullptr;
    SwsContext* PictureScaler = nullptr;
    SwrContext* Resampler = nullptr;
    int ResamplerRate = 0, ResamplerFormat = -1;
    AVChannelLayout ResamplerLayout{};
    bool SoundDone = true;

    AVRational TimeBase{0, 1};
    int64_t StartPts = 0;
    double FrameMs = 1000.0 / DefaultFrameRate;
    int64_t Decoded = 0;
    int64_t TimeMs = 0;

    ~TImpl() {
        av_frame_free(&Picture);
        av_frame_free(&SoundFrame);
        sws_freeContext(Scaler);
        sws_freeContext(PictureScaler);
        swr_free(&Resampler);
        av_channel_layout_uninit(&ResamplerLayout);
    }

    int64_t PictureTime() const {
        long double ms = Decoded == 0 ? 0.0L : (long double)TimeMs + FrameMs;
        int64_t pts = Picture->best_effort_timestamp;
        if (pts != AV_NOPTS_VALUE && ValidRational(TimeBase))
            ms = ((long double)pts - (long double)StartPts) * TimeBase.num * 1000.0L / TimeBase.den;
        long double low = Decoded == 0 ? 0.0L : (long double)TimeMs;
        long double high = low + (long double)MaxFrameGapMs;
        if (!(ms >= low)) ms = low; // also for a NaN
        if (ms > high) ms = high;
        return int64_t(std::llround(ms));
    }

    bool SetUpResampler(const AVFrame* f) {
        AVChannelLayout in{};
        if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC ||
            av_channel_layout_check(&f->ch_layout) == 0)
            av_channel_layout_default(&in, f->ch_layout.nb_channels);
        else if (av_channel_layout_copy(&in, &f->ch_layout) < 0)
            return false;
        if (Resampler && ResamplerRate == f->sample_rate && ResamplerFormat == f->format &&
            av_channel_layout_compare(&ResamplerLayout, &in) == 0) {
            av_channel_layout_uninit(&in);
            return true;
        }
        swr_free(&Resampler);
        AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
        bool ok = swr_alloc_set_opts2(&Resampler, &out, AV_SAMPLE_FMT_S16, MovieSoundRate, &in,
                                      AVSampleFormat(f->format), f->sample_rate, 0, nullptr) >= 0 &&
                  swr_init(Resampler) >= 0;
        av_channel_layout_uninit(&ResamplerLayout);
        ResamplerLayout = in;
        ResamplerRate = f->sample_rate;
        ResamplerFormat = f->format;
        if (!ok) swr_free(&Resampler);
        return ok;
    }

    // Converts a decoded sound frame (or, with none, what the resampler still holds).
    void Convert(const AVFrame* f, std::vector<int16_t>& samples, size_t& frames) {
        if (!Resampler) return;
        int room = swr_get_out_samples(Resampler, f ? f->nb_samples : 0);
        if (room <= 0) return;
        size_t old = samples.size();
        samples.resize(old + size_t(room) * MovieSoundChannels);
        uint8_t* out = reinterpret_cast<uint8_t*>(samples.data() + old);
        int got = f ? swr_convert(Resampler, &out, room,
                                  const_cast<const uint8_t**>(f->extended_data), f->nb_samples)
                    : swr_convert(Resampler, &out, room, nullptr, 0);
        got = std::clamp(got, 0, room);
        samples.resize(old + size_t(got) * MovieSoundChannels);
        frames += size_t(got);
    }
};

TFfmpegMovieDecoder::TFfmpegMovieDecoder() : Impl(std::make_unique<TImpl>()) {}
TFfmpegMovieDecoder::~TFfmpegMovieDecoder() = default;

const TMovieInfo& TFfmpegMovieDecoder::Info() const {
    return Impl->Info;
}
int64_t TFfmpegMovieDecoder::FrameTimeMs() const {
    return Impl->TimeMs;
}
int64_t TFfmpegMovieDecoder::FramesDecoded() const {
    return Impl->Decoded;
}
bool TFfmpegMovieDecoder::Damaged() const {
    return Impl->Video.Damaged;
}
bool TFfmpegMovieDecoder::SoundEnded() const {
    return Impl->SoundDone;
}

bool TFfmpegMovieDecoder::Open(const std::string& path, std::string& error) {
    TImpl& m = *Impl;
    if (!m.Picture || !m.SoundFrame) {
        error = "out of memory";
        return false;
    }
    if (!m.Video.Open(path, AVMEDIA_TYPE_VIDEO, error)) return false;
    const AVStream* vs = m.Video.StreamInfo();
    const AVCodecParameters* vp = vs->codecpar;
    if (vp->width < 1 || vp->height < 1 || vp->width > MaxMovieSide || vp->height > MaxMovieSide) {
        error = "no picture size, or one too large";
        return false;
    }
    TMovieInfo& info = m.Info;
    info.Width = vp->width;
    info.Height = vp->height;
    info.VideoCodec = avcodec_get_name(vp->codec_id);
    AVRational rate = vs->avg_frame_rate;
    if (!ValidRational(rate) || av_q2d(rate) < 1 || av_q2d(rate) > 120) rate = vs->r_frame_rate;
    info.FrameRate = ValidRational(rate) && av_q2d(rate) >= 1 && av_q2d(rate) <= 120
                         ? av_q2d(rate)
                         : DefaultFrameRate;
    m.FrameMs = 1000.0 / info.FrameRate;
    info.FrameCount = std::max<int64_t>(vs->nb_frames, 0);
    if (m.Video.Format->duration != AV_NOPTS_VALUE && m.Video.Format->duration > 0)
        info.DurationMs = m.Video.Format->duration / (AV_TIME_BASE / 1000);
    m.TimeBase = ValidRational(vs->time_base) ? vs->time_base : av_inv_q(rate);
    m.StartPts = vs->start_time != AV_NOPTS_VALUE ? vs->start_time : 0;

    auto sound = std::make_unique<TStreamReader>();
    std::string soundError;
    if (sound->Open(path, AVMEDIA_TYPE_AUDIO, soundError)) {
        const AVCodecParameters* ap = sound->StreamInfo()->codecpar;
        info.HasSound = true;
        info.SoundRate = ap->sample_rate;
        info.SoundChannels = ap->ch_layout.nb_channels;
        info.SoundCodec = avcodec_get_name(ap->codec_id);
        m.Sound = std::move(sound);
        m.SoundDone = false;
    }
    return true;
}

TDecodeResult TFfmpegMovieDecoder::NextFrame() {
    TImpl& m = *Impl;
    for (int tries = 0; tries < MaxRoundsPerCall; ++tries) {
        TDecodeResult r = m.Video.Receive(m.Picture);
        if (r != TDecodeResult::Frame) return r;
        AVFrame* f = m.Picture;
        if (f->width < 1 || f->height < 1 || f->width > MaxMovieSide || f->height > MaxMovieSide ||
            f->format < 0 || !sws_isSupportedInput(AVPixelFormat(f->format))) {
            av_frame_unref(f);
            if (m.Video.Refused()) return m.Video.Finish(true);
            continue;
        }
        m.Video.Accepted();
        m.TimeMs = m.PictureTime();
        ++m.Decoded;
        m.HavePicture = true;
        return TDecodeResult::Frame;
    }
    return TDecodeResult::Pending;
}

bool TFfmpegMovieDecoder::DrawFrame(uint8_t* pixels, int pitch, int bitCount, int width,
                                    int height) {
    TImpl& m = *Impl;
    AVPixelFormat target = bitCount == 16   ? AV_PIX_FMT_RGB565LE
                           : bitCount == 24 ? AV_PIX_FMT_BGR24
                           : bitCount == 32 ? AV_PIX_FMT_BGR0
                                            : AV_PIX_FMT_NONE;
    const int bytes = bitCount / 8;
    if (!m.HavePicture || target == AV_PIX_FMT_NONE || !pixels || width < 1 || height < 1 ||
        pitch < width * bytes)
        return false;
    const AVFrame* f = m.Picture;
    // The picture's shape on screen: its pixels stretched by their aspect where the file
    // gives one, then scaled to fill the surface in one direction.
    double shapeW = f->width, shapeH = f->height;
    AVRational sar = f->sample_aspect_ratio;
    if (ValidRational(sar) && av_q2d(sar) >= 0.25 && av_q2d(sar) <= 4) shapeW *= av_q2d(sar);
    double scale = std::min(width / shapeW, height / shapeH);
    int w = std::clamp(int(std::lround(shapeW * scale)), 1, width);
    int h = std::clamp(int(std::lround(shapeH * scale)), 1, height);
    int x = (width - w) / 2, y = (height - h) / 2;

    m.Scaler = sws_getCachedContext(m.Scaler, f->width, f->height, AVPixelFormat(f->format), w, h,
                                    target, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m.Scaler) return false;
    uint8_t* dst[4] = {pixels + size_t(y) * size_t(pitch) + size_t(x) * size_t(bytes), nullptr,
                       nullptr, nullptr};
    int dstPitch[4] = {pitch, 0, 0, 0};
    sws_scale(m.Scaler, f->data, f->linesize, 0, f->height, dst, dstPitch);
    // Black around the picture (0 in every format of the display).
    for (int row = 0; row < height; ++row) {
        uint8_t* line = pixels + size_t(row) * size_t(pitch);
        if (row < y || row >= y + h) {
            std::memset(line, 0, size_t(width) * bytes);
        } else {
            std::memset(line, 0, size_t(x) * bytes);
            std::memset(line + size_t(x + w) * bytes, 0, size_t(width - x - w) * bytes);
        }
    }
    return true;
}

bool TFfmpegMovieDecoder::FramePicture(TRGBPicture& picture) {
    TImpl& m = *Impl;
    picture = TRGBPicture{};
    if (!m.HavePicture) return false;
    const AVFrame* f = m.Picture;
    m.PictureScaler = sws_getCachedContext(
        m.PictureScaler, f->width, f->height, AVPixelFormat(f->format), f->width, f->height,
        AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m.PictureScaler) return false;
    picture.Width = f->width;
    picture.Height = f->height;
    picture.Pixels.assign(size_t(f->width) * size_t(f->height) * 3, 0);
    uint8_t* dst[4] = {picture.Pixels.data(), nullptr, nullptr, nullptr};
    int dstPitch[4] = {f->width * 3, 0, 0, 0};
    sws_scale(m.PictureScaler, f->data, f->linesize, 0, f->height, dst, dstPitch);
    return true;
}

size_t TFfmpegMovieDecoder::ReadSound(std::vector<int16_t>& samples, size_t maxFrames) {
    TImpl& m = *Impl;
    size_t frames = 0;
    while (!m.SoundDone && frames < maxFrames) {
        TDecodeResult r = m.Sound->Receive(m.SoundFrame);
        if (r == TDecodeResult::Pending) break;
        if (r == TDecodeResult::End) {
            m.Convert(nullptr, samples, frames); // what the resampler still holds
            m.SoundDone = true;
            break;
        }
        AVFrame* f = m.SoundFrame;
        bool usable = f->nb_samples > 0 && f->nb_samples <= MaxSoundFramesPerPacket &&
                      f->sample_rate >= 1000 && f->sample_rate <= 384000 &&
                      f->ch_layout.nb_channels >= 1 && f->ch_layout.nb_channels <= 16 &&
                      f->format >= 0 && f->format < AV_SAMPLE_FMT_NB;
        if (usable && m.SetUpResampler(f)) {
            m.Sound->Accepted();
            m.Convert(f, samples, frames);
        } else if (m.Sound->Refused()) {
            m.SoundDone = true;
        }
        av_frame_unref(f);
    }
    return frames;
}

// ---- the clip ---------------------------------------------------------------------------

namespace {

// The sound of a movie handed to the device in consecutive buffers. Each buffer holds
// ChunkFrames frames plus the first OverlapFrames of the next one; once a buffer has
// played past its ChunkFrames, the next one takes over at the same sample, between two
// rounds of the device's mixer, so the sound runs on without a gap.
class TMovieSound {
public:
    static constexpr size_t ChunkFrames = 2 * MovieSoundRate;
    static constexpr size_t OverlapFrames = MovieSoundRate / 2;

    // Decodes the first part; false for a silent movie (no sound, or no device).
    bool Begin(TFfmpegMovieDecoder& decoder, TDXSound* device) {
        Decoder = &decoder;
        Device = device;
        if (!device || !decoder.Info().HasSound) return false;
        if (!device->Initialized()) {
            try {
                device->Initialize();
            } catch (const ESoundError&) {
                return false;
            }
        }
        Active = true;
        Active = Build(Current);
        return Active;
    }

    void Start(int64_t elapsedMs) {
        if (!Active || !Current.Buffer) return;
        Running = true;
        int64_t at = FramesAt(elapsedMs) - Current.Start;
        if (at >= 0 && at < int64_t(Current.Frames)) {
            Current.Buffer->SetPosition(uint32_t(at) * FrameBytes);
            Current.Buffer->Play(false);
        }
    }

    void Pause() {
        Running = false;
        if (Current.Buffer) Current.Buffer->Stop();
        if (Next.Buffer) Next.Buffer->Stop();
    }

    // Hands over to the next buffer when it is due and decodes the one after.
    void Service(int64_t elapsedMs) {
        if (!Active || !Running || !Current.Buffer) return;
        if (!Next.Buffer && !Current.Last) Build(Next);
        if (!Active || !Next.Buffer) return;
        int64_t switchAt = Next.Start - Current.Start;
        int64_t into = -1;
        if (Current.Buffer->Playing()) {
            int64_t played = int64_t(Current.Buffer->Position() / FrameBytes);
            if (played >= switchAt) into = played - switchAt;
        } else {
            // The buffer ran out before its successor was started (the loop was held up):
            // the successor starts where the clock says.
            into = std::max<int64_t>(FramesAt(elapsedMs) - Next.Start, 0);
        }
        if (into < 0) return;
        if (into < int64_t(Next.Frames)) {
            Next.Buffer->SetPosition(uint32_t(into) * FrameBytes);
            Next.Buffer->Play(false);
        }
        Current.Buffer->Stop();
        Current = std::move(Next);
        Next = TPart{};
    }

    // When the sound ends, from the movie's start; 0 for a silent movie, and the largest
    // value while its length is not known yet.
    int64_t EndMs() const {
        if (!Active) return 0;
        if (!Decoder->SoundEnded()) return std::numeric_limits<int64_t>::max();
        return (FifoStart + int64_t(Fifo.size() / MovieSoundChannels)) * 1000 / MovieSoundRate;
    }

private:
    static constexpr uint32_t FrameBytes = MovieSoundChannels * 2;
    // Calls of the decoder for one part before its sound counts as over (a stream that
    // keeps giving nothing).
    static constexpr int MaxReadsPerPart = 256;

    struct TPart {
        std::unique_ptr<TSoundBuffer> Buffer;
        int64_t Start = 0; // in frames from the movie's start
        size_t Frames = 0;
        bool Last = false;
    };

    static int64_t FramesAt(int64_t ms) { return ms * MovieSoundRate / 1000; }

    bool Build(TPart& part) {
        const size_t want = ChunkFrames + OverlapFrames;
        for (int reads = 0; Fifo.size() / MovieSoundChannels < want && !Decoder->SoundEnded();
             ++reads) {
            if (reads == MaxReadsPerPart) return false;
            Decoder->ReadSound(Fifo, want - Fifo.size() / MovieSoundChannels);
        }
        size_t have = Fifo.size() / MovieSoundChannels;
        if (have == 0) return false;
        size_t frames = std::min(have, want);
        bool last = Decoder->SoundEnded() && have <= want;
        auto buffer = std::make_unique<TSoundBuffer>(*Device);
        try {
            buffer->LoadFromMemory(WaveImage(frames));
        } catch (const ESoundError&) {
            // The device was closed or refuses the buffer: the rest of the movie is silent.
            Active = false;
            return false;
        }
        part.Buffer = std::move(buffer);
        part.Start = FifoStart;
        part.Frames = frames;
        part.Last = last;
        size_t used = last ? frames : ChunkFrames;
        Fifo.erase(Fifo.begin(), Fifo.begin() + std::ptrdiff_t(used * MovieSoundChannels));
        FifoStart += int64_t(used);
        return true;
    }

    // A RIFF WAVE image of the first frames of the queue.
    std::vector<uint8_t> WaveImage(size_t frames) const {
        const uint32_t dataBytes = uint32_t(frames * FrameBytes);
        std::vector<uint8_t> image(44 + size_t(dataBytes));
        uint8_t* p = image.data();
        auto put32 = [&p](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                *p++ = uint8_t(v >> (8 * i));
        };
        auto put16 = [&p](uint16_t v) {
            *p++ = uint8_t(v);
            *p++ = uint8_t(v >> 8);
        };
        auto tag = [&p](const char* t) {
            std::memcpy(p, t, 4);
            p += 4;
        };
        tag("RIFF");
        put32(36 + dataBytes);
        tag("WAVE");
        tag("fmt ");
        put32(16);
        put16(1); // PCM
        put16(MovieSoundChannels);
        put32(MovieSoundRate);
        put32(MovieSoundRate * FrameBytes);
        put16(uint16_t(FrameBytes));
        put16(16);
        tag("data");
        put32(dataBytes);
        for (size_t i = 0; i < frames * MovieSoundChannels; ++i)
            put16(uint16_t(Fifo[i]));
        return image;
    }

    TFfmpegMovieDecoder* Decoder = nullptr;
    TDXSound* Device = nullptr;
    bool Active = false, Running = false;
    TPart Current, Next;
    std::vector<int16_t> Fifo; // decoded frames not yet handed over past a part's end
    int64_t FifoStart = 0;     // the frame of the movie the queue begins with
};

class TFfmpegClip final : public TMovieClip {
public:
    // Pictures decoded per call: enough to catch up after the loop was held up, dropping
    // the late ones, and few enough that input is still handled in time.
    static constexpr int MaxDecodesPerAdvance = 8;
    // A movie whose next picture does not come for this long past its time has ended.
    static constexpr int64_t NothingTimeoutMs = 3000;

    TFfmpegClip(TDXDraw* display, TDXSound* sound) : Display(display), SoundDevice(sound) {}

    bool Open(const std::string& path, std::string& error) {
        if (!Decoder.Open(path, error)) return false;
        FrameMs = int64_t(std::lround(1000.0 / Decoder.Info().FrameRate));
        Sound.Begin(Decoder, SoundDevice);
        return true;
    }

    int64_t FrameCount() const override { return Decoder.Info().FrameCount; }
    int64_t LengthMs() const override {
        const TMovieInfo& info = Decoder.Info();
        if (info.DurationMs > 0) return info.DurationMs;
        return info.FrameCount * FrameMs;
    }
    bool Failed() const override { return Decoder.Damaged(); }
    int64_t PositionFrames() const override { return Shown; }
    int64_t PositionMs() const override { return Elapsed; }

    void Start(int64_t nowMs) override {
        StartMs = nowMs - Elapsed;
        Running = true;
        Sound.Start(Elapsed);
    }

    void Pause() override {
        Running = false;
        Sound.Pause();
    }

    bool Advance(int64_t nowMs) override {
        if (!Running) return true;
        Elapsed = std::max<int64_t>(nowMs - StartMs, 0);
        Sound.Service(Elapsed);
        for (int decodes = 0; decodes < MaxDecodesPerAdvance;) {
            if (!HavePicture) {
                if (VideoEnded) break;
                ++decodes;
                TDecodeResult r = Decoder.NextFrame();
                if (r == TDecodeResult::Pending) break;
                if (r == TDecodeResult::End) {
                    VideoEnded = true;
                    break;
                }
                HavePicture = true;
                PictureMs = Decoder.FrameTimeMs();
            }
            if (PictureMs > Elapsed) break; // not due yet
            // A picture more than a frame late is skipped when the next one is coming,
            // but never so many in a row that the screen stands still.
            bool late = Elapsed - PictureMs >= FrameMs && DroppedInARow < MaxDecodesPerAdvance;
            HavePicture = false;
            LastPictureMs = PictureMs;
            ++Shown;
            if (late) {
                ++DroppedInARow;
                continue;
            }
            DroppedInARow = 0;
            Present();
            break;
        }
        if (!VideoEnded) {
            // Nothing decodable for long past the time of the next picture: over.
            int64_t expected = HavePicture ? PictureMs : LastPictureMs + FrameMs;
            return Elapsed <= expected + NothingTimeoutMs;
        }
        if (HavePicture) return true;
        int64_t videoEnd = Shown > 0 ? LastPictureMs + FrameMs : 0;
        return Elapsed < std::max(videoEnd, Sound.EndMs());
    }

private:
    void Present() {
        if (!Display || !Display->CanDraw()) return;
        TDirectDrawSurface& surface = Display->Surface();
        uint8_t* pixels = nullptr;
        int pitch = 0;
        if (!surface.Lock(pixels, pitch)) return;
        bool drawn =
            Decoder.DrawFrame(pixels, pitch, surface.BitCount(), surface.Width(), surface.Height());
        surface.Unlock();
        if (drawn) Display->Flip();
    }

    TDXDraw* Display;
    TDXSound* SoundDevice;
    TFfmpegMovieDecoder Decoder;
    TMovieSound Sound;
    int64_t FrameMs = 67;
    int64_t StartMs = 0, Elapsed = 0;
    bool Running = false;
    bool HavePicture = false, VideoEnded = false;
    int64_t PictureMs = 0, LastPictureMs = 0;
    int64_t Shown = 0;
    int DroppedInARow = 0;
};

} // namespace

TFfmpegMovieBackend::TFfmpegMovieBackend() {
    av_log_set_level(AV_LOG_QUIET);
}

std::unique_ptr<TMovieClip> TFfmpegMovieBackend::Open(const std::string& path, TDXDraw* display,
                                                      TDXSound* sound, std::string& error) {
    auto clip = std::make_unique<TFfmpegClip>(display, sound);
    if (!clip->Open(path, error)) return nullptr;
    return clip;
}
