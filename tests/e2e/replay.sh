#!/usr/bin/env bash
# End to end: replays with the real executable under Xvfb, driven with xdotool.
#   * a played game leaves last.wdj beside score.wdr (a portable copy); the next run keeps it as
#     previous.wdj, byte for byte;
#   * `wendry --replay last.wdj` plays it back, says on stdout when it has ended and holds the
#     window open until Escape (exit status 0), and writes neither score.wdr nor config.ini;
#   * a damaged replay is refused with a message naming the file and exit status 1;
#   * a relative replay name given in a directory that was deleted is a usage error (status 2).
# Runs in a temporary copy of the layout so the repository's own files are not touched.
set -euo pipefail
source "$(dirname "$0")/lib/game_copy.sh"
source "$repo/tests/e2e/lib/xsession.sh"
require_tools Xvfb xdotool

game="$work/game"
portable_copy "$game"
printf '[screen]\nresolution=1\n[graphics]\npostEffects=1\n[sounds]\nenable=0\n[music]\nenable=0\n' >"$game/config.ini"
start_display

key() { xdotool key --window "$window" "$1"; sleep "${2:-0.7}"; }

# ---- A short game, recorded ---------------------------------------------------------------
start_game "$game" ./wendry
sleep 1.5
key space            # logos -> title
key space 2          # new game
xdotool keydown --window "$window" Left; sleep 0.8; xdotool keyup --window "$window" Left
key space 0.6
key space 0.6
key Escape           # pause
key Escape           # title
key Escape           # quit
wait_exit 20
[ "$status" = 0 ] || fail "exit status $status after the recorded game"
[ -s "$game/last.wdj" ] || fail "no last.wdj beside the executable"
[ -f "$game/score.wdr" ] || fail "no score.wdr"
cp "$game/last.wdj" "$work/recorded.wdj"
cp "$game/score.wdr" "$work/score.before"
cp "$game/config.ini" "$work/config.before"
echo "recorded $(stat -c %s "$game/last.wdj") bytes"

# ---- Played back: held at the end, Escape closes, nothing written --------------------------
printf '\x39\x30\x00\x00' >"$game/score.wdr"  # 12345: the replay must neither show nor change it
cp "$game/score.wdr" "$work/score.before"
(cd "$game" && SDL_AUDIODRIVER=dummy exec ./wendry --replay last.wdj >"$work/stdout" 2>"$work/stderr") &
game_pid=$!
window=$(timeout 30 xdotool search --sync --name '^Tirra Wendry$' | head -1) || fail "no replay window"
for _ in $(seq 600); do
    grep -q "replay ended" "$work/stdout" 2>/dev/null && break
    kill -0 "$game_pid" 2>/dev/null || fail "the replay ended the program by itself"
    sleep 0.1
done
grep -q "replay ended" "$work/stdout" || fail "the replay never said it ended"
sleep 1
kill -0 "$game_pid" 2>/dev/null || fail "the window did not stay open at the end of the replay"
key F9 0.3           # function keys still work
key Escape 0.3
wait_exit 30
[ "$status" = 0 ] || fail "exit status $status after Escape in the replay"
cmp -s "$game/score.wdr" "$work/score.before" || fail "the replay wrote score.wdr"
cmp -s "$game/config.ini" "$work/config.before" || fail "the replay wrote config.ini"
[ ! -e "$game/previous.wdj" ] || fail "the replay was recorded over last.wdj"

# ---- The next run keeps the last one as previous.wdj ---------------------------------------
start_game "$game" ./wendry
sleep 1.5
key space
key Escape
wait_exit 30
cmp -s "$game/previous.wdj" "$work/recorded.wdj" || fail "previous.wdj is not the run before"
[ -s "$game/last.wdj" ] || fail "no new last.wdj"

# ---- A damaged replay is refused, naming the file ------------------------------------------
cp "$work/recorded.wdj" "$game/damaged.wdj"
# Two bytes into the first block's records: past the header (9 bytes and the build id's length
# in byte 8) and the block's own 8-byte header.
id_length=$(od -An -tu1 -j8 -N1 "$game/damaged.wdj" | tr -d ' ')
printf '\xff\xff' | dd of="$game/damaged.wdj" bs=1 seek=$(( 9 + id_length + 8 + 2 )) conv=notrunc 2>/dev/null
status=0
(cd "$game" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 30 ./wendry --replay damaged.wdj \
    2>"$work/stderr") || status=$?
[ "$status" = 1 ] || fail "exit status $status for a damaged replay"
grep -q "damaged.wdj" "$work/stderr" || fail "the message does not name the file"

# ---- Started from a deleted directory: a relative replay name is a usage error, not an abort --
mkdir "$work/gone"
status=0
(cd "$work/gone" && rmdir "$work/gone" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 30 \
    "$game/wendry" --replay last.wdj 2>"$work/stderr") || status=$?
[ "$status" = 2 ] || fail "exit status $status for --replay from a deleted directory"
grep -q "last.wdj" "$work/stderr" && grep -q '^Usage: wendry' "$work/stderr" ||
    fail "--replay from a deleted directory: no message naming the file and no usage line"

echo "e2e replay: passed"
