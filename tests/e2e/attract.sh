#!/usr/bin/env bash
# End to end: attract mode with the real executable under Xvfb, driven with xdotool.
#   * left alone on the title (config.ini's [title] attractDelay=6 instead of the usual 30 s), the
#     game plays a shipped demo: the picture differs from the title and shows "DEMO" (its own
#     colour, counted on the screenshot; the title has none of it);
#   * Space brings the title back, and starts nothing: a second later the title still shows;
#   * Escape then quits (status 0); config.ini comes back as it was, and the run's own recording,
#     last.wdj, holds nothing of the demo: --verify-replay plays it and matches every checkpoint.
# Runs in a temporary copy of the layout so the repository's own files are not touched.
set -euo pipefail
source "$(dirname "$0")/lib/game_copy.sh"
source "$repo/tests/e2e/lib/xsession.sh"
require_tools Xvfb xdotool import convert compare

game="$work/game"
portable_copy "$game"
# The full 1024 x 768 picture (no scaling) without post effects: the overlay's colour is exact.
cat >"$game/config.ini" <<'INI'
[screen]
resolution=3
fullscreen=0

[graphics]
postEffects=0

[sounds]
enable=0
volume=1

[music]
enable=0
volume=1

[title]
attract=1
attractDelay=6
INI
cp "$game/config.ini" "$work/config.before"
start_display

# Pixels of the word DEMO's colour (#FFD800) where the word stands.
demo_pixels() {
    convert "$work/$1.png" -crop 700x160+162+500 +repage -fuzz 4% -fill black +opaque '#FFD800' \
        -fill white -opaque '#FFD800' -format '%[fx:round(mean*w*h)]' info:
}
# Pixels of the title's red heading ("We are the wendrians", #FF0000), which neither the logos
# nor the demo have.
title_pixels() {
    convert "$work/$1.png" -crop 840x150+92+70 +repage -fuzz 4% -fill black +opaque '#FF0000' \
        -fill white -opaque '#FF0000' -format '%[fx:round(mean*w*h)]' info:
}
is_title() {
    [ "$(title_pixels "$1")" -ge 3000 ] || fail "screen '$1' is not the title ($(title_pixels "$1") pixels of its heading)"
}

start_game "$game" ./wendry
xdotool windowfocus "$window" 2>/dev/null || true
wait_drawn logo
# No key at all: the logos give way to the title by themselves after 6 s (a key there could race
# that change and start a game); the demo is due 6 s later.
title=""
for _ in $(seq 60); do
    sleep 0.3
    shot title
    if [ "$(title_pixels title)" -ge 3000 ]; then title=yes; break; fi
done
[ -n "$title" ] || fail "the logos never gave way to the title"
[ "$(demo_pixels title)" -lt 30 ] || fail "the title already shows the demo's colour ($(demo_pixels title) pixels)"

# Six seconds with no input, then the demo; give a busy machine some more.
found=""
for _ in $(seq 40); do
    sleep 0.5
    shot demo
    if [ "$(demo_pixels demo)" -ge 400 ]; then found=yes; break; fi
done
[ -n "$found" ] || fail "no DEMO on screen after 20 s on the title ($(demo_pixels demo) pixels)"
differs title demo

# Space leaves the demo and starts nothing.
xdotool key --window "$window" space
sleep 1.5
shot back
kill -0 "$game_pid" 2>/dev/null || fail "the game ended"
xdotool key --window "$window" Escape  # the title's own key (well before the next demo): quit
wait_exit 20
[ "$(demo_pixels back)" -lt 30 ] || fail "DEMO still on screen after Space"
is_title back
[ "$status" = 0 ] || fail "exit status $status after Escape on the title"
cmp -s "$game/config.ini" "$work/config.before" || { diff "$work/config.before" "$game/config.ini" || true; fail "config.ini changed"; }
[ -s "$game/last.wdj" ] || fail "the run was not recorded"
(cd "$game" && ./wendry --verify-replay last.wdj >"$work/verify" 2>&1) || { cat "$work/verify"; fail "the run's recording does not replay"; }
grep -q "checkpoints matched" "$work/verify" || fail "$(cat "$work/verify")"
echo "e2e attract: passed ($(cat "$work/verify"))"
