#!/usr/bin/env bash
# End to end: a start with no display to show the game on fails plainly and touches nothing.
#   * DISPLAY unset, or naming no X server, and no SDL_VIDEODRIVER (where SDL would fall back to
#     its offscreen driver and the game would run unseen until killed): exit status 1 and a
#     message saying there is no display;
#   * a portable copy's folder (config.ini, score.wdr, last.wdj, previous.wdj) is left exactly as
#     it was: no recording rotated, no score written, no lock file;
#   * an installed copy creates none of its folders under the home folder;
#   * nothing is written into the working directory.
# Needs no X server: none is what it tests.
set -euo pipefail
source "$(dirname "$0")/lib/game_copy.sh"

# A portable copy with a player's files in it.
portable=$work/portable
portable_copy "$portable"
printf '[screen]\nresolution=1\n[sounds]\nenable=0\n' >"$portable/config.ini"
printf '\x39\x30\x00\x00' >"$portable/score.wdr"
printf 'the last game' >"$portable/last.wdj"
printf 'the game before' >"$portable/previous.wdj"

# An installed copy (Debian's games layout) and a home folder it would make its folders in.
installed=$work/installed
mkdir -p "$installed/games" "$installed/share/games/tirra-wendry"
cp "$exe" "$installed/games/wendry"
ln -s "$repo/data" "$installed/share/games/tirra-wendry/data"
cp "$repo/config.ini" "$installed/share/games/tirra-wendry/config.ini"
home=$work/home
elsewhere=$work/elsewhere
mkdir "$home" "$elsewhere"

listing() { (cd "$1" && find . -printf '%p %s %T@ %m\n' | sort); }
portable_before=$(listing "$portable")
installed_before=$(listing "$installed")

for display in unset :5999; do
    for copy in "$portable/wendry" "$installed/games/wendry"; do
        label="$copy, DISPLAY $display"
        display_setting=DISPLAY="$display"
        [ "$display" = unset ] && display_setting=""
        status=0
        (cd "$elsewhere" && env -u DISPLAY -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME -u XDG_DATA_HOME \
            -u XDG_CACHE_HOME $display_setting HOME="$home" SDL_AUDIODRIVER=dummy \
            timeout 60 "$copy" >/dev/null 2>"$work/stderr") || status=$?
        [ "$status" = 1 ] || fail "$label: exit status $status (expected 1)"
        grep -q "no display to show the game on" "$work/stderr" || fail "$label: no message saying there is no display"
        [ "$(listing "$portable")" = "$portable_before" ] || fail "$label: the portable folder changed: $(ls -A "$portable")"
        [ "$(listing "$installed")" = "$installed_before" ] || fail "$label: the installed folder changed"
        [ -z "$(ls -A "$home")" ] || fail "$label: written under the home folder: $(cd "$home" && find .)"
        [ -z "$(ls -A "$elsewhere")" ] || fail "$label: written into the working directory: $(ls -A "$elsewhere")"
    done
done

echo "e2e no_display: passed"
