#!/usr/bin/env bash
# End to end: fullscreen under Xvfb (a bare X server, no window manager) on a 4:3, a 16:9 and a
# 5:4 screen, with the real executable:
#   * Alt+Enter: the window covers the screen; on a screenshot of the whole screen the picture
#     is the largest centred 4:3 rectangle: the bars around it are black, its edges are not;
#   * Alt+Enter again: the 640 x 480 window, centred, as before;
#   * F11 does the same; the state goes to config.ini at once and at exit ([screen] fullscreen,
#     every other line kept) and the next start opens fullscreen.
# Runs in a temporary copy of the layout, like game.sh.
set -euo pipefail
source "$(dirname "$0")/lib/game_copy.sh"
source "$repo/tests/e2e/lib/xsession.sh"
require_tools Xvfb xdotool xwininfo import convert

fail() { echo "FAIL ($screen): $*"; [ -f "$work/stderr" ] && sed 's/^/  game: /' "$work/stderr"; exit 1; }

portable_copy "$work"
# Post effects off: the plain picture is quicker on a software renderer, and no less a picture.
# Every value is one the game writes back as it stands, so the file must not change unless the
# fullscreen switch does.
cat >"$work/config.before" <<'INI'
[screen]
resolution=1
fullscreen=0
vsync=1
showFps=0

[graphics]
postEffects=0
reduceFlashing=0

[sounds]
enable=0
volume=1

[music]
enable=0
volume=1

[title]
attract=0

[controls]
left=Left
right=Right
fire=Space
pause=P
padLeft=dpleft
padRight=dpright
padFire=a
padPause=start
INI

launch() {  # the game in its folder, then a moment for the first frames
    start_game "$work" ./wendry
    sleep 1.5
}

quit_game() {  # Escape on the title screen quits; wait for the exit
    local i status=0
    xdotool key --window "$window" Escape
    for i in $(seq 150); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$game_pid" 2>/dev/null && fail "the game did not end"
    wait "$game_pid" || status=$?
    game_pid=""
    [ "$status" = 0 ] || fail "exit status $status"
}

key() {  # key <keys>: in the game's window, then let the window settle and frames run
    xdotool key --window "$window" "$1"
    sleep 1.5
}

geometry() {  # geometry <x> <y> <width> <height>: where the window is and how big
    local x y w h
    eval "$(xwininfo -id "$window" | awk '/Absolute upper-left X/{print "x="$4} /Absolute upper-left Y/{print "y="$4} /Width:/{print "w="$2} /Height:/{print "h="$2}')"
    [ "$x,$y ${w}x$h" = "$1,$2 ${3}x$4" ] || fail "window at $x,$y ${w}x$h, expected $1,$2 ${3}x$4 ($5)"
}

brightest() {  # brightest <crop geometry>: the brightest grey level (0..1) there on the screenshot
    convert "$work/screen.png" -crop "$1" +repage -colorspace gray -format '%[fx:maxima]' info:
}

black() { [ "$(brightest "$1")" = 0 ] || fail "the bar $1 is not black ($(brightest "$1"))"; }
lit() { awk -v v="$(brightest "$1")" 'BEGIN { exit !(v > 0.03) }' || fail "the picture's edge $1 is black"; }

# ---- the letterbox on three shapes of screen ---------------------------------------------------
for screen in 1024x768 1280x720 1280x1024; do
    sw=${screen%x*}
    sh=${screen#*x}
    start_display "$sw" "$sh"
    cp "$work/config.before" "$work/config.ini"
    launch
    key space  # the title screen: a picture all the way to its edges
    geometry $(( sw / 2 - 320 )) $(( sh / 2 - 240 )) 640 480 "windowed at start"

    key alt+Return
    geometry 0 0 "$sw" "$sh" "Alt+Enter covers the screen"
    import -window root "$work/screen.png" 2>/dev/null || fail "screenshot"
    # The picture: 4:3, as large as fits, centred.
    if (( sw * 3 <= sh * 4 )); then pw=$sw; ph=$(( (2 * sw * 3 + 4) / 8 )); else ph=$sh; pw=$(( (2 * sh * 4 + 3) / 6 )); fi
    px=$(( (sw - pw) / 2 ))
    py=$(( (sh - ph) / 2 ))
    if (( px > 0 )); then
        black "${px}x${sh}+0+0"
        black "$(( sw - px - pw ))x${sh}+$(( px + pw ))+0"
    fi
    if (( py > 0 )); then
        black "${sw}x${py}+0+0"
        black "${sw}x$(( sh - py - ph ))+0+$(( py + ph ))"
    fi
    lit "4x${ph}+${px}+${py}"
    lit "4x${ph}+$(( px + pw - 4 ))+${py}"
    lit "${pw}x4+${px}+${py}"
    lit "${pw}x4+${px}+$(( py + ph - 4 ))"

    key alt+Return
    geometry $(( sw / 2 - 320 )) $(( sh / 2 - 240 )) 640 480 "Alt+Enter again gives the window back"
    quit_game
    [ "$(cat "$work/config.ini")" = "$(cat "$work/config.before")" ] || fail "config.ini changed by a windowed run"
    stop_display
done

# ---- F11, and the state kept in config.ini ----------------------------------------------------
screen=1280x720
start_display 1280 720
cp "$work/config.before" "$work/config.ini"
launch
key space
key F11
geometry 0 0 1280 720 "F11 covers the screen"
quit_game
expected=$(sed -e 's/^fullscreen=0$/fullscreen=1/' "$work/config.before")
[ "$(cat "$work/config.ini")" = "$expected" ] || { diff "$work/config.before" "$work/config.ini" || true; fail "fullscreen=1 not written back"; }

launch
geometry 0 0 1280 720 "the next start opens fullscreen"
key space
key F11
geometry 320 120 640 480 "F11 gives the window back"
quit_game
[ "$(cat "$work/config.ini")" = "$(cat "$work/config.before")" ] || fail "fullscreen=0 not written back"

echo "e2e fullscreen: passed"
