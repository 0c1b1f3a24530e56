#!/usr/bin/env bash
# The program starts under a real window manager on a 1024 by 768 screen and
# shows its window at the bottom-right corner, 203 by 412 with its frame, on
# top, with no maximise button. A screenshot is kept as an artifact.
set -euo pipefail
program=$1 artifacts=$2
source "$(dirname "$0")/lib.sh"
mkdir -p "$artifacts"

start_x 1024 768
fresh_home
start_app "$program"
id=$(wait_window Plenwick) || fail "no window named Plenwick"
sleep 0.5

bounds=$(outer_bounds "$id")
echo "outer bounds: $bounds"
[ "$bounds" = "821 328 203 412" ] || fail "expected outer bounds 821 328 203 412, got $bounds"
xprop -id "$id" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "window is not kept on top"
# Motif hints: functions and decorations without maximise.
read -r _ functions decorations _ < <(xprop -id "$id" _MOTIF_WM_HINTS | sed 's/.*= //; s/,//g')
(( (functions & 0x10) == 0 && (decorations & 0x40) == 0 )) || fail "window offers maximise"

import -window root "$artifacts/startup.png"
echo "screenshot: $artifacts/startup.png"

# Alt+F4 closes the program.
xdotool windowactivate --sync "$id" key --clearmodifiers alt+F4
for _ in $(seq 50); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$APP_PID" 2>/dev/null && fail "Alt+F4 did not end the program"
echo "PASS"
