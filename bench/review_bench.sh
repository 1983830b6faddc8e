#!/usr/bin/env bash
# Times the review of generated WID-7 logs as whole processes, in one run:
#  - 1,000,000 records whose probe type changes every 3 records, against the
#    same log with one probe type (goal: at most 1.2 x);
#  - 10,000,000 records with one probe type against a one-pass mawk column
#    sum over the same file (goal: at most 0.5 x, peak memory under 100 MB);
#  - with BASELINE_BUILD, the window's whole start-up to its first picture
#    (harvold FILE with HARVOLD_SCREENSHOT, offscreen) on the changing-probe
#    log, this build against that one.
#
#   bench/review_bench.sh [BUILD_DIR] [BASELINE_BUILD]
#
# BUILD_DIR defaults to build/ beside this script. farm-bench prints min,
# median and max of each figure and the ratio A/B pair by pair.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}
baseline=${2:-}
bench=$build/bench/review_bench
[[ -x $bench ]] || { echo "review_bench.sh: no review_bench at '$bench'" >&2; exit 2; }
command -v mawk >/dev/null || { echo "review_bench.sh: mawk is needed" >&2; exit 2; }
command -v farm-bench >/dev/null || { echo "review_bench.sh: farm-bench is needed" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/harvold-review-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$bench" write "$work/swaps.dat" 1000000 3
"$bench" write "$work/one.dat" 1000000
"$bench" write "$work/big.dat" 10000000
ls -l "$work"/*.dat

echo "== 1M records, probe changing every 3 records (A) vs one probe type (B)"
farm-bench -n 5 --timeout 600 --vs "$bench open $work/one.dat" -- "$bench" open "$work/swaps.dat" ||
    echo "(farm-bench exit $?)"

echo "== 10M records (A) vs mawk -F'\\t' '{s+=\$7}' over the same file (B)"
farm-bench -n 3 --timeout 1800 --vs "mawk -F'\\t' '{s+=\$7}' $work/big.dat" -- \
    "$bench" open "$work/big.dat" || echo "(farm-bench exit $?)"

if [[ -n $baseline ]]; then
    echo "== harvold swaps.dat to its first picture: $build (A) vs $baseline (B)"
    QT_QPA_PLATFORM=offscreen HARVOLD_INI=$work/none/Harvold.ini \
        HARVOLD_SCREENSHOT=$work/shot.png \
        farm-bench -n 3 --timeout 1800 --vs "$baseline/harvold $work/swaps.dat" -- \
        "$build/harvold" "$work/swaps.dat" || echo "(farm-bench exit $?)"
fi
