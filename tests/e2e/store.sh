#!/usr/bin/env bash
# Lists, tasks and the window's bounds survive a restart exactly, with no
# drift by the frame's size; the first run writes the corner placement; a
# start, a desktop switch and the window going and coming back write
# nothing; and SIGTERM saves what was typed before the background save
# would have.
set -euo pipefail
program=$1 artifacts=$2
source "$(dirname "$0")/lib.sh"
mkdir -p "$artifacts"

start_x 1024 768
fresh_home
store="$XDG_DATA_HOME/plenwick/HKEY_LOCAL_MACHINE.reg"

value() { # name: a dword of the main key, in decimal
    local hex
    hex=$(awk -v n="\"$1\"" 'index($0, "[HKEY_LOCAL_MACHINE\\Software\\Plenwick]") == 1 {m=1; next}
        /^\[/ {m=0} m && index($0, n "=dword:") == 1 {sub(/.*dword:/, ""); print; exit}' "$store" | tr -d '\r')
    echo $((16#$hex))
}

type_line() { sleep 0.3; xdotool type --delay 15 "$1"; xdotool key Return; sleep 0.4; }

# Waits until the window's outer bounds are the expected ones; prints the last.
settled_bounds() { # id expected
    local b
    for _ in $(seq 50); do
        b=$(outer_bounds "$1")
        [ "$b" = "$2" ] && break
        sleep 0.1
    done
    echo "$b"
}

# First run: the defaults, with the corner placement.
start_app "$program"
id=$(wait_window Plenwick) || fail "no window"
for _ in $(seq 50); do [ -s "$store" ] && break; sleep 0.1; done
[ "$(value Left) $(value Top) $(value Width) $(value Height)" = "821 328 203 412" ] ||
    fail "first run stored $(value Left) $(value Top) $(value Width) $(value Height)"

xdotool windowactivate --sync "$id"
xdotool key ctrl+l; sleep 0.3; type_line "Home"
xdotool key ctrl+t; sleep 0.3; type_line "Paint fence"
xdotool key ctrl+t; sleep 0.3; type_line "Call plumber"
xdotool key ctrl+l; sleep 0.3; type_line "Work"
xdotool windowmove "$id" 150 120
xdotool windowsize "$id" 260 480
sleep 0.5
before=$(outer_bounds "$id")
xdotool key ctrl+x
for _ in $(seq 50); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$APP_PID" 2>/dev/null && fail "Ctrl+X did not end the program"
[ "$(value Left) $(value Top) $(value Width) $(value Height)" = "$before" ] ||
    fail "stored $(value Left) $(value Top) $(value Width) $(value Height), window was $before"
grep -q '"Name"="Work"' "$store" || fail "Work was not stored"

# The store's inode, modification time and bytes: a save writes a new file.
version() { stat -c '%i %Y.%y' "$store"; sha256sum <"$store"; }

# Second run: the same lists and tasks, the same bounds.
stored=$(version)
start_app "$program"
id=$(wait_window Plenwick) || fail "no window on the second run"
after=$(settled_bounds "$id" "$before")
[ "$after" = "$before" ] || fail "window came back at $after, left at $before"
import -window root "$artifacts/store-second-run.png"

# Nothing changed, so nothing is written: not at start, not on a desktop
# switch, not when the window is taken down and shown again.
sleep 2
[ "$(version)" = "$stored" ] || fail "the start rewrote the store"
xdotool set_desktop 1; sleep 0.5; xdotool set_desktop 0; sleep 0.5
xdotool windowunmap --sync "$id"; xdotool windowmap --sync "$id"
sleep 2
[ "$(version)" = "$stored" ] || fail "a desktop switch or an expose rewrote the store"

# A change and at once SIGTERM: the store has it, written once at the end.
xdotool windowactivate --sync "$id"
xdotool key ctrl+t; sleep 0.3; type_line "Send report"
kill -TERM "$APP_PID"
for _ in $(seq 50); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$APP_PID" 2>/dev/null && fail "SIGTERM did not end the program"
grep -q '"2"="Send report"' "$store" || fail "the task typed before SIGTERM was not saved"
grep -q '"Name"="Home"' "$store" || fail "Home was lost"
echo "PASS"
