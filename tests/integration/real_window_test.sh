#!/usr/bin/env bash
# The real game in a real window: under Xvfb with a window manager, started from another
# working directory, it shows one window over the whole screen, plays its intro (skipped
# by a key, then a click) and opens the menu; a close request through
# the window manager (Alt+F4) ends it in order, with the settings file written back.
#   real_window_test.sh PATH/TO/vostrane OUTPUT_DIR
set -euo pipefail
program=$1
out=${2:-.}
work=$(mktemp -d /tmp/vostrane-window-XXXXXX)
xvfb_pid=""; wm_pid=""; game_pid=""
cleanup() {
    for pid in $game_pid $wm_pid $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A game folder of its own: the program copied (its folder is the program folder), the
# rest of the open data linked in.
game=$work/game
mkdir -p "$game"
cp "$program" "$game/vostrane"
for entry in "$(dirname "$program")"/*; do
    name=$(basename "$entry")
    case "$name" in vostrane|setup|Vostrane.set|Vostrane.err) ;; *) ln -s "$entry" "$game/$name" ;; esac
done
# Settings: 24 bits, 800x600, music off in the file but at volume 70 (the game switches it
# on), reserved bytes 0x11.. to see them kept.
printf '\x18\x00\x00\x00\x20\x03\x00\x00\x58\x02\x00\x00\x11\x22\x33\x44\x01\x01\x01\x55' >"$game/Vostrane.set"
printf '\x44\xac\x00\x00\x10\x00\x00\x00\x01\x00\x01\x66\x46\x00\x00\x00\x64\x00\x00\x00\x77\x00\x00\x00' >>"$game/Vostrane.set"
[ "$(stat -c %s "$game/Vostrane.set")" = 44 ] || fail "fixture is not 44 bytes"

# A display of its own, with a window manager, and a coloured desktop to tell it apart.
exec 3<> "$work/displayfd" || true
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/displayfd" ] && break; sleep 0.1; done
display=":$(head -n1 "$work/displayfd")"
[ "$display" != ":" ] || fail "Xvfb did not start"
export DISPLAY=$display
openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
sleep 1
xsetroot -solid '#3060a0'

# Started from another working directory. Leak reports are off for this run only: the
# system's display and message-bus libraries keep allocations to the end by design (the
# game's own code is leak-checked by the headless tests); every other sanitizer check stays.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
(cd / && exec "$game/vostrane") >"$work/game.log" 2>&1 &
game_pid=$!
window=$(timeout 20 xdotool search --sync --name '^Vostrane$' | head -n1) || fail "no window appeared"
sleep 1.5
geometry=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}')
[ "$geometry" = "1024x768" ] || fail "the window is $geometry, not the whole 1024x768 screen"

# The intro: its video plays at once; Return skips it, the slide that follows waits for
# a click, and the menu opens. Each step is photographed and must not be black.
mean() { /usr/bin/convert "$1" -colorspace Gray -format '%[fx:mean]' info:; }
not_black() { awk -v m="$(mean "$1")" 'BEGIN { exit !(m > 0.03) }' || fail "$2 is black ($1)"; }
/usr/bin/import -window root "$out/real_window_intro.png"
not_black "$out/real_window_intro.png" "the intro video"
xdotool key --window "$window" Return
sleep 1.5
/usr/bin/import -window root "$out/real_window_slide.png"
not_black "$out/real_window_slide.png" "the intro slide"
xdotool mousemove 512 384 click 1
sleep 1.5

shot=$out/real_window.png
/usr/bin/import -window root "$shot"
not_black "$shot" "the menu"
# The desktop's colour must not show anywhere: the window covers the screen.
desktop=$(/usr/bin/convert "$shot" -format %c histogram:info:- | grep -ci '#3060A0' || true)
[ "$desktop" = 0 ] || fail "the desktop shows beside the game's window"
echo "screenshot: $shot"

# The window manager's close.
xdotool windowactivate --sync "$window" 2>/dev/null || true
xdotool key --window "$window" alt+F4
status=""
for _ in $(seq 100); do
    if ! kill -0 "$game_pid" 2>/dev/null; then
        wait "$game_pid" && status=0 || status=$?
        break
    fi
    sleep 0.1
done
[ -n "$status" ] || fail "the game did not end after the close request"
game_pid=""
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
(cd / && exec "$game/vostrane") >"$work/game2.log" 2>&1 &
game_pid=$!
window=$(timeout 20 xdotool search --sync --name '^Vostrane$' | head -n1) || fail "no window appeared the second time"
sleep 1.5
xdotool key --window "$window" Return
sleep 1.5
xdotool mousemove 512 384 click 1
sleep 1.5
quit_button=366x60+330+520 # the Quit button of the main menu, on screen
xdotool mousemove 300 740
sleep 0.6
/usr/bin/import -window root "$out/real_window_menu_dark.png"
xdotool mousemove 512 548
sleep 0.6
/usr/bin/import -window root "$out/real_window_menu_lit.png"
/usr/bin/convert "$out/real_window_menu_dark.png" -crop $quit_button +repage "$work/dark.png"
/usr/bin/convert "$out/real_window_menu_lit.png" -crop $quit_button +repage "$work/lit.png"
changed=$(/usr/bin/compare -metric AE -fuzz 5% "$work/dark.png" "$work/lit.png" null: 2>&1 || true)
[ "${changed%%.*}" -gt 5000 ] || fail "the Quit button did not light under the mouse ($changed pixels changed)"
xdotool mousemove 512 365 click 1   # Game menu
sleep 1.5
xdotool mousemove 512 318 click 1   # Graphics options
sleep 1.5
xdotool mousemove 442 198 click 1   # 640 x 480
sleep 1
/usr/bin/import -window root "$out/real_window_graphics.png"
xdotool mousemove 810 686 click 1   # Back, to the main menu
sleep 1.5
xdotool mousemove 512 548 click 1   # Quit
sleep 1.5
/usr/bin/import -window root "$out/real_window_quit.png"
not_black "$out/real_window_quit.png" "the quit screen"
kill -0 "$game_pid" 2>/dev/null || fail "the game ended before the quit screen's click"
xdotool click 1
status=""
for _ in $(seq 100); do
    if ! kill -0 "$game_pid" 2>/dev/null; then
        wait "$game_pid" && status=0 || status=$?
        break
    fi
    sleep 0.1
done
[ -n "$status" ] || fail "the quit screen's click did not end the game"
game_pid=""
[ "$status" = 0 ] || fail "the game ended with status $status after the quit screen"
bytes=$(od -An -tx1 -v "$game/Vostrane.set" | tr -d ' \n')
[ "${bytes:8:16}" = 80020000e0010000 ] || fail "the battle resolution 640 x 480 was not written ($bytes)"
echo "PASS"
