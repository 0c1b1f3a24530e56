# Shared by the end-to-end scripts: an X server of our own with a window
# manager, started and ended by PID, and small helpers to wait on windows.
# Source it, then call start_x [width height], or fresh_home and then
# start_desktop NAME [width height].

E2E_PIDS=()
E2E_TMP=$(mktemp -d)

# Set E2E_FAILURE_SHOT to a file name to keep a screenshot when a script fails.
E2E_FAILURE_SHOT=""

e2e_cleanup() {
    local status=$? pid
    set +e
    if [ "$status" -ne 0 ] && [ -n "$E2E_FAILURE_SHOT" ] && [ -n "${DISPLAY:-}" ]; then
        import -window root "$E2E_FAILURE_SHOT" 2>/dev/null && echo "screenshot: $E2E_FAILURE_SHOT"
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

# Starts Xvfb on a free display; exports DISPLAY.
start_xvfb() {
    local w=${1:-1024} h=${2:-768}
    Xvfb -displayfd 5 -screen 0 "${w}x${h}x24" -nolisten tcp 5>"$E2E_TMP/display" >/dev/null 2>&1 &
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

# A private session bus for the desktop and the program; exports its address.
start_session_bus() {
    local address pid
    {
        read -r address
        read -r pid
    } < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
    [ -n "$address" ] && [ -n "$pid" ] || fail "no session bus"
    E2E_PIDS+=("$pid")
    export DBUS_SESSION_BUS_ADDRESS=$address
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

# One of the desktops that the end-to-end tests run on, on a screen of its
# own: openbox, xfce or kwin. Needs fresh_home first.
start_desktop() {
    local desktop=$1
    shift
    start_xvfb "$@"
    case $desktop in
    openbox) start_wm openbox openbox --sm-disable ;;
    xfce) start_xfce ;;
    kwin)
        start_session_bus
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
