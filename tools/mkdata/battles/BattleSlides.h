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

// The page under every slide, the menus' sheet on the oak table (MenuArt::Page at 640x480,
// scaled to the width): drawn once and copied under each slide, since it is the same for all.
void SlidePage(cairo_t* cr, int width, int height);

enum class TSlideKind { Intro, Victory, Defeat, Tie };

// Draws the slide over a width x height surface (640x480, 800x600, 1024x768; the layout is
// that of 640x480, scaled) on which the page already lies (SlidePage). Needs an open
// MenuArt::TSession.
void DrawBattleSlide(cairo_t* cr, int width, int height, const TSlideScene& scene, TSlideKind kind);

// A slide of the campaign as a whole: its places side by side, each framed as on a
// battle's slide with its caption under it, joined by the road's arrows from one to the
// next; the outcome's word (none for the campaign text between two battles) and at most
// two lines of ink under them.
struct TCampaignScene {
    std::string Title; // code page 1250, as every text here
    struct TPlace {
        std::string Caption;
        const TSequenceFrame* Ground;
        std::vector<TSlideScene::TMark> Armies;
    };
    std::vector<TPlace> Places; // 1 to 4
    std::string Word;
    std::vector<std::string> Lines;
};

// The ground picture shrunk to the width (its height in proportion), filtered as the
// slides filter it: the campaign's small places are drawn from it, cheaply.
TSequenceFrame ShrunkGround(const TSequenceFrame& ground, int width);

// Intro is the campaign text's look (the road ahead); Victory, Defeat and Tie the end's.
// Drawn over the page (SlidePage). Needs an open MenuArt::TSession.
void DrawCampaignSlide(cairo_t* cr, int width, int height, const TCampaignScene& scene,
                       TSlideKind kind);
