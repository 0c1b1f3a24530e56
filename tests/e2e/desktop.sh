#!/usr/bin/env bash
# The main window on a real desktop: its place, on top, no taskbar entry (on
# GNOME: minimisable) also after each change of Stay On Top, its dialogs above it with the focus
# back afterwards, minimising to the desktop's tray and back where there is
# one, and its outer bounds kept exactly over restarts while the window
# manager is held up at different moments of the start.
# Usage: desktop.sh PATH-TO-PLENWICK ARTIFACTS-DIR openbox|xfce|kwin|gnome
set -uo pipefail
app=$1
artifacts=$2
desktop=$3
mkdir -p "$artifacts"

source "$(dirname "$0")/lib.sh"
CHECK_LABEL=$desktop
CHECK_SHOTS=$artifacts
E2E_FAILURE_LOGS="$artifacts/$desktop-logs"

fresh_home
start_desktop "$desktop" 1024 768

launch() {
    start_app env LC_ALL=C "$app"
    until_ok main_window >/dev/null || {
        echo "no main window"
        cat "$E2E_TMP/app.log"
        exit 1
    }
    win=$(main_window)
}
# The shown main window, by the program's PID and title.
main_window() {
    xdotool search --onlyvisible --pid "$APP_PID" --name '^Plenwick$' 2>/dev/null | head -1 | grep .
}
follow() { win=$(main_window); }
quit_app() {
    xdotool windowactivate --sync "$win" key --clearmodifiers ctrl+x
    until_ok eval '! kill -0 '"$APP_PID"' 2>/dev/null'
}

net_state() { xprop -id "$win" _NET_WM_STATE 2>/dev/null; }
no_taskbar_entry() { follow && net_state | grep -q _NET_WM_STATE_SKIP_TASKBAR; }
# GNOME's window manager offers no minimise for a window kept out of its
# lists (overview, dash, Alt+Tab): there the window stays listed while it is
# on screen, so that it can go to the tray.
if [ "$desktop" = gnome ]; then
    entry="listed, so that GNOME lets it be minimised"
    entry_as_expected() { follow && ! net_state | grep -q _NET_WM_STATE_SKIP_TASKBAR; }
else
    entry="no taskbar entry"
    entry_as_expected() { no_taskbar_entry; }
fi
minimisable() { follow && xprop -id "$win" _NET_WM_ALLOWED_ACTIONS | grep -q _NET_WM_ACTION_MINIMIZE; }
on_top() { follow && net_state | grep -q _NET_WM_STATE_ABOVE; }
not_on_top() { follow && ! net_state | grep -q _NET_WM_STATE_ABOVE; }
mapped() { follow && xwininfo -id "$win" | grep -q 'Map State: IsViewable'; }
unmapped() { xwininfo -id "$win" | grep -q 'Map State: IsUnMapped'; }
bounds_are() { # expected "left top width height"
    local now
    follow || return 1
    now=$(outer_bounds "$win")
    [ "$now" = "$1" ] || { echo "  outer bounds $now, expected $1" >&2; return 1; }
}
active_is_main() {
    [ "$(xprop -root _NET_ACTIVE_WINDOW | sed 's/.*# //; s/,.*//')" = "$(printf '0x%x' "$win")" ]
}
about_id() { xdotool search --onlyvisible --name '^About$' 2>/dev/null | head -1 | grep .; }
about_shown() { about_id >/dev/null; }
about_owned() { xprop -id "$(about_id)" WM_TRANSIENT_FOR | grep -qi "$(printf '0x%x' "$win")\$"; }
# Later in the window manager's stacking list is higher on the screen.
about_above() {
    local order
    order=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
    local about main i=0 ai=-1 mi=-1 w
    about=$(printf '0x%x' "$(about_id)")
    main=$(printf '0x%x' "$win")
    for w in $order; do
        [ "$w" = "$about" ] && ai=$i
        [ "$w" = "$main" ] && mi=$i
        i=$((i + 1))
    done
    [ "$ai" -gt "$mi" ] && [ "$mi" -ge 0 ]
}
about_centred() {
    local l t w h
    read -r l t w h < <(outer_bounds "$(about_id)")
    [ "$l" -eq $(((1024 - w) / 2)) ] && [ "$t" -eq $(((768 - h) / 2)) ] ||
        { echo "  About at $l $t $w $h" >&2; return 1; }
}
# GNOME attaches a modal dialog to the window it belongs to, over that
# window (hidden or not), whatever the program asks for.
check_about_centred() { # description
    [ "$desktop" = gnome ] || check "$1" until_ok about_centred
}
close_about() { xdotool windowactivate --sync "$(about_id)" key Return; }
# File > Stay On Top, clicked as a user does; the menu is the program's own,
# so its items are at the same place in the window on every desktop.
toggle_stay_on_top() {
    xdotool windowactivate --sync "$win" mousemove --window "$win" 15 10 click 1
    sleep 0.4
    xdotool mousemove --window "$win" 50 49 click 1
    sleep 0.5
    until_ok main_window >/dev/null
    follow
}

launch
check "the window is on screen" until_ok mapped
check "placed in the bottom-right corner, 203 by 412 with its frame" until_ok bounds_are "821 328 203 412"
check "kept on top" until_ok on_top
check "at start: $entry" until_ok entry_as_expected
check "the window manager offers to minimise it" until_ok minimisable
import -window root "$artifacts/$desktop-start.png" 2>/dev/null || true

# About from the Help menu: above the window, owned by it, centred; then the
# keys reach the window again without a click.
xdotool windowactivate --sync "$win" key --clearmodifiers ctrl+a
check "About opens" until_ok about_shown
check "About belongs to the window" about_owned
check "About is above the window" until_ok about_above
check_about_centred "About's outer frame is centred on the screen"
import -window root "$artifacts/$desktop-about.png" 2>/dev/null || true
close_about
check "About closes" until_ok eval '! about_shown'
check "the window has the focus back" until_ok active_is_main
xdotool key --clearmodifiers ctrl+a
check "keys reach the window with no click" until_ok about_shown
close_about
until_ok eval '! about_shown'

# Each change of Stay On Top keeps the window's taskbar state.
before=$win
toggle_stay_on_top
check "after Stay On Top is switched off: still the same window" test "$win" = "$before"
check "after Stay On Top is switched off: not on top" until_ok not_on_top
check "after Stay On Top is switched off: $entry" until_ok entry_as_expected
toggle_stay_on_top
check "after Stay On Top is switched on again: on top" until_ok on_top
check "after Stay On Top is switched on again: $entry" until_ok entry_as_expected

# Minimising to the desktop's tray, and back.
if [ "$desktop" = xfce ] || [ "$desktop" = gnome ]; then
    source "$(dirname "$0")/sni.sh"
    bounds=$(outer_bounds "$win")
    xdotool windowminimize "$win"
    check "a minimise hides the window" until_ok unmapped
    check "and shows its item in the panel's status tray" until_ok sni_item
    import -window root "$artifacts/$desktop-in-tray.png" 2>/dev/null || true
    check "the item's menu offers About" sni_menu_has About
    sni_menu_click About
    check "About from the tray menu opens while the window stays hidden" until_ok about_shown
    check_about_centred "About from the tray is centred"
    close_about
    check "and closes, leaving the program running" until_ok eval '! about_shown && kill -0 '"$APP_PID"
    check "with the window still in the tray" unmapped
    sni_activate
    check "the item's Activate (a click on it) brings the window back" until_ok mapped
    check "in the same place and size" until_ok bounds_are "$bounds"
    check "the item goes away" until_ok eval '! sni_item'
    check "after coming back: $entry" until_ok entry_as_expected
fi

# Restarts with the window moved away from the corner, with Stay On Top off
# and then on (a start whose stored value differs from the first window's
# changes it right after the window is framed): the window manager is held
# up for a while right after each start, so that it frames the window
# before, during or after the program's first steps.
toggle_stay_on_top
xdotool windowmove "$win" 300 200
sleep 0.5
moved=$(outer_bounds "$win")
echo "moved to: $moved"
for state in off on; do
    if [ "$state" = on ]; then
        toggle_stay_on_top
        check "Stay On Top switched on leaves the outer bounds" until_ok bounds_are "$moved"
    fi
    for hold in 0 0.1 0.3 0.6 1 0 0.2 0.5; do
        quit_app || fail "the program did not end"
        start_app env LC_ALL=C "$app"
        if [ "$hold" != 0 ]; then
            kill -STOP "$E2E_WM_PID"
            sleep "$hold"
            kill -CONT "$E2E_WM_PID"
        fi
        until_ok main_window >/dev/null || {
            cat "$E2E_TMP/app.log"
            fail "no main window after a restart"
        }
        follow
        what="restart with Stay On Top $state, the window manager held ${hold}s"
        check "$what: same outer bounds" until_ok bounds_are "$moved"
        check "$what: $entry" until_ok entry_as_expected
        if [ "$state" = on ]; then
            check "$what: on top" until_ok on_top
        else
            check "$what: not on top" until_ok not_on_top
        fi
    done
done
quit_app

cp "$E2E_TMP/app.log" "$artifacts/$desktop-app.log" 2>/dev/null || true
checks_done
