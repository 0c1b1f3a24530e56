#!/usr/bin/env bash
# A task typed and not yet confirmed with Enter is kept however the program
# ends: Alt+F4 (the window manager's close), SIGTERM and SIGHUP.
set -euo pipefail
program=$1 artifacts=$2
source "$(dirname "$0")/lib.sh"
mkdir -p "$artifacts"
E2E_FAILURE_SHOT="$artifacts/closing-failure.png"

start_x 1024 768
fresh_home
store="$XDG_DATA_HOME/plenwick/HKEY_LOCAL_MACHINE.reg"

type_line() { sleep 0.3; xdotool type --delay 15 "$1"; xdotool key Return; sleep 0.4; }

for way in alt+F4 TERM HUP; do
    rm -rf "$XDG_DATA_HOME/plenwick"
    start_app "$program"
    id=$(wait_window Plenwick) || fail "$way: no window"
    xdotool windowactivate --sync "$id"
    xdotool key ctrl+l; sleep 0.3; type_line "Home"
    # The task is typed, its editor still open.
    xdotool key ctrl+t; sleep 0.3; xdotool type --delay 15 "typed before $way"; sleep 0.3
    case $way in
    alt+F4) xdotool key alt+F4 ;;
    *) kill -"$way" "$APP_PID" ;;
    esac
    for _ in $(seq 50); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$APP_PID" 2>/dev/null && fail "$way did not end the program"
    grep -q "\"0\"=\"typed before $way\"" "$store" || fail "$way: the open edit was not saved"
    grep -q '"Name"="Home"' "$store" || fail "$way: Home was lost"
done
echo "PASS"
