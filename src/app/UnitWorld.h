// The world: the battle's logic tick, which calls every battle subsystem once in a fixed
// order, the battle frame, which composes the battlefield layer by layer, the loading and
// start of a battle (UnitWorldLoad.cpp), and the one reset of the battle state
// (UnitWorldReset.cpp).
#pragma once

#include "data/UnitGlobal.h"
#include "units/UnitActive.h"

#include <string>
#include <vector>

class TDirectDrawSurface;

class TWorld {
public:
    void LogicTick();
    // Composes the battle frame into the back buffer and presents it; with Restore the
    // sprites drawn over the background are taken off again afterwards.
    void Frame(bool Restore);

    // The battle's two load stages, with the menu's progress display: the battle's data
    // file (ground, control, map text, units' catalogue, ...), then its map file (views,
    // cells, armies, targets, vital hexes, the entry step). A file that cannot be read
    // raises, the loaders' exceptions pass through; so does a ground picture that cannot
    // be read (EInOutError), since the battle could not be shown without it.
    void LoadBattle(const std::string& BattleFileName);
    void LoadBattleMap(const std::string& MapName);
    // The battle begins after its intro: the sides by the campaign side byte, then as
    // BeginBattle. Leaves MoviePurpose, MouseButton and KeyCode at 0.
    void StartBattleAfterIntro();
    // The battle begins with the sides as they are: the units' start state (deployment or
    // battle view, TActive::StartDeployment), the map's sound start, visibility,
    // BattleRunning, the view centred on the local side, and the display in the battle's size.
    void BeginBattle();
    // The end of the campaign text: the next battle of the campaign (BattleFile) is loaded
    // onto the loading screen, whose start button begins it at once (battle kind 3). A
    // battle that cannot be loaded is logged and ends the campaign in the menu, its reason
    // on the main screen. Leaves MoviePurpose at 0.
    void LoadNextBattle();
    // A battle played by the computer on both sides (both of kind 4, side 1 in view): the
    // battle Name (its NAME.dat in the data folder, else a user battle NAME.dat with
    // NAME.map in the user folder) loaded as the menu loads one, in game mode Mode, each
    // side's reserve set down on the free hexes of its zone in reading order (no deployment
    // view waits for a player), begun in the battle view with its first turn, the generator
    // at Seed. The difficulty is even, since no side is the player's. A battle
    // that cannot be loaded raises, as LoadBattle does. UnitWorldComputer.cpp.
    // Carried, when given, is an army carried over from the battle before (as a campaign
    // carries it): it joins the reserve and is deployed with it.
    void StartComputerBattle(const std::string& Name, uint8_t Mode, uint32_t Seed,
                             const std::vector<ActiveDataType>& Carried = {});
    // Whether Name is a battle StartComputerBattle can find (its data file exists).
    static bool ComputerBattleExists(const std::string& Name);

    // Back to the menu, the one way out of a battle's end: the battle's state with the
    // campaign's (LeaveBattle), the main screen with the menu's music and effect set,
    // GameState 2, MoviePurpose 0.
    void ReturnToMenu();

    // The battle state back to its start values, for the scope: every unit's battle
    // object (units, map, ground, control, panel), the battle's ambience tracks and sprite
    // sets, the frame's state and the globals (ResetGlobals). The run's state (settings,
    // folders, the menus, the animation catalogue, the sound device and its effect set)
    // stays. The start-up resets with Program, every battle load with Battle, a battle
    // chosen from the list with Game, and so does every way out of a battle (LeaveBattle).
    void ResetBattle(TResetScope Scope);
    // A battle is left for the menu: its state goes, and the campaign with it.
    void LeaveBattle() { ResetBattle(TResetScope::Game); }

    // A frame presented whole reached only one of the two display surfaces the flip
    // alternates between; the first frame drawn on the other one is presented whole too,
    // or that surface would go on showing the picture of two frames before.
    bool PresentAllAgain = false;
    const TDirectDrawSurface* FullSurface = nullptr;
};

extern TWorld World;
