#!/usr/bin/env bash
# Times searches on one core as paired rounds: each round runs rg -c and ours back to back on the
# same core, so that a machine whose speed swings from minute to minute weighs on both alike; a row
# gives the median of each and the median of the rounds' ratios, and the hit counts of both.
# Usage: bench/run_paired_bench.sh LOGFILE PATTERN...
#   ROUNDS=7 CORE=8 ENGINES="pcre2 rp" SKELVANE_BUILD_DIR=build   (the defaults)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SKELVANE_BUILD_DIR:-$root/build}
log=$1
shift
rounds=${ROUNDS:-7}
core=${CORE:-8}
engines=${ENGINES:-pcre2 rp}
cmake --build "$build" -j4 --target bench_logfile linesearch >/dev/null
export FRAMEWORKS_DIR="$build/Frameworks"
cat "$log" >/dev/null
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "file: $log; core $core; $rounds rounds; load: $(cut -d' ' -f1-3 /proc/loadavg)"
for pattern in "$@"; do
    for engine in $engines; do
        theirs=(); ours=(); ratios=(); counted=0; hits=0
        for _ in $(seq "$rounds"); do
            start=$(date +%s%N)
            counted=$(taskset -c "$core" rg -c "$pattern" "$log" || true)
            end=$(date +%s%N)
            rg_ms=$(( (end - start) / 1000000 ))
            out=$(taskset -c "$core" "$build/bin/bench_logfile" "$log" search "$engine" "$pattern")
            our_ms=$(echo "$out" | sed -n 's/^ms=\([^ ]*\).*/\1/p')
            hits=$(echo "$out" | sed -n 's/.* hits=\([0-9]*\).*/\1/p')
            theirs+=("$rg_ms"); ours+=("$our_ms")
            ratios+=("$(awk -v a="$our_ms" -v b="$rg_ms" 'BEGIN { print (b > 0 ? a / b : 0) }')")
        done
        same="rg ${counted:-0}"
        [ "$hits" = "${counted:-0}" ] && same="same as rg"
        printf "%-6s %-44s rg %6d ms  ours %7.1f ms  ratio %.2f  %9s hits (%s)\n" "$engine" "$pattern" \
            "$(printf '%s\n' "${theirs[@]}" | median)" "$(printf '%s\n' "${ours[@]}" | median)" \
            "$(printf '%s\n' "${ratios[@]}" | median)" "$hits" "$same"
    done
done
