#!/usr/bin/env bash
# End to end on Windows: the installer under Wine, run silently as a deployment tool would.
#   * setup.exe /S puts the game under Program Files, with its Start Menu shortcut and its entry
#     in Apps & Features (name, version, publisher, icon, size);
#   * the installed game, started from another folder, keeps config.ini, score.wdr and its
#     recording in %APPDATA%\Tirra Wendry\ only: nothing new under Program Files, nothing in
#     the folder it was started from;
#   * the silent uninstaller removes the program, its shortcut and its entry, and keeps the
#     player's files.
# Env: WENDRY_BUILD, the Windows build folder holding the installer (cpack -G NSIS).
set -euo pipefail
repo=$(cd "$(dirname "$0")/../../.." && pwd)
build=${WENDRY_BUILD:?the Windows build folder}
for tool in Xvfb xdotool xwininfo wine wineserver; do
    command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
done
setup=$(ls "$build"/tirra-wendry-*-win64-setup.exe 2>/dev/null | head -1)
[ -n "$setup" ] || { echo "no installer in $build: run cpack -G NSIS there first"; exit 1; }

work=$(mktemp -d)
source "$repo/tests/e2e/lib/xsession.sh"
source "$repo/tests/e2e/lib/wine.sh"
step="set-up"
fail() { echo "FAIL ($step): $*"; [ -f "$work/stderr" ] && sed 's/^/  game: /' "$work/stderr"; exit 1; }
wine_prefix "$build" wine-e2e
program="$(wine_drive_c)/Program Files/Tirra Wendry"
menu="$(wine_drive_c)/ProgramData/Microsoft/Windows/Start Menu/Programs/Tirra Wendry"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tirra Wendry'
appdata=$(wine_appdata)
[ -n "$appdata" ] || fail "cannot find the prefix's %APPDATA%"
player="$appdata/Tirra Wendry"
cleanup() {
    stop_session
    wine_stop
    [ -f "$program/Uninstall.exe" ] && { wine "$(winepath -w "$program/Uninstall.exe")" /S; wineserver -w; } >/dev/null 2>&1
    rm -rf "$work" "$player"
}
trap cleanup EXIT
rm -rf "$player"

listing() { (cd "$1" && find . -printf '%p %s %T@\n' | sort); }

# ---- install --------------------------------------------------------------------------------
step="install"
# A silent install returns once it has finished.
wine "$(winepath -w "$setup")" /S >/dev/null 2>&1 || fail "setup.exe /S failed"
for f in wendry.exe data/texture/fnt34.bmp config.ini Uninstall.exe LICENSE.txt README.txt; do
    [ -e "$program/$f" ] || fail "$f is not under Program Files\\Tirra Wendry"
done
[ -f "$menu/Tirra Wendry.lnk" ] || fail "no Start Menu shortcut"
entry=$(wine reg query "$uninstall_key" 2>/dev/null | tr -d '\r') || true
for value in DisplayName DisplayVersion Publisher DisplayIcon EstimatedSize UninstallString; do
    grep -q "$value" <<<"$entry" || fail "the Apps & Features entry has no $value: $entry"
done
grep -q 'DisplayVersion.*REG_SZ.*[0-9]\.[0-9]' <<<"$entry" || fail "no version in the entry"

# ---- the installed game keeps the player's files in %APPDATA% -------------------------------
step="play"
mkdir -p "$work/elsewhere"
listing "$program" >"$work/program.before"
game_video_driver=windows
start_display
start_game "$work/elsewhere" wine 'C:\Program Files\Tirra Wendry\wendry.exe'
wait_drawn logo
xdotool key --window "$window" space 2>/dev/null; sleep 2
xdotool key --window "$window" space 2>/dev/null; sleep 3
xdotool key --window "$window" Escape 2>/dev/null; sleep 1.5
xdotool key --window "$window" Escape 2>/dev/null; sleep 1.5
xdotool key --window "$window" Escape 2>/dev/null
wait_exit 30
[ "$status" = 0 ] || fail "exit status $status"
for f in config.ini score.wdr last.wdj; do
    [ -f "$player/$f" ] || fail "$f is not in %APPDATA%\\Tirra Wendry"
done
listing "$program" >"$work/program.after"
diff "$work/program.before" "$work/program.after" >/dev/null || fail "files changed under Program Files: $(diff "$work/program.before" "$work/program.after")"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "files written where the game was started"

# ---- uninstall: the program goes, the player's files stay -----------------------------------
step="uninstall"
cp "$player/score.wdr" "$work/score.kept"
# The uninstaller copies itself to %TEMP% and returns at once; its copy does the work.
wine "$(winepath -w "$program/Uninstall.exe")" /S >/dev/null 2>&1 || fail "Uninstall.exe /S failed"
for _ in $(seq 120); do [ -e "$program" ] || break; sleep 0.5; done
sleep 1
[ ! -e "$program" ] || fail "the program folder is still there: $(ls -A "$program")"
[ ! -e "$menu" ] || fail "the Start Menu folder is still there"
! wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "the Apps & Features entry is still there"
cmp -s "$work/score.kept" "$player/score.wdr" || fail "the player's score.wdr was not kept"
[ -f "$player/config.ini" ] || fail "the player's config.ini was not kept"

echo "e2e windows install: passed"
