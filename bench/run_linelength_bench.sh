#!/usr/bin/env bash
# Times the in-process search of one long line at each length given, in rounds on one core: the line
# is the generated application log's first bytes, its line ends made blanks, so that a pattern sees
# the same text at every length, and a match that grows with the length shows no leap where a
# line is first matched in runs of start positions (64 KiB). A row gives the median of each build.
# Usage: bench/run_linelength_bench.sh PATTERN LENGTH...
#   ROUNDS=5 CORE=8 SKELVANE_BUILD_DIR=build BASE_BUILD=   (a base build's folder, timed beside ours)
#   LIMIT=60   (seconds a search may take; one that takes longer counts as that long)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SKELVANE_BUILD_DIR:-$root/build}
base=${BASE_BUILD:-}
pattern=$1
shift
rounds=${ROUNDS:-5}
core=${CORE:-8}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --build "$build" -j3 --target bench_logfile skelvane_loggen >/dev/null
export FRAMEWORKS_DIR="$build/Frameworks"
largest=0
for length in "$@"; do [ "$length" -gt "$largest" ] && largest=$length; done
"$build/bin/skelvane_loggen" "$work/app.log" --bytes=$((largest + 4096)) --format=app >/dev/null
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
limit=${LIMIT:-60}
timed() {
    local out
    out=$(timeout "$limit" taskset -c "$core" "$1/bin/bench_logfile" "$2" search pcre2 "$pattern" || true)
    out=$(echo "$out" | sed -n 's/^ms=\([^ ]*\).*/\1/p')
    echo "${out:-$((limit * 1000))}"
}
echo "pattern: $pattern; core $core; $rounds rounds; load: $(cut -d' ' -f1-3 /proc/loadavg)"
for length in "$@"; do
    line="$work/line-$length.log"
    head -c "$length" "$work/app.log" | tr '\n' ' ' >"$line"
    ours=(); theirs=()
    for _ in $(seq "$rounds"); do
        ours+=("$(timed "$build" "$line")")
        [ -n "$base" ] && theirs+=("$(timed "$base" "$line")")
    done
    if [ -n "$base" ]; then
        printf "%9d bytes  ours %9.1f ms  base %9.1f ms\n" "$length" "$(printf '%s\n' "${ours[@]}" | median)" \
            "$(printf '%s\n' "${theirs[@]}" | median)"
    else
        printf "%9d bytes  ours %9.1f ms\n" "$length" "$(printf '%s\n' "${ours[@]}" | median)"
    fi
done
