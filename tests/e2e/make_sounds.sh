#!/usr/bin/env bash
# The committed sounds, music and audio fixtures are exactly what make_sounds writes: the data
# can be regenerated from the source, and nobody edits the files by hand.
set -euo pipefail
tool="${WENDRY_TOOLS:?}/make_sounds"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" "$work" >/dev/null
"$tool" --fixtures "$work/fixtures" >/dev/null
status=0
for f in sound/shot1.wav sound/shot2.ogg sound/boom.wav sound/explosion.wav music/starfall_drive.ogg; do
    cmp -s "data/$f" "$work/data/$f" || { echo "data/$f differs from what make_sounds writes"; status=1; }
done
diff -r tests/fixtures/audio "$work/fixtures" >/dev/null || { echo "tests/fixtures/audio differs from make_sounds --fixtures"; status=1; }
exit $status
