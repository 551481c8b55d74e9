# What the real-window tests share, sourced by each: a game folder of its own, a display
# of its own under Xvfb with a window manager, the game started from another working
# directory, photos and their checks. Every process started here ends with the script.
#   source window_session.sh PATH/TO/vostrane OUTPUT_DIR
program=$1
out=${2:-.}
work=$(mktemp -d /tmp/vostrane-window-XXXXXX)
xvfb_pid=""; wm_pid=""; game_pid=""
cleanup() {
    for pid in $game_pid $wm_pid $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$work/game.log" ] && tail -n 20 "$work/game.log" >&2; exit 1; }
# A command that fails on its own (xdotool on a window that is gone, say) tells where, with
# the game's output, as a failed check does.
set -E
trap 'fail "line $LINENO of $(basename "$0"): $BASH_COMMAND"' ERR

# The game folder: the program copied (its folder is the program folder), the rest of
# the open data linked in.
game=$work/game
mkdir -p "$game"
cp "$program" "$game/vostrane"
for entry in "$(dirname "$program")"/*; do
    name=$(basename "$entry")
    case "$name" in vostrane|setup|Vostrane.set|Vostrane.err) ;; *) ln -s "$entry" "$game/$name" ;; esac
done

# The display, with a window manager and a coloured desktop to tell the game apart.
source "$(dirname "${BASH_SOURCE[0]}")/x_display.sh"

# Leak reports are off for the real program only: the system's display and message-bus
# libraries keep allocations to the end by design (the game's own code is leak-checked
# by the headless tests); every other sanitizer check stays.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

# Starts the game (with the arguments given, if any) from another working directory and
# waits for its window ($window).
start_game() {
    (cd / && exec "$game/vostrane" "$@") >"$work/game.log" 2>&1 &
    game_pid=$!
    # The window the game keeps: one it replaced while starting is gone by then.
    window=""
    for _ in $(seq 40); do
        window=$(xdotool search --name '^Vostrane$' 2>/dev/null | tail -n1 || true)
        if [ -n "$window" ]; then
            sleep 1.5
            xdotool getwindowname "$window" >/dev/null 2>&1 && break
        fi
        window=""
        sleep 0.5
    done
    [ -n "$window" ] || fail "no window appeared"
}

# The window manager's close (Alt+F4). The game closes on the key press, so its window may
# be gone before xdotool sends the key's release: that failure of xdotool is the close
# working; wait_game_end tells whether the game ended in order.
close_game() {
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    xdotool key --window "$window" alt+F4 2>/dev/null || true
}

# Waits up to ten seconds for the game to end; its exit status in $status.
wait_game_end() {
    status=""
    for _ in $(seq 100); do
        if ! kill -0 "$game_pid" 2>/dev/null; then
            wait "$game_pid" && status=0 || status=$?
            break
        fi
        sleep 0.1
    done
    [ -n "$status" ] || fail "the game did not end: $1"
    game_pid=""
}

# Photographs the screen as $out/real_window_NAME.png.
shot() { /usr/bin/import -window root "$out/real_window_$1.png"; echo "screenshot: $out/real_window_$1.png"; }
mean() { /usr/bin/convert "$1" -colorspace Gray -format '%[fx:mean]' info:; }
not_black() { awk -v m="$(mean "$out/real_window_$1.png")" 'BEGIN { exit !(m > 0.03) }' || fail "$2 is black"; }
# Photographs the screen until it is not black (a fade-in, a slow start), for up to ten
# seconds.
wait_not_black() {
    for _ in $(seq 20); do
        shot "$1" >/dev/null
        awk -v m="$(mean "$out/real_window_$1.png")" 'BEGIN { exit !(m > 0.03) }' && { echo "screenshot: $out/real_window_$1.png"; return 0; }
        sleep 0.5
    done
    fail "$2 is black"
}
# Pixels that differ (by more than 5 %) between two photos inside a rectangle WxH+X+Y.
changed_pixels() {
    /usr/bin/convert "$out/real_window_$1.png" -crop "$3" +repage "$work/a.png"
    /usr/bin/convert "$out/real_window_$2.png" -crop "$3" +repage "$work/b.png"
    local n
    n=$(/usr/bin/compare -metric AE -fuzz 5% "$work/a.png" "$work/b.png" null: 2>&1 || true)
    echo "${n%%.*}"
}
# A click at a point of the screen, after the mouse has rested there.
click_at() { xdotool mousemove "$1" "$2"; sleep 0.3; xdotool click 1; sleep "${3:-1.5}"; }
# The colour of a screen point of a photo, as "R G B".
pixel() { /usr/bin/convert "$out/real_window_$1.png" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info:; }
# Waits up to two minutes on the loading screen, photographed as NAME, until the battle has
# loaded: the last cell of the progress strip is lit (orange, not the dark of an empty
# cell); the sanitizer build takes its time.
wait_battle_loaded() {
    local r g b
    for _ in $(seq 120); do
        shot "$1" >/dev/null
        read -r r g b <<<"$(pixel "$1" 883 581)"
        [ "$r" -gt 150 ] && [ "$b" -lt 120 ] && break
        sleep 1
    done
    [ "$r" -gt 150 ] || fail "the battle did not finish loading (last progress cell $r $g $b)"
    echo "screenshot: $out/real_window_$1.png"
}
