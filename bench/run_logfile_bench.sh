#!/usr/bin/env bash
# Times the log file model on a generated 1 GiB log beside wc -l and rg -c on the same file, all
# from the page cache: each figure is the median of 5 runs, ours and the reference interleaved.
# Usage: bench/run_logfile_bench.sh [LOGFILE [PATTERN...]]
#   PATTERN...                            the searches to time instead of the application log's own
#   CPUS=0-3 bench/run_logfile_bench.sh   runs everything under taskset -c 0-3 (CPUS=5: one core,
#                                         one worker, rg on the same core)
#   ONLY=open                             only the open (index) figures
#   ONLY=search                           only the searches
#   ENGINES="pcre2 rp"                    the engines searched with (rppcre2 is the library's PCRE2)
#   BENCH=DIR                             times DIR/bench_logfile and DIR/Frameworks (a kept build of
#                                         an earlier version) instead of building this one
# Beside the wall time each search line gives the processor time (user + system) of ours and of rg,
# which a machine shared with other work disturbs less.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SKELVANE_BUILD_DIR:-$root/build}
default_log=/tmp/skelvane_bench_1g.log
[ -d /work/data ] && default_log=/work/data/skelvane_1g.log
log=${1:-$default_log}
[ $# -gt 0 ] && shift
runs=5
engines=${ENGINES:-pcre2 rp}

if [ -z "${BENCH:-}" ]; then
    cmake --build "$build" -j4 --target bench_logfile skelvane_loggen linesearch >/dev/null
fi
if [ ! -f "$log" ]; then
    "$build/bin/skelvane_loggen" "$log" --bytes=1073741824
fi
cat "$log" >/dev/null
export FRAMEWORKS_DIR="${BENCH:-$build}/Frameworks"
bench="$build/bin/bench_logfile"
[ -n "${BENCH:-}" ] && bench="$BENCH/bench_logfile"
pin=()
if [ -n "${CPUS:-}" ]; then pin=(taskset -c "$CPUS"); fi

wall_ms() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $(( (end - start) / 1000000 ))
}
# "wall_ms cpu_ms" of a command, the processor time of all its threads.
times_file=$(mktemp)
trap 'rm -f "$times_file"' EXIT
wall_cpu_ms() {
    local start end
    start=$(date +%s%N)
    /usr/bin/time -f '%U %S' -o "$times_file" "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    echo "$(( (end - start) / 1000000 )) $(tail -1 "$times_file" | awk '{ printf "%d", ($1 + $2) * 1000 }')"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
field() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

echo "file: $log ($(stat -c %s "$log") bytes, $(wc -l < "$log") lines); CPUs: ${CPUS:-all $(nproc)}; load: $(cut -d' ' -f1-3 /proc/loadavg)"

if [ "${ONLY:-}" != search ]; then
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
fi
[ "${ONLY:-}" = open ] && exit 0

patterns=("$@")
if [ ${#patterns[@]} -eq 0 ]; then
    patterns=(
        'ERROR'
        'id=0xffff'
        'took=\d{4}ms'
        'timeout|handshake|drained|mismatch|flushing'
        '(?i)error'
        '(\d+\.\d+\.\d+\.\d+).*?(\d+)ms'
        '(DEBUG|WARN) \[T(\d+)\]'
        '^\d'
    )
fi
for pattern in "${patterns[@]}"; do
    rg_hits=$("${pin[@]}" rg -c "$pattern" "$log" || echo 0)
    for engine in $engines; do
        ours=(); refs=(); ours_cpu=(); refs_cpu=(); peaks=(); heap=""; block=""; hits=""
        for _ in $(seq $runs); do
            read -r wall cpu < <(wall_cpu_ms "${pin[@]}" rg -c "$pattern" "$log")
            refs+=("$wall"); refs_cpu+=("$cpu")
            line=$("${pin[@]}" "$bench" "$log" search "$engine" "$pattern")
            ours+=("$(echo "$line" | field ms)")
            ours_cpu+=("$(echo "$line" | field cpu_ms)")
            peaks+=("$(echo "$line" | field peak_mib)")
            hits=$(echo "$line" | field hits); heap=$(echo "$line" | field heap_bytes_per_hit)
            block=$(echo "$line" | field block_bytes_per_hit)
        done
        o=$(printf '%s\n' "${ours[@]}" | median); r=$(printf '%s\n' "${refs[@]}" | median)
        oc=$(printf '%s\n' "${ours_cpu[@]}" | median); rc=$(printf '%s\n' "${refs_cpu[@]}" | median)
        p=$(printf '%s\n' "${peaks[@]}" | median)
        same=$([ "$hits" = "$rg_hits" ] && echo same || echo "DIFFERENT: rg $rg_hits")
        printf '%-6s %-44s %7s ms  rg -c %6s ms  ratio %s   cpu %6s / %6s ms  ratio %s   %9s hits (%s)   %s B/hit heap, %s B/hit blocks, peak %s MiB\n' \
            "$engine" "$pattern" "$o" "$r" "$(ratio "$o" "$r")" "$oc" "$rc" "$(ratio "$oc" "$rc")" "$hits" "$same" \
            "$heap" "$block" "$p"
    done
done
[ "${ONLY:-}" = search ] && exit 0
"${pin[@]}" "$bench" "$log" paging
"${pin[@]}" "$bench" "$log" cancel
