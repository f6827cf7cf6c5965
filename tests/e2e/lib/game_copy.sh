# Shared opening of the end-to-end scripts that run the built game: where the game is, a
# temporary folder, and portable copies of the game in it (the executable beside data/, as a
# player unpacks it), so the checkout's own config.ini and score.wdr are never touched.
# Source it first, as tests/e2e/lib/game_copy.sh from the checkout. It sets
#   repo                 the checkout
#   exe                  the game of the build under test: $WENDRY_BUILD/wendry (ctest names the
#                        build; by hand it defaults to build/, the one ./test.sh makes)
#   work                 a new temporary folder, removed at exit (with stop_session, when the
#                        script also uses xsession.sh)
# and defines
#   require_tools TOOL...  exits, naming the first tool that is not installed
#   portable_copy DIR      makes DIR a portable copy of the game: the executable and a link to
#                          the checkout's data/; config.ini is the script's to write
#   fail MESSAGE           prints FAIL, the message and the game's stderr, exits 1 (a script
#                          that says more, such as the step it was at, defines its own after)
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
exe="${WENDRY_BUILD:-$repo/build}/wendry"
[ -x "$exe" ] || { echo "no executable at $exe (build the wendry target there, or set WENDRY_BUILD)"; exit 1; }

require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
    done
}

portable_copy() {
    mkdir -p "$1"
    cp "$exe" "$1/wendry"
    ln -s "$repo/data" "$1/data"
}

fail() { echo "FAIL: $*"; [ -f "$work/stderr" ] && sed 's/^/  game: /' "$work/stderr"; exit 1; }

work=$(mktemp -d)
end_work() {
    if declare -F stop_session >/dev/null; then stop_session; fi
    rm -rf "$work"
}
trap end_work EXIT
