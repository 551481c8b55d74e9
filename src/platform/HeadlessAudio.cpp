// Headless voices: a position computed from the clock reading at the last start, so that
// it never drifts however often it is read.
#include "platform/HeadlessAudio.h"

#include <algorithm>

class THeadlessVoice final : public TSoundVoice {
public:
    THeadlessVoice(THeadlessAudio& owner, const TWaveFormat& format, uint32_t size)
        : Owner(owner), FrameBytes(format.BlockAlign), Rate(format.SamplesPerSec), Size(size) {
        ++Owner.LiveVoices;
    }
    ~THeadlessVoice() override { --Owner.LiveVoices; }

    void Play(bool loop) override {
        Settle();
        Looping = loop;
        // An empty wave has nothing to play: it ends at once.
        if (Size == 0) return;
        // A playing voice goes on from where it is, now with the new looping mode.
        IsPlaying = true;
        StartMs = Owner.Clock.SteadyMs();
        StartPosition = Pos;
    }
    void Stop() override {
        Settle();
        IsPlaying = false;
    }
    bool Playing() override {
        Settle();
        return IsPlaying;
    }
    uint32_t Position() override {
        Settle();
        return Pos;
    }
    void SetPosition(uint32_t bytes) override {
        Settle();
        Pos = std::min(bytes, Size) / FrameBytes * FrameBytes;
        StartMs = Owner.Clock.SteadyMs();
        StartPosition = Pos;
    }
    void SetVolume(int32_t) override {}
    void SetPan(int32_t) override {}

private:
    // Brings the position to the clock's reading: frames played = elapsed ms x rate / 1000.
    void Settle() {
        if (!IsPlaying) return;
        int64_t elapsed = Owner.Clock.SteadyMs() - StartMs;
        if (elapsed < 0) elapsed = 0;
        uint64_t frames = uint64_t(elapsed) * Rate / 1000;
        uint64_t reached = uint64_t(StartPosition) + frames * FrameBytes;
        if (reached < Size) {
            Pos = uint32_t(reached);
        } else if (Looping) {
            Pos = uint32_t(reached % Size);
        } else {
            Pos = 0;
            IsPlaying = false;
        }
    }

    THeadlessAudio& Owner;
    uint32_t FrameBytes, Rate, Size;
    bool IsPlaying = false, Looping = false;
    uint32_t Pos = 0, StartPosition = 0;
    int64_t StartMs = 0;
};

bool THeadlessAudio::Open(std::string& error) {
    if (FailOpen) {
        error = "the headless device was told to fail";
        return false;
    }
    IsOpen = true;
    ++OpenCount;
    return true;
}

std::unique_ptr<TSoundVoice> THeadlessAudio::CreateVoice(std::span<const uint8_t>, const TWaveImage& wave) {
    if (!IsOpen) return nullptr;
    return std::make_unique<THeadlessVoice>(*this, wave.Format, uint32_t(wave.Data.size()));
}
