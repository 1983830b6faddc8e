#!/usr/bin/env bash
# Soak: a capture-all log of many records through harvold-cli and through the
# main window (offscreen, driven by build/bench/window_soak_driver), fed by
# harvold-sim at a few hundred records a second, watched from outside. Peak
# memory, open descriptors and CPU time per record are sampled through /proc;
# the closing note compares the start (after a warm-up) with the end. Memory
# should stay flat after the warm-up and the descriptors should not grow.
#
# Usage: bench/soak.sh [build-dir] [records] [records-per-second] [baseline-build-dir]
#        (default: build, 1000000, 300, none)
# With a baseline build directory, its harvold-cli soaks the same way after
# this one's, with this build's simulator. The window soaks when the driver
# was built (Qt and the benchmark library present).
set -euo pipefail

build="$(cd "${1:-build}" && pwd)"
records="${2:-1000000}"
rate="${3:-300}"
baseline_build=""
[[ -n "${4:-}" ]] && baseline_build="$(cd "$4" && pwd)"
sim="$build/harvold-sim"
for tool in "$sim" "$build/harvold-cli" ${baseline_build:+"$baseline_build/harvold-cli"}; do
    [[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 2; }
done

work="$(mktemp -d)"
sim_pid=""
cli_pid=""
cleanup() {
    [[ -n "$cli_pid" ]] && kill "$cli_pid" 2>/dev/null || true
    [[ -n "$sim_pid" ]] && kill "$sim_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

ticks=$(getconf CLK_TCK)
every=$(echo "1 / $rate" | bc -l)
# Seconds between samples, and the warm-up before the first one counts.
period=5
warmup=20

# One sample of the running harvold-cli: records kept so far (from the data
# files' lines), CPU seconds, resident and peak memory (kB), open descriptors.
sample() {
    local pid="$1" stat cpu rss hwm fds kept
    stat=$(cut -d' ' -f14,15 "/proc/$pid/stat" 2>/dev/null) || return 1
    cpu=$(echo "$stat" | awk -v t="$ticks" '{ printf "%.2f", ($1 + $2) / t }')
    rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status")
    hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status")
    fds=$(ls "/proc/$pid/fd" | wc -l)
    kept=$(cat "$work"/soak*.dat 2>/dev/null | grep -c -v '^;' || true)
    echo "$(date +%s) $kept $cpu $rss $hwm $fds"
}

# Soaks harvold-cli ($2), or the window when $2 is the driver, under the name
# $1; prints the start and end figures.
soak() {
    local name="$1" cli="$2"
    rm -f "$work"/soak* "$work/pty" "$work/samples"
    # The simulator starts when the port is opened and stays until it is closed.
    "$sim" --model WID-7 --live --every "$every" --count "$records" --fast \
        --link "$work/pty" >/dev/null 2>"$work/sim.err" &
    sim_pid=$!
    for _ in $(seq 100); do [[ -e "$work/pty" ]] && break; sleep 0.01; done
    if [[ "$(basename "$cli")" == window_soak_driver ]]; then
        # The window's settings: a WID-7 on COM 1, which is the simulator's terminal.
        printf '[HARVOLD]\r\nLastInstrument=2\r\n[PORTS]\r\nCom1=%s\r\n' "$work/pty" >"$work/Harvold.ini"
        HARVOLD_INI="$work/Harvold.ini" "$cli" "$work/Harvold.ini" "$work/soak" 2>"$work/cli.err" &
    else
        printf '' >"$work/Harvold.ini"
        HARVOLD_INI="$work/Harvold.ini" "$cli" log --instrument WID-7 --port "$work/pty" \
            --option all --output "$work/soak" --settings "$work/Harvold.ini" 2>"$work/cli.err" &
    fi
    cli_pid=$!
    sleep "$warmup"
    # Until every record is in the files (diagnostics lines come on top).
    local line
    while line=$(sample "$cli_pid"); do
        echo "$line" >>"$work/samples"
        [[ $(echo "$line" | cut -d' ' -f2) -ge $records ]] && break
        sleep "$period"
    done
    kill -TERM "$cli_pid"
    local status=0
    wait "$cli_pid" || status=$?
    cli_pid=""
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=""
    [[ $status -eq 0 ]] || { echo "FAILED: $name exit status $status: $(tail -3 "$work/cli.err")" >&2; exit 1; }
    local kept
    kept=$(cat "$work"/soak*.dat | grep -c -v '^;' || true)
    # The first data file has a column line that is no record.
    local files
    files=$(ls "$work"/soak*.dat | wc -l)
    awk -v name="$name" -v files="$files" -v kept="$kept" '
        NR == 1 { t0 = $1; r0 = $2; c0 = $3; rss0 = $4; hwm0 = $5; fd0 = $6 }
        NR == 2 { r1 = $2; c1 = $3 }
        { tn1 = tn; rn1 = rn; cn1 = cn; tn = $1; rn = $2; cn = $3; rssn = $4; hwmn = $5; fdn = $6 }
        END {
            printf "%s: %d lines in %d files over %d s\n", name, kept, files, tn - t0
            printf "  start  CPU %.1f us/record  rss %d kB  peak %d kB  descriptors %d\n",
                (r1 > r0 ? (c1 - c0) * 1e6 / (r1 - r0) : 0), rss0, hwm0, fd0
            printf "  end    CPU %.1f us/record  rss %d kB  peak %d kB  descriptors %d\n",
                (rn > rn1 ? (cn - cn1) * 1e6 / (rn - rn1) : 0), rssn, hwmn, fdn
            printf "  whole  CPU %.1f us/record\n", (rn > r0 ? (cn - c0) * 1e6 / (rn - r0) : 0)
        }' "$work/samples"
}

echo "soak: $records records at $rate records/s (capture-all log), samples every $period s after $warmup s"
soak "harvold-cli" "$build/harvold-cli"
if [[ -x "$build/bench/window_soak_driver" ]]; then
    soak "window" "$build/bench/window_soak_driver"
else
    echo "window: not soaked (build/bench/window_soak_driver was not built)"
fi
if [[ -n "$baseline_build" ]]; then
    soak "baseline" "$baseline_build/harvold-cli"
fi
