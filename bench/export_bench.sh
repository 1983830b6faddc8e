#!/usr/bin/env bash
# Times harvold-cli export, in one run, against a plain copy, a durable copy
# (dd bs=1M conv=fsync), an awk one-liner doing the same layout change, and
# optionally a second harvold-cli (the build of an earlier commit), on a
# generated WID-7 log file.
#
#   bench/export_bench.sh [HARVOLD_CLI] [--vs BASELINE_CLI] [SIZE_MB]
#
# HARVOLD_CLI defaults to build/harvold-cli beside this script's repository,
# SIZE_MB to 100. Each command runs five times; the median time counts.
# Speeds are stated as ratios: how many times faster the export is than each.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
cli=$repo/build/harvold-cli
base=
size_mb=100
positional=()
while (( $# > 0 )); do
    case $1 in
        --vs) base=${2:?--vs needs a harvold-cli}; shift 2 ;;
        *) positional+=("$1"); shift ;;
    esac
done
(( ${#positional[@]} > 0 )) && cli=${positional[0]}
(( ${#positional[@]} > 1 )) && size_mb=${positional[1]}
[[ -x $cli ]] || { echo "export_bench: no harvold-cli at '$cli'" >&2; exit 2; }
[[ -z $base || -x $base ]] || { echo "export_bench: no harvold-cli at '$base'" >&2; exit 2; }
command -v mawk >/dev/null || { echo "export_bench: mawk is needed" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/harvold-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

generate() {  # generate FILE SIZE_MB
    mawk -v bytes=$(( $2 * 1024 * 1024 )) 'BEGIN {
        printf ";Logged WID-7 Data\r\n;SoftwareVersion=1.05\r\n"
        printf ";Plot\tRecNo\tDay\tMonth\tHour\tMin\tCO2 Ref\tmb Ref\tmbR Temp\tInput A\tInput B"
        printf "\tInput C\tInput D\tInput E\tInput F\tInput G\tInput H\tATMP\tProbe Type\r\n"
        size = 200
        for (n = 1; size < bytes; n++) {
            m = int(n / 1440)
            line = sprintf("%d\t%d\t%02d\t%02d\t%02d\t%02d\t%04d\t%04d\t%4.1f\t%5.3f\t%5.3f" \
                           "\t%5.3f\t%5.3f\t%5.3f\t%5.3f\t%5.3f\t%5.3f\t%04d\t%d\r\n",
                           1 + n % 4, n % 10000, 1 + m % 28, 1 + int(m / 28) % 12,
                           int(n / 60) % 24, n % 60, 350 + n % 97, 990 + n % 23,
                           18 + (n % 50) / 10, (n % 1000) / 1000, (n % 777) / 100,
                           (n % 333) / 1000, 0, 0, 0, (n % 500) / 1000, (n % 600) / 1000,
                           1000 + n % 30, n % 12)
            printf "%s", line
            size += length(line)
        }
        printf ";Logging Stopped after %d record(s)\r\n", n - 1
    }' > "$1"
}

median_seconds() {  # median_seconds COMMAND...: the median of five runs
    local times=()
    for _ in 1 2 3 4 5; do
        local start end
        start=$(date +%s%N)
        "$@"
        end=$(date +%s%N)
        times+=($(( end - start )))
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n 3p |
        awk '{ printf "%.3f", $1 / 1e9 }'
}

copy_file() { cat "$work/log.dat" > "$work/copy.out"; }

awk_export() {
    mawk -F '\t' '/^;/ { next } {
        sub(/\r$/, "", $19)
        printf "%s/%s %s:%s:00\t%s\t%s", $3, $4, $5, $6, $1, $2
        for (i = 7; i <= 19; i++) printf "\t%s", $i
        printf "\r\n"
    }' "$work/log.dat" > "$work/awk.out"
}

durable_copy() { dd if="$work/log.dat" of="$work/dd.out" bs=1M conv=fsync status=none; }

cli_export() {
    "$cli" export --date ddmm --year none --keep-gh "$work/log.dat" > /dev/null
}

base_export() {
    "$base" export --date ddmm --year none --keep-gh "$work/base.dat" > /dev/null
}

max_rss_kb() {  # max_rss_kb FILE: peak memory of one export
    if [[ -x /usr/bin/time ]]; then
        /usr/bin/time -f %M "$cli" export --date ddmm --year none --keep-gh "$1" 2>&1 >/dev/null |
            tail -n 1
    else
        echo "n/a"
    fi
}

echo "Generating a ${size_mb} MB WID-7 log file..."
generate "$work/log.dat" "$size_mb"
cat "$work/log.dat" > /dev/null  # into the page cache

cat_s=$(median_seconds copy_file)
dd_s=$(median_seconds durable_copy)
awk_s=$(median_seconds awk_export)
cli_s=$(median_seconds cli_export)
base_s=
if [[ -n $base ]]; then
    # Its own copy of the log, so the two exports never share an output.
    cp "$work/log.dat" "$work/base.dat"
    base_s=$(median_seconds base_export)
fi

# The one-liner and the export must agree, or the comparison means nothing.
if ! tail -n +2 "$work/log.tab" | cmp -s - "$work/awk.out"; then
    echo "export_bench: harvold-cli and the awk one-liner disagree" >&2
    exit 1
fi
if [[ -n $base ]] && ! cmp -s "$work/log.tab" "$work/base.tab"; then
    echo "export_bench: the two harvold-cli builds write different files" >&2
    exit 1
fi

generate "$work/small.dat" $(( size_mb / 10 > 0 ? size_mb / 10 : 1 ))
rss_small=$(max_rss_kb "$work/small.dat")
rss_large=$(max_rss_kb "$work/log.dat")

printf '%-34s %8s s\n' "(a) cat FILE > OUT" "$cat_s" "(b) dd bs=1M conv=fsync" "$dd_s" \
    "(c) mawk one-liner" "$awk_s" "(d) harvold-cli export" "$cli_s"
[[ -n $base ]] && printf '%-34s %8s s\n' "(e) baseline harvold-cli export" "$base_s"
awk -v size="$size_mb" -v a="$cat_s" -v b="$dd_s" -v c="$awk_s" -v d="$cli_s" -v e="$base_s" 'BEGIN {
    printf "export: %.0f MB/s\n", size * 1.048576 / d
    printf "speed against the mawk one-liner (c)/(d) = %.2f   (goal: at least 12)\n", c / d
    printf "speed against the durable copy   (b)/(d) = %.2f   (goal: at least 0.5)\n", b / d
    printf "speed against cat                (a)/(d) = %.2f\n", a / d
    if (e != "") printf "speed against the baseline       (e)/(d) = %.2f\n", e / d
}'
echo "peak memory: ${rss_small} kB on $(( size_mb / 10 > 0 ? size_mb / 10 : 1 )) MB, ${rss_large} kB on ${size_mb} MB"
