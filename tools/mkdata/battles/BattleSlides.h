// The pictures of a battle's cut-scene slides, in the look of the menus: the parchment
// sheet on the oak table, the battle's name as a screen title, and the place itself, the
// battle's own ground picture, framed like a painted map with the two armies' shields where
// they take the field. Closing slides add the outcome over the picture.
#pragma once

#include "sprites/SequenceFile.h"

#include <cairo.h>

#include <string>
#include <vector>

struct TSlideScene {
    std::string Title;            // code page 1250
    const TSequenceFrame* Ground; // frame 0 of the ground set: the whole battlefield
    struct TMark {
        int Side;    // 1 the Kingdom, 2 the Order
        double X, Y; // battlefield pixels
    };
    std::vector<TMark> Armies;      // where each side's view starts
    std::vector<std::string> Lines; // at most two lines of ink under the picture (cp1250)
};

enum class TSlideKind { Intro, Victory, Defeat };

// Draws the slide over a width x height surface (640x480, 800x600, 1024x768; the layout is
// that of 640x480, scaled). Needs an open MenuArt::TSession.
void DrawBattleSlide(cairo_t* cr, int width, int height, const TSlideScene& scene, TSlideKind kind);
