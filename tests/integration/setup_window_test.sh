#!/usr/bin/env bash
# The configuration dialog in a real window: under Xvfb with a window manager it shows its
# 294x251 form, centred, with the explanation wrapped above the presets; "Minimum" then
# "Save" writes the Minimum bytes into the working directory, confirms, and ends the
# program once the confirmation is closed. Started in a folder it may not write into, it
# shows an error box instead and stays open.
#   setup_window_test.sh PATH/TO/setup OUTPUT_DIR   (screenshots go to OUTPUT_DIR)
set -euo pipefail
program=$1
out=${2:-.}
work=$(mktemp -d /tmp/vostrane-setup-XXXXXX)
xvfb_pid=""; wm_pid=""; setup_pid=""
cleanup() {
    for pid in $setup_pid $wm_pid $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The Minimum preset, field by field in file order.
minimum=1800000080020000e0010000000000000001010044ac00001000000001000101000000006400000064000000

# A display of its own, with a window manager, and a coloured desktop.
source "$(dirname "$0")/x_display.sh"

# Leak reports are off for these runs only: the toolkit and its system libraries keep
# allocations to the end by design (the save itself is leak-checked by the unit tests);
# every other sanitizer check stays.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

# The program's visible windows named "Configuration": the form, and its message box.
windows() { xdotool search --onlyvisible --name '^Configuration$' 2>/dev/null || true; }
wait_windows() { # COUNT: waits until that many are shown
    for _ in $(seq 100); do
        [ "$(windows | wc -l)" = "$1" ] && return 0
        sleep 0.1
    done
    fail "expected $1 window(s) named Configuration, found: $(windows | tr '\n' ' ')"
}
info() { xwininfo -id "$1" | awk -v key="$2" -F': *' '$1 ~ key {print $2; exit}'; }
click() { # WINDOW X Y, relative to the window's client area
    xdotool mousemove --window "$1" "$2" "$3" sleep 0.3 click 1
}
# The message box over the form: a dialog that belongs to it.
message_box() { # FORM
    wait_windows 2
    local box
    box=$(windows | grep -vx "$1" | head -n1)
    xprop -id "$box" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DIALOG ||
        fail "the message box is not a dialog window"
    [ "$(xprop -id "$box" WM_TRANSIENT_FOR | grep -o '0x[0-9a-f]*')" = "$(printf '0x%x' "$1")" ] ||
        fail "the message box does not belong to the form"
    echo "$box"
}
# Dark pixels (text) in a region of a picture, as a fraction.
ink() { # PICTURE WxH+X+Y
    /usr/bin/convert "$1" -crop "$2" +repage -colorspace Gray -threshold 50% -negate \
        -format '%[fx:mean]' info:
}
start() { # FOLDER [RUNNER...]: the program with that working directory, in the background
    local folder=$1
    shift
    (cd "$folder" && exec "$@" "$program") >>"$work/setup.log" 2>&1 &
    setup_pid=$!
}

# Run 1: from a working directory of its own.
run=$work/run
mkdir "$run"
start "$run"
form=$(timeout 20 xdotool search --sync --onlyvisible --name '^Configuration$' | head -n1) ||
    fail "no window appeared"
sleep 1
size="$(info "$form" Width)x$(info "$form" Height)"
[ "$size" = 294x251 ] || fail "the form is $size, not 294x251"
x=$(info "$form" 'Absolute upper-left X')
y=$(info "$form" 'Absolute upper-left Y')
# Centred, give or take the window manager's frame and title bar.
[ $(( x - (1024 - 294) / 2 )) -ge -8 ] && [ $(( x - (1024 - 294) / 2 )) -le 8 ] &&
    [ $(( y - (768 - 251) / 2 )) -ge -8 ] && [ $(( y - (768 - 251) / 2 )) -le 32 ] ||
    fail "the form at $x,$y is not centred"

shot=$out/setup_form.png
/usr/bin/import -window root "$shot"
echo "screenshot: $shot"
# The explanation (16,14, 252 wide) is wrapped inside its width: text in it, none to its
# right, and it ends above the first radio button (y 78). Its text lines are counted
# from the rows that hold ink.
label_rows=$(/usr/bin/convert "$shot" -crop "252x64+$((x + 16))+$((y + 14))" +repage \
    -colorspace Gray -threshold 50% -negate -scale '1x64!' -depth 8 txt:- |
    awk -F'[(,)]' 'NR > 1 {print ($3 > 0) ? 1 : 0}' | tr -d '\n')
lines=$(echo "$label_rows" | grep -o '1\+' | wc -l)
[ "$lines" = 2 ] || fail "the explanation shows $lines lines, not 2 ($label_rows)"
[ "$(ink "$shot" "24x50+$((x + 269))+$((y + 14))")" = 0 ] || fail "the explanation runs past its width"
[ "$(ink "$shot" "294x8+$x+$((y + 68))")" = 0 ] || fail "the explanation reaches the radio buttons"
[ "$(ink "$shot" "180x70+$((x + 90))+$((y + 78))")" != 0 ] || fail "no radio buttons are drawn"
[ "$(ink "$shot" "75x25+$((x + 109))+$((y + 171))")" != 0 ] || fail "no Save button is drawn"

click "$form" 100 115 # "Minimum"
click "$form" 146 183 # "Save"
box=$(message_box "$form")
sleep 0.5
shot=$out/setup_saved.png
/usr/bin/import -window root "$shot"
echo "screenshot: $shot"
kill -0 "$setup_pid" 2>/dev/null || fail "the program ended before the confirmation was closed"

xdotool windowactivate --sync "$box" 2>/dev/null || true
xdotool key Return
status=""
for _ in $(seq 150); do
    if ! kill -0 "$setup_pid" 2>/dev/null; then
        wait "$setup_pid" && status=0 || status=$?
        break
    fi
    sleep 0.1
done
[ -n "$status" ] || fail "the program did not end after the confirmation"
setup_pid=""
[ "$status" = 0 ] || { cat "$work/setup.log"; fail "the program ended with status $status"; }
[ "$(ls -A "$run")" = Vostrane.set ] || fail "the working directory holds: $(ls -A "$run")"
bytes=$(od -An -tx1 -v "$run/Vostrane.set" | tr -d ' \n')
[ "$bytes" = "$minimum" ] || fail "Vostrane.set is $bytes, not the Minimum preset"

# Run 2: a working directory it may not write into. Root writes through the permission
# bits, so a root run gives up that power first.
locked=$work/locked
mkdir "$locked"
chmod 555 "$locked"
runner=()
if [ "$(id -u)" = 0 ]; then
    runner=(setpriv --inh-caps=-dac_override,-dac_read_search
            --bounding-set=-dac_override,-dac_read_search)
fi
start "$locked" "${runner[@]}"
form=$(timeout 20 xdotool search --sync --onlyvisible --name '^Configuration$' | head -n1) ||
    fail "no window appeared in the second run"
sleep 1
click "$form" 146 183 # "Save", with Optimal checked from the start
box=$(message_box "$form")
sleep 0.5
shot=$out/setup_error.png
/usr/bin/import -window root "$shot"
echo "screenshot: $shot"
[ -z "$(ls -A "$locked")" ] || fail "a file appeared in the read-only folder"
# The error box is not the confirmation: closing it leaves the form open.
xdotool windowactivate --sync "$box" 2>/dev/null || true
xdotool key Return
wait_windows 1
[ "$(windows)" = "$form" ] || fail "the form is gone after the error"
sleep 0.5
kill -0 "$setup_pid" 2>/dev/null || fail "the program ended after a failed save"
kill "$setup_pid"
wait "$setup_pid" 2>/dev/null || true
setup_pid=""
echo "PASS"
