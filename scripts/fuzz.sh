#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a few seconds each, seeded from fuzz/corpus/<name>/
# when that folder exists. Inputs that once crashed live in fuzz/regressions/<name>/ and are
# replayed first. Usage: scripts/fuzz.sh <build-dir> <seconds>
set -euo pipefail
build=$1
seconds=${2:-5}
shopt -s nullglob
status=0
for target in "$build"/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target"); name=${name#fuzz_}
    work=$(mktemp -d)
    seeds=()
    [ -d "fuzz/corpus/$name" ] && seeds+=("fuzz/corpus/$name")
    if [ -d "fuzz/regressions/$name" ]; then
        "$target" fuzz/regressions/"$name"/* >/dev/null 2>&1 || { echo "fuzz $name: a regression input fails again"; status=1; }
    fi
    echo "fuzz $name: ${seconds}s"
    if ! "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -artifact_prefix="$work/" "$work" "${seeds[@]}" >"$work/log" 2>&1; then
        echo "fuzz $name found a failure:"; tail -40 "$work/log"; ls "$work"
        status=1
    fi
    rm -rf "$work"
done
exit $status
