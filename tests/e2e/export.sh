#!/usr/bin/env bash
# Adds a list with one task, exports it with Ctrl+F to a typed path and
# checks the file's bytes.
set -euo pipefail
program=$1 artifacts=$2
source "$(dirname "$0")/lib.sh"
mkdir -p "$artifacts"
E2E_FAILURE_SHOT="$artifacts/export-failure.png"

start_x 1280 1024
fresh_home
start_app "$program"
window=$(wait_window Plenwick) || fail "no window named Plenwick"
xdotool windowactivate --sync "$window"
sleep 0.5

keys() { xdotool key --clearmodifiers --delay 100 "$@"; sleep 0.3; }
text() { xdotool type --clearmodifiers --delay 30 "$1"; sleep 0.3; }

keys ctrl+l
text Home
keys Return
keys ctrl+t
text "Paint fence"
keys Return

keys ctrl+f
wait_window "Export to Text file" >/dev/null || fail "no export dialog"
sleep 0.5
target=$E2E_TMP/out/exported.txt
mkdir -p "$E2E_TMP/out"
keys ctrl+a
text "$target"
keys Return

for _ in $(seq 100); do [ -f "$target" ] && break; sleep 0.1; done
[ -f "$target" ] || fail "no file at $target"
printf -- '-Home-\r\nPaint fence\r\n \r\n' >"$E2E_TMP/expected"
if ! cmp "$E2E_TMP/expected" "$target"; then
    od -c "$target" | head -20
    fail "exported bytes differ"
fi
echo "PASS: Ctrl+F exported $(stat -c %s "$target") bytes as expected"
