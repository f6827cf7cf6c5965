#!/usr/bin/env bash
# End to end: the options screen with the real executable under Xvfb, driven with xdotool.
#   * O on the title opens the options (the picture changes); the music volume is turned down two
#     steps and Fire is bound to the left Ctrl key, all by the menu's own keys;
#   * Escape goes back to the title and Escape quits: config.ini holds the new volume and
#     [controls] fire=Left Ctrl, every line it had before kept;
#   * started again, the game takes its Fire from Left Ctrl: held in play, the recording holds
#     Fire presses, and the space bar (now the menus' Accept only) gives none.
# Env: WENDRY_BUILD, the build whose game it plays; WENDRY_TOOLS, its tools (replay_info).
set -euo pipefail
source "$(dirname "$0")/lib/game_copy.sh"
source "$repo/tests/e2e/lib/xsession.sh"
require_tools Xvfb xdotool xwininfo import compare
info="${WENDRY_TOOLS:?WENDRY_TOOLS must name the tools build directory}/replay_info"

portable_copy "$work"
cat >"$work/config.ini" <<'INI'
; options end to end: this comment and the unknown key stay
[screen]
resolution=1

[music]
enable=1
volume=1
name=starfall_drive.ogg

[mine]
kept=yes
INI

start_display

key() {  # key <name> [seconds]: press and release in the game's window, then let frames run
    xdotool key --window "$window" "$1"
    sleep "${2:-0.4}"
}

start_game "$work" ./wendry
sleep 1.5
key space 1.5
shot title
key o 1
shot options
differs title options
for _ in 1 2 3 4 5 6 7 8; do key Down 0.2; done  # to the music volume
key Left 0.3
key Left 0.3
for _ in 1 2 3; do key Down 0.2; done  # to Fire
key Return 0.5
key Control_L 0.8
shot bound
differs options bound
key Escape 1
shot back
differs bound back
key Escape 0.5
wait_exit 15
[ "$status" = 0 ] || fail "exit status $status after Escape on the title"

grep -q '^; options end to end' "$work/config.ini" || fail "the comment was lost"
grep -q '^kept=yes' "$work/config.ini" || fail "the unknown key was lost"
awk -F= '/^\[music\]/{m=1;next} /^\[/{m=0} m && $1 == "volume" && $2 > 0.79 && $2 < 0.81 {found=1} END{exit !found}' "$work/config.ini" ||
    { cat "$work/config.ini"; fail "the music volume is not 0.8 in config.ini"; }
awk '/^\[controls\]/{c=1;next} /^\[/{c=0} c && /^fire=Left Ctrl$/{found=1} END{exit !found}' "$work/config.ini" ||
    { cat "$work/config.ini"; fail "config.ini does not bind fire to Left Ctrl"; }

# ---- started again: Left Ctrl fires, Space does not ----------------------------------------
start_game "$work" ./wendry
sleep 1.5
key space 1.5   # the logo
key space 1.5   # the title: Accept starts a game
xdotool keydown --window "$window" space
sleep 1
xdotool keyup --window "$window" space
sleep 0.5
"$info" "$work/last.wdj" >"$work/info.space" 2>&1 || true
xdotool keydown --window "$window" Control_L
sleep 1.5
xdotool keyup --window "$window" Control_L
sleep 0.5
key Escape 0.5
key Escape 0.8
key Escape 0.5
wait_exit 15
[ "$status" = 0 ] || fail "exit status $status after the second session"
"$info" "$work/last.wdj" >"$work/info" || fail "the second session's recording cannot be read"
grep -q '^Fire presses: [1-9]' "$work/info" || { cat "$work/info"; fail "Left Ctrl gave no Fire"; }
if grep -q '^Fire presses: [1-9]' "$work/info.space"; then
    cat "$work/info.space"
    fail "Space still fires"
fi
echo "e2e options: passed"
