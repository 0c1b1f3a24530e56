#!/usr/bin/env bash
# End to end: the real program under Xvfb and openbox. Adds a list with one
# task, exports it with Ctrl+F to a typed path and checks the file's bytes.
# Usage: export.sh PROGRAM ARTIFACTS-DIR
set -euo pipefail
program=$1
artifacts=$2
mkdir -p "$artifacts"
work=$(mktemp -d)
pids=()
cleanup() {
    local status=$?
    if [ $status -ne 0 ] && [ -n "${DISPLAY:-}" ]; then
        import -display "$DISPLAY" -window root "$artifacts/export-failure.png" 2>/dev/null || true
        echo "Screenshot: $artifacts/export-failure.png"
    fi
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
    exit $status
}
trap cleanup EXIT

# The program's own data folders, never the user's.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$work/display")
echo "Display $DISPLAY"

openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

"$program" >"$artifacts/export-program.log" 2>&1 &
pids+=($!)
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Plenwick$' | head -n1)
xdotool windowactivate --sync "$window"
sleep 0.5

keys() { xdotool key --clearmodifiers --delay 100 "$@"; sleep 0.3; }
text() { xdotool type --clearmodifiers --delay 30 "$1"; sleep 0.3; }

# A list "Home" with the task "Paint fence".
keys ctrl+l
text Home
keys Return
keys ctrl+t
text "Paint fence"
keys Return

keys ctrl+f
timeout 30 xdotool search --sync --onlyvisible --name '^Export to Text file$' >/dev/null
sleep 0.5
target=$work/out/exported.txt
mkdir -p "$work/out"
keys ctrl+a
text "$target"
keys Return

for _ in $(seq 100); do [ -f "$target" ] && break; sleep 0.1; done
if [ ! -f "$target" ]; then
    echo "FAIL: no file at $target"
    exit 1
fi
printf -- '-Home-\r\nPaint fence\r\n \r\n' >"$work/expected"
if ! cmp "$work/expected" "$target"; then
    echo "FAIL: exported bytes differ"
    od -c "$target" | head -20
    exit 1
fi
echo "PASS: Ctrl+F exported $(stat -c %s "$target") bytes as expected"
