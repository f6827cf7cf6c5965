#!/usr/bin/env bash
# End to end: a game killed mid-play (SIGKILL, no chance to finish its file) leaves a recording
# that plays up to within a second of the kill, and the game recorded before it stays whole.
#   * a first game ends normally (last.wdj);
#   * a second game is killed while the ship moves and fires; its last.wdj is cut short, the
#     first game is now previous.wdj, byte for byte;
#   * the killed game's last clock reading is at most a second (and a frame) before the kill;
#   * `wendry --verify-replay` plays it headless against the checkpoints the windowed game
#     wrote (exit 0) and says it was cut short.
set -euo pipefail
info="${WENDRY_TOOLS:?WENDRY_TOOLS must name the tools build directory}/replay_info"
[ -x "$info" ] || { echo "missing $info"; exit 1; }
source "$(dirname "$0")/lib/game_copy.sh"
source "$repo/tests/e2e/lib/xsession.sh"
require_tools Xvfb xdotool

game="$work/game"
portable_copy "$game"
printf '[screen]\nresolution=1\n[graphics]\npostEffects=1\n[sounds]\nenable=0\n[music]\nenable=0\n' >"$game/config.ini"
start_display

key() { xdotool key --window "$window" "$1"; sleep "${2:-0.7}"; }

# ---- A first game, finished normally ------------------------------------------------------
start_game "$game" ./wendry
sleep 1.5
key space
key Escape
wait_exit 30
[ "$status" = 0 ] || fail "exit status $status after the first game"
cp "$game/last.wdj" "$work/first.wdj"

# ---- A second game, killed in play --------------------------------------------------------
start_game "$game" ./wendry
sleep 1.5
key space            # logos -> title
key space 2          # new game
xdotool keydown --window "$window" space
for _ in 1 2 3; do
    xdotool keydown --window "$window" Left; sleep 0.8; xdotool keyup --window "$window" Left
    xdotool keydown --window "$window" Right; sleep 0.8; xdotool keyup --window "$window" Right
done
kill -0 "$game_pid" 2>/dev/null || fail "the game ended by itself"
read -r now frequency < <("$info" --clock)
kill -KILL "$game_pid"
wait "$game_pid" 2>/dev/null || true
game_pid=""

cmp -s "$game/previous.wdj" "$work/first.wdj" || fail "previous.wdj is not the game before the crash"
"$info" "$game/last.wdj" >"$work/info" || fail "the killed game's recording cannot be read: $(cat "$work/info")"
sed 's/^/  /' "$work/info"
grep -q "^state: cut short" "$work/info" || fail "the recording does not say it was cut short"
last=$(sed -n 's/^last reading: //p' "$work/info")
first=$(sed -n 's/^first reading: //p' "$work/info")
lost=$(( now - last ))
echo "killed $(( (now - first) * 1000 / frequency )) ms into the run; the recording ends $(( lost * 1000 / frequency )) ms before the kill"
# A second, and a frame at the slowest software-rendered rate, for the frame being drawn.
(( lost <= frequency + frequency / 10 )) || fail "more than a second lost: $(( lost * 1000 / frequency )) ms"
(( now - first > 4 * frequency )) || fail "the game was killed too early to tell"

# ---- The cut-short file plays, and the windowed game's checkpoints hold headless ----------
(cd "$work" && "$game/wendry" --verify-replay "$game/last.wdj" >"$work/verify" 2>"$work/verify.err") \
    || fail "verify: $(cat "$work/verify" "$work/verify.err")"
cat "$work/verify"
grep -q "checkpoints matched" "$work/verify" || fail "no checkpoint compared"
grep -q "cut short" "$work/verify.err" || fail "no line says the file was cut short"
echo "crash recording passed"
