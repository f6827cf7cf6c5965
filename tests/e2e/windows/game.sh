#!/usr/bin/env bash
# End to end on Windows: the portable copy from the ZIP, under Wine on Xvfb, unpacked into a
# folder whose name has a space and a letter outside ASCII, and started from another folder.
#   * --version, --help and a usage error print without a window (exit 0, 0, 2);
#   * the shipped demos, recorded on Linux, verify here: the same game logic gives the same game;
#   * the window appears and the title screen shows (pixels: drawn, and unlike the logo);
#   * Space starts a game, and the score rises as the ship fires into the convoy;
#   * Escape quits with exit status 0; config.ini and score.wdr sit beside the executable, the
#     score above zero, and nothing is written in the folder the game was started from;
#   * a damaged score.wdr: a message box names it, exit status 1, and the file is unchanged.
# Env: WENDRY_BUILD, the Windows build folder holding the ZIP (cpack -G ZIP).
set -euo pipefail
repo=$(cd "$(dirname "$0")/../../.." && pwd)
build=${WENDRY_BUILD:?the Windows build folder}
for tool in Xvfb xdotool xwininfo import convert compare unzip wine; do
    command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
done
zip=$(ls "$build"/tirra-wendry-*-win64.zip 2>/dev/null | head -1)
[ -n "$zip" ] || { echo "no ZIP in $build: run cpack -G ZIP there first"; exit 1; }

work=$(mktemp -d)
source "$repo/tests/e2e/lib/xsession.sh"
source "$repo/tests/e2e/lib/wine.sh"
cleanup() { stop_session; wine_stop; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f "$work/stderr" ] && sed 's/^/  game: /' "$work/stderr"; exit 1; }

wine_prefix "$build" wine-e2e
folder="$work/Jeux Tirra Wéndry"
mkdir -p "$folder" "$work/elsewhere"
unzip -q "$zip" -d "$folder"
game=$(ls -d "$folder"/tirra-wendry-*-win64)
[ -f "$game/wendry.exe" ] && [ -d "$game/data" ] || fail "the ZIP holds no wendry.exe beside data/"
exe=$(winepath -w "$game/wendry.exe")
# The shipped settings, with the window at its smallest: software rendering under Wine is slow.
sed -i 's/^resolution=.*/resolution=1/' "$game/config.ini"
game_video_driver=windows

# ---- the command line prints without a window, through the console or pipe it was given ------
version=$(cd "$work/elsewhere" && wine "$exe" --version 2>&1 | tr -d '\r') || fail "--version failed"
[ "$version" = "Tirra Wendry $(cat "$repo/CMakeLists.txt" | sed -n 's/^project(TirraWendry VERSION \([0-9.]*\).*/\1/p')" ] ||
    fail "--version printed '$version'"
(cd "$work/elsewhere" && wine "$exe" --help 2>&1) | grep -q 'APPDATA' || fail "--help does not say where the files are"
status=0
(cd "$work/elsewhere" && wine "$exe" --bogus >/dev/null 2>&1) || status=$?
[ "$status" = 2 ] || fail "an unknown option gave exit status $status (expected 2)"

# ---- the shipped demos, recorded on Linux, play the same game here -------------------------
for demo in "$game"/data/demos/*.wdj; do
    out=$(cd "$work/elsewhere" && wine "$exe" --verify-replay "$(winepath -w "$demo")" 2>&1 | tr -d '\r') ||
        fail "$(basename "$demo") does not play the same game on Windows: $out"
    echo "$out" | grep -q "checkpoints matched" || fail "verify printed '$out'"
done

start_display

key() {  # key <name> [seconds]: press and release in the game's window, then let frames run
    xdotool key --window "$window" "$1"
    sleep "${2:-2}"
}

score_of() { od -An -tu4 -N4 "$1" | tr -d ' '; }

# ---- play: logos, title, a game, back to the title, quit ------------------------------------
start_game "$work/elsewhere" wine "$exe"
xdotool windowfocus "$window" 2>/dev/null || true
wait_drawn logo
sleep 1
shot logo
key space
wait_drawn title
differs logo title
# The title shows its picture: bright lettering over a dark field, not a cleared frame.
bright=$(convert "$work/title.png" -colorspace Gray -threshold 60% -format '%[fx:mean]' info:)
awk "BEGIN{exit !($bright > 0.005 && $bright < 0.6)}" || fail "the title screen is not drawn (bright share $bright)"

key space 3
shot playing
differs title playing
# Fire for a while, sweeping left and right under the convoy.
xdotool keydown --window "$window" space
for direction in Left Right Right Left; do
    xdotool keydown --window "$window" "$direction"; sleep 2.5; xdotool keyup --window "$window" "$direction"
done
xdotool keyup --window "$window" space
shot played
differs playing played
key Escape
key Escape
key Escape 1
wait_exit 30
[ "$status" = 0 ] || fail "exit status $status after Escape on the title"
[ -f "$game/config.ini" ] || fail "config.ini is not beside the executable"
grep -q '^fullscreen=0' "$game/config.ini" || fail "config.ini was not written back"
[ -f "$game/score.wdr" ] || fail "score.wdr is not beside the executable"
[ "$(stat -c %s "$game/score.wdr")" = 4 ] || fail "score.wdr is not 4 bytes"
score=$(score_of "$game/score.wdr")
[ "$score" -gt 0 ] || fail "the score did not rise while playing (score.wdr holds $score)"
[ -f "$game/last.wdj" ] || fail "no recording beside the executable"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "files written where the game was started: $(ls -A "$work/elsewhere")"
echo "played: score $score"

# ---- a damaged score.wdr: a message box names it; exit 1; the file stays as it was -----------
printf 'bad' >"$game/score.wdr"
cp "$game/score.wdr" "$work/score.before"
: >"$work/stderr"
(cd "$work/elsewhere" && SDL_AUDIODRIVER=dummy exec wine "$exe" 2>"$work/stderr") &
game_pid=$!
boxed=""
for _ in $(seq 600); do
    kill -0 "$game_pid" 2>/dev/null || break
    # The message box is a window of its own, titled as the game; Return presses its OK.
    for box in $(timeout 5 xdotool search --name '^Tirra Wendry$' 2>/dev/null); do
        if timeout 5 xwininfo -id "$box" 2>/dev/null | grep -q 'Map State: IsViewable'; then
            sleep 0.5
            timeout 10 import -window "$box" "$work/box.png" 2>/dev/null || true
            timeout 5 xdotool windowfocus "$box" key Return 2>/dev/null || true
            boxed=1
        fi
    done
    sleep 0.2
done
wait_exit 30
[ "$status" = 1 ] || fail "exit status $status with a damaged score.wdr (expected 1)"
[ -n "$boxed" ] || fail "no message box was shown"
grep -q 'score.wdr' "$work/stderr" || fail "no message naming score.wdr"
cmp -s "$work/score.before" "$game/score.wdr" || fail "the damaged score.wdr was changed"

echo "e2e windows game: passed"
