#!/usr/bin/env bash
# Inside the computer's namespace of a simulated LAN: a virtual X server, a private session bus
# and the accessibility bus of that session, the program on them, and read-window.py reading it
# as a screen reader would. Everything started here is ended here.
# Usage: atspi-session.sh QUERNET READ_WINDOW_PY
set -euo pipefail
program=$1
reader=$2

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

wait_for() {  # wait_for SECONDS CONDITION...
  local tries=$(($1 * 10))
  shift
  until "$@"; do
    ((tries-- > 0)) || return 1
    sleep 0.1
  done
}

display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
  display=$((display + 1))
done
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for 10 test -e "/tmp/.X11-unix/X$display" || { cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$display"

dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 \
  3>"$work/bus-address" 4>"$work/bus-pid"
wait_for 10 test -s "$work/bus-pid"
pids+=("$(cat "$work/bus-pid")")
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus-address")
export DBUS_SESSION_BUS_ADDRESS

# The accessibility bus of this session; it starts its registry daemon on demand.
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/bus-launcher.log" 2>&1 &
pids+=($!)

# Without a screen reader announced on the bus, Qt leaves its bridge off unless told.
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 &
pids+=($!)

status=0
timeout 120 /usr/bin/python3 "$reader" || status=$?
if [ "$status" -ne 0 ]; then
  echo "--- program output"; cat "$work/program.log"
  echo "--- accessibility bus"; cat "$work/bus-launcher.log"
fi
exit "$status"
