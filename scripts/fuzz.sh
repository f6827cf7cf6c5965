#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a few seconds each, seeded from fuzz/corpus/<name>/
# when that folder exists. Inputs that once crashed live in fuzz/regressions/<name>/ and are
# replayed first; an input that makes a target fail now is copied there, so the evidence outlives
# the run and the next run replays it. Runs from any folder.
# Usage: scripts/fuzz.sh <build-dir> [seconds]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 <fuzz-build-dir> [seconds]" >&2; exit 2; }
build=$(cd "$1" && pwd)
seconds=${2:-5}
cd "$(dirname "$0")/.."
shopt -s nullglob
status=0
for target in "$build"/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target"); name=${name#fuzz_}
    regressions="fuzz/regressions/$name"
    work=$(mktemp -d)
    mkdir "$work/corpus"
    seeds=()
    [ -d "fuzz/corpus/$name" ] && seeds+=("fuzz/corpus/$name")
    # One process per regression input, so the report names the input that fails and says why.
    for input in "$regressions"/*; do
        if ! "$target" "$input" >"$work/regression.log" 2>&1; then
            echo "fuzz $name: regression input $input fails again:"
            grep -E 'ERROR|SUMMARY|runtime error|==[0-9]+==' "$work/regression.log" | head -20 || true
            tail -15 "$work/regression.log"
            status=1
        fi
    done
    echo "fuzz $name: ${seconds}s"
    if ! "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -artifact_prefix="$work/" \
            "$work/corpus" "${seeds[@]}" >"$work/log" 2>&1 </dev/null; then
        echo "fuzz $name found a failure:"; tail -40 "$work/log"
        mkdir -p "$regressions"
        for artifact in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* "$work"/slow-unit-*; do
            cp "$artifact" "$regressions/"
            echo "kept $regressions/$(basename "$artifact") (replay it: $target $regressions/$(basename "$artifact"))"
        done
        status=1
    fi
    rm -rf "$work"
done
exit $status
