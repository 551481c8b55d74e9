// The headless movie: the AVI header's length played out on a clock.
#include "platform/HeadlessMovie.h"

#include "data/ByteReader.h"

#include <algorithm>
#include <fstream>

namespace {

// Plays a movie as a length of time only: the AVI header is read, and no picture or sound is
// decoded. Open loads the start of the file, ReadAviHeader checks it and fills a TAviHeader, and
// the clip takes its frame count and length from that. The clip then turns the clock readings
// given to Start and Advance into a position, from which the frame number is computed.
constexpr size_t HeaderReadLimit = 64 * 1024; // the header list of any AVI fits in this
constexpr uint32_t MaxMicroSecPerFrame = 10'000'000;
constexpr uint32_t MaxSide = 8192;

// Puts the first character in the lowest byte, as a little-endian read of the file gives it:
// "RIFF" becomes 0x46464952.
uint32_t Tag(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

bool Fail(std::string* error, const char* reason) {
    if (error) *error = reason;
    return false;
}

} // namespace

// The video stream's own rate is preferred to the main header's: 300 frames at scale 1, rate 25
// last 300 x 1 x 1000 / 25 = 12000 ms.
int64_t TAviHeader::LengthMs() const {
    if (VideoScale > 0 && VideoRate > 0)
        return int64_t(uint64_t(TotalFrames) * VideoScale * 1000 / VideoRate);
    return int64_t(uint64_t(TotalFrames) * MicroSecPerFrame / 1000);
}

bool ReadAviHeader(std::span<const uint8_t> bytes, TAviHeader& header, std::string* error) {
    header = TAviHeader{};
    TByteReader in(bytes);
    if (in.U32() != Tag("RIFF")) return Fail(error, "not a RIFF file");
    in.U32(); // the RIFF size: a file cut short still has its header
    if (in.U32() != Tag("AVI ")) return Fail(error, "not an AVI file");
    if (in.U32() != Tag("LIST")) return Fail(error, "no header list");
    uint32_t listSize = in.U32();
    // The list size counts the 4 bytes of its type, so a smaller one is refused before listSize -
    // 4 can wrap around.
    if (in.U32() != Tag("hdrl") || in.Failed() || listSize < 4)
        return Fail(error, "no header list");
    TByteReader list(bytes.subspan(in.Position(), std::min<size_t>(listSize - 4, in.Remaining())));

    bool haveMain = false;
    while (list.Remaining() >= 8) {
        uint32_t id = list.U32(), size = list.U32();
        if (size > list.Remaining()) break;
        // Each chunk gets its own reader, so a branch may stop partway through it and the list
        // still goes on at the next chunk.
        TByteReader chunk(list.Span(size));
        if (size & 1) list.U8(); // chunks are padded to even sizes
        if (id == Tag("avih") && size >= 40) {
            header.MicroSecPerFrame = chunk.U32();
            chunk.U32(); // max bytes per second
            chunk.U32(); // padding granularity
            chunk.U32(); // flags
            header.TotalFrames = chunk.U32();
            chunk.U32(); // initial frames
            header.Streams = chunk.U32();
            chunk.U32(); // suggested buffer size
            header.Width = chunk.U32();
            header.Height = chunk.U32();
            haveMain = true;
        } else if (id == Tag("LIST") && size >= 4 && chunk.U32() == Tag("strl")) {
            // The stream header comes first in its list: type, handler, flags, priority and
            // language, initial frames, scale, rate.
            if (chunk.U32() != Tag("strh") || chunk.U32() < 28) continue;
            // The first video stream with a usable rate wins; a rejected one leaves VideoRate at
            // 0, so a later stream can still supply it.
            if (chunk.U32() != Tag("vids") || header.VideoRate != 0) continue;
            chunk.U32(); // handler
            chunk.U32(); // flags
            chunk.U32(); // priority and language
            chunk.U32(); // initial frames
            uint32_t scale = chunk.U32(), rate = chunk.U32();
            // Scale 1 and rate 25 make 40000 microseconds a frame; above 10 seconds the pair is
            // dropped and LengthMs uses the main header.
            if (!chunk.Failed() && scale > 0 && rate > 0 &&
                uint64_t(scale) * 1'000'000 / rate <= MaxMicroSecPerFrame) {
                header.VideoScale = scale;
                header.VideoRate = rate;
            }
        }
    }
    if (!haveMain) return Fail(error, "no main header");
    if (header.MicroSecPerFrame == 0 || header.MicroSecPerFrame > MaxMicroSecPerFrame)
        return Fail(error, "no frame rate");
    if (header.TotalFrames == 0) return Fail(error, "no frames");
    if (header.Width == 0 || header.Height == 0 || header.Width > MaxSide ||
        header.Height > MaxSide)
        return Fail(error, "no picture size");
    return true;
}

class THeadlessClip final : public TMovieClip {
public:
    // The length is kept at 1 ms or more because PositionFrames divides by it.
    THeadlessClip(THeadlessMovieBackend& backend, const TAviHeader& header)
        : Backend(backend), Frames(header.TotalFrames),
          Length(std::max<int64_t>(header.LengthMs(), 1)) {
        ++Backend.LiveClips;
    }
    ~THeadlessClip() override { --Backend.LiveClips; }

    int64_t FrameCount() const override { return Frames; }
    int64_t LengthMs() const override { return Length; }
    void Start(int64_t nowMs) override {
        // Backdating the start makes a paused clip resume where it stopped: at position 400, a
        // start at 1000 stores 600, and Advance(1100) gives 500.
        StartMs = nowMs - Position;
        Running = true;
    }
    bool Advance(int64_t nowMs) override {
        if (!Running) return Position < Length;
        Position = std::clamp<int64_t>(nowMs - StartMs, 0, Length);
        return Position < Length;
    }
    bool Failed() const override { return false; }
    void Pause() override {
        // The position must be brought up to date while Running is still true, since Advance
        // leaves a stopped clip where it is.
        if (Running) Advance(Backend.Clock.SteadyMs());
        Running = false;
    }
    // Rounds down: 6020 ms into 300 frames of 12000 ms is frame 150; at the full length it equals
    // the frame count.
    int64_t PositionFrames() const override { return Position * Frames / Length; }
    int64_t PositionMs() const override { return Position; }

private:
    THeadlessMovieBackend& Backend;
    int64_t Frames, Length;
    int64_t StartMs = 0, Position = 0;
    bool Running = false;
};

std::unique_ptr<TMovieClip> THeadlessMovieBackend::Open(const std::string& path, TDXDraw*,
                                                        TDXSound*, std::string& error) {
    Opened.push_back(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open the file";
        return nullptr;
    }
    std::vector<uint8_t> bytes(HeaderReadLimit);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    // Cut to what was really read, so that a short file is not parsed on into the buffer's zeros.
    bytes.resize(size_t(in.gcount()));
    TAviHeader header;
    if (!ReadAviHeader(bytes, header, &error)) return nullptr;
    // The clip keeps a reference to this backend and counts itself in LiveClips, so the backend
    // must outlive it.
    return std::make_unique<THeadlessClip>(*this, header);
}
