#!/usr/bin/env bash
# The committed effect files are exactly what tools/make_effects writes from their description,
# and the description still loads (every field name and range is understood).
set -euo pipefail
tools=${WENDRY_TOOLS:?WENDRY_TOOLS names the built tools folder}
"$tools/make_effects" --check data/particle/src/effects.txt data/particle
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tools/make_effects" data/particle/src/effects.txt "$work" >/dev/null
for f in spark flash blueq; do
    cmp "$work/$f.pee" "data/particle/$f.pee"
    [ "$(stat -c %s "$work/$f.pee")" -eq 528 ]
done
# A damaged description is refused with a message naming the line.
printf '[bad]\nparticle.Colour = 1\n' > "$work/bad.txt"
if "$tools/make_effects" "$work/bad.txt" "$work" 2>"$work/err"; then
    echo "a description with an unknown field was accepted"; exit 1
fi
grep -q "bad.txt:2" "$work/err"
echo "particle effect files match their description"
