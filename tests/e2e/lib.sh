# Shared by the end-to-end scripts: an X server of our own with a window
# manager, started and ended by PID, and small helpers to wait on windows.
# Source it, then call start_x [width height], or fresh_home and then
# start_desktop NAME [width height].

E2E_PIDS=()
E2E_TMP=$(mktemp -d)

# Set E2E_FAILURE_SHOT to a file name to keep a screenshot when a script
# fails, and E2E_FAILURE_LOGS to a folder to keep the logs of the desktop and
# the program.
E2E_FAILURE_SHOT=""
E2E_FAILURE_LOGS=""

# A table of checks: check DESCRIPTION COMMAND... runs the command, counts it
# in passes or failures, prints a line labelled with CHECK_LABEL and keeps a
# screenshot of each failure in CHECK_SHOTS (a folder). The script ends with
# checks_done.
CHECK_LABEL=""
CHECK_SHOTS=""
passes=0
failures=0
check() { # description command...
    local what=$1
    shift
    if "$@"; then
        echo "ok: $CHECK_LABEL: $what"
        passes=$((passes + 1))
    else
        echo "FAILED: $CHECK_LABEL: $what"
        failures=$((failures + 1))
        import -window root "$CHECK_SHOTS/$CHECK_LABEL-failure-$failures.png" 2>/dev/null || true
    fi
}
checks_done() {
    echo "$CHECK_LABEL: $passes passed, $failures failed"
    [ "$failures" -eq 0 ]
}

e2e_cleanup() {
    local status=$? pid
    set +e
    if [ "$status" -ne 0 ] && [ -n "$E2E_FAILURE_SHOT" ] && [ -n "${DISPLAY:-}" ]; then
        import -window root "$E2E_FAILURE_SHOT" 2>/dev/null && echo "screenshot: $E2E_FAILURE_SHOT"
    fi
    if [ "$status" -ne 0 ] && [ -n "$E2E_FAILURE_LOGS" ]; then
        mkdir -p "$E2E_FAILURE_LOGS" && cp "$E2E_TMP"/*.log "$E2E_FAILURE_LOGS/" 2>/dev/null &&
            echo "logs: $E2E_FAILURE_LOGS"
    fi
    for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
        pid=${E2E_PIDS[i]}
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$E2E_TMP"
    exit "$status"
}
trap e2e_cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Starts Xvfb on a free display; exports DISPLAY. -noreset: an X server
# resets when its last client leaves, and a client connecting meanwhile
# (the window manager after a probe such as xprop) is refused.
start_xvfb() {
    local w=${1:-1024} h=${2:-768}
    Xvfb -displayfd 5 -screen 0 "${w}x${h}x24" -nolisten tcp -noreset 5>"$E2E_TMP/display" >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    for _ in $(seq 100); do [ -s "$E2E_TMP/display" ] && break; sleep 0.1; done
    [ -s "$E2E_TMP/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(head -1 "$E2E_TMP/display")"
}

# Runs a window manager (a command line) until it has taken the screen; its
# PID is in E2E_WM_PID. Two tries: a busy machine can make the first fail.
start_wm() {
    local name=$1 attempt
    shift
    for attempt in 1 2; do
        "$@" >"$E2E_TMP/$name.log" 2>&1 &
        E2E_WM_PID=$!
        E2E_PIDS+=($E2E_WM_PID)
        for _ in $(seq 300); do
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
            kill -0 "$E2E_WM_PID" 2>/dev/null || break
            sleep 0.1
        done
        cat "$E2E_TMP/$name.log" >&2
    done
    fail "$name did not start"
}

# Starts Xvfb on a free display and openbox on it; exports DISPLAY.
start_x() {
    start_xvfb "$@"
    start_wm openbox openbox --sm-disable
}

# trayer, an XEmbed tray in a panel at the top right, as on an openbox
# desktop; its PID is in E2E_TRAYER_PID.
start_trayer() {
    trayer --edge top --align right --widthtype pixel --width 100 --height 24 \
        >"$E2E_TMP/trayer.log" 2>&1 &
    E2E_TRAYER_PID=$!
    E2E_PIDS+=("$E2E_TRAYER_PID")
    until_ok eval "xdotool search --name '^panel\$' >/dev/null" || fail "trayer did not start"
}

# A private bus of our own; its address is in E2E_BUS_ADDRESS.
start_bus() {
    local pid
    E2E_BUS_ADDRESS=
    {
        read -r E2E_BUS_ADDRESS
        read -r pid
    } < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
    [ -n "$E2E_BUS_ADDRESS" ] && [ -n "$pid" ] || fail "no private bus"
    E2E_PIDS+=("$pid")
}

# A private session bus for the desktop and the program; exports its address.
start_session_bus() {
    start_bus
    export DBUS_SESSION_BUS_ADDRESS=$E2E_BUS_ADDRESS
}

# Whether a name is owned on the session bus.
bus_has() {
    timeout 10 dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}

# Xfce's window manager and panel, the panel holding its status tray (an
# XEmbed tray and a StatusNotifierItem host in one) and a task list, from a
# configuration of our own so that it asks nothing on its first start.
start_xfce() {
    local config="$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
    mkdir -p "$config"
    cp "$(dirname "${BASH_SOURCE[0]}")/xfce4-panel.xml" "$config/"
    start_session_bus
    start_wm xfwm4 xfwm4 --compositor=off --sm-client-disable
    xfce4-panel --disable-wm-check >"$E2E_TMP/xfce4-panel.log" 2>&1 &
    E2E_PIDS+=($!)
    for _ in $(seq 300); do
        bus_has org.kde.StatusNotifierWatcher && return 0
        sleep 0.1
    done
    cat "$E2E_TMP/xfce4-panel.log" >&2
    fail "the panel's status tray did not start"
}

# GNOME Shell without a screen of its own: headless, with one virtual
# monitor, as a Wayland compositor whose Xwayland serves the program (an X11
# client, as on a GNOME desktop). The AppIndicator extension is its tray, a
# StatusNotifierItem host. The shell also needs a system bus (the login
# manager's proxies); a second private bus stands in for it. Exports DISPLAY
# and XAUTHORITY of the shell's Xwayland; its PID is in E2E_WM_PID.
start_gnome() {
    local w=$1 h=$2 log="$E2E_TMP/gnome-shell.log" display
    start_session_bus
    start_bus
    export DBUS_SYSTEM_BUS_ADDRESS=$E2E_BUS_ADDRESS
    unset DISPLAY WAYLAND_DISPLAY
    local extension probe=probe@plenwick.tests
    extension=$(basename "$(ls -d /usr/share/gnome-shell/extensions/*appindicator* 2>/dev/null | head -1)")
    [ -n "$extension" ] || fail "the AppIndicator extension is not installed"
    mkdir -p "$XDG_DATA_HOME/gnome-shell/extensions"
    cp -r "$(dirname "${BASH_SOURCE[0]}")/gnome-shell-probe" "$XDG_DATA_HOME/gnome-shell/extensions/$probe"
    timeout 20 gsettings set org.gnome.shell enabled-extensions "['$extension', '$probe']" ||
        fail "cannot enable the AppIndicator extension"
    timeout 20 gsettings set org.gnome.shell welcome-dialog-last-shown-version '99' 2>/dev/null
    gnome-shell --headless --virtual-monitor "${w}x${h}" --wayland >"$log" 2>&1 &
    E2E_WM_PID=$!
    E2E_PIDS+=($E2E_WM_PID)
    for _ in $(seq 600); do
        kill -0 "$E2E_WM_PID" 2>/dev/null || break
        display=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$log" | head -1)
        if [ -n "$display" ] && bus_has org.gnome.Shell && bus_has org.kde.StatusNotifierWatcher &&
            bus_has org.plenwick.Probe; then
            export DISPLAY=$display
            WAYLAND_DISPLAY=$(sed -n "s/.*Using Wayland display name '\([^']*\)'.*/\1/p" "$log" | head -1)
            export WAYLAND_DISPLAY
            XAUTHORITY=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -1)
            export XAUTHORITY
            # The shell ends its start in the overview, where a new window
            # gets no focus; a user leaves it first.
            until_ok overview_is true
            until_ok leave_overview || fail "GNOME Shell stays in its overview"
            until_ok eval 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' &&
                return 0
            break
        fi
        sleep 0.1
    done
    cat "$log" >&2
    fail "GNOME Shell did not start"
}

overview_is() { # true|false
    timeout 10 gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell \
        -m org.freedesktop.DBus.Properties.Get org.gnome.Shell OverviewActive 2>/dev/null |
        grep -q "<$1>"
}
leave_overview() {
    timeout 10 gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell \
        -m org.freedesktop.DBus.Properties.Set org.gnome.Shell OverviewActive '<false>' >/dev/null &&
        sleep 0.5 && overview_is false
}

# The variables that a login into this desktop sets for its programs, as
# Debian's sessions of it set them.
session_environment() {
    unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION
    export XDG_SESSION_TYPE=x11
    case $1 in
    openbox) export DESKTOP_SESSION=openbox ;;
    xfce) export XDG_CURRENT_DESKTOP=XFCE DESKTOP_SESSION=xfce ;;
    kwin) export XDG_CURRENT_DESKTOP=KDE DESKTOP_SESSION=plasma KDE_FULL_SESSION=true ;;
    # The program picks its platform itself, as in a login to GNOME.
    gnome)
        export XDG_CURRENT_DESKTOP=GNOME DESKTOP_SESSION=gnome XDG_SESSION_TYPE=wayland
        unset QT_QPA_PLATFORM
        ;;
    esac
}

# KDE's service for global shortcuts, which takes the keys that KWin
# registers (Meta+PgDown, Alt+F3), started on the session bus before KWin.
start_kglobalaccel() {
    kglobalaccel5 >"$E2E_TMP/kglobalaccel.log" 2>&1 &
    E2E_PIDS+=($!)
    until_ok bus_has org.kde.kglobalaccel || fail "kglobalaccel did not start"
}

# One of the desktops that the end-to-end tests run on, on a screen of its
# own, with its session's variables: openbox, xfce, kwin or gnome. Needs
# fresh_home first.
start_desktop() {
    local desktop=$1
    shift
    session_environment "$desktop"
    if [ "$desktop" = gnome ]; then
        start_gnome "${1:-1024}" "${2:-768}"
        return
    fi
    start_xvfb "$@"
    case $desktop in
    openbox)
        start_session_bus
        start_wm openbox openbox --sm-disable
        start_trayer
        ;;
    xfce) start_xfce ;;
    kwin)
        start_session_bus
        start_kglobalaccel
        start_wm kwin_x11 kwin_x11
        ;;
    *) fail "unknown desktop $desktop" ;;
    esac
}

# Fresh data folders, so that no run sees the user's own store.
fresh_home() {
    export QT_QPA_PLATFORM=xcb
    export HOME="$E2E_TMP/home" XDG_DATA_HOME="$E2E_TMP/home/.local/share"
    export XDG_CONFIG_HOME="$E2E_TMP/home/.config" XDG_RUNTIME_DIR="$E2E_TMP/runtime"
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
}

# Starts the program in the background; its PID is in APP_PID.
start_app() {
    "$@" >"$E2E_TMP/app.log" 2>&1 &
    APP_PID=$!
    E2E_PIDS+=($APP_PID)
}

# Waits until a window with exactly this name is viewable; prints its id.
wait_window() {
    local name=$1 id
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | head -1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

# The outer rectangle of a client window, frame included: "left top width height".
outer_bounds() {
    local id=$1 x y w h l r t b
    eval "$(xwininfo -id "$id" | awk '/Absolute upper-left X/ {print "x="$4} /Absolute upper-left Y/ {print "y="$4} /^  Width/ {print "w="$2} /^  Height/ {print "h="$2}')"
    read -r l r t b < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}

# No X client call may hang the test: each is given 10 seconds.
xdotool() { timeout 10 "$(type -P xdotool)" "$@"; }
xprop() { timeout 10 "$(type -P xprop)" "$@"; }
xwininfo() { timeout 10 "$(type -P xwininfo)" "$@"; }
import() { timeout 10 "$(type -P import)" "$@"; }

# Waits up to 5 s for a command to succeed.
until_ok() {
    local i
    for ((i = 0; i < 50; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# A server of the sync's tests that misbehaves on purpose (tests/sync/
# hostile.py, e.g. "trickle": one byte a second), on 127.0.0.1; its port
# is in HOSTILE_PORT.
start_hostile() { # mode [arg]
    local out="$E2E_TMP/hostile.out"
    python3 "$(dirname "${BASH_SOURCE[0]}")/../sync/hostile.py" 127.0.0.1 "$@" \
        >"$out" 2>"$E2E_TMP/hostile.log" </dev/null &
    E2E_PIDS+=($!)
    HOSTILE_PORT=
    for _ in $(seq 200); do
        # The file may not be there yet.
        HOSTILE_PORT=$(head -1 "$out" 2>/dev/null || true)
        [ -n "$HOSTILE_PORT" ] && return 0
        sleep 0.1
    done
    fail "hostile.py did not start"
}

# A sync account in the data folder (after fresh_home), as File >
# Synchronise… leaves it: the program asks for its password at start when
# no secret store runs (start it with "${NO_SECRET_STORE[@]}").
set_account() { # server user
    mkdir -p "$XDG_DATA_HOME/plenwick"
    printf '{"version": 1, "server": "%s", "user": "%s", "home": "", "lastSync": "", "lastError": "", "lists": []}\n' \
        "$1" "$2" >"$XDG_DATA_HOME/plenwick/sync-state.json"
}

# Put before a command: it runs with no session bus, so that no secret
# store is found, as the same process (its PID is the one started).
NO_SECRET_STORE=(env "DBUS_SESSION_BUS_ADDRESS=unix:path=$E2E_TMP/no-bus")
