// The headless game for tests: a game folder of its own (made from the open data set,
// each file linked, so that a test can take one away or put its own in its place),
// the main form on the headless platform with the test clock, ticks run on demand, keys
// and clicks injected through the same handlers SDL events reach, and the display read
// back (and saved as PNG).
#pragma once

#include "app/UnitMain.h"
#include "platform/HeadlessAudio.h"
#include "platform/HeadlessBackend.h"
#include "platform/HeadlessMovie.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The state of the battle as named parts, each a 64-bit hash of its fields: the units,
// the reserve with the shops and the carried army, the units' settings and catalogue, the
// map's hexes with their marks, the rest of the map, the ground, the effects, the control,
// the panel, the battle's globals, the sprite store's sets and the sound's loaded names.
// Two states are alike when every part is. Left out: what follows the clock (the map's last reading
// of the time for its music countdown, the random generator) and the pointer's position.
using TBattleDigest = std::map<std::string, uint64_t>;
TBattleDigest BattleStateDigest();
// The units as both machines of a network battle must see them: each unit's side, hex,
// strength, morale, experience, ammunition, readiness, movement and attacks left, action
// and flags, in list order. Left out: what one machine alone shows (what it sees, what its
// player selected, animation and screen positions).
uint64_t UnitsStateDigest();
// The same fields as text, a line a unit, to show where two states part.
std::string UnitsStateText();

class TGameHarness {
public:
    // Makes a game folder: the open data set's files linked in, and the settings file
    // given (none when settings is empty).
    explicit TGameHarness(std::optional<std::vector<uint8_t>> settings = OptimalSettings());
    // The same with a sound device of the test's own (the game's SDL mixer, say) in place
    // of the headless one; it must outlive the harness.
    TGameHarness(std::optional<std::vector<uint8_t>> settings, TSoundBackend& sound);
    ~TGameHarness();
    TGameHarness(const TGameHarness&) = delete;
    TGameHarness& operator=(const TGameHarness&) = delete;

    static std::vector<uint8_t> OptimalSettings();

    // The start-up sequence; true when the game started (the settings were read). With
    // SkipCutScenes the intro is skipped as a player would skip it, by a key for each part.
    bool Start();
    // Runs in Start between the form's creation and the intro's first skip, when the
    // settings were read: where the program entry applies its command line.
    std::function<void()> OnCreated;
    // While set, every cut-scene part is skipped: a video by a key at once, a slide by a key
    // as soon as it waits for one. Tests of the cut-scenes clear it.
    bool SkipCutScenes = true;
    // Gives the folder's file name (a path below the folder) a content of its own instead
    // of the open data's link; RemoveFile takes it away.
    void PutFile(const std::string& name, const std::vector<uint8_t>& bytes);
    void RemoveFile(const std::string& name);
    // Runs n ticks: the clock moves to the timer's next tick and the loop runs once.
    void Tick(int n = 1);
    // One battle tick without its frame, for long runs that look at a frame now and then:
    // the clock moves to the timer's next tick, the timer counts from there, and the
    // battle's logic tick runs with the loop's handling of a way back to the menu; nothing
    // is drawn or presented, and the blink and step counters stand still. Outside the
    // battle's views, with the timer off or a message box that stops the game, a Tick.
    void TickWithoutFrame();
    // Ends the message loop and runs the shut-down sequence (once).
    void Stop();

    void KeyDown(uint16_t key, TShiftState shift = 0);
    void KeyUp(uint16_t key, TShiftState shift = 0);
    void Type(const std::string& text); // characters, as text input delivers them
    void MouseMove(int x, int y);
    void Click(int x, int y, TMouseButton button = TMouseButton::mbLeft);
    void Post(const TPlatformEvent& event);
    // A quick click (pressed and released before the next tick) in the middle of a region
    // of the menu screen shown, then a tick.
    void ClickMenuRegion(int32_t region);
    // Ticks until the menu screen has faded in; false when it does not within two seconds.
    bool SettleMenu();

    // The last frame shown, 0x00RRGGBB; 0 outside it.
    uint32_t ScreenPixel(int x, int y) const;
    bool SaveScreenshot(const std::string& path) const;

    std::string FilePath(const std::string& name) const { return Folder + "/" + name; }
    std::vector<uint8_t> ReadFile(const std::string& name) const;
    bool HasFile(const std::string& name) const;

    std::string Folder;
    THeadlessBackend Backend;
    THeadlessAudio Audio{Backend.Clock()};
    THeadlessMovieBackend Movies{Backend.TestClock};
    std::unique_ptr<TFormMain> Form;

private:
    void SkipPlayingCutScene();
    bool Stopped = false;
    bool Started = false;
};
