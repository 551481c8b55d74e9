// The headless game shared by the benchmarks of a run, and the start of a battle in it.
#include "BenchGame.h"

#include "app/UnitWorld.h"
#include "data/UnitGlobal.h"
#include "data/UnitSettings.h"
#include "menu/UnitMenu.h"
#include "platform/DXDraw.h"
#include "sprites/UnitPhoto.h"

#include <memory>
#include <stdexcept>

TGameHarness& BenchGame() {
    static std::unique_ptr<TGameHarness> game;
    if (!game) {
        game = std::make_unique<TGameHarness>();
        if (!game->Start()) throw std::runtime_error("the headless game did not start");
    }
    return *game;
}

void StartBenchBattle(const std::string& Battle, const std::string& MapName) {
    TGameHarness& game = BenchGame();
    DXDraw = &game.Form->DXDrawComponent;
    Photo = TPhoto();
    Photo.LoadSpriteTables("Memory.dat");
    GameState = gsMenu;
    Settings.Width = 1024; // the battle's display, as the graphics options set it
    Settings.Height = 768;
    Menu.SwitchDisplay(1024, 768, 24);
    World.LoadBattle(Battle + ".dat");
    World.LoadBattleMap(MapName.empty() ? MapFile : MapName);
    CampaignSide = 0;
    World.StartBattleAfterIntro();
    game.MouseMove(512, 300); // away from the edges, where the view would scroll
    game.Tick(6);
    if (!IsBattleState(GameState) || DXDraw->Width() != 1024)
        throw std::runtime_error("the battle did not start at 1024x768 (state " + std::to_string(GameState) +
                                 ", width " + std::to_string(DXDraw->Width()) + ")");
}

void AdvanceBenchTick() {
    BenchGame().Backend.TestClock.Advance(50);
    StepTickCounters();
}
