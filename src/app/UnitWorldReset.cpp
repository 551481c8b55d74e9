// The one reset of the battle state: what a battle, a game or the program's run leaves
// behind goes back to its start values, so that the next battle starts as the first one
// of a fresh program does.
#include "app/UnitWorld.h"

#include "battlefield/UnitFX.h"
#include "battlefield/UnitGround.h"
#include "battlefield/UnitMap.h"
#include "battlefield/UnitSearchUnits.h"
#include "control/UnitControl.h"
#include "data/UnitCrypt.h"
#include "data/UnitRandom.h"
#include "media/UnitSound.h"
#include "panel/UnitPanel.h"
#include "sprites/UnitPhoto.h"
#include "units/UnitActive.h"

void TWorld::ResetBattle(TResetScope Scope) {
    // The battle's objects. The carried army is the campaign's: it stays for the next
    // battle and goes with the game.
    Active.ResetBattle(Scope == TResetScope::Battle);
    Map.ResetBattle();
    Ground.ResetBattle();
    FX.ResetBattle();
    Control.ResetBattle();
    Panel.ResetBattle();
    // The weather's and the control's values the searches read; the control's call for an
    // enemy coming into view is wiring, not state.
    const auto enemyCameIntoView = SearchConditions.EnemyCameIntoView;
    SearchConditions = SearchConditionsType{};
    SearchConditions.EnemyCameIntoView = enemyCameIntoView;
    // The ground's ambience tracks; the music list and the effect set are the menus' too.
    Sound.ClearExtras();
    // The program's start empties the sprite store itself (the sprite tables are loaded
    // again); from then on the sets registered before the first battle are the run's.
    if (Scope == TResetScope::Program)
        Photo.ForgetRunSets();
    else
        Photo.ReleaseBattleSets();
    // The battle frame's presentation on both display surfaces starts over.
    PresentAllAgain = false;
    FullSurface = nullptr;

    ResetGlobals(Scope);
    if (Scope == TResetScope::Program) {
        // The data reader's open file (a test may change what a file holds) and the
        // random generator, as at the start.
        ResetDataReader();
        RandSeed = 0;
    }
}
