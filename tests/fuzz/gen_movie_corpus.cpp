// Writes the seed corpus of the movie readers' fuzz target with FFmpeg's encoders: tiny AVI
// files of the codecs old movies used (MPEG-4 part 2 with PCM sound, MJPEG, MS Video 1 with
// 8-bit sound). Run once by hand; its output is committed in tests/fuzz/corpus/movie/.
//   gen_movie_corpus <folder>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cstdio>
#include <string>

namespace {

// Muxes six 32x24 frames at 12 per second, half a second of video, with a mono 8000 Hz track
// unless sound is AV_CODEC_ID_NONE. Gives false when the container, a codec, the output file or
// its header cannot be set up.
bool Encode(const std::string& path, AVCodecID video, AVPixelFormat format, AVCodecID sound,
            AVSampleFormat samples) {
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "avi", path.c_str()) < 0) return false;
    // Keeps version-dependent text out of the container, so a rerun does not change the committed
    // files needlessly.
    out->flags |= AVFMT_FLAG_BITEXACT;
    const AVCodec* venc = avcodec_find_encoder(video);
    AVCodecContext* v = avcodec_alloc_context3(venc);
    v->width = 32;
    v->height = 24;
    v->time_base = {1, 12};
    v->framerate = {12, 1};
    v->pix_fmt = format;
    // Where the codec predicts between frames, frames 0 and 4 are key frames and the others depend
    // on earlier ones.
    v->gop_size = 4;
    v->max_b_frames = 0;
    v->thread_count = 1;
    v->flags |= AV_CODEC_FLAG_BITEXACT;
    if (avcodec_open2(v, venc, nullptr) < 0) return false;
    AVStream* vs = avformat_new_stream(out, nullptr);
    avcodec_parameters_from_context(vs->codecpar, v);
    // Only a request: writing the header may replace the stream's time base, which is why drain
    // rescales every packet.
    vs->time_base = v->time_base;
    AVCodecContext* a = nullptr;
    AVStream* as = nullptr;
    if (sound != AV_CODEC_ID_NONE) {
        const AVCodec* aenc = avcodec_find_encoder(sound);
        a = avcodec_alloc_context3(aenc);
        a->sample_fmt = samples;
        a->sample_rate = 8000;
        av_channel_layout_default(&a->ch_layout, 1);
        a->time_base = {1, 8000};
        if (avcodec_open2(a, aenc, nullptr) < 0) return false;
        as = avformat_new_stream(out, nullptr);
        avcodec_parameters_from_context(as->codecpar, a);
        as->time_base = a->time_base;
    }
    if (avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0 ||
        avformat_write_header(out, nullptr) < 0)
        return false;
    AVPacket* packet = av_packet_alloc();
    // Takes packets until the encoder wants more input or is flushed. The interleaved write takes
    // over the packet's reference and leaves it blank, so one packet serves both streams.
    auto drain = [&](AVCodecContext* c, AVStream* s) {
        while (avcodec_receive_packet(c, packet) == 0) {
            av_packet_rescale_ts(packet, c->time_base, s->time_base);
            packet->stream_index = s->index;
            av_interleaved_write_frame(out, packet);
        }
    };
    AVFrame* frame = av_frame_alloc();
    for (int i = 0; i < 6; ++i) {
        // The encoder may still hold the previous buffer, so each picture gets a new one. Unref
        // also resets the fields, hence format and size are set again.
        av_frame_unref(frame);
        frame->format = format;
        frame->width = 32;
        frame->height = 24;
        av_frame_get_buffer(frame, 0);
        // Packed RGB555 has one plane; the 4:2:0 formats add two chroma planes of 12 rows. x
        // counts bytes, not pixels, and sums wrap at 256.
        for (int plane = 0; plane < 4 && frame->data[plane]; ++plane)
            for (int y = 0; y < (plane == 0 ? 24 : 12); ++y)
                for (int x = 0; x < frame->linesize[plane]; ++x)
                    frame->data[plane][y * frame->linesize[plane] + x] =
                        uint8_t(x * 7 + y * 3 + i * 20 + plane * 50);
        frame->pts = i;
        avcodec_send_frame(v, frame);
        drain(v, vs);
        if (a) {
            av_frame_unref(frame);
            frame->format = samples;
            frame->sample_rate = 8000;
            // 8000 / 12 rounded down; with pts in samples, i * 666 leaves no gap between blocks.
            frame->nb_samples = 666;
            av_channel_layout_default(&frame->ch_layout, 1);
            av_frame_get_buffer(frame, 0);
            for (int k = 0; k < frame->linesize[0]; ++k)
                frame->data[0][k] = uint8_t(k * 13);
            frame->pts = i * 666;
            avcodec_send_frame(a, frame);
            drain(a, as);
        }
    }
    // A null frame flushes the encoder; its last packets must be written before the trailer.
    avcodec_send_frame(v, nullptr);
    drain(v, vs);
    if (a) {
        avcodec_send_frame(a, nullptr);
        drain(a, as);
    }
    // The trailer completes the AVI through out->pb, so the file is closed only afterwards.
    av_write_trailer(out);
    avio_closep(&out->pb);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&v);
    avcodec_free_context(&a);
    avformat_free_context(out);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    std::string dir = argv[1];
    // The first failure skips the remaining files.
    bool ok = Encode(dir + "/mpeg4-pcm.avi", AV_CODEC_ID_MPEG4, AV_PIX_FMT_YUV420P,
                     AV_CODEC_ID_PCM_S16LE, AV_SAMPLE_FMT_S16) &&
              Encode(dir + "/mjpeg.avi", AV_CODEC_ID_MJPEG, AV_PIX_FMT_YUVJ420P, AV_CODEC_ID_NONE,
                     AV_SAMPLE_FMT_NONE) &&
              Encode(dir + "/msvideo1-pcm8.avi", AV_CODEC_ID_MSVIDEO1, AV_PIX_FMT_RGB555LE,
                     AV_CODEC_ID_PCM_U8, AV_SAMPLE_FMT_U8);
    return ok ? 0 : 1;
}
