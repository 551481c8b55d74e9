# A display of its own for a real-window test: Xvfb at 1024x768 with a window manager and
# a coloured desktop (#3060a0) to tell the program's windows apart. Sourced after $work
# and fail() exist; sets DISPLAY, xvfb_pid and wm_pid for the script's cleanup.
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
