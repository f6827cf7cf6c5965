#!/usr/bin/env bash
# End to end: the real executable under Xvfb, driven with xdotool.
#   * the window: title "Tirra Wendry", 640 x 480 client area centred on the screen;
#   * logos -> title (Space) -> new game (Space) -> pause (Escape) -> title (Escape) -> quit
#     (Escape), each screen checked to differ from the one before on a screenshot;
#   * exit status 0, config.ini's four sound and music keys, the fullscreen switch and the
#     attract-mode switch written back and every other line kept, score.wdr created (4 bytes);
#   * SIGTERM closes the game like the close box (settings written, exit status 0);
#   * a read-only config.ini is left alone at exit, named on stderr, exit status 1;
#   * without OpenGL 3.3 the game says so on stderr and exits with status 1.
# Runs in a temporary copy of the layout (executable, config.ini, data/) so the repository's own
# config.ini and score.wdr are not touched. Env: WENDRY_BUILD, the build whose game it plays.
set -euo pipefail
source "$(dirname "$0")/lib/game_copy.sh"
source "$repo/tests/e2e/lib/xsession.sh"
require_tools Xvfb xdotool xwininfo import compare

# A portable copy: config.ini and data/ beside the executable.
portable_copy "$work"
cat >"$work/config.ini" <<'INI'
; end-to-end settings
[screen]
resolution=1

[graphics]
postEffects=1

[sounds]
enable=1
volume=0.8

[music]
enable=1
volume=1
name=starfall_drive.ogg

[title]
attract=1
INI
cp "$work/config.ini" "$work/config.before"

start_display

key() {  # key <name>: press and release in the game's window, then let frames run
    xdotool key --window "$window" "$1"
    sleep "${2:-1.5}"
}

# ---- a session: logos, title, game, pause, title, quit ---------------------------------------
start_game "$work" ./wendry
xdotool windowfocus "$window" 2>/dev/null || true
eval "$(xwininfo -id "$window" | awk '/Absolute upper-left X/{print "x="$4} /Absolute upper-left Y/{print "y="$4} /Width:/{print "w="$2} /Height:/{print "h="$2}')"
[ "$w" = 640 ] && [ "$h" = 480 ] || fail "client area ${w}x${h}, expected 640x480"
[ "$x" = $(( 1280 / 2 - 320 )) ] && [ "$y" = $(( 1024 / 2 - 240 )) ] || fail "window at $x,$y, not centred"

sleep 1.5
shot logo
key space; shot title
differs logo title
key space; shot playing
differs title playing
key Escape; shot paused
differs playing paused
key Escape; shot title2
differs paused title2
key Escape 0.5
wait_exit 15
[ "$status" = 0 ] || fail "exit status $status after Escape on the title"

# Settings: the four keys written back (0.8 as the single it became), the fullscreen switch
# added to its section, every other line kept.
expected=$(sed -e 's/^volume=0.8$/volume=0.800000011920929/' -e 's/^resolution=1$/resolution=1\nfullscreen=0/' "$work/config.before")
[ "$(cat "$work/config.ini")" = "$expected" ] || { diff "$work/config.before" "$work/config.ini"; fail "config.ini not written back as expected"; }
[ -f "$work/score.wdr" ] || fail "score.wdr not created"
[ "$(stat -c %s "$work/score.wdr")" = 4 ] || fail "score.wdr is not 4 bytes"

# ---- SIGTERM is a close: the settings are still written ------------------------------------
cp "$work/config.before" "$work/config.ini"
start_game "$work" ./wendry
sleep 1.5
kill -TERM "$game_pid"
wait_exit 15
[ "$status" = 0 ] || fail "exit status $status after SIGTERM"
[ "$(cat "$work/config.ini")" = "$expected" ] || fail "config.ini not written back after SIGTERM"

# ---- A read-only config.ini: shutdown reports it and exits 1; the high score is still written --
# On the offscreen driver (a message box under Xvfb would wait for a click); the game exists
# once it has created score.wdr.
cp "$work/config.before" "$work/config.ini"
chmod 0444 "$work/config.ini"
rm -f "$work/score.wdr"
(cd "$work" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy exec ./wendry 2>"$work/stderr") &
game_pid=$!
for _ in $(seq 300); do [ -f "$work/score.wdr" ] && break; sleep 0.1; done
[ -f "$work/score.wdr" ] || fail "score.wdr not created with a read-only config.ini"
sleep 1
kill -TERM "$game_pid"
wait_exit 15
[ "$status" = 1 ] || fail "exit status $status with a read-only config.ini (expected 1)"
grep -q "config.ini.*read-only" "$work/stderr" || fail "no message naming the read-only config.ini"
cmp -s "$work/config.before" "$work/config.ini" || fail "the read-only config.ini was changed"
[ "$(stat -c %a "$work/config.ini")" = 444 ] || fail "the read-only config.ini lost its mode"
chmod 0644 "$work/config.ini"

# ---- No OpenGL 3.3 (nor ES 3.0 under WENDRY_GL_PROFILE=es): a clear message, exit status 1 ----
# The offscreen driver cannot show a message box, so the report is stderr alone (a box under
# Xvfb would wait for a click).
cp "$work/config.before" "$work/config.ini"
status=0
(cd "$work" && MESA_GL_VERSION_OVERRIDE=3.2 MESA_GLES_VERSION_OVERRIDE=2.0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    timeout 30 ./wendry 2>"$work/stderr") || status=$?
[ "$status" = 1 ] || fail "exit status $status without OpenGL 3.3"
grep -q "OpenGL 3.3" "$work/stderr" || fail "no message about OpenGL 3.3"
cmp -s "$work/config.before" "$work/config.ini" || fail "config.ini changed by a failed start"

echo "e2e game: passed"
