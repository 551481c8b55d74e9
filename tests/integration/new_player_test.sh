#!/usr/bin/env bash
# A new player's way into a first battle, in the real game under Xvfb: the intro begins
# and is skipped, a battle is chosen from the list, its loading and briefing are watched,
# it is started, its intro slide is clicked away, and the battlefield with its armies
# fills the screen at the 800x600 of the settings. Every step is photographed.
#   new_player_test.sh PATH/TO/vostrane OUTPUT_DIR
set -euo pipefail
source "$(dirname "$0")/window_session.sh"

# The settings of the "optimal" preset at 800x600 with 24 bits, music and sound on.
printf '\x18\x00\x00\x00\x20\x03\x00\x00\x58\x02\x00\x00\x00\x00\x00\x00\x01\x01\x01\x00' >"$game/Vostrane.set"
printf '\x44\xac\x00\x00\x10\x00\x00\x00\x01\x01\x01\x01\x64\x00\x00\x00\x64\x00\x00\x00\x00\x00\x00\x00' >>"$game/Vostrane.set"

start_game
wait_not_black player_intro "the intro video"
xdotool key --window "$window" Return
sleep 1.5
click_at 512 384        # the intro's slide
click_at 504 272 2      # New battle
shot player_battles
click_at 300 186        # the list of battles opens
shot player_list
click_at 240 248 1      # its first row: The Ford on the Wkra
click_at 810 686 1      # Start: the loading screen with the briefing
shot player_loading
wait_battle_loaded player_briefing
click_at 810 686 3      # Start: the battle's intro slide
shot player_battle_intro
not_black player_battle_intro "the battle's intro"
click_at 512 384 4      # the slide ends, the battle begins
shot player_battle
not_black player_battle "the battlefield"
geometry=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}')
[ "$geometry" = "1024x768" ] || fail "the battle's window is $geometry, not the whole screen"
# A battlefield, not a menu: grass and woods make green the strongest colour, where the
# menus' parchment is red-brown.
green=$(/usr/bin/convert "$out/real_window_player_battle.png" -format '%[fx:mean.g > mean.r ? 1 : 0]' info:)
[ "$green" = 1 ] || fail "the screen after the battle's intro is not a battlefield"
# The error log stays empty on the way, but for the one line that says the game runs
# without sound on a machine that has no sound device; the sound library's own complaints
# about it stay off the terminal.
others=$(grep -v '^The game runs without sound (' "$game/Vostrane.err" | tr -d '\r' || true)
[ -z "$others" ] || fail "the error log says: $(printf '%s' "$others" | head -c 400)"
[ "$(grep -c 'without sound' "$game/Vostrane.err" || true)" -le 1 ] || fail "the log says more than once that there is no sound"
! grep -q 'ALSA lib' "$work/game.log" || fail "the terminal shows the sound library's errors"
kill -0 "$game_pid" 2>/dev/null || fail "the game ended in the battle"
close_game
wait_game_end "after the close request in the battle"
[ "$status" = 0 ] || fail "the game ended with status $status"
echo "PASS"
