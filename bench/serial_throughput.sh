#!/usr/bin/env bash
# Throughput of a Transfer through harvold-cli compared with copying the same
# bytes through the same kind of pseudo-terminal with head -c.
#
# harvold-sim plays a WID-7 dumping RECORDS stored records as fast as the
# terminal takes them (--fast). Both readers open the terminal before the
# simulator starts sending (--delay), and each run is timed from that start to
# the reader's end (the readers' own start-up falls inside the delay). The transfer must arrive complete and correct: every
# record in the data file, the raw copy equal to the bytes head received.
#
# Usage: bench/serial_throughput.sh [build-dir] [records]   (default: build, 10000)
#        RUNS=n sets the number of runs of each reader (default 5).
set -euo pipefail

build="$(cd "${1:-build}" && pwd)"
records="${2:-10000}"
sim="$build/harvold-sim"
cli="$build/harvold-cli"
for tool in "$sim" "$cli"; do
    [[ -x "$tool" ]] || { echo "missing $tool: build harvold-sim and harvold-cli" >&2; exit 2; }
done

work="$(mktemp -d)"
sim_pid=""
cleanup() {
    [[ -n "$sim_pid" ]] && kill "$sim_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Seconds the simulator waits before it sends; the readers open within it.
delay=1.5
# A WID-7 record line is 'R', 60 digits and CR; the dump ends with "Z" CR.
bytes=$((records * 62 + 2))

now() { date +%s.%N; }

# Sets t0: the moment the simulator starts sending, give or take the time it
# takes to start the program.
start_sim() {
    rm -f "$work/pty"
    t0=$(echo "$(now) + $delay" | bc -l)
    "$sim" --model WID-7 --dump "$records" --fast --delay "$delay" --link "$work/pty" \
        >/dev/null 2>"$work/sim.err" &
    sim_pid=$!
    for _ in $(seq 100); do [[ -e "$work/pty" ]] && return; sleep 0.01; done
    echo "harvold-sim did not start: $(cat "$work/sim.err")" >&2
    exit 1
}

finish_sim() {
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=""
}

fail() { echo "FAILED: $*" >&2; exit 1; }

# Baseline: head -c through the terminal in raw mode. It ends by itself as soon
# as every byte is there, so nothing but the copy is timed (cat would wait for
# more, and watching its output file adds a polling delay of its own).
measure_baseline() {
    start_sim
    stty -F "$work/pty" raw -echo
    # A short dump must not hang the run: head would wait for the missing bytes.
    timeout 60 head -c "$bytes" "$work/pty" >"$work/baseline.raw" || true
    local t1
    t1=$(now)
    finish_sim
    [[ $(wc -c <"$work/baseline.raw") -eq $bytes ]] || fail "head received $(wc -c <"$work/baseline.raw") bytes"
    echo "$t1 - $t0" | bc -l
}

# harvold-cli: the whole Transfer, ended by the instrument's end marker, files
# closed. It must arrive complete and correct.
measure_cli() {
    printf '' >"$work/Harvold.ini"
    start_sim
    local status=0
    HARVOLD_INI="$work/Harvold.ini" "$cli" transfer --instrument WID-7 --port "$work/pty" \
        --output "$work/dump.dat" --org "$work/dump.org" --settings "$work/Harvold.ini" \
        2>"$work/cli.err" || status=$?
    local t1
    t1=$(now)
    finish_sim
    [[ $status -eq 0 ]] || fail "harvold-cli exit status $status: $(tail -3 "$work/cli.err")"
    local lines
    lines=$(grep -c -v '^;' "$work/dump.dat" || true)
    [[ $lines -eq $records ]] || fail "data file holds $lines records"
    tail -n 1 "$work/dump.dat" | grep -q "^;Received $records record(s)" || fail "trailer missing"
    # The raw copy holds each received line with CR LF, between its header and trailer.
    sed -e '1d' -e '$d' "$work/dump.org" | tr -d '\n' | cmp -s - "$work/baseline.raw" ||
        fail "raw copy differs from the bytes head received"
    echo "$t1 - $t0" | bc -l
}

median() { printf '%s\n' "$@" | sort -g | sed -n "$(( ($# + 1) / 2 ))p"; }

# Other work on the machine shows in single runs; the median of several is steadier.
runs="${RUNS:-5}"
baseline_times=()
cli_times=()
for _ in $(seq "$runs"); do
    seconds=$(measure_baseline) || exit 1
    baseline_times+=("$seconds")
    seconds=$(measure_cli) || exit 1
    cli_times+=("$seconds")
done
baseline_seconds=$(median "${baseline_times[@]}")
cli_seconds=$(median "${cli_times[@]}")

printf 'records          %d (%d bytes), median of %d runs each\n' "$records" "$bytes" "$runs"
printf 'head -c          %.3f s  %.0f bytes/s\n' "$baseline_seconds" "$(echo "$bytes / $baseline_seconds" | bc -l)"
printf 'harvold-cli      %.3f s  %.0f bytes/s\n' "$cli_seconds" "$(echo "$bytes / $cli_seconds" | bc -l)"
printf 'ratio            %.2f (harvold-cli throughput / head -c throughput)\n' \
    "$(echo "$baseline_seconds / $cli_seconds" | bc -l)"
