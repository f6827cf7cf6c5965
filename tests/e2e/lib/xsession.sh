# Shared by the end-to-end scripts: a private Xvfb display and the game's process under it.
# Source it after setting $work (a temporary folder the caller removes) and defining fail().
#   start_display              Xvfb on a free display, 1280 x 1024; exports DISPLAY
#   start_game DIR EXE [ARGS]  runs EXE from DIR, stderr to $work/stderr; sets game_pid, window
#   wait_exit SECONDS          waits for the game to end; sets status
#   stop_session               kills whatever is still running (call it from the EXIT trap)
xvfb_pid=""
game_pid=""

start_display() {
    local n
    for n in $(seq 90 140); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
    done
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=$display
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start"
}

start_game() {
    local dir=$1
    shift
    (cd "$dir" && SDL_AUDIODRIVER=dummy exec "$@" 2>"$work/stderr") &
    game_pid=$!
    window=$(timeout 30 xdotool search --sync --name '^Tirra Wendry$' | head -1) || fail "no window titled Tirra Wendry"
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

stop_session() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
