// The visual effects: the short-lived animations of a battle that are not units. Things
// that fly from a shooter to its target (straight or ballistic) and animations that play
// in place on a hex; an effect may start a follow-up when it arrives or at one of its
// frames, and it tells the units on its target hex when they may show being struck (at
// its start) and dying (at its end). The kinds come from the "[FX]" section.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Motions of a kind.
enum : uint8_t {
    fmStationary = 0, // plays in place
    fmStraight = 1,   // flies along the straight line
    fmBallistic = 2,  // flies along a parabola that falls onto the end point
};

// Orientations of a kind.
enum : uint8_t {
    foPerDirection = 0, // one set per direction 1..6; a flight's frame follows its progress
    foHeading = 1,      // one set whose frames are headings, clockwise from straight up
};

// One kind of effect (kinds are numbered from 1 in the order of the section's lines).
struct FXInfoType {
    std::string Name; // kept; no rule reads it
    std::string StartSound, EndSound;
    uint8_t Motion = fmStationary;
    uint8_t Orientation = foPerDirection;
    float Speed = 0;          // pixels a tick along the straight line
    float Gravity = 0;        // pixels a tick added to the vertical speed each tick (y grows down)
    uint8_t NextMode = 0;     // where a follow-up starts: 0 on the same path, 1 at the end point
    int32_t NextKind = 0;     // the follow-up's kind; below 1: none
    int32_t TriggerFrame = 0; // below 0: the follow-up starts on arrival; else at this frame
    std::array<std::string, 6> SetNames; // upper-cased; only slot 1 for orientation 1
    // Their indices in the sprite store; -1 for a slot without a set (no name, or a set
    // that cannot be loaded), which draws nothing and has a highest frame of 0.
    std::array<int32_t, 6> Sets{-1, -1, -1, -1, -1, -1};
};

// One running effect.
struct FXDataType {
    int32_t Kind = 0;      // 1-based kind; 0: finished (the slot is free)
    int32_t Direction = 0; // 1..6, chooses the set of a kind with one set per direction
    int32_t FromX = 0, FromY = 0, ToX = 0, ToY = 0; // battlefield pixels
    int32_t TargetColumn = -1, TargetRow = -1;      // the hex aimed at; -1, -1 for none
    float X = 0, Y = 0;                             // where it is now, battlefield pixels
    float VX = 0, VY = 0;                           // pixels a tick
    int32_t Frame = 0;
    // Ticks it has moved: a flight straight up or down measures its progress by them.
    int32_t Ticks = 0;
};

class TFX {
public:
    // A battle's effects and kinds belong to it: all back to the start.
    void ResetBattle() { *this = TFX(); }

    // The kinds: the battle file's own "[FX]" section (UserFolder for a user battle, else
    // DatFolder) when it has one, else DatFolder's "FX.dat". Raises EInOutError when the
    // file cannot be read.
    void LoadFXText(const std::string& BattleFileName);
    void ClearEffects() { FXList.clear(); }
    // Starts an effect of Kind; nothing for a kind outside 1..the number of kinds.
    void StartEffect(int32_t Kind, int32_t Direction, int32_t FromX, int32_t FromY, int32_t ToX,
                     int32_t ToY, int32_t TargetColumn, int32_t TargetRow);
    // Once per battle tick, after the units and before the weather.
    void FXTick();
    // The battle frame's first layer of record mode 1; only while the Effects setting is on.
    void DrawEffects();

    // The most effects that run at once: a chain of kinds that start each other on every
    // tick could otherwise grow without end. A start while all are running shows nothing
    // and releases its target hex at once, so no unit waits for it.
    static constexpr size_t MaxRunningEffects = 1024;

    std::vector<FXInfoType> FXKinds;
    std::vector<FXDataType> FXList;
    // The effects list holds the kind (a start of any other starts nothing).
    bool HasKind(int32_t Kind) const { return KindOf(Kind) != nullptr; }

private:
    const FXInfoType* KindOf(int32_t Kind) const;
    void StartFollowUp(size_t Entry, const FXInfoType& K);
    // Which entries were running when the tick's pass began (the pass advances only them).
    std::vector<uint8_t> PassRunning;
};

// The set a kind draws in a direction: its direction's set (one set per direction), its
// one set (headings, and a kind of one set that plays in place whatever its direction),
// -1 for other orientations and directions outside 1..6.
int32_t FXSetOf(const FXInfoType& K, int32_t Direction);

extern TFX FX;
