#!/usr/bin/env bash
# The sync dialog's keys under each desktop's own button order and keys: Qt
# takes them from XDG_CURRENT_DESKTOP (GNOME's and Xfce's let Enter press the
# focused button), which Qt's offscreen platform never does. Runs the dialog's
# widget test on an X server of its own with a window manager, once per desktop.
# Usage: buttonorders.sh PATH-TO-TST_SYNCDIALOG ARTIFACTS-DIR
set -uo pipefail
test_program=$1
artifacts=$2
mkdir -p "$artifacts"

source "$(dirname "$0")/lib.sh"
CHECK_LABEL=buttonorders
CHECK_SHOTS=$artifacts

start_x
for desktop in GNOME XFCE KDE ""; do
    check "Enter means OK, Stop asks first, messages show whole: XDG_CURRENT_DESKTOP=$desktop" \
        env XDG_CURRENT_DESKTOP="$desktop" QT_QPA_PLATFORM=xcb LC_ALL=C \
        timeout 120 "$test_program" -silent
done
checks_done
