#!/usr/bin/env bash
# Resident memory of the real game, measured as docs/benchmarks.md reports it: under Xvfb
# with a window manager (the real-window tests' session), the optimal settings at
# 800x600 in 24 bits, the intro skipped. Prints VmRSS, RssAnon and RssFile (kB) of the
# game's process every 20 s in the menu, then in the first battle of the list, then after
# each of ROUNDS battles entered and left (Esc, "Leave the battle"). Not run by CI.
#   memory_session.sh PATH/TO/vostrane OUTPUT_DIR [MENU_SAMPLES] [BATTLE_SAMPLES] [ROUNDS]
# With WRAP set (WRAP="heaptrack -o FILE", WRAP="strace -f -tt -e trace=openat -o FILE")
# the game runs under that program and is killed at the end, so the record holds what was
# in use then.
set -euo pipefail
menu_samples=${3:-6}; battle_samples=${4:-9}; rounds=${5:-0}
source "$(dirname "$0")/../integration/window_session.sh" "$(realpath "$1")" "$2"
printf '\x18\x00\x00\x00\x20\x03\x00\x00\x58\x02\x00\x00\x00\x00\x00\x00\x01\x01\x01\x00' >"$game/Vostrane.set"
printf '\x44\xac\x00\x00\x10\x00\x00\x00\x01\x01\x01\x01\x64\x00\x00\x00\x64\x00\x00\x00\x00\x00\x00\x00' >>"$game/Vostrane.set"
pixel() { /usr/bin/convert "$out/real_window_$1.png" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info:; }
if [ -n "${WRAP:-}" ]; then
    (cd / && exec $WRAP "$game/vostrane") >"$work/game.log" 2>&1 &
    game_pid=$!
    sleep 8
    window=$(xdotool search --name '^Vostrane$' | tail -n1)
    pid=$(pgrep -P "$game_pid" | tail -n1)
else
    start_game
    pid=$game_pid
fi
rss() { awk '/VmRSS|RssAnon|RssFile/ {printf "%s %s ", $1, $2} END {print ""}' "/proc/$pid/status"; }
wait_not_black intro "the intro" >/dev/null
xdotool key --window "$window" Return
sleep 1.5
click_at 512 384
sleep 3
for i in $(seq 0 "$menu_samples"); do
    echo "menu t=$((i * 20)) $(rss)"
    [ "$i" -lt "$menu_samples" ] && sleep 20
done
# The first battle of the list, loaded, its briefing and intro slide clicked away.
enter_battle() {
    click_at 504 272 2
    click_at 300 186
    click_at 240 248 1
    click_at 810 686 1
    for _ in $(seq 200); do
        shot briefing >/dev/null
        read -r r g b <<<"$(pixel briefing 883 581)"
        [ "$r" -gt 150 ] && [ "$b" -lt 120 ] && break
        sleep 1
    done
    click_at 810 686 3
    click_at 512 384 4
}
enter_battle
sleep 5
for i in $(seq 0 "$battle_samples"); do
    echo "battle t=$((i * 20)) $(rss)"
    [ "$i" -lt "$battle_samples" ] && sleep 20
done
for round in $(seq 1 "$rounds"); do
    xdotool key --window "$window" Escape
    sleep 1.5
    click_at 496 408 3 # the game menu's "Leave the battle"
    echo "round $round left $(rss)"
    [ "$round" -lt "$rounds" ] || break
    enter_battle
    sleep 20
    echo "round $((round + 1)) battle $(rss)"
done
if [ -n "${WRAP:-}" ]; then
    kill -9 "$pid"
    sleep 15
else
    close_game
    wait_game_end "after the close request"
fi
