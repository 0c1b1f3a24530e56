#!/usr/bin/env bash
# The main window on a real desktop: its place, on top, no taskbar entry (on
# GNOME: minimisable) also after each change of Stay On Top, its dialogs above it with the focus
# back afterwards, minimising to the desktop's tray and back where there is
# one, its outer bounds kept exactly over restarts while the window manager
# is held up at different moments of the start, no maximise or full screen
# that changes them, an About box that cannot be minimised or maximised out
# of the way, and a title bar within reach when started at twice the scale.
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
# The shown main window, by the program's PID and title (both: xdotool
# takes a window that meets either by default, such as the About box).
main_window() {
    xdotool search --all --onlyvisible --pid "$APP_PID" --name '^Plenwick$' 2>/dev/null | head -1 | grep .
}
follow() { win=$(main_window); }
quit_app() {
    xdotool windowactivate --sync "$win" key --clearmodifiers ctrl+x
    until_ok eval '! kill -0 '"$APP_PID"' 2>/dev/null'
}

net_state() { xprop -id "$win" _NET_WM_STATE 2>/dev/null; }
no_taskbar_entry() { follow && net_state | grep -q _NET_WM_STATE_SKIP_TASKBAR; }
# GNOME's and Xfce's window managers offer no minimise for a window kept out
# of their lists (taskbar, overview, dash, Alt+Tab): there the window stays
# listed while it is on screen, so that it can go to the tray.
if [ "$desktop" = gnome ] || [ "$desktop" = xfce ]; then
    entry="listed, so that the window manager lets it be minimised"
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

# Minimising as a person does it on this desktop, each of its ways, and
# back the desktop's way: from its tray where it has one, otherwise as a
# taskbar brings a window back.
frame_of() { xwininfo -id "$1" -children | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p'; }
allows() { xprop -id "$win" _NET_WM_ALLOWED_ACTIONS | grep -q "_NET_WM_ACTION_$1"; }
# The frame's buttons right of the title, on screen, left to right:
# "left top width height" each. The title bar is what lies above the window.
title_buttons() { # [window, the main one by default]
    local id=${1:-$win} frame top fx fw c x y w h
    frame=$(frame_of "$id")
    top=$(xwininfo -id "$id" | awk '/Absolute upper-left Y/ {print $4}')
    read -r fx _ fw _ < <(outer_bounds "$id")
    for c in $(xwininfo -id "$frame" -tree | grep -o '^ *0x[0-9a-f]*'); do
        xwininfo -id "$c" | grep -q IsViewable || continue
        read -r x y w h < <(window_box "$c")
        [ "$w" -ge 10 ] && [ "$w" -le 30 ] && [ "$h" -ge 10 ] && [ "$h" -le 30 ] &&
            [ "$((y + h))" -le "$top" ] && [ "$x" -gt "$((fx + fw / 2))" ] && echo "$x $y $w $h"
    done | sort -n -u
}
# Clicks the title bar's minimise button. Which of the buttons it is comes
# from the window manager's layout of them (xfwm4: shade, hide, maximise,
# close; openbox: iconify, maximise, close), each shown when the window
# manager offers what it does; a missing minimise button fails.
click_minimise_button() {
    local letters="" letter minimise n=0 x y w h
    [ "$desktop" = kwin ] && { click_breeze_minimise; return; }
    case $desktop in
    xfce) allows SHADE && letters=S; letters+=H; minimise=H ;;
    openbox) letters=I; minimise=I ;;
    esac
    allows MAXIMIZE_HORZ && letters+=M
    letters+=C
    mapfile -t buttons < <(title_buttons)
    [ "${#buttons[@]}" -eq "${#letters}" ] ||
        { echo "  the title bar shows ${#buttons[@]} buttons, expected ${#letters} ($letters)" >&2; return 1; }
    n=$(expr index "$letters" "$minimise")
    read -r x y w h <<<"${buttons[n - 1]}"
    xdotool mousemove "$((x + w / 2))" "$((y + h / 2))" click 1
}
# KWin's Breeze draws its title bar's buttons itself, with no window of
# their own: right to left close, maximise, minimise (each shown when
# offered), at its default size 34 px apart on the title bar's middle line,
# the close button's centre 20 px in from the frame's right edge.
breeze_click() { # window n: clicks the n-th button left of close
    local l t w top
    read -r l t w _ < <(outer_bounds "$1")
    top=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g' | awk '{print $3}')
    xdotool windowactivate --sync "$1" mousemove "$((l + w - 20 - $2 * 34))" "$((t + top / 2))" click 1
}
click_breeze_minimise() { breeze_click "$win" 2; }
# The window menu from the keyboard or the title bar, and its minimise item
# by its key.
window_menu_minimise() {
    local ix iy
    if [ "$desktop" = kwin ]; then
        # Its window menu button, the window's icon at the left end of the
        # title bar, as high as it is wide.
        local top
        read -r ix iy _ < <(outer_bounds "$win")
        top=$(xprop -id "$win" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g' | awk '{print $3}')
        xdotool windowactivate --sync "$win" mousemove "$((ix + top / 2))" "$((iy + top / 2))" click 1
    else
        xdotool windowactivate --sync "$win" key --clearmodifiers alt+space
    fi
    sleep 0.7
    xdotool key n
}
alt_f9() { xdotool windowactivate --sync "$win" key --clearmodifiers alt+F9; }
meta_pgdown() { xdotool windowactivate --sync "$win" key --clearmodifiers super+Next; }
alt_f3_minimise() {
    xdotool windowactivate --sync "$win" key --clearmodifiers alt+F3
    sleep 0.7
    xdotool key n
}
super_h() { gnome_input key Super_L h; }

window_box() { # id: "left top width height" on the screen
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /^  Width/ {w=$2} /^  Height/ {h=$2} END {if (w) print x, y, w, h; else exit 1}'
}
# Xfce's status tray, the panel's only plugin in a process of its own: the
# program's item is its only icon.
# The icon's tooltip, shown while the pointer rests on the icon, is of the
# same class: it is the one that bypasses the window manager.
xfce_tray() {
    local w info
    for w in $(xdotool search --class wrapper-2.0); do
        info=$(xwininfo -id "$w") || continue
        grep -q IsViewable <<<"$info" && grep -q 'Override Redirect State: no' <<<"$info" &&
            { echo "$w"; return 0; }
    done
    return 1
}
# Openbox's row has trayer, an XEmbed tray: the icon is its embedded window.
trayer_icon() {
    xwininfo -tree -id "$(xdotool search --name '^panel$' | head -1)" 2>/dev/null | grep '"plenwick"' |
        head -1 | grep .
}
case $desktop in
openbox)
    ways=("the window menu's Iconify (Alt+Space, N)" "the title bar's iconify button")
    means=(window_menu_minimise click_minimise_button)
    tray_icon() { trayer_icon >/dev/null; }
    ;;
xfce)
    ways=("Alt+F9" "the title bar's minimise button" "the window menu's Minimize (Alt+Space, N)")
    means=(alt_f9 click_minimise_button window_menu_minimise)
    source "$(dirname "$0")/sni.sh"
    tray_icon() { sni_item >/dev/null; }
    ;;
kwin)
    ways=("Meta+PgDown" "the title bar's minimise button" "the window menu's Minimize (Alt+F3, N)"
        "the window menu button's Minimize (a click on the window's icon, N)")
    means=(meta_pgdown click_minimise_button alt_f3_minimise window_menu_minimise)
    tray_icon() { xprop -id "$win" WM_STATE | grep -q 'window state: Iconic'; }
    ;;
gnome)
    ways=("Super+H" "Super+H")
    means=(super_h super_h)
    source "$(dirname "$0")/sni.sh"
    tray_icon() { sni_item >/dev/null; }
    coproc GNOME_INPUT { /usr/bin/python3 "$(dirname "$0")/gnome-input.py" 1024 768; }
    gnome_input() {
        local reply
        echo "$*" >&"${GNOME_INPUT[1]}" && read -r -t 10 reply <&"${GNOME_INPUT[0]}" && [ "$reply" = ok ] ||
            { echo "  GNOME's input: $* -> ${reply:-no answer}" >&2; return 1; }
    }
    ;;
esac
probe() { # method args...: where GNOME Shell draws something, "left top width height"
    timeout 10 gdbus call --session -d org.plenwick.Probe -o /org/plenwick/Probe \
        -m "org.plenwick.Probe.$1" "${@:2}" | tr -d '()[],@ai' | grep '[0-9]'
}
point_at() { # left top width height
    gnome_input move "$(($1 + $3 / 2))" "$(($2 + $4 / 2))"
}
# What GNOME Shell's title bar and window menu offer for a window, by its
# title: "shown" while it has the window, then minimize and maximize.
gnome_offers() {
    timeout 10 gdbus call --session -d org.plenwick.Probe -o /org/plenwick/Probe \
        -m org.plenwick.Probe.WindowOffers "$1"
}
# The button events the shell took since the last call, for a failure's
# report: what the shell stamped them with is what its double click counts.
gnome_buttons() {
    timeout 10 gdbus call --session -d org.plenwick.Probe -o /org/plenwick/Probe -m org.plenwick.Probe.Buttons
}
title_button_count_is() { # window count
    local n
    n=$(title_buttons "$1" | wc -l)
    [ "$n" -eq "$2" ] || { echo "  the title bar shows $n buttons, expected $2" >&2; return 1; }
}
id_allows() { xprop -id "$1" _NET_WM_ALLOWED_ACTIONS | grep -q "_NET_WM_ACTION_$2"; }

# Where the window manager honours the window's request for no maximise,
# its frame shows none; and no window manager here shows a maximise for the
# About box, nor, but for openbox and KWin, a minimise. What the person sees
# comes first, the window manager's answer beside it.
case $desktop in
xfce)
    # xfwm4's buttons: shade (when offered), minimise, close.
    shade=0 && allows SHADE && shade=1
    check "the title bar shows no maximise button" title_button_count_is "$win" $((shade + 2))
    check "the window manager offers no maximise" eval '! allows MAXIMIZE_HORZ'
    ;;
gnome)
    check "the shell offers no maximise for the window" \
        eval 'offers=$(gnome_offers Plenwick) && grep -q shown <<<"$offers" && ! grep -q maximize <<<"$offers"'
    ;;
esac
if [ "$desktop" = xfce ] || [ "$desktop" = gnome ]; then
    xdotool windowactivate --sync "$win" key --clearmodifiers ctrl+a
    until_ok about_shown
    about=$(about_id)
    if [ "$desktop" = xfce ]; then
        shade=0 && id_allows "$about" SHADE && shade=1
        check "About's title bar shows neither minimise nor maximise" title_button_count_is "$about" $((shade + 1))
    else
        check "the shell offers neither minimise nor maximise for About" \
            eval 'offers=$(gnome_offers About) && grep -q shown <<<"$offers" && ! grep -qE "minimize|maximize" <<<"$offers"'
    fi
    check "the window manager offers neither minimise nor maximise for About" \
        eval '! id_allows "$about" MINIMIZE && ! id_allows "$about" MAXIMIZE_HORZ'
    close_about
    until_ok eval '! about_shown'
fi
# Back from the tray, the desktop's way; the n-th time, for those with two.
bring_back() {
    local ix iy box
    case $desktop in
    openbox)
        read -r ix iy < <(trayer_icon | sed -E 's/.* ([0-9]+)x([0-9]+)\+-?[0-9]+\+-?[0-9]+ +\+(-?[0-9]+)\+(-?[0-9]+).*/\3 \1 \4 \2/' |
            awk '{ print $1 + int($2 / 2), $3 + int($4 / 2) }')
        xdotool mousemove "$ix" "$iy" click --repeat 2 --delay 80 1
        back_by="a double click on the icon in trayer"
        ;;
    xfce)
        # The watcher has the item before the panel has drawn its icon.
        sleep 1
        read -r ix iy iw ih < <(window_box "$(xfce_tray)") || return 1
        xdotool mousemove "$((ix + iw / 2))" "$((iy + ih / 2))" click 1
        back_by="a click on the icon in the panel's tray"
        ;;
    kwin)
        xdotool windowactivate "$win"
        # After a minimise from its window menu, KWin drops the next click
        # that lands in the window again (a bare X client, xev, loses it
        # too): a person's click on the desktop spends it.
        until_ok mapped && xdotool mousemove 100 100 click 1
        back_by="its taskbar entry (no panel here: activated as a taskbar does)"
        ;;
    gnome)
        box=$(probe IndicatorBox) && point_at $box || return 1
        gnome_buttons >/dev/null
        if [ "$1" = 1 ]; then
            gnome_input click 1
            until_ok eval 'box=$(probe MenuItemBox Restore)' || { echo "  no Restore in the menu" >&2; return 1; }
            point_at $box && gnome_input click 1
            back_by="a click on the AppIndicator icon, then Restore in its menu"
        else
            gnome_input click 1 2
            back_by="a double click on the AppIndicator icon"
        fi
        ;;
    esac
}

back_in_sight() {
    until_ok mapped && return 0
    [ "$desktop" = gnome ] && echo "  the shell took: $(gnome_buttons)" >&2
    return 1
}
bounds=$(outer_bounds "$win")
for i in "${!ways[@]}"; do
    way=${ways[i]}
    "${means[i]}"
    check "$way hides the window" until_ok eval 'unmapped && tray_icon'
    [ "$i" = 0 ] && import -window root "$artifacts/$desktop-in-tray.png" 2>/dev/null || true
    bring_back $((i + 1))
    check "$back_by brings it back" back_in_sight
    check "$back_by: in the same place and size" until_ok bounds_are "$bounds"
    check "$back_by: $entry" until_ok entry_as_expected
done

# What a window manager does to a window in the next seconds: the values a
# property takes, in the file given, beside what the person sees.
spy() { # window property file
    timeout 4 "$(type -P xprop)" -spy -id "$1" "$2" >"$3" 2>/dev/null &
    sleep 0.3
}

# openbox offers to iconify the About box, and iconifies the window it
# belongs to with it: the box comes straight back, the window goes to the
# tray, and comes back from there with the box still open over it. KWin
# offers to minimise the box alone: it comes straight back over the window.
if [ "$desktop" = openbox ]; then
    xdotool windowactivate --sync "$win" key --clearmodifiers ctrl+a
    until_ok about_shown
    # Its buttons are iconify, maximise and close, left to right.
    read -r x y w h < <(title_buttons "$(about_id)" | head -1)
    xdotool mousemove "$((x + w / 2))" "$((y + h / 2))" click 1
    sleep 1
    check "About's iconify button: the box comes straight back" until_ok about_shown
    check "About's iconify button: the window goes to the tray" until_ok eval 'unmapped && tray_icon'
    bring_back 1
    check "$back_by brings the window back with About still open" until_ok eval 'mapped && about_shown'
    check "with About still belonging to it" about_owned
    close_about
    check "About closes and the window has the focus back" until_ok eval '! about_shown && active_is_main'
fi
if [ "$desktop" = kwin ]; then
    xdotool windowactivate --sync "$win" key --clearmodifiers ctrl+a
    until_ok about_shown
    about=$(about_id)
    spy "$about" WM_STATE "$E2E_TMP/about-state"
    # Breeze shows no maximise button for it: minimise is next to close.
    breeze_click "$about" 1
    sleep 1
    check "About's minimise button minimises it" grep -q Iconic "$E2E_TMP/about-state"
    check "About's minimise button: the box comes straight back" until_ok about_shown
    check "About's minimise button: the window stays on screen" mapped
    check "with About still belonging to it" about_owned
    check "with About over it" until_ok about_above
    close_about
    check "About closes and the window has the focus back" until_ok eval '! about_shown && active_is_main'
fi

# Each way this desktop gives a person to maximise a window or make it full
# screen leaves the outer bounds as they were: openbox and KWin maximise the
# window although it asks for no maximise; each time it is undone. Xfce's
# and GNOME's keys and double click change nothing. With Stay On Top on and off, and those bounds are the ones
# kept over a restart.
maximise_button() {
    mapfile -t buttons < <(title_buttons)
    read -r x y w h <<<"${buttons[1]}"
    xdotool mousemove "$((x + w / 2))" "$((y + h / 2))" click 1
}
openbox_menu_maximise() {
    xdotool windowactivate --sync "$win" key --clearmodifiers alt+space
    sleep 0.7
    xdotool key x
}
kwin_menu_maximise() {
    xdotool windowactivate --sync "$win" key --clearmodifiers alt+F3
    sleep 0.7
    xdotool key x
    # KWin drops the next click in the window after its window menu (see
    # bring_back): a click on the desktop spends it.
    sleep 0.5
    xdotool mousemove 100 100 click 1
}
alt_f10() { xdotool windowactivate --sync "$win" key --clearmodifiers alt+F10; }
alt_f11() { xdotool windowactivate --sync "$win" key --clearmodifiers alt+F11; }
title_bar_middle() { # "x y" of the middle of the window's title bar
    local l t w top
    read -r l t w _ < <(outer_bounds "$win")
    top=$(xprop -id "$win" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g' | awk '{print $3}')
    echo "$((l + w / 2)) $((t + top / 2))"
}
title_bar_double_click() {
    local x y
    read -r x y < <(title_bar_middle)
    if [ "$desktop" = gnome ]; then
        gnome_input move "$x" "$y" && gnome_input click 1 2
    else
        xdotool windowactivate --sync "$win" mousemove "$x" "$y" click --repeat 2 --delay 80 1
    fi
}
super_up() { gnome_input key Super_L Up; }
kwin_maximise_button() { breeze_click "$win" 1; }
# Each way's state that the window manager sets, or - for none seen.
case $desktop in
openbox)
    large_ways=("the title bar's maximise button" "the window menu's Maximize (Alt+Space, X)")
    large_means=(maximise_button openbox_menu_maximise)
    # Not watched: the watcher saw no maximise after the first click on
    # the button at times; to be looked into.
    large_states=(- -)
    ;;
kwin)
    large_ways=("the title bar's maximise button" "the window menu's Maximize (Alt+F3, X)")
    large_means=(kwin_maximise_button kwin_menu_maximise)
    large_states=(MAXIMIZED MAXIMIZED)
    ;;
xfce)
    large_ways=("Alt+F10 (maximise)" "a double click on the title bar" "Alt+F11 (full screen)")
    large_means=(alt_f10 title_bar_double_click alt_f11)
    large_states=(- - -)
    ;;
gnome)
    large_ways=("Super+Up (maximise)" "a double click on the title bar")
    large_means=(super_up title_bar_double_click)
    large_states=(- -)
    ;;
esac
for state in on off; do
    [ "$state" = off ] && toggle_stay_on_top
    for i in "${!large_ways[@]}"; do
        for n in 1 2 3; do
            [ "${large_states[i]}" != - ] && spy "$win" _NET_WM_STATE "$E2E_TMP/large-state"
            ${large_means[i]}
            sleep 1
            what="${large_ways[i]}, time $n"
            [ "$state" = off ] && what+=", Stay On Top off"
            if [ "${large_states[i]}" != - ]; then
                check "$what: the window manager did it" grep -q "_NET_WM_STATE_${large_states[i]}" "$E2E_TMP/large-state"
                check "$what: undone to the same outer bounds" until_ok bounds_are "$bounds"
            else
                check "$what: the same outer bounds" until_ok bounds_are "$bounds"
            fi
        done
    done
done
quit_app || fail "the program did not end"
start_app env LC_ALL=C "$app"
until_ok main_window >/dev/null || fail "no main window after a restart"
follow
check "restarted after the maximises: the same outer bounds" until_ok bounds_are "$bounds"
toggle_stay_on_top
check "Stay On Top on again" until_ok on_top

# The tray menu, as the host asks for it.
if [ "$desktop" = xfce ] || [ "$desktop" = gnome ]; then
    alt_f9_or_super_h() { if [ "$desktop" = xfce ]; then alt_f9; else super_h; fi; }
    alt_f9_or_super_h
    until_ok unmapped
    check "the item's menu offers Restore and About" until_ok eval 'sni_menu_has Restore && sni_menu_has About'
    sni_menu_click About
    check "About from the tray menu opens while the window stays hidden" until_ok about_shown
    check_about_centred "About from the tray is centred"
    close_about
    check "and closes, leaving the program running" until_ok eval '! about_shown && kill -0 '"$APP_PID"
    check "with the window still in the tray" unmapped
    sni_activate
    check "the item's Activate brings the window back" until_ok mapped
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
# Started at twice the scale, the window saved at its largest is larger than
# the screen: it opens with its title bar on the screen, within reach.
xdotool windowsize "$win" 600 600
sleep 0.5
quit_app || fail "the program did not end"
start_app env LC_ALL=C QT_SCALE_FACTOR=2 "$app"
until_ok main_window >/dev/null || fail "no main window at twice the scale"
follow
title_on_screen() {
    local l t w h
    follow || return 1
    read -r l t w h < <(outer_bounds "$win")
    [ "$t" -ge 0 ] && [ "$t" -lt 768 ] && [ "$l" -le $((1024 - 40)) ] && [ $((l + w)) -ge 40 ] ||
        { echo "  outer bounds $l $t $w $h" >&2; return 1; }
}
check "at twice the scale, larger than the screen: the title bar is on the screen" \
    until_ok title_on_screen
quit_app

cp "$E2E_TMP/app.log" "$artifacts/$desktop-app.log" 2>/dev/null || true
checks_done
