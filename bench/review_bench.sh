#!/usr/bin/env bash
# Times the review of generated WID-7 logs as whole processes (open, read and
# first picture), in one run, and states each figure as a ratio:
#  - 10,000,000 records with one probe type against a one-pass mawk column
#    sum over the same file (goal: at most 0.5 x, peak memory under 100 MB);
#  - 1,000,000 records whose probe type changes every 3 records against the
#    same log with one probe type (goal: at most 1.2 x);
#  - with a second review_bench (the build of another commit), the same two
#    figures for it, and this build against it on the 10M and the 1M logs.
#
#   bench/review_bench.sh [BUILD_DIR] [OTHER_REVIEW_BENCH]
#
# BUILD_DIR defaults to build/ beside this script; OTHER_REVIEW_BENCH is a
# review_bench binary, or a build directory holding one. The logs are written
# under ${TMPDIR:-/tmp} (the 10M log is about 840 MB) and deleted at the end.
# farm-bench prints min, median and max of each figure and the ratio A/B pair
# by pair: quote the medians.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}
other=${2:-}
bench=$build/bench/review_bench
[[ -x $bench ]] || { echo "review_bench.sh: no review_bench at '$bench'" >&2; exit 2; }
if [[ -n $other && -d $other ]]; then
    for candidate in "$other/review_bench" "$other/bench/review_bench"; do
        [[ -x $candidate ]] && { other=$candidate; break; }
    done
fi
[[ -z $other || -x $other ]] || { echo "review_bench.sh: no review_bench at '$other'" >&2; exit 2; }
command -v mawk >/dev/null || { echo "review_bench.sh: mawk is needed" >&2; exit 2; }
command -v farm-bench >/dev/null || { echo "review_bench.sh: farm-bench is needed" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/harvold-review-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$bench" write "$work/swaps.dat" 1000000 3
"$bench" write "$work/one.dat" 1000000
"$bench" write "$work/big.dat" 10000000
ls -l "$work"/*.dat

mawk_pass="mawk -F'\\t' '{s+=\$7}' $work/big.dat"

# figure TITLE RUNS A... -- B: one farm-bench call, A against B.
figure() {
    local title=$1 runs=$2
    shift 2
    local a=() b
    while [[ $1 != -- ]]; do
        a+=("$1")
        shift
    done
    b=$2
    echo "== $title"
    farm-bench -n "$runs" --timeout 1800 --vs "$b" -- "${a[@]}" || echo "(farm-bench exit $?)"
}

figure "10M records, this build (A) vs mawk -F'\\t' '{s+=\$7}' over the same file (B)" 3 \
    "$bench" open "$work/big.dat" -- "$mawk_pass"
figure "1M records, probe changing every 3 records (A) vs one probe type (B), this build" 5 \
    "$bench" open "$work/swaps.dat" -- "$bench open $work/one.dat"

if [[ -n $other ]]; then
    figure "10M records, $other (A) vs mawk (B)" 3 "$other" open "$work/big.dat" -- "$mawk_pass"
    figure "1M records, probe every 3 (A) vs one probe type (B), $other" 5 \
        "$other" open "$work/swaps.dat" -- "$other open $work/one.dat"
    figure "10M records, this build (A) vs $other (B)" 3 \
        "$bench" open "$work/big.dat" -- "$other open $work/big.dat"
    figure "1M records, probe every 3, this build (A) vs $other (B)" 5 \
        "$bench" open "$work/swaps.dat" -- "$other open $work/swaps.dat"
fi
