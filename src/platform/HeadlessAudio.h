// The sound device of the tests: no output, the same buffer state as a real device, and
// play positions that advance with a clock (the application's test clock), so that "is it
// still playing", looping and positions behave as on a sound card, reproducibly.
#pragma once

#include "platform/Clock.h"
#include "platform/DXSound.h"

class THeadlessAudio final : public TSoundBackend {
public:
    explicit THeadlessAudio(TClock& clock) : Clock(clock) {}

    bool Open(std::string& error) override;
    void Close() override { IsOpen = false; }
    std::unique_ptr<TSoundVoice> CreateVoice(std::span<const uint8_t> image,
                                             const TWaveImage& wave) override;

    bool FailOpen = false;  // a machine without a sound device
    bool IsOpen = false;
    int OpenCount = 0;      // successful opens
    int LiveVoices = 0;     // voices not yet destroyed

private:
    friend class THeadlessVoice;
    TClock& Clock;
};
