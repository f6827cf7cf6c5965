#!/usr/bin/env bash
# End to end: the game as a Linux player gets it.
#   * installed (cmake --install into a temporary prefix) and started from an unrelated directory
#     with a home that is a temporary folder: the window appears, Escape on the title
#     quits; config.ini (made from the installed default) and score.wdr appear under the user's
#     XDG folders; nothing is written in the prefix or the working directory;
#   * a prefix without its data: one clear error listing the places looked in, exit status 1;
#   * a portable copy (executable beside data/) started from another directory keeps its files
#     beside the executable;
#   * --help and --version print without a window; an unknown option is a usage error;
#   * the desktop entry and AppStream metadata validate; so do the hidden entry that plays a
#     replay file (wendry --replay %f, out of the menu) and the MIME type of replay files
#     (application/x-tirra-wendry-replay: *.wdj and the file's magic), which shared-mime-info's
#     update-mime-database takes;
#   * when cpack, dpkg-deb and lintian are present: the Debian package holds the layout, has its
#     library dependencies, lintian reports no error, and the unpacked package runs where it lands.
# Env: WENDRY_BUILD, the build folder (default: build).
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=${WENDRY_BUILD:-$repo/build}
for tool in Xvfb xdotool xdpyinfo xwininfo import compare convert; do
    command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
done

work=$(mktemp -d)
source "$repo/tests/e2e/lib/xsession.sh"
cleanup() { stop_session; rm -rf "$work"; }
trap cleanup EXIT
step="set-up"
fail() { echo "FAIL ($step): $*"; [ -f "$work/stderr" ] && sed 's/^/  game: /' "$work/stderr"; exit 1; }

user_dir() { mkdir -p "$1"; }

listing() { (cd "$1" && find . -printf '%p %s %T@\n' | sort); }

# ---- installed under a prefix --------------------------------------------------------------
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install"
exe=$prefix/games/wendry
[ -x "$exe" ] || fail "no executable at $exe"
for f in share/games/tirra-wendry/data/texture/fnt34.bmp share/games/tirra-wendry/config.ini \
         share/applications/org.tirrawendry.TirraWendry.desktop \
         share/applications/org.tirrawendry.TirraWendry.Replay.desktop \
         share/mime/packages/org.tirrawendry.TirraWendry.xml \
         share/metainfo/org.tirrawendry.TirraWendry.metainfo.xml share/man/man6/wendry.6.gz \
         share/icons/hicolor/16x16/apps/org.tirrawendry.TirraWendry.png \
         share/icons/hicolor/256x256/apps/org.tirrawendry.TirraWendry.png \
         share/doc/tirra-wendry/copyright; do
    [ -f "$prefix/$f" ] || fail "not installed: $f"
done
[ ! -e "$prefix/share/games/tirra-wendry/data/shader/src" ] || fail "shader sources installed"
desktop=$prefix/share/applications/org.tirrawendry.TirraWendry.desktop
grep -qx "Exec=$exe" "$desktop" || fail "the menu entry does not start $exe: $(grep ^Exec "$desktop")"
replay_entry=$prefix/share/applications/org.tirrawendry.TirraWendry.Replay.desktop
grep -qx "Exec=$exe --replay %f" "$replay_entry" || fail "the replay entry does not play its file: $(grep ^Exec "$replay_entry")"
grep -qx "NoDisplay=true" "$replay_entry" || fail "the replay entry shows in the menu"
grep -qx "MimeType=application/x-tirra-wendry-replay;" "$replay_entry" || fail "the replay entry opens no replay file"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate"
    desktop-file-validate "$replay_entry" || fail "desktop-file-validate (replay entry)"
fi
# The MIME type: well-formed, and taken by shared-mime-info, which then knows a recording by its
# name and by its first bytes (as the game writes them).
mime_xml=$prefix/share/mime/packages/org.tirrawendry.TirraWendry.xml
if command -v xmllint >/dev/null; then
    xmllint --noout "$mime_xml" || fail "the MIME type's XML is not well-formed"
fi
if command -v update-mime-database >/dev/null; then
    mkdir -p "$work/mime/packages"
    cp "$mime_xml" "$work/mime/packages/"
    # (In the search path, so that it has nothing to say but a complaint about the type.)
    XDG_DATA_HOME=$work XDG_DATA_DIRS=$work update-mime-database "$work/mime" >"$work/mime.log" 2>&1 ||
        { cat "$work/mime.log"; fail "update-mime-database"; }
    [ ! -s "$work/mime.log" ] || { cat "$work/mime.log"; fail "update-mime-database complains"; }
    grep -qx "50:application/x-tirra-wendry-replay:\*.wdj" "$work/mime/globs2" || fail "no *.wdj glob: $(cat "$work/mime/globs2")"
    grep -aq "application/x-tirra-wendry-replay" "$work/mime/magic" || fail "no magic for replay files"
    grep -aq "WDJ" "$work/mime/magic" || fail "the replay files' magic is not their first bytes"
    head -c 4 "$repo/data/demos/demo1.wdj" | cmp -s - <(printf 'WDJ\x1a') || fail "the demos do not start with the magic"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$prefix/share/metainfo/org.tirrawendry.TirraWendry.metainfo.xml" >/dev/null ||
        fail "appstreamcli validate"
fi

# Command line: no window, no files.
"$exe" --version | grep -q '^Tirra Wendry [0-9]' || fail "--version"
"$exe" --help | grep -q '^Usage: wendry' || fail "--help"
status=0; "$exe" --no-such-option 2>"$work/stderr" || status=$?
[ "$status" = 2 ] && grep -q "unknown option '--no-such-option'" "$work/stderr" && grep -q '^Usage: wendry' "$work/stderr" ||
    fail "an unknown option gave status $status"

start_display
home=$work/home
elsewhere=$work/elsewhere
user_dir "$home"
user_dir "$elsewhere"
before=$(listing "$prefix")
run_installed() {  # the menu entry's command, from a directory that has nothing to do with the game
    step="$2"
    start_game "$elsewhere" env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$home" "$1"
    xdotool windowfocus "$window" 2>/dev/null || true
    wait_drawn logo
    # Escape does nothing on the logo screens, which give way to the title by themselves, and
    # quits on the title: pressed once a second it quits as soon as the title is up. (Space would
    # skip the logos, but can race their own change to the title and start a game.)
    local i
    for i in $(seq 40); do
        # The window goes before the process does (the exit saves files, and a sanitized build
        # checks for leaks): a press that finds no window has nothing left to do.
        xdotool key --window "$window" Escape 2>/dev/null || break
        sleep 1
        kill -0 "$game_pid" 2>/dev/null || break
    done
    wait_exit 5
    [ "$status" = 0 ] || fail "exit status $status after Escape on the title"
}
run_installed "$exe" "installed, first run"
config=$home/.config/tirra-wendry/config.ini
score=$home/.local/share/tirra-wendry/score.wdr
[ -f "$config" ] || fail "no $config"
[ "$(stat -c %s "$score" 2>/dev/null)" = 4 ] || fail "no 4-byte $score"
expected=$(sed -e 's/^volume=0.8$/volume=0.800000011920929/' "$prefix/share/games/tirra-wendry/config.ini")
[ "$(cat "$config")" = "$expected" ] || fail "config.ini is not the installed default"
[ "$(listing "$prefix")" = "$before" ] || fail "the game wrote into its prefix"
[ -z "$(ls -A "$elsewhere")" ] || fail "the game wrote into the working directory: $(ls -A "$elsewhere")"

# The player's own settings survive the next run; a damaged high score is named, not replaced.
printf '[screen]\nresolution=2\n' >"$config"
run_installed "$exe" "installed, second run"
[ "$(head -2 "$config")" = "$(printf '[screen]\nresolution=2')" ] || fail "the player's config.ini was replaced"
printf 'xy' >"$score"
status=0
(cd "$elsewhere" && env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$home" SDL_VIDEODRIVER=offscreen \
    SDL_AUDIODRIVER=dummy timeout 30 "$exe" 2>"$work/stderr") || status=$?
[ "$status" = 1 ] && grep -q "score.wdr" "$work/stderr" || fail "a damaged score.wdr gave status $status"
[ "$(cat "$score")" = xy ] || fail "the damaged score.wdr was overwritten"

# ---- a prefix without its data ---------------------------------------------------------------
mkdir -p "$work/broken/games"
cp "$exe" "$work/broken/games/wendry"
status=0
(cd "$elsewhere" && HOME="$home" SDL_VIDEODRIVER=offscreen timeout 30 "$work/broken/games/wendry" 2>"$work/stderr") || status=$?
[ "$status" = 1 ] || fail "no data: exit status $status"
grep -q "data folder was not found" "$work/stderr" && grep -q "$work/broken/share/games/tirra-wendry" "$work/stderr" ||
    fail "no data: the message does not list where it looked"

# ---- portable copy, started from another directory -------------------------------------------
portable=$work/portable
user_dir "$portable"
cp "$build/wendry" "$portable/wendry"
ln -s "$repo/data" "$portable/data"
cp "$repo/config.ini" "$portable/config.ini"
rm -rf "$home/.config" "$home/.local"
run_installed "$portable/wendry" "portable"
[ "$(stat -c %s "$portable/score.wdr" 2>/dev/null)" = 4 ] || fail "portable: no score.wdr beside the executable"
cmp -s "$repo/config.ini" "$portable/config.ini" || fail "portable: config.ini not written back in place"
[ ! -e "$home/.config" ] && [ ! -e "$home/.local" ] || fail "portable: the game wrote into the XDG folders"
[ -z "$(ls -A "$elsewhere")" ] || fail "portable: the game wrote into the working directory"

# ---- the Debian package ------------------------------------------------------------------------
if ! command -v cpack >/dev/null || ! command -v dpkg-deb >/dev/null || ! command -v lintian >/dev/null; then
    echo "e2e install: passed (package not checked: cpack, dpkg-deb or lintian missing)"
    exit 0
fi
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/pkg/tirra-wendry_*.deb)
contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
for f in ./usr/games/wendry ./usr/share/games/tirra-wendry/data/texture/ship.tga ./usr/share/games/tirra-wendry/config.ini \
         ./usr/share/applications/org.tirrawendry.TirraWendry.desktop ./usr/share/man/man6/wendry.6.gz \
         ./usr/share/applications/org.tirrawendry.TirraWendry.Replay.desktop \
         ./usr/share/mime/packages/org.tirrawendry.TirraWendry.xml ./usr/share/games/tirra-wendry/data/demos/demo1.wdj \
         ./usr/share/icons/hicolor/48x48/apps/org.tirrawendry.TirraWendry.png ./usr/share/doc/tirra-wendry/copyright; do
    grep -qx -- "$f" <<<"$contents" || fail "the package lacks $f"
done
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2 libepoxy libvorbisfile libpng libjpeg libgl1; do
    grep -q "$lib" <<<"$depends" || fail "the package does not depend on $lib: $depends"
done
lintian --fail-on error --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian reports errors"; }
dpkg-deb -x "$deb" "$work/unpacked"
grep -qx "Exec=/usr/games/wendry" "$work/unpacked/usr/share/applications/org.tirrawendry.TirraWendry.desktop" ||
    fail "the packaged menu entry does not start /usr/games/wendry"
grep -qx "Exec=/usr/games/wendry --replay %f" "$work/unpacked/usr/share/applications/org.tirrawendry.TirraWendry.Replay.desktop" ||
    fail "the packaged replay entry does not play its file with /usr/games/wendry"
rm -rf "$home/.config" "$home/.local"
run_installed "$work/unpacked/usr/games/wendry" "unpacked package"
[ -f "$home/.config/tirra-wendry/config.ini" ] || fail "unpacked package: no config.ini in the XDG folder"

echo "e2e install: passed"
