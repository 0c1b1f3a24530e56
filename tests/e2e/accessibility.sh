#!/usr/bin/env bash
# What a screen reader is told, on a private session and accessibility bus:
# the panes' names and rows, the in-place editor, the menus, and the
# Synchronise dialog's fields, its state and the result of its Test; once in English
# and once under LANG=de_DE.UTF-8. accessibility.py presses the keys that
# open the editor and the dialog, listening for what takes the focus.
set -euo pipefail
program=$1 artifacts=$2
source "$(dirname "$0")/lib.sh"
mkdir -p "$artifacts"
E2E_FAILURE_SHOT="$artifacts/accessibility-failure.png"
reader="/usr/bin/python3 $(dirname "$0")/accessibility.py"

start_x 1024 768
start_session_bus
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$E2E_TMP/at-spi.log" 2>&1 &
E2E_PIDS+=($!)
until_ok bus_has org.a11y.Bus || fail "no accessibility bus"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

keys() { xdotool key --clearmodifiers --delay 100 "$@"; sleep 0.4; }

# One run of the program in a language: LANG and the texts it should show.
session() { # lang lists tasks menu×4 editor fields password test result cancel
    local lang=$1
    fresh_home
    mkdir -p "$XDG_DATA_HOME/plenwick"
    # Two lists, Home (current, with two tasks) and Work.
    cat >"$XDG_DATA_HOME/plenwick/HKEY_LOCAL_MACHINE.reg" <<'STORE'
REGEDIT4

[HKEY_LOCAL_MACHINE\SOFTWARE\Plenwick]
"No Lists"=dword:00000002
"sortlist1"=dword:00000000
"sortlist2"=dword:00000000
"stayontop"=dword:00000001
"Left"=dword:000001f4
"Top"=dword:00000064
"Width"=dword:000000cb
"Height"=dword:0000019c

[HKEY_LOCAL_MACHINE\SOFTWARE\Plenwick\0]
"Name"="Home"
"Tasks"=dword:00000002
"0"="milk"
"1"="bread"

[HKEY_LOCAL_MACHINE\SOFTWARE\Plenwick\1]
"Name"="Work"
"Tasks"=dword:00000000
STORE
    CHECK_LABEL="accessibility $lang"
    CHECK_SHOTS=$artifacts
    start_app env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG="$lang" "$program"
    local window
    window=$(wait_window Plenwick) || fail "no window named Plenwick"
    xdotool windowactivate --sync "$window"
    sleep 0.5
    check "panes" $reader panes "$2" "$3" "Home|Work|milk|bread" "Home"
    check "menus" $reader menus "$4" "$5" "$6" "$7"
    check "editor" $reader editor "$8"
    keys Escape
    check "dialog" $reader dialog "$9" "${10}" "${11}" "${12}" "${13}" "${14}" "${15}"
    keys Escape
    keys ctrl+x
    for _ in $(seq 50); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
}

session C.UTF-8 "To Do Lists" "Tasks" File Lists Tasks Help "List name" \
    "Server address:|User name:|Password:" "Password:" Test "Give the server's address." Cancel \
    "Synchronise now" "Not synchronised yet."
session de_DE.UTF-8 "Aufgabenlisten" "Aufgaben" Datei Listen Aufgaben Hilfe "Name der Liste" \
    "Serveradresse:|Benutzername:|Passwort:" "Passwort:" Testen "Geben Sie die Adresse des Servers an." \
    Abbrechen "Jetzt synchronisieren" "Noch nicht synchronisiert."
checks_done
