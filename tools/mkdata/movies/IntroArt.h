// The pictures of the intro cut-scene, drawn with cairo: the frames of the movie (the map
// of the land with the two hosts marching, the title, the dawn over the battlefield) and
// the slide that follows it. Everything is a function of the frame number alone.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>

constexpr int IntroWidth = 640, IntroHeight = 480;
constexpr int IntroFramesPerSecond = 15;
constexpr int IntroFrameCount = 240; // 16 seconds

class TIntroArt {
public:
    // fontDir: the folder of the DejaVu fonts.
    explicit TIntroArt(const std::string& fontDir);
    ~TIntroArt();
    TIntroArt(const TIntroArt&) = delete;
    TIntroArt& operator=(const TIntroArt&) = delete;

    // Draws frame 0..IntroFrameCount-1 over the whole IntroWidth x IntroHeight surface.
    void DrawFrame(cairo_t* cr, int frame);
    // The slide "Intro1" for a display of width x height (640x480, 800x600, 1024x768).
    void DrawSlide(cairo_t* cr, int width, int height);

    // The line the slide shows and its voice speaks.
    static const char* SlideLine();

    struct TState;

private:
    std::unique_ptr<TState> State;
};
