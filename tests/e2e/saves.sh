#!/usr/bin/env bash
# End to end: what the program itself does at start for the player's saved files.
#   * under a file size limit (ulimit -f) the game is not killed by SIGXFSZ: a config.ini too
#     large for the limit fails to be written at exit, is named on stderr with the reason, stays
#     as it was, and the exit status is 1; score.wdr, within the limit, is saved;
#   * the temporary files a copy killed while saving left beside config.ini and score.wdr are
#     removed at start; those of a process still running, and files that only look alike, stay;
#     a replay, which saves nothing, leaves them too.
# No window is needed: SDL's offscreen driver (and the dummy audio driver) run the game, in a
# temporary portable copy, so the repository's own files are not touched.
set -euo pipefail
source "$(dirname "$0")/lib/game_copy.sh"
# A game still running at exit is killed outright: it may be the one held by a file size limit.
game_pid=""
cleanup() {
    [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

game="$work/game"
portable_copy "$game"

# run_game [ulimit -f blocks]: starts the game, lets it create score.wdr (it does at start when
# there is none) and run a moment, then closes it with SIGTERM; sets status.
run_game() {
    rm -f "$game/score.wdr"
    (cd "$game" && { [ -z "${1:-}" ] || ulimit -f "$1"; } &&
        SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy exec ./wendry 2>"$work/stderr") &
    game_pid=$!
    for _ in $(seq 600); do
        [ -f "$game/score.wdr" ] || ! kill -0 "$game_pid" 2>/dev/null && break
        sleep 0.1
    done
    sleep 1
    kill -TERM "$game_pid" 2>/dev/null || true
    status=0
    for _ in $(seq 300); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
    wait "$game_pid" || status=$?
    game_pid=""
}

# ---- A file size limit of 1 KiB: the 2 KiB config.ini cannot be written --------------------
{
    printf '; settings padded beyond the file size limit\n'
    for _ in $(seq 40); do printf '; %s\n' "$(printf 'x%.0s' $(seq 48))"; done
    printf '[screen]\nresolution=1\n[sounds]\nenable=0\n[music]\nenable=0\n[title]\nattract=0\n'
} >"$game/config.ini"
[ "$(stat -c %s "$game/config.ini")" -gt 1024 ] || fail "the fixture config.ini is not beyond the limit"
cp "$game/config.ini" "$work/config.before"
run_game 1
[ "$status" != $((128 + 25)) ] || fail "killed by SIGXFSZ"
[ "$status" = 1 ] || fail "exit status $status under the file size limit (expected 1)"
grep -q "config.ini.*File too large" "$work/stderr" || fail "no message naming config.ini and the cause"
cmp -s "$work/config.before" "$game/config.ini" || fail "config.ini changed by the failed write"
[ "$(stat -c %s "$game/score.wdr")" = 4 ] || fail "score.wdr not saved under the file size limit"
leftover=$(find "$game" -maxdepth 1 -name '*.tmp')
[ -z "$leftover" ] || fail "left beside the files: $leftover"

# ---- Leftovers of a copy killed while saving -------------------------------------------------
printf '[screen]\nresolution=1\n[sounds]\nenable=0\n[music]\nenable=0\n[title]\nattract=0\n' >"$game/config.ini"
dead=$(sh -c 'echo $$')  # a process that has ended
for name in "config.ini.$dead-0.tmp" "score.wdr.$dead-3.tmp" "score.wdr.$$-0.tmp" "score.wdr.tmp" \
    "notes.txt.$dead-0.tmp" "score.wdr.$dead-0.tmp.bak"; do
    printf 'half a save' >"$game/$name"
done
run_game
[ "$status" = 0 ] || fail "exit status $status"
for name in "config.ini.$dead-0.tmp" "score.wdr.$dead-3.tmp"; do
    [ ! -e "$game/$name" ] || fail "$name, left by a killed copy, was not removed"
done
for name in "score.wdr.$$-0.tmp" "score.wdr.tmp" "notes.txt.$dead-0.tmp" "score.wdr.$dead-0.tmp.bak"; do
    [ -e "$game/$name" ] || fail "$name was removed"
done

# ---- A replay leaves the folder as it is, leftovers included (it saves nothing) ------------
printf 'half a save' >"$game/score.wdr.$dead-4.tmp"
(cd "$game" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 60 ./wendry --replay missing.wdj 2>"$work/stderr") &&
    fail "a missing replay played"
grep -q "missing.wdj" "$work/stderr" || fail "the missing replay was not named"
[ -e "$game/score.wdr.$dead-4.tmp" ] || fail "a replay removed a leftover"

echo "e2e saves: passed"
