# Shared by the end-to-end scripts: a private Xvfb display and the game's process under it.
# Source it after setting $work (a temporary folder the caller removes) and defining fail().
#   start_display [W H]        Xvfb on a free display, W x H (default 1280 x 1024); exports DISPLAY
#   stop_display               ends that Xvfb
#   start_game DIR EXE [ARGS]  runs EXE from DIR, stderr to $work/stderr; sets game_pid, window
#                              (SDL's video driver: $game_video_driver, default x11)
#   wait_exit SECONDS          waits for the game to end; sets status
#   shot NAME                  the window's client area as $work/NAME.png
#   wait_drawn NAME            waits until the game has drawn a picture; keeps it as NAME
#   differs A B                fails unless screenshots A and B differ in a good number of pixels
#   stop_session               kills whatever is still running (call it from the EXIT trap)
xvfb_pid=""
game_pid=""

start_display() {
    # Xvfb takes a display only through its lock file (/tmp/.X<n>-lock, created exclusively) and
    # exits when another server holds it: a number counts as ours once our own server is still
    # running after a client reached it. Scripts that run side by side never share a display.
    local n
    for n in $(seq $(( 100 + $$ % 100 )) 300); do
        [ -e "/tmp/.X$n-lock" ] && continue
        Xvfb ":$n" -screen 0 "${1:-1280}x${2:-1024}x24" -nolisten tcp >/dev/null 2>&1 &
        xvfb_pid=$!
        for _ in $(seq 100); do
            kill -0 "$xvfb_pid" 2>/dev/null || break
            DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 && break
            sleep 0.1
        done
        if kill -0 "$xvfb_pid" 2>/dev/null && DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
            sleep 0.2
            if kill -0 "$xvfb_pid" 2>/dev/null; then
                export DISPLAY=":$n"
                return 0
            fi
        fi
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    done
    fail "Xvfb did not start"
}

stop_display() {
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
}

start_game() {
    local dir=$1 attempt
    shift
    # Now and then, on a loaded machine, the game cannot reach a server that has just answered
    # xdpyinfo; left to itself SDL would then fall back to a driver without any window. It is
    # held to X11, so it ends with the reason on stderr instead, and it is started again (twice at
    # most): what the scripts check is the game, not that first connection.
    : >"$work/stderr"
    for attempt in 1 2 3; do
        (cd "$dir" && SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=${game_video_driver:-x11} exec "$@" 2>>"$work/stderr") &
        game_pid=$!
        # xdotool's own --sync gives up with an X error when a window vanishes while it looks
        # (SDL makes and drops one while it sets up OpenGL): ask again instead.
        window=""
        for _ in $(seq 600); do
            window=$(xdotool search --name '^Tirra Wendry$' 2>/dev/null | head -1) || true
            [ -n "$window" ] && break
            kill -0 "$game_pid" 2>/dev/null || break
            sleep 0.1
        done
        [ -n "$window" ] && break
        kill "$game_pid" 2>/dev/null || true
        wait "$game_pid" 2>/dev/null || true
        game_pid=""
        echo "start_game: no window (attempt $attempt)" >>"$work/stderr"
    done
    [ -n "$window" ] || fail "no window titled Tirra Wendry"
    # On a loaded machine the window can be found well before it is shown.
    for _ in $(seq 300); do
        xwininfo -id "$window" 2>/dev/null | grep -q 'Map State: IsViewable' && return 0
        sleep 0.1
    done
    fail "the window was never shown"
}

wait_exit() {
    local i
    for i in $(seq $(( $1 * 10 ))); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$game_pid" 2>/dev/null && fail "the game did not end"
    status=0
    wait "$game_pid" || status=$?
    game_pid=""
}

shot() {
    import -window "$window" "$work/$1.png" 2>/dev/null
}

# Keys sent before the game shows its first frame can be lost on a busy machine.
wait_drawn() {
    local i
    for i in $(seq 150); do
        if shot "$1" && [ "$(convert "$work/$1.png" -format '%[fx:standard_deviation>0.02]' info: 2>/dev/null)" = 1 ]; then
            return 0
        fi
        sleep 0.2
    done
    fail "the game drew nothing"
}

differs() {
    local n
    n=$(compare -metric AE -fuzz 8% "$work/$1.png" "$work/$2.png" null: 2>&1 || true)
    n=${n%% *}
    [ "${n%.*}" -gt 2000 ] 2>/dev/null || fail "screen '$2' looks like '$1' ($n pixels differ)"
}

stop_session() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
