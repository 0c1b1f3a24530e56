#!/usr/bin/env bash
# A task typed and not yet confirmed with Enter is kept however the program
# ends: Alt+F4 (the window manager's close), SIGTERM and SIGHUP. And File >
# Exit ends the program at once while the Synchronise dialog's Test still
# waits on a server.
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

# Test against a server that sends one byte a second, Cancel, then File >
# Exit, all from the keyboard: the program ends within a few seconds, not
# when the test's request would give up.
rm -rf "$XDG_DATA_HOME/plenwick"
start_hostile trickle
start_app "${NO_SECRET_STORE[@]}" "$program"
id=$(wait_window Plenwick) || fail "exit during a test: no window"
xdotool windowactivate --sync "$id"
sleep 0.3
# Alt+F opens File; up past Exit is Synchronise….
xdotool key --delay 200 alt+f Up Up Return
dialog=$(wait_window Synchronise) || fail "exit during a test: no Synchronise dialog"
xdotool windowactivate --sync "$dialog"
sleep 0.3
xdotool type --delay 15 "http://127.0.0.1:$HOSTILE_PORT/"
xdotool key Tab; xdotool type --delay 15 "me"
xdotool key Tab; xdotool type --delay 15 "secret"
# Tab reaches Test, Space presses it; Escape is Cancel.
xdotool key Tab space
until_ok grep -q PROPFIND "$E2E_TMP/hostile.out" || fail "exit during a test: Test asked the server nothing"
sleep 1
xdotool key Escape
sleep 0.5
xdotool search --onlyvisible --name '^Synchronise$' >/dev/null 2>&1 && fail "exit during a test: Cancel left the dialog"
xdotool windowactivate --sync "$id"
sleep 0.3
xdotool key --delay 200 alt+f Up Return
for _ in $(seq 50); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$APP_PID" 2>/dev/null && fail "File > Exit during a test did not end the program within 5 s"
echo "PASS"
