#!/usr/bin/env bash
# A session with the keyboard alone, under a real X server and window
# manager: the menus through Alt+L and F10, Enter, Delete and Ctrl+Z in the
# panes; the store written at Ctrl+X shows the result.
set -euo pipefail
program=$1 artifacts=$2
source "$(dirname "$0")/lib.sh"
mkdir -p "$artifacts"
E2E_FAILURE_SHOT="$artifacts/keyboard-failure.png"

start_x 1024 768
fresh_home
store="$XDG_DATA_HOME/plenwick/HKEY_LOCAL_MACHINE.reg"

keys() { xdotool key --clearmodifiers --delay 100 "$@"; sleep 0.4; }
line() { sleep 0.3; xdotool type --clearmodifiers --delay 20 "$1"; xdotool key Return; sleep 0.4; }

start_app "$program"
window=$(wait_window Plenwick) || fail "no window named Plenwick"
xdotool windowactivate --sync "$window"
sleep 0.5

keys ctrl+l; line "Home"
keys ctrl+t; line "h1"
# Alt+L opens Lists with "Add New List" highlighted; Enter chooses it.
keys alt+l Return; line "Work"
# The focus is in the list pane, on Work: Up highlights Home, Delete
# deletes it with its task, Ctrl+Z brings both back.
keys Up Delete
keys ctrl+z
# Home is current again; Down highlights Work and Enter makes it current.
keys Down Return
# F10 opens File; Right twice reaches Tasks, whose first command is "Add
# New Task", for the current list Work.
keys F10 Right Right Return; line "h2"
keys ctrl+x

for _ in $(seq 50); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$APP_PID" 2>/dev/null && fail "Ctrl+X did not end the program"

# Each list's key with its values, one line per list: "Name|Tasks|0|1".
lists=$(awk '/^\[HKEY_LOCAL_MACHINE\\Software\\Plenwick\\[0-9]+\]/ {if (l) print l; l=""; m=1; next}
    /^\[/ {m=0} m && /=/ {sub(/\r$/, ""); l = l (l ? "|" : "") $0} END {if (l) print l}' "$store")
expected='"Name"="Home"|"Tasks"=dword:00000001|"0"="h1"
"Name"="Work"|"Tasks"=dword:00000001|"0"="h2"'
if [ "$lists" != "$expected" ]; then
    cat "$store" >&2
    fail "stored lists differ: $lists"
fi
echo "PASS: menus, Enter, Delete and Ctrl+Z from the keyboard"
