#!/usr/bin/env bash
# Times the log file model on a generated 1 GiB log beside wc -l and rg -c on the same file, all
# from the page cache. Usage: bench/run_logfile_bench.sh [LOGFILE]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SKELVANE_BUILD_DIR:-$root/build}
log=${1:-/tmp/skelvane_bench_1g.log}

cmake --build "$build" -j8 --target bench_logfile skelvane_loggen linesearch >/dev/null
if [ ! -f "$log" ]; then
    "$build/bin/skelvane_loggen" "$log" --bytes=1073741824
fi
cat "$log" >/dev/null

best() {
    # Best wall time in ms of three runs of the command.
    local best_ms=""
    for _ in 1 2 3; do
        local start end ms
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        ms=$(( (end - start) / 1000000 ))
        if [ -z "$best_ms" ] || [ "$ms" -lt "$best_ms" ]; then best_ms=$ms; fi
    done
    echo "$best_ms"
}

echo "file: $log ($(stat -c %s "$log") bytes)"
echo "wc -l:                      $(best wc -l "$log") ms ($(wc -l < "$log") lines)"
echo "rg -c ERROR:                $(best rg -c ERROR "$log") ms ($(rg -c ERROR "$log") lines)"
echo "rg -c 'took=\\d{4}ms':       $(best rg -c 'took=\d{4}ms' "$log") ms ($(rg -c 'took=\d{4}ms' "$log") lines)"
"$build/bin/bench_logfile" "$log" "$build/Frameworks"
