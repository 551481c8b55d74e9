// Group "movies": the intro cut-scene. Its part 0 is the video Data/MOV/Intro.avi: 640x480 at
// 15 frames a second, MPEG-4 part 2 pictures and 16-bit PCM sound in an AVI file, encoded
// with FFmpeg's libraries. Its part 1 is the slide "Intro1": a picture for each display width
// (Data/JPG/Intro1-640.jpg, -800, -1024, JPEG through libjpeg-turbo) and its wave
// (Data/WAV/Intro1.wav).
//
// Every encoder runs single-threaded with its bit-exact flags, and nothing of the clock or
// of the library's version goes into a file, so every run writes the same bytes.
#include "common/MakeData.h"

#include "movies/IntroArt.h"
#include "movies/IntroSound.h"
#include "movies/SlideFiles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}
#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#ifndef VOSTRANE_DEJAVU_DIR
#error "VOSTRANE_DEJAVU_DIR must name the folder of the DejaVu fonts"
#endif

namespace {

// Draws the intro's frames and music and encodes them into an AVI held in memory, then makes the
// slide's pictures and wave from the same TIntroArt. Each cairo frame goes through ToYuv420 to the
// video encoder, and its stretch of music to the sound encoder. Drain moves the finished packets
// of both into the muxer, whose output lands in a TMemoryFile. The writer's constructor already
// writes the file header, and Finish must come last, since it ends both encoders and completes the
// file.
constexpr int VideoQuality = 3;      // the MPEG-4 quantiser: 2 best .. 31 worst
constexpr int KeyFrameInterval = 30; // two seconds

// FFmpeg reports failure as a negative number. Zero and positive results both count as success and
// pass through.
void Check(int result, const char* what) {
    if (result < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(result, text, sizeof text);
        throw std::runtime_error(std::string("the intro's ") + what + ": " + text);
    }
}

// The AVI muxer seeks back to finish its headers, so it writes into memory through a
// seekable output of our own.
struct TMemoryFile {
    std::vector<uint8_t> Bytes;
    int64_t Position = 0;

    static int Write(void* opaque, uint8_t* buf, int size) {
        auto* f = static_cast<TMemoryFile*>(opaque);
        size_t end = size_t(f->Position) + size_t(size);
        // The vector grows only when a write passes its end; after a seek back the old bytes are
        // overwritten. With 100 bytes stored, 8 bytes written at position 40 replace 40..47, the
        // length stays 100 and the position becomes 48.
        if (end > f->Bytes.size()) f->Bytes.resize(end);
        std::memcpy(f->Bytes.data() + f->Position, buf, size_t(size));
        f->Position = int64_t(end);
        return size;
    }
    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        auto* f = static_cast<TMemoryFile*>(opaque);
        // AVSEEK_FORCE is a flag that may be set on top of the mode, so it is masked off first.
        // AVSEEK_SIZE only asks for the length and must leave Position alone.
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return int64_t(f->Bytes.size());
        case SEEK_SET:
            f->Position = offset;
            break;
        case SEEK_CUR:
            f->Position += offset;
            break;
        case SEEK_END:
            f->Position = int64_t(f->Bytes.size()) + offset;
            break;
        default:
            return -1;
        }
        // Write turns Position into a size_t, so it must not go below zero.
        if (f->Position < 0) f->Position = 0;
        return f->Position;
    }
};

// BT.601 studio range, as decoders assume for pictures that say nothing of it.
void ToYuv420(const uint8_t* argb, int stride, AVFrame* frame) {
    // cairo's pixels are 32-bit words 0xAARRGGBB, rows 4-byte aligned.
    auto row = [&](int y) { return reinterpret_cast<const uint32_t*>(argb + size_t(y) * stride); };
    for (int y = 0; y < IntroHeight; ++y) {
        const uint32_t* in = row(y);
        uint8_t* out = frame->data[0] + size_t(y) * frame->linesize[0];
        for (int x = 0; x < IntroWidth; ++x) {
            int r = int(in[x] >> 16 & 255), g = int(in[x] >> 8 & 255), b = int(in[x] & 255);
            // Integer weights in 256ths, with 128 added to round. White gives (220 * 255 + 128) >>
            // 8 = 219, plus 16 makes 235; black gives 16.
            out[x] = uint8_t(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
        }
    }
    // One chroma sample serves a block of 2x2 pixels, so this loop relies on an even width and
    // height.
    for (int y = 0; y < IntroHeight / 2; ++y) {
        const uint32_t *top = row(2 * y), *bottom = row(2 * y + 1);
        uint8_t* u = frame->data[1] + size_t(y) * frame->linesize[1];
        uint8_t* v = frame->data[2] + size_t(y) * frame->linesize[2];
        for (int x = 0; x < IntroWidth / 2; ++x) {
            uint32_t p0 = top[2 * x], p1 = top[2 * x + 1], p2 = bottom[2 * x],
                     p3 = bottom[2 * x + 1];
            int sr = int((p0 >> 16 & 255) + (p1 >> 16 & 255) + (p2 >> 16 & 255) + (p3 >> 16 & 255));
            int sg = int((p0 >> 8 & 255) + (p1 >> 8 & 255) + (p2 >> 8 & 255) + (p3 >> 8 & 255));
            int sb = int((p0 & 255) + (p1 & 255) + (p2 & 255) + (p3 & 255));
            // The sums reach 4 * 255 = 1020; adding 2 before the division rounds to the nearest
            // value and still gives at most 255.
            int r = (sr + 2) / 4, g = (sg + 2) / 4, b = (sb + 2) / 4;
            // The weights of each chroma line add up to zero, so any grey gives exactly 128. Pure
            // blue gives u = ((112 * 255 + 128) >> 8) + 128 = 240.
            u[x] = uint8_t(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
            v[x] = uint8_t(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
        }
    }
}

// Owns the whole chain of encoders, streams and muxer for one file. Pictures and sound go in by
// rising index, then Finish is called once. It can't be copied, because Io keeps the address of
// the File member and the other pointers have a single owner.
class TAviWriter {
public:
    TAviWriter() {
        Check(avformat_alloc_output_context2(&Format, nullptr, "avi", nullptr), "muxer");
        Format->flags |= AVFMT_FLAG_BITEXACT | AVFMT_FLAG_CUSTOM_IO;
        // The buffer must come from av_malloc, because libavformat may free it and put another in
        // its place. For the same reason the destructor frees Io->buffer and not IoBuffer.
        IoBuffer = static_cast<uint8_t*>(av_malloc(IoBufferSize));
        Io = avio_alloc_context(IoBuffer, IoBufferSize, 1, &File, nullptr, TMemoryFile::Write,
                                TMemoryFile::Seek);
        if (!IoBuffer || !Io) throw std::runtime_error("the intro's output: out of memory");
        Format->pb = Io;

        const AVCodec* mpeg4 = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        const AVCodec* pcm = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        if (!mpeg4 || !pcm) throw std::runtime_error("FFmpeg has no MPEG-4 or PCM encoder");
        Video = avcodec_alloc_context3(mpeg4);
        Sound = avcodec_alloc_context3(pcm);
        // The order of creation sets the stream numbers: 0 for the pictures, 1 for the sound.
        VideoStream = avformat_new_stream(Format, nullptr);
        SoundStream = avformat_new_stream(Format, nullptr);
        Picture = av_frame_alloc();
        Samples = av_frame_alloc();
        Packet = av_packet_alloc();
        if (!Video || !Sound || !VideoStream || !SoundStream || !Picture || !Samples || !Packet)
            throw std::runtime_error("the intro's encoders: out of memory");

        Video->width = IntroWidth;
        Video->height = IntroHeight;
        Video->time_base = {1, IntroFramesPerSecond};
        Video->framerate = {IntroFramesPerSecond, 1};
        Video->pix_fmt = AV_PIX_FMT_YUV420P;
        Video->gop_size = KeyFrameInterval;
        // Without B-frames the packets come out in the order the pictures went in.
        Video->max_b_frames = 0;
        Video->thread_count = 1;
        Video->flags |= AV_CODEC_FLAG_BITEXACT | AV_CODEC_FLAG_QSCALE;
        // The quality is given in FFmpeg's lambda units, 118 to a quantiser step, so quantiser 3
        // becomes 354.
        Video->global_quality = FF_QP2LAMBDA * VideoQuality;
        Check(avcodec_open2(Video, mpeg4, nullptr), "video encoder");
        Check(avcodec_parameters_from_context(VideoStream->codecpar, Video), "video stream");
        // This is only a wish: avformat_write_header may choose another time base, which is why
        // Drain rescales every packet.
        VideoStream->time_base = Video->time_base;

        Sound->sample_fmt = AV_SAMPLE_FMT_S16;
        Sound->sample_rate = IntroSoundRate;
        av_channel_layout_default(&Sound->ch_layout, 1);
        Sound->time_base = {1, IntroSoundRate};
        Sound->flags |= AV_CODEC_FLAG_BITEXACT;
        Check(avcodec_open2(Sound, pcm, nullptr), "sound encoder");
        Check(avcodec_parameters_from_context(SoundStream->codecpar, Sound), "sound stream");
        SoundStream->time_base = Sound->time_base;

        Picture->format = AV_PIX_FMT_YUV420P;
        Picture->width = IntroWidth;
        Picture->height = IntroHeight;
        Check(av_frame_get_buffer(Picture, 0), "picture buffer");
        // Both streams must be fully described by now, as the header is written from their
        // parameters.
        Check(avformat_write_header(Format, nullptr), "file header");
    }

    ~TAviWriter() {
        av_packet_free(&Packet);
        av_frame_free(&Picture);
        av_frame_free(&Samples);
        avcodec_free_context(&Video);
        avcodec_free_context(&Sound);
        // avio_context_free releases only the context, so its buffer has to go first, while Io can
        // still be read.
        if (Io) av_freep(&Io->buffer);
        avio_context_free(&Io);
        avformat_free_context(Format);
    }

    TAviWriter(const TAviWriter&) = delete;
    TAviWriter& operator=(const TAviWriter&) = delete;

    void AddPicture(const uint8_t* argb, int stride, int64_t index) {
        // The encoder may still hold a reference to the last picture's buffer. This call then
        // gives Picture a buffer of its own, so it must come before ToYuv420 writes any pixels.
        Check(av_frame_make_writable(Picture), "picture buffer");
        ToYuv420(argb, stride, Picture);
        // Time is counted in frames: at 15 a second, index 45 is shown at 3 seconds.
        Picture->pts = index;
        Picture->quality = Video->global_quality;
        Picture->pict_type = AV_PICTURE_TYPE_NONE;
        Check(avcodec_send_frame(Video, Picture), "video encoder");
        Drain(Video, VideoStream);
    }

    void AddSound(const int16_t* samples, int count, int64_t first) {
        // Drops the last chunk's buffer and resets the frame's fields, so format, rate, count and
        // layout are all set anew below.
        av_frame_unref(Samples);
        Samples->format = AV_SAMPLE_FMT_S16;
        Samples->sample_rate = IntroSoundRate;
        Samples->nb_samples = count;
        Check(av_channel_layout_copy(&Samples->ch_layout, &Sound->ch_layout), "sound frame");
        Check(av_frame_get_buffer(Samples, 0), "sound frame");
        std::memcpy(Samples->data[0], samples, size_t(count) * sizeof(int16_t));
        // The sound's time base is one sample, so the index of the chunk's first sample is its
        // time stamp.
        Samples->pts = first;
        Check(avcodec_send_frame(Sound, Samples), "sound encoder");
        Drain(Sound, SoundStream);
    }

    std::vector<uint8_t> Finish() {
        // A null frame tells the encoder that no more input follows; it then gives up what it
        // still holds and accepts nothing further. Both encoders have to be emptied before the
        // trailer is written.
        Check(avcodec_send_frame(Video, nullptr), "video encoder");
        Drain(Video, VideoStream);
        Check(avcodec_send_frame(Sound, nullptr), "sound encoder");
        Drain(Sound, SoundStream);
        Check(av_write_trailer(Format), "file index");
        // Bytes still waiting in the output buffer must reach File before its contents are copied.
        avio_flush(Io);
        return File.Bytes;
    }

private:
    static constexpr int IoBufferSize = 1 << 16;

    void Drain(AVCodecContext* codec, AVStream* stream) {
        for (;;) {
            int r = avcodec_receive_packet(codec, Packet);
            // Neither result is a failure: EAGAIN means the encoder wants more input, EOF that it
            // is empty after the closing null frame.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
            Check(r, "encoder");
            av_packet_rescale_ts(Packet, codec->time_base, stream->time_base);
            Packet->stream_index = stream->index;
            // The muxer takes over the packet's data and leaves Packet blank for the next round.
            // It may hold packets back to order the two streams by time.
            Check(av_interleaved_write_frame(Format, Packet), "file");
        }
    }

    TMemoryFile File;
    AVFormatContext* Format = nullptr;
    uint8_t* IoBuffer = nullptr;
    AVIOContext* Io = nullptr;
    AVCodecContext *Video = nullptr, *Sound = nullptr;
    AVStream *VideoStream = nullptr, *SoundStream = nullptr;
    AVFrame *Picture = nullptr, *Samples = nullptr;
    AVPacket* Packet = nullptr;
};

struct TSurface {
    // Surface must stay declared before Cr: members are initialised in this order, and Cr is
    // created from Surface.
    cairo_surface_t* Surface;
    cairo_t* Cr;
    TSurface(int width, int height)
        : Surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
          Cr(cairo_create(Surface)) {}
    ~TSurface() {
        cairo_destroy(Cr);
        cairo_surface_destroy(Surface);
    }
    TSurface(const TSurface&) = delete;
    TSurface& operator=(const TSurface&) = delete;
};

} // namespace

void MakeMovies(const TMakeContext& ctx) {
    TIntroArt art(VOSTRANE_DEJAVU_DIR);
    {
        const double seconds = double(IntroFrameCount) / IntroFramesPerSecond;
        std::vector<int16_t> music = IntroMusic(seconds);
        // Whole samples for each picture; a rate of 22050 at 15 frames a second would give 1470.
        // Sound and picture keep step only if the frame rate divides the sound rate.
        const int perFrame = IntroSoundRate / IntroFramesPerSecond;
        // Pads with silence or cuts, so the last picture too has its full perFrame samples to
        // read.
        music.resize(size_t(IntroFrameCount) * size_t(perFrame), 0);
        TAviWriter avi;
        TSurface frame(IntroWidth, IntroHeight);
        for (int i = 0; i < IntroFrameCount; ++i) {
            art.DrawFrame(frame.Cr, i);
            // cairo may hold drawing back, so it is flushed before the pixels are read directly.
            cairo_surface_flush(frame.Surface);
            avi.AddPicture(cairo_image_surface_get_data(frame.Surface),
                           cairo_image_surface_get_stride(frame.Surface), i);
            avi.AddSound(music.data() + size_t(i) * size_t(perFrame), perFrame,
                         int64_t(i) * perFrame);
        }
        WriteGameFile(ctx, "Data/MOV/Intro.avi", avi.Finish());
    }
    for (int width : {640, 800, 1024}) {
        // The pictures are 4:3: 640x480, 800x600 and 1024x768.
        TSurface slide(width, width * 3 / 4);
        art.DrawSlide(slide.Cr, width, width * 3 / 4);
        WriteGameFile(ctx, "Data/JPG/Intro1-" + std::to_string(width) + ".jpg",
                      EncodeJpeg(slide.Surface));
    }
    WriteGameFile(ctx, "Data/WAV/Intro1.wav", MonoWave16(SlideVoice(TIntroArt::SlideLine()), IntroSoundRate));
}
