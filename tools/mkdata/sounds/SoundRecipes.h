// The recipes of the game's sounds: the battle's effect set (FX.snd), the menu's (Menu.snd)
// and the looping ambience of each ground (Extra.snd). A recipe is a name as the tables
// use it (at most 11 characters), one line on what it is, and the code that makes it.
#pragma once

#include "sounds/Synth.h"

#include <span>

// Effects are mono at this rate; ambience is stereo at the sound device's own rate, so
// that no resampling at load touches its loop seam.
constexpr double EffectRate = 22050;
constexpr double AmbienceRate = 44100;
constexpr double SoundPeakDb = -3;

struct TEffectRecipe {
    const char* Name;
    const char* What;
    synth::TSignal (*Make)(synth::TRandom& rng, double rate);
    bool Loop; // played looping (weather): made as a seamless loop, not faded in or out
};

struct TAmbienceRecipe {
    const char* Name;
    const char* What;
    double Seconds;
    synth::TStereo (*Make)(synth::TRandom& rng, double rate, double seconds);
};

std::span<const TEffectRecipe> BattleEffects();
std::span<const TEffectRecipe> MenuEffects();
std::span<const TAmbienceRecipe> Ambiences();

// The finished sound: seeded by its name, DC taken out, a one-shot's ends at 0, the peak
// at SoundPeakDb.
synth::TSignal MakeEffect(const TEffectRecipe& recipe);
synth::TStereo MakeAmbience(const TAmbienceRecipe& recipe);
