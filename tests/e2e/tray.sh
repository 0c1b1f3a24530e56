#!/usr/bin/env bash
# Minimise to the tray under a real X server, window manager and XEmbed tray
# host: no taskbar entry, the icon, the double click back, the tray menu, and
# a way back when there is no tray.
# Usage: tray.sh PATH-TO-PLENWICK ARTIFACTS-DIR
set -uo pipefail
app=$1
artifacts=$2
mkdir -p "$artifacts"

source "$(dirname "$0")/lib.sh"
CHECK_LABEL=tray
CHECK_SHOTS=$artifacts

start_x 1024 768

start_trayer
trayer_pid=$E2E_TRAYER_PID
panel_id() { xdotool search --name '^panel$' 2>/dev/null | head -1 | grep .; }

# No StatusNotifierItem host on a session bus: Qt uses the XEmbed tray.
export XDG_DATA_HOME="$E2E_TMP/data" XDG_CONFIG_HOME="$E2E_TMP/config" XDG_RUNTIME_DIR="$E2E_TMP/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
env -u DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM=xcb LC_ALL=C "$app" >"$E2E_TMP/app.log" 2>&1 &
app_pid=$!
E2E_PIDS+=("$app_pid")

main_window() { xdotool search --all --pid "$app_pid" --name '^Plenwick$' 2>/dev/null | head -1 | grep .; }
until_ok main_window >/dev/null || { echo "no main window"; cat "$E2E_TMP/app.log"; exit 1; }
win=$(main_window)

net_state() { xprop -id "$win" _NET_WM_STATE 2>/dev/null; }
skips_taskbar() { net_state | grep -q _NET_WM_STATE_SKIP_TASKBAR; }
has_taskbar_entry() { net_state | grep -q '_NET_WM_STATE(ATOM)' && ! skips_taskbar; }
mapped() { xwininfo -id "$win" | grep -q 'Map State: IsViewable'; }
unmapped() { xwininfo -id "$win" | grep -q 'Map State: IsUnMapped'; }
iconic() { xprop -id "$win" WM_STATE 2>/dev/null | grep -q 'window state: Iconic'; }
geometry() { xdotool getwindowgeometry "$win" | tail -2 | tr -s ' ' | tr '\n' ' '; }
# The tray icon: the program's window embedded in trayer's panel.
icon_line() { xwininfo -tree -id "$(panel_id)" 2>/dev/null | grep '"plenwick"' | head -1 | grep .; }
icon_embedded() { icon_line >/dev/null; }
icon_gone() { ! icon_line >/dev/null; }
icon_centre() { # prints "X Y" of the icon's centre on the screen
    icon_line | sed -E 's/.* ([0-9]+)x([0-9]+)\+-?[0-9]+\+-?[0-9]+ +\+(-?[0-9]+)\+(-?[0-9]+).*/\3 \1 \4 \2/' |
        awk '{ print $1 + int($2 / 2), $3 + int($4 / 2) }'
}
same_place() {
    local now
    now=$(geometry)
    [ "$now" = "$before" ] || { echo "  now: $now; before: $before" >&2; return 1; }
}
about_shown() { xdotool search --onlyvisible --name '^About$' >/dev/null 2>&1; }

check "the window is on screen" until_ok mapped
check "no taskbar entry at start" until_ok skips_taskbar
check "no tray icon at start" icon_gone
before=$(geometry)

xdotool windowminimize "$win"
check "a minimise hides the window" until_ok unmapped
check "a minimise embeds the tray icon" until_ok icon_embedded
import -window root "$artifacts/tray-in-tray.png" 2>/dev/null || true

read -r ix iy < <(icon_centre)
xdotool mousemove "$ix" "$iy" click --repeat 2 --delay 80 1
check "a double click on the icon brings the window back" until_ok mapped
check "it comes back in the same place and size" until_ok same_place
check "the icon goes away" until_ok icon_gone
check "still no taskbar entry" until_ok skips_taskbar

xdotool windowminimize "$win"
check "a second minimise goes to the tray again" until_ok icon_embedded
read -r ix iy < <(icon_centre)
shown_before=$(xdotool search --onlyvisible --pid "$app_pid" . 2>/dev/null | sort)
xdotool mousemove "$ix" "$iy" click 3
menu_opened() {
    comm -13 <(echo "$shown_before") <(xdotool search --onlyvisible --pid "$app_pid" . 2>/dev/null | sort) | grep -q .
}
check "a right press opens the tray menu" until_ok menu_opened
import -window root "$artifacts/tray-menu.png" 2>/dev/null || true
xdotool key Down Return
check "its About item shows the About box" until_ok about_shown
xdotool key Return
check "the About box closes" until_ok eval '! about_shown'
sleep 0.5
check "the program keeps running with the window in the tray" kill -0 "$app_pid"
check "the window stays in the tray" unmapped
read -r ix iy < <(icon_centre)
xdotool mousemove "$ix" "$iy" click --repeat 2 --delay 80 1
check "and comes back from it" until_ok mapped

# Without a tray host the window must stay within reach.
kill "$trayer_pid" && wait "$trayer_pid" 2>/dev/null
until_ok eval '! panel_id >/dev/null'
sleep 0.5
xdotool windowminimize "$win"
check "without a tray the window is minimised, not hidden" until_ok iconic
check "with a taskbar entry to come back by" until_ok has_taskbar_entry
xdotool windowactivate "$win"
check "it can be brought back" until_ok mapped
check "its taskbar entry goes away again" until_ok skips_taskbar
check "in the same place and size" until_ok same_place

# Exit from the File menu ends the program.
xdotool windowactivate --sync "$win" key ctrl+x
check "Exit ends the program" until_ok eval '! kill -0 '"$app_pid"' 2>/dev/null'

cp "$E2E_TMP/app.log" "$artifacts/tray-app.log" 2>/dev/null || true
checks_done
