// Fuzz target of the movie readers: the headless backend's AVI header reader, and the
// FFmpeg decoder over the input as a file, decoding every picture into display surfaces
// of each depth and the whole sound, each within a bounded number of calls. Nothing may
// crash or read outside its buffers, decoding must end, and picture times never go back.
#include "platform/FfmpegMovie.h"
#include "platform/HeadlessMovie.h"

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_movie: %s\n", what);
    std::abort();
}

// The input as a file FFmpeg can open by name.
struct TMemoryFile {
    int Fd = memfd_create("movie", 0);
    ~TMemoryFile() {
        if (Fd >= 0) close(Fd);
    }
    std::string Path() const { return "/proc/self/fd/" + std::to_string(Fd); }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TFfmpegMovieBackend quiet; // FFmpeg's messages off
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TAviHeader header;
    if (ReadAviHeader(std::span<const uint8_t>(data, size), header) &&
        (header.TotalFrames == 0 || header.Width == 0 || header.Width > 8192 ||
         header.LengthMs() < 0))
        Fail("an accepted header without frames or picture");

    TMemoryFile file;
    if (file.Fd < 0 || write(file.Fd, data, size) != ssize_t(size)) return 0;
    TFfmpegMovieDecoder decoder;
    std::string error;
    if (!decoder.Open(file.Path(), error)) {
        if (error.empty()) Fail("a refused movie without a reason");
        return 0;
    }
    const TMovieInfo& info = decoder.Info();
    if (info.Width < 1 || info.Height < 1 || info.Width > 4096 || info.Height > 4096)
        Fail("picture size");
    std::vector<uint8_t> surface(size_t(96 * 4) * 60);
    int64_t last = 0;
    int frames = 0;
    for (int calls = 0;; ++calls) {
        if (calls == 2000) Fail("the pictures do not end");
        TDecodeResult r = decoder.NextFrame();
        if (r == TDecodeResult::End) break;
        if (r != TDecodeResult::Frame) continue;
        if (decoder.FrameTimeMs() < last) Fail("a picture's time went back");
        last = decoder.FrameTimeMs();
        const int bits = 16 + 8 * (frames % 3);
        decoder.DrawFrame(surface.data(), 96 * bits / 8, bits, 96, 60);
        if (++frames == 300) break;
    }
    std::vector<int16_t> sound;
    for (int calls = 0; !decoder.SoundEnded(); ++calls) {
        if (calls == 2000) Fail("the sound does not end");
        decoder.ReadSound(sound, 4096);
        if (sound.size() % 2 != 0) Fail("half a stereo frame");
        if (sound.size() > size_t(1) << 24) break;
    }
    return 0;
}
