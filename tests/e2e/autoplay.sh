#!/usr/bin/env bash
# A short soak of the game logic: the autoplay bot plays a couple of simulated minutes for a few
# seeds, checking the world's invariants every frame; any broken invariant fails the run.
set -euo pipefail
tool="${WENDRY_TOOLS:?WENDRY_TOOLS must name the tools build directory}/autoplay"
[[ -x "$tool" ]] || { echo "missing $tool"; exit 1; }
for seed in 1 2 3; do
    out=$("$tool" --minutes 2 --seed "$seed" --quiet)
    echo "$out"
    grep -Eq "^seed $seed, 2\.00 minutes \(7200 frames\): score [0-9]+, level [0-9]+, deaths [0-9]+" <<<"$out" \
        || { echo "unexpected summary for seed $seed"; exit 1; }
done
# The same seed plays the same game.
a=$("$tool" --minutes 1 --seed 7 --quiet)
b=$("$tool" --minutes 1 --seed 7 --quiet)
[[ "$a" == "$b" ]] || { echo "seed 7 not repeatable:"; echo "$a"; echo "$b"; exit 1; }
# Bad arguments are refused.
if "$tool" --minutes 0 >/dev/null 2>&1; then echo "--minutes 0 accepted"; exit 1; fi
echo "autoplay soak passed"
