#!/usr/bin/env bash
# The committed effect files are exactly what tools/make_effects writes from their description,
# and the description still loads (every field name and range is understood); an effect the
# game would refuse is not written.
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
# An effect the game would refuse at start-up is not written: here a particle too large to draw.
printf '[huge]\nemitter.Life = 1\nemitter.Rate = 240\nparticle.Life = 0.2\nparticle.Size = 262144\n' > "$work/huge.txt"
if "$tools/make_effects" "$work/huge.txt" "$work" 2>"$work/err"; then
    echo "an effect with a particle too large to draw was written"; exit 1
fi
grep -q "particle.Size" "$work/err" && [ ! -e "$work/huge.pee" ] || { cat "$work/err"; exit 1; }
echo "particle effect files match their description"
