#!/usr/bin/env bash
# A crash while the program holds the sync's password leaves no core file
# that could give it away: the process is not dumpable from its start.
# Core files are turned on here (ulimit -c unlimited, written into the
# program's folder as the kernel's pattern "core" does). A process that is
# dumpable crashes first, holding the same password: when that leaves no
# core with it (a crash collector or another pattern takes cores on this
# machine), nothing can be told and the test is skipped.
set -euo pipefail
program=$1 artifacts=$2
source "$(dirname "$0")/lib.sh"
mkdir -p "$artifacts"
E2E_FAILURE_SHOT="$artifacts/coredump-failure.png"
E2E_FAILURE_LOGS="$artifacts/coredump-logs"

password="pw-$$-never-in-a-core"
header=$(printf 'me:%s' "$password" | base64)
crashes="$E2E_TMP/crashes"
mkdir -p "$crashes"

# Whether a file holds the password, in UTF-8 or UTF-16, or its Basic header.
holds_secret() {
    python3 - "$1" "$password" "$header" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
secrets = [sys.argv[2].encode(), sys.argv[2].encode("utf-16-le"), sys.argv[3].encode()]
sys.exit(0 if any(s in data for s in secrets) else 1)
PY
}
cores() { find "$crashes" -maxdepth 1 -name 'core*' -type f; }

# A hard limit below this leaves the control without a core: skipped.
ulimit -c unlimited 2>/dev/null || ulimit -c "$(ulimit -Hc)"
cd "$crashes"

# The control: a dumpable process with the password in its memory.
python3 -c 'import sys, time; kept = sys.argv[1] * 2; time.sleep(60)' "$password" &
control=$!
sleep 0.5
kill -SEGV "$control"
wait "$control" 2>/dev/null || true
control_core=$(cores | head -1)
if [ -z "$control_core" ] || ! holds_secret "$control_core"; then
    echo "SKIP: a crash leaves no core file here (core pattern: $(cat /proc/sys/kernel/core_pattern))"
    exit 77
fi
rm -f "$control_core"

start_x 1024 768
fresh_home
# The sync waits on a server that sends one byte a second: the request,
# its Authorization header with it, is in memory when the program crashes.
start_hostile trickle
set_account "http://127.0.0.1:$HOSTILE_PORT/" me
start_app "${NO_SECRET_STORE[@]}" "$program"
wait_window Plenwick >/dev/null || fail "no window"
prompt=$(wait_window Synchronise) || fail "no password asked for"
xdotool windowactivate --sync "$prompt"
sleep 0.3
xdotool type --delay 15 "$password"
xdotool key Return
sleep 3
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended before the crash"
kill -SEGV "$APP_PID"
for _ in $(seq 100); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$APP_PID" 2>/dev/null && fail "SIGSEGV did not end the program"
left=$(cores)
if [ -n "$left" ]; then
    holds_secret "$left" && fail "the crash left a core file holding the password: $left"
    fail "the crash left a core file: $left"
fi
echo "PASS: the crash with the password in memory left no core file"
