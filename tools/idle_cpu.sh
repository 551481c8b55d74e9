#!/usr/bin/env bash
# How much of one core the real game uses while nobody plays: in the main menu and on the
# battlefield of the first battle with nothing ordered, at 1024x768 and 24 bits, under
# Xvfb with a window manager. The figure is the game's user and system time over the
# measured seconds (from /proc/PID/stat), beside the X server's. A measurement for
# docs/benchmarks.md, not a test: it prints the figures and never fails on them.
#   tools/idle_cpu.sh PATH/TO/vostrane [SECONDS] [OUTPUT_DIR]
set -euo pipefail
seconds=${2:-20}
# The game folder links the program's data: the path must hold from any directory.
source "$(dirname "$0")/../tests/integration/window_session.sh" "$(realpath "$1")" "${3:-$(mktemp -d /tmp/vostrane-idle-XXXXXX)}"

mkdir -p "$out"

# The settings: 24 bits, battles at 1024x768, music and sound on (the machine may have no
# sound device; the game then runs silent).
printf '\x18\x00\x00\x00\x00\x04\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x01\x01\x01\x00' >"$game/Vostrane.set"
printf '\x44\xac\x00\x00\x10\x00\x00\x00\x01\x01\x01\x01\x64\x00\x00\x00\x64\x00\x00\x00\x00\x00\x00\x00' >>"$game/Vostrane.set"

ticks_per_second=$(getconf CLK_TCK)
# User plus system time of a process in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Measures both processes over $seconds and prints "WHAT: game N % of a core, X server M %".
measure() {
    local g0 x0 t0 g1 x1 t1
    g0=$(cpu_ticks "$game_pid"); x0=$(cpu_ticks "$xvfb_pid"); t0=$(date +%s.%N)
    sleep "$seconds"
    g1=$(cpu_ticks "$game_pid"); x1=$(cpu_ticks "$xvfb_pid"); t1=$(date +%s.%N)
    awk -v what="$1" -v g=$((g1 - g0)) -v x=$((x1 - x0)) -v t0="$t0" -v t1="$t1" -v hz="$ticks_per_second" \
        'BEGIN { s = t1 - t0; printf "%s: game %.1f %% of a core, X server %.1f %% (%.1f s)\n", what, 100 * g / hz / s, 100 * x / hz / s, s }'
}

start_game
echo "game process $game_pid (for a profiler: perf record -g -p $game_pid)"
wait_not_black idle_intro "the intro video"
xdotool key --window "$window" Return
sleep 1.5
click_at 512 384 # the intro's slide
# The pointer rests where no button lights.
xdotool mousemove 300 740
sleep 3
shot idle_menu
measure "idle main menu"

click_at 504 272 2 # New battle
click_at 300 186   # the list of battles
click_at 240 248 1 # its first row
click_at 810 686 1 # Start: loading and briefing
wait_battle_loaded idle_briefing
click_at 810 686 3 # Start: the battle's intro slide
click_at 512 384 4 # the battle begins
# The pointer rests in the middle of the battlefield, away from the scrolling edges.
xdotool mousemove 512 300
sleep 3
shot idle_battle
measure "idle battlefield"
echo "photos in $out"
close_game
wait_game_end "after the close request"
