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
# With a baseline build directory, its harvold-cli runs in turn with this
# one's, against this build's simulator, and the figures of both are printed.
# The CPU time (user + system) and peak memory are harvold-cli's own.
#
# Usage: bench/serial_throughput.sh [build-dir] [records] [baseline-build-dir]
#        (default: build, 10000, none)
#        RUNS=n sets the number of runs of each reader (default 5).
set -euo pipefail

build="$(cd "${1:-build}" && pwd)"
records="${2:-10000}"
baseline_build=""
[[ -n "${3:-}" ]] && baseline_build="$(cd "$3" && pwd)"
sim="$build/harvold-sim"
cli="$build/harvold-cli"
for tool in "$sim" "$cli" ${baseline_build:+"$baseline_build/harvold-cli"}; do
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

# harvold-cli ($1): the whole Transfer, ended by the instrument's end marker,
# files closed. It must arrive complete and correct. Prints the seconds, the
# CPU seconds and the peak memory in kB.
measure_cli() {
    local tool="$1"
    printf '' >"$work/Harvold.ini"
    rm -f "$work/dump.dat" "$work/dump.org"
    start_sim
    local status=0
    HARVOLD_INI="$work/Harvold.ini" /usr/bin/time -f '%U %S %M' -o "$work/cli.time" \
        "$tool" transfer --instrument WID-7 --port "$work/pty" \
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
    local user system peak
    read -r user system peak <"$work/cli.time"
    echo "$(echo "$t1 - $t0" | bc -l) $(echo "$user + $system" | bc -l) $peak"
}

median() { printf '%s\n' "$@" | sort -g | sed -n "$(( ($# + 1) / 2 ))p"; }

# Other work on the machine shows in single runs; the median of several is steadier.
runs="${RUNS:-5}"
baseline_times=()
cli_times=() cli_cpu=() cli_peak=()
base_times=() base_cpu=() base_peak=()
for _ in $(seq "$runs"); do
    seconds=$(measure_baseline) || exit 1
    baseline_times+=("$seconds")
    read -r seconds cpu peak < <(measure_cli "$cli") || exit 1
    cli_times+=("$seconds") cli_cpu+=("$cpu") cli_peak+=("$peak")
    if [[ -n "$baseline_build" ]]; then
        read -r seconds cpu peak < <(measure_cli "$baseline_build/harvold-cli") || exit 1
        base_times+=("$seconds") base_cpu+=("$cpu") base_peak+=("$peak")
    fi
done
head_seconds=$(median "${baseline_times[@]}")

printf 'records          %d (%d bytes), median of %d runs each\n' "$records" "$bytes" "$runs"
printf 'head -c          %.3f s  %.0f bytes/s\n' "$head_seconds" "$(echo "$bytes / $head_seconds" | bc -l)"
report() {
    local name="$1" seconds cpu peak
    seconds=$(median "${@:2:$runs}")
    cpu=$(median "${@:$((2 + runs)):$runs}")
    peak=$(median "${@:$((2 + 2 * runs)):$runs}")
    printf '%-16s %.3f s  %.0f bytes/s  ratio to head -c %.3f  CPU %.1f us/record  peak %d kB\n' \
        "$name" "$seconds" "$(echo "$bytes / $seconds" | bc -l)" \
        "$(echo "$head_seconds / $seconds" | bc -l)" "$(echo "$cpu * 1000000 / $records" | bc -l)" "$peak"
}
report "harvold-cli" "${cli_times[@]}" "${cli_cpu[@]}" "${cli_peak[@]}"
if [[ -n "$baseline_build" ]]; then
    report "baseline" "${base_times[@]}" "${base_cpu[@]}" "${base_peak[@]}"
    printf 'speed-up         %.2f (baseline seconds / harvold-cli seconds)\n' \
        "$(echo "$(median "${base_times[@]}") / $(median "${cli_times[@]}")" | bc -l)"
fi
