#!/usr/bin/env bash
# Times the log file model on a generated 1 GiB log beside wc -l and rg -c on the same file, all
# from the page cache: each figure is the median of 5 runs, ours and the reference interleaved.
# Usage: bench/run_logfile_bench.sh [LOGFILE]
#   CPUS=0-3 bench/run_logfile_bench.sh   runs everything under taskset -c 0-3
#   ONLY=open                             only the open (index) figures
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SKELVANE_BUILD_DIR:-$root/build}
default_log=/tmp/skelvane_bench_1g.log
[ -d /work/data ] && default_log=/work/data/skelvane_1g.log
log=${1:-$default_log}
runs=5

cmake --build "$build" -j4 --target bench_logfile skelvane_loggen linesearch >/dev/null
if [ ! -f "$log" ]; then
    "$build/bin/skelvane_loggen" "$log" --bytes=1073741824
fi
cat "$log" >/dev/null
export FRAMEWORKS_DIR="$build/Frameworks"
bench="$build/bin/bench_logfile"
pin=()
if [ -n "${CPUS:-}" ]; then pin=(taskset -c "$CPUS"); fi

wall_ms() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $(( (end - start) / 1000000 ))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
field() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

echo "file: $log ($(stat -c %s "$log") bytes, $(wc -l < "$log") lines); CPUs: ${CPUS:-all $(nproc)}; load: $(cut -d' ' -f1-3 /proc/loadavg)"

ours=(); refs=(); extra=""
for _ in $(seq $runs); do
    refs+=("$(wall_ms "${pin[@]}" wc -l "$log")")
    line=$("${pin[@]}" "$bench" "$log" open)
    ours+=("$(echo "$line" | field ms)")
    extra=$line
done
o=$(printf '%s\n' "${ours[@]}" | median); r=$(printf '%s\n' "${refs[@]}" | median)
printf '%-44s %9s ms   wc -l %6s ms   ratio %s   (%s B/line index, peak %s MiB)\n' "open (index + first page)" "$o" "$r" \
    "$(ratio "$o" "$r")" "$(echo "$extra" | field index_bytes_per_line)" "$(echo "$extra" | field peak_mib)"
[ "${ONLY:-}" = open ] && exit 0

patterns=(
    'ERROR'
    'id=0xffff'
    'took=\d{4}ms'
    'timeout|handshake|drained|mismatch|flushing'
    '(?i)error'
    '(DEBUG|WARN) \[T(\d+)\]'
    '^\d'
)
for pattern in "${patterns[@]}"; do
    rg_hits=$("${pin[@]}" rg -c "$pattern" "$log" || echo 0)
    for engine in pcre2 rp; do
        ours=(); refs=(); peaks=(); heap=""; block=""; hits=""
        for _ in $(seq $runs); do
            refs+=("$(wall_ms "${pin[@]}" rg -c "$pattern" "$log")")
            line=$("${pin[@]}" "$bench" "$log" search "$engine" "$pattern")
            ours+=("$(echo "$line" | field ms)")
            peaks+=("$(echo "$line" | field peak_mib)")
            hits=$(echo "$line" | field hits); heap=$(echo "$line" | field heap_bytes_per_hit)
            block=$(echo "$line" | field block_bytes_per_hit)
        done
        o=$(printf '%s\n' "${ours[@]}" | median); r=$(printf '%s\n' "${refs[@]}" | median)
        p=$(printf '%s\n' "${peaks[@]}" | median)
        same=$([ "$hits" = "$rg_hits" ] && echo same || echo "DIFFERENT: rg $rg_hits")
        printf '%-6s %-38s %8s ms   rg -c %6s ms   ratio %s   %9s hits (%s)   %s B/hit heap, %s B/hit blocks, peak %s MiB\n' \
            "$engine" "$pattern" "$o" "$r" "$(ratio "$o" "$r")" "$hits" "$same" "$heap" "$block" "$p"
    done
done
"${pin[@]}" "$bench" "$log" paging
"${pin[@]}" "$bench" "$log" cancel
