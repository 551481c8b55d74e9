// The sound device and its buffers: state kept here (volume, pan, format), playing and
// positions kept by the backend's voices.
#include "platform/DXSound.h"

#include <algorithm>
#include <fstream>

namespace {

// A wave file larger than this is refused before it is read: no wave of the game comes
// near it, and a hostile file cannot make the game allocate gigabytes.
constexpr std::streamoff MaxWaveFileSize = std::streamoff(1) << 30;

} // namespace

// Ties each buffer to at most one backend voice and keeps volume and pan in the buffer, so they
// outlast the voice and are applied again on the next load. Buffers list themselves with the
// device by raw pointer and take themselves off when destroyed. Closing the device walks that list
// to destroy the voices before the output closes, and destroying it also clears the buffers' back
// pointers, so either side may go first.
TSoundBuffer::TSoundBuffer(TDXSound& device) : Device(&device) { device.Buffers.push_back(this); }

TSoundBuffer::~TSoundBuffer() {
    Voice.reset();
    if (Device) std::erase(Device->Buffers, this);
}

void TSoundBuffer::Detach() {
    Voice.reset();
    DataSize = 0;
}

void TSoundBuffer::LoadFromMemory(std::span<const uint8_t> image) {
    // The old wave goes before any check, so each throw below leaves the buffer empty.
    Voice.reset();
    DataSize = 0;
    WaveFormat = TWaveFormat{};
    if (!Device || !Device->Initialized()) throw ESoundError("the sound device is not open");
    TWaveImage wave;
    std::string reason;
    if (!ParseWave(image, wave, &reason)) throw ESoundError("malformed wave: " + reason);
    std::unique_ptr<TSoundVoice> voice = Device->Output.CreateVoice(image.first(wave.ImageSize), wave);
    if (!voice) throw ESoundError("the sound device refused the wave");
    Voice = std::move(voice);
    WaveFormat = wave.Format;
    DataSize = uint32_t(wave.Data.size());
    Voice->SetVolume(CurrentVolume);
    Voice->SetPan(CurrentPan);
}

void TSoundBuffer::LoadFromFile(const std::string& path) {
    // Opened at the end so that tellg gives the size; the seek back to 0 is then needed before
    // reading.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw ESoundError("cannot open " + path);
    std::streamoff size = in.tellg();
    if (size < 0 || size > MaxWaveFileSize) throw ESoundError("cannot read " + path);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    if (!in) throw ESoundError("cannot read " + path);
    LoadFromMemory(bytes);
}

void TSoundBuffer::Play(bool loop) {
    if (Voice) Voice->Play(loop);
}

void TSoundBuffer::Stop() {
    if (Voice) Voice->Stop();
}

bool TSoundBuffer::Playing() const { return Voice && Voice->Playing(); }

uint32_t TSoundBuffer::Position() const { return Voice ? Voice->Position() : 0; }

void TSoundBuffer::SetPosition(uint32_t bytes) {
    if (Voice) Voice->SetPosition(bytes);
}

void TSoundBuffer::SetVolume(int32_t volume) {
    // Stored even without a voice, for the next load to apply; 500 becomes 0 and -20000 becomes
    // -10000.
    CurrentVolume = std::clamp(volume, VolumeSilent, VolumeFull);
    if (Voice) Voice->SetVolume(CurrentVolume);
}

void TSoundBuffer::SetPan(int32_t pan) {
    CurrentPan = std::clamp(pan, PanLeft, PanRight);
    if (Voice) Voice->SetPan(CurrentPan);
}

TDXSound::~TDXSound() {
    Finalize();
    // A buffer that outlives the device must not touch its list when destroyed; with the pointer
    // null, a later load throws instead.
    for (TSoundBuffer* buffer : Buffers) buffer->Device = nullptr;
}

void TDXSound::Initialize() {
    if (IsInitialized) return;
    std::string error;
    if (!Output.Open(error)) throw ESoundError("no sound device: " + error);
    IsInitialized = true;
}

void TDXSound::Finalize() {
    if (!IsInitialized) return;
    for (TSoundBuffer* buffer : Buffers) buffer->Detach();
    Output.Close();
    IsInitialized = false;
}
