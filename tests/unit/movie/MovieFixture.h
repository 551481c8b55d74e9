// Fixtures of the cut-scene tests: the headless platform with its test clock, a display,
// the tick timer, a sound device over the headless audio, and a media player over the
// headless or the FFmpeg movie backend, all wired into the game's globals as the main
// form wires them; small AVI headers, JPEG pictures and waves written by the test.
#pragma once

#include "data/UnitGlobal.h"
#include "media/SoundBank.h"
#include "media/UnitSound.h"
#include "platform/Application.h"
#include "platform/DXDraw.h"
#include "platform/DXSound.h"
#include "platform/DXTimer.h"
#include "platform/HeadlessAudio.h"
#include "platform/HeadlessBackend.h"
#include "platform/HeadlessMovie.h"
#include "platform/MediaPlayer.h"

#include "../TempFolder.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

// Little-endian bytes of a file being built.
struct TBytes {
    std::vector<uint8_t> Data;
    TBytes& Tag(const char* t) {
        Data.insert(Data.end(), t, t + 4);
        return *this;
    }
    TBytes& U32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            Data.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    TBytes& Append(const std::vector<uint8_t>& more) {
        Data.insert(Data.end(), more.begin(), more.end());
        return *this;
    }
};

// The start of an AVI file: the header list with the main header and one video stream
// header, then an empty "movi" list. Enough for the headless movie backend.
inline std::vector<uint8_t> AviHeader(uint32_t frames, uint32_t microSecPerFrame,
                                      uint32_t width = 320, uint32_t height = 240,
                                      uint32_t scale = 0, uint32_t rate = 0) {
    TBytes avih;
    avih.U32(microSecPerFrame)
        .U32(0)
        .U32(0)
        .U32(0)
        .U32(frames)
        .U32(0)
        .U32(1)
        .U32(0)
        .U32(width)
        .U32(height);
    for (int i = 0; i < 4; ++i)
        avih.U32(0);
    TBytes strh;
    strh.Tag("vids").Tag("MJPG").U32(0).U32(0).U32(0).U32(scale).U32(rate).U32(0).U32(frames);
    for (int i = 0; i < 5; ++i)
        strh.U32(0);
    TBytes strl;
    strl.Tag("strl").Tag("strh").U32(uint32_t(strh.Data.size())).Append(strh.Data);
    TBytes hdrl;
    hdrl.Tag("hdrl").Tag("avih").U32(uint32_t(avih.Data.size())).Append(avih.Data);
    hdrl.Tag("LIST").U32(uint32_t(strl.Data.size())).Append(strl.Data);
    TBytes movi;
    movi.Tag("movi");
    TBytes body;
    body.Tag("AVI ").Tag("LIST").U32(uint32_t(hdrl.Data.size())).Append(hdrl.Data);
    body.Tag("LIST").U32(uint32_t(movi.Data.size())).Append(movi.Data);
    TBytes file;
    file.Tag("RIFF").U32(uint32_t(body.Data.size())).Append(body.Data);
    return file.Data;
}

// A JPEG of one colour, through libjpeg-turbo's encoder.
inline std::vector<uint8_t> SolidJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b,
                                      int subsampling = TJSAMP_444, int flags = 0) {
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = r;
        rgb[i + 1] = g;
        rgb[i + 2] = b;
    }
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    int result = tjCompress2(tj, rgb.data(), width, width * 3, height, TJPF_RGB, &out, &size,
                             subsampling, 95, flags);
    std::vector<uint8_t> bytes;
    if (result == 0) bytes.assign(out, out + size);
    tjFree(out);
    tjDestroy(tj);
    return bytes;
}

// One second of silence at 8000 frames a second, 8-bit mono.
inline std::vector<uint8_t> SilentWave(uint32_t frames = 8000) {
    TWaveFormat format;
    format.Channels = 1;
    format.SamplesPerSec = 8000;
    format.BitsPerSample = 8;
    std::vector<uint8_t> data(frames, 0x80);
    return EncodeWave(format, data);
}

// The platform of a test: the application on the headless backend, a display of the
// menus' size, the timer, a sound device, and the globals pointing at them.
class PlatformTest : public ::testing::Test {
protected:
    PlatformTest()
        : Backend("/nonexistent/vostrane"), Display(Backend), Audio(Backend.TestClock),
          Device(Audio) {
        Application.Initialize(Backend);
    }

    void SetUp() override {
        Display.Display = {24, 640, 480};
        Display.Initialize();
        DXDraw = &Display;
        DXTimer = &Timer;
        DXSound = &Device;
        Timer.OnTimer = [this](int) { ++Ticks; };
    }
    void TearDown() override {
        Sound.ReleaseSound();
        DXDraw = nullptr;
        DXTimer = nullptr;
        DXSound = nullptr;
        MediaPlayer = nullptr;
    }

    TClock& Clock() { return Backend.TestClock; }
    int64_t Now() { return Backend.TestClock.SteadyMs(); }

    // Runs the message loop as the game does, idling on the clock, until done says so or
    // the time limit passes. Returns the time it took.
    int64_t RunUntil(const std::function<bool()>& done, int64_t limitMs) {
        int64_t start = Now();
        while (!done() && Now() - start < limitMs)
            Application.HandleMessage(true);
        return Now() - start;
    }

    void PostKey(uint16_t key) {
        TPlatformEvent e;
        e.Type = TPlatformEvent::Kind::KeyDown;
        e.Key = key;
        Backend.Post(e);
    }
    void PostClick(int x, int y) {
        TPlatformEvent e;
        e.Type = TPlatformEvent::Kind::MouseDown;
        e.Button = TMouseButton::mbLeft;
        e.X = x;
        e.Y = y;
        Backend.Post(e);
        e.Type = TPlatformEvent::Kind::MouseUp;
        Backend.Post(e);
    }

    THeadlessBackend Backend;
    TDXDraw Display;
    TDXTimer Timer;
    THeadlessAudio Audio;
    TDXSound Device;
    int Ticks = 0;
};
