#!/usr/bin/env bash
# The computer against itself in the real program's window: started with
# --computer-battle, the game plays its intro (skipped by a key and a click) and then,
# without a click on the menu, the battle with both computers moving; a close request ends
# it in order, with no loading error in the log.
#   computer_battle_window_test.sh PATH/TO/vostrane OUTPUT_DIR
set -euo pipefail
source "$(dirname "$0")/window_session.sh"

# The settings of the "optimal" preset at 1024x768 with 24 bits, music and sound on.
printf '\x18\x00\x00\x00\x00\x04\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x01\x01\x01\x00' >"$game/Vostrane.set"
printf '\x44\xac\x00\x00\x10\x00\x00\x00\x01\x01\x01\x01\x64\x00\x00\x00\x64\x00\x00\x00\x00\x00\x00\x00' >>"$game/Vostrane.set"

start_game --computer-battle P001s --mode 0 --seed 5
wait_not_black cb_intro "the intro video"
xdotool key --window "$window" Return
sleep 1.5
click_at 512 384 3
# The battle loads and begins by itself: the battlefield is drawn and, a few seconds on,
# the armies have moved on it (the first turn is the computer's on both sides).
shot cb_battle_start
not_black cb_battle_start "the battle"
sleep 8
shot cb_battle_later
moved=$(changed_pixels cb_battle_start cb_battle_later 1024x600+0+0)
echo "pixels changed over the battlefield: $moved"
[ "$moved" -gt 2000 ] || fail "nothing moved on the battlefield ($moved pixels)"
grep -q "cannot be loaded" "$work/game.log" && fail "the battle did not load"

close_game
wait_game_end "after the close request"
cat "$work/game.log"
[ "$status" = 0 ] || fail "the game ended with status $status"
! grep -qi "error" "$game/Vostrane.err" || fail "the error log has errors: $(cat "$game/Vostrane.err")"
echo "PASS"
