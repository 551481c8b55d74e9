#!/usr/bin/env bash
# The real game in a real window: under Xvfb with a window manager, started from another
# working directory, it shows one window over the whole screen, plays its intro (skipped
# by a key, then a click) and opens the menu; a close request through the window manager
# (Alt+F4) ends it in order, with the settings file written back. Started again, its
# menu works as a player uses it, and its quit screen ends it.
#   real_window_test.sh PATH/TO/vostrane OUTPUT_DIR
set -euo pipefail
source "$(dirname "$0")/window_session.sh"

# Settings: 24 bits, 800x600, music off in the file but at volume 70 (the game switches it
# on), reserved bytes 0x11.. to see them kept.
printf '\x18\x00\x00\x00\x20\x03\x00\x00\x58\x02\x00\x00\x11\x22\x33\x44\x01\x01\x01\x55' >"$game/Vostrane.set"
printf '\x44\xac\x00\x00\x10\x00\x00\x00\x01\x00\x01\x66\x46\x00\x00\x00\x64\x00\x00\x00\x77\x00\x00\x00' >>"$game/Vostrane.set"
[ "$(stat -c %s "$game/Vostrane.set")" = 44 ] || fail "fixture is not 44 bytes"

start_game
geometry=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}')
[ "$geometry" = "1024x768" ] || fail "the window is $geometry, not the whole 1024x768 screen"

# The intro: its video plays at once; Return skips it, the slide that follows waits for
# a click, and the menu opens. Each step is photographed and must not be black.
wait_not_black intro "the intro video"
xdotool key --window "$window" Return
sleep 1.5
shot slide
not_black slide "the intro slide"
click_at 512 384
shot menu
not_black menu "the menu"
# The desktop's colour must not show anywhere: the window covers the screen.
desktop=$(/usr/bin/convert "$out/real_window_menu.png" -format %c histogram:info:- | grep -ci '#3060A0' || true)
[ "$desktop" = 0 ] || fail "the desktop shows beside the game's window"

# The window manager's close.
close_game
wait_game_end "after the close request"
cat "$work/game.log"
[ "$status" = 0 ] || fail "the game ended with status $status"

# Written back: music on (offset 29), reserved bytes kept, 44 bytes.
[ "$(stat -c %s "$game/Vostrane.set")" = 44 ] || fail "the settings file is not 44 bytes"
bytes=$(od -An -tx1 -v "$game/Vostrane.set" | tr -d ' \n')
[ "${bytes:58:2}" = 01 ] || fail "music was not switched on in the written settings ($bytes)"
[ "${bytes:24:8}" = 11223344 ] || fail "reserved bytes at 12 were not kept ($bytes)"
[ "${bytes:38:2}" = 55 ] || fail "reserved byte 19 was not kept"
[ "${bytes:62:2}" = 66 ] || fail "reserved byte 31 was not kept"
[ -f "$game/Vostrane.err" ] || fail "no error log in the program folder"
[ ! -e /Vostrane.err ] || fail "an error log appeared in the working directory"

# A second start, as a player uses the menu (the 640x480 menu fills the 1024x768 screen
# at 1.6 times its size): a button lights under the mouse, the graphics options take a
# new battle resolution, and the quit screen ends the game on a click.
start_game
wait_not_black intro_again "the intro video" # a Return before the intro plays would be lost
xdotool key --window "$window" Return
sleep 1.5
click_at 512 384
quit_button=366x60+330+520 # the Quit button of the main menu, on screen
xdotool mousemove 300 740
sleep 0.6
shot menu_dark
xdotool mousemove 512 548
sleep 0.6
shot menu_lit
changed=$(changed_pixels menu_dark menu_lit $quit_button)
[ "$changed" -gt 5000 ] || fail "the Quit button did not light under the mouse ($changed pixels changed)"
click_at 512 365   # Game menu
click_at 512 318   # Graphics options
click_at 442 198 1 # 640 x 480
shot graphics
click_at 810 686   # Back, to the main menu
click_at 512 548   # Quit
shot quit
not_black quit "the quit screen"
kill -0 "$game_pid" 2>/dev/null || fail "the game ended before the quit screen's click"
xdotool click 1
wait_game_end "after the quit screen's click"
[ "$status" = 0 ] || fail "the game ended with status $status after the quit screen"
bytes=$(od -An -tx1 -v "$game/Vostrane.set" | tr -d ' \n')
[ "${bytes:8:16}" = 80020000e0010000 ] || fail "the battle resolution 640 x 480 was not written ($bytes)"
echo "PASS"
