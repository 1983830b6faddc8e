#!/usr/bin/env bash
# What an open serial port costs the program that holds it: CPU share and
# wake-ups (voluntary + involuntary context switches of all its threads) per
# second over a measuring window, with the port idle and with one live record
# per second. The instrument is harvold-sim on a pseudo-terminal; the holder
# is a small probe on SerialPort and, when it builds, harvold-cli log, whose
# figures are then also given as ratios of the probe's (0 against 0 counts as 1),
# and which is also measured while it waits for a lost device to come back.
#
# Usage: bench/idle_port.sh [BUILD_DIR] [SECONDS]   (defaults: build, 10)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
window=${2:-10}
tmp=$(mktemp -d)
sim_pid=""
probe_pid=""
cleanup() {
    [[ -n $probe_pid ]] && kill "$probe_pid" 2>/dev/null || true
    [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT

cmake --build "$build" --target harvold-sim harvold_core >"$tmp/build.log" 2>&1 || {
    cat "$tmp/build.log" >&2
    exit 1
}
c++ -std=c++20 -O2 -I"$root/src" "$root/bench/idle_port_probe.cpp" "$build/libharvold_core.a" \
    -pthread -o "$tmp/probe"
ticks=$(getconf CLK_TCK)

# utime + stime of the whole process, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Context switches of every thread of the process.
switches() {
    cat /proc/"$1"/task/*/status 2>/dev/null |
        awk '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'
}

# measure LABEL HOLDER SIM-ARGS...; HOLDER is "probe" or "cli".
measure() {
    local label=$1 holder=$2
    shift 2
    coproc SIM { "$build/harvold-sim" --model WID-7 "$@"; }
    sim_pid=$SIM_PID
    local device
    read -r device <&"${SIM[0]}"
    if [[ $holder == cli ]]; then
        "$build/harvold-cli" log --instrument WID-7 --port "$device" --option view \
            --duration $((window + 3)) >/dev/null 2>"$tmp/probe.out" &
    else
        "$tmp/probe" "$device" $((window + 3)) >"$tmp/probe.out" &
    fi
    probe_pid=$!
    sleep 1.5  # past the open and the first records
    sample "$label"
}

# Samples the holder over the window, waits for it to end and reports.
sample() {
    local label=$1
    local cpu0 sw0 cpu1 sw1
    cpu0=$(cpu_ticks "$probe_pid")
    sw0=$(switches "$probe_pid")
    sleep "$window"
    cpu1=$(cpu_ticks "$probe_pid")
    sw1=$(switches "$probe_pid")
    wait "$probe_pid"
    probe_pid=""
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=""
    results[$label]="$((cpu1 - cpu0)) $((sw1 - sw0))"
    awk -v label="$label" -v c=$((cpu1 - cpu0)) -v s=$((sw1 - sw0)) -v t="$ticks" -v w="$window" \
        'BEGIN { printf "%-34s CPU %5.2f %%   wake-ups %6.1f /s   (%d ticks, %d switches in %d s)\n",
                 label, 100 * c / t / w, s / w, c, s, w }'
    sed 's/^/    holder: /' "$tmp/probe.out"
}

# Ticks and switches of each measurement, by label, for the ratios at the end.
declare -A results

# ratio LABEL BASELINE: harvold-cli's cost against the bare port's in the same run.
ratio() {
    read -r c s <<<"${results[$1]}"
    read -r bc bs <<<"${results[$2]}"
    awk -v label="$1" -v c="$c" -v s="$s" -v bc="$bc" -v bs="$bs" '
        function r(x, base) { return base > 0 ? sprintf("%.2f", x / base) : (x > 0 ? "inf" : "1.00") }
        BEGIN { printf "ratio %-28s CPU %s   wake-ups %s   (against the probe)\n", label, r(c, bc), r(s, bs) }'
}

# harvold-cli log --reconnect whose adapter went away and stays away.
measure_waiting() {
    coproc SIM {
        exec "$build/harvold-sim" --model WID-7 --live --every 0.2 --no-status --fault replug \
            --fault-after 2 --replug-after 3600 --link "$tmp/adapter"
    }
    sim_pid=$SIM_PID
    local device
    read -r device <&"${SIM[0]}"
    "$build/harvold-cli" log --instrument WID-7 --port "$tmp/adapter" --option view --reconnect \
        --duration $((window + 5)) >/dev/null 2>"$tmp/probe.out" &
    probe_pid=$!
    for _ in $(seq 100); do
        grep -q "Waiting for the instrument" "$tmp/probe.out" && break
        sleep 0.1
    done
    grep -q "Waiting for the instrument" "$tmp/probe.out" || {
        echo "harvold-cli never lost the device:" >&2
        cat "$tmp/probe.out" >&2
        exit 1
    }
    sleep 0.5
    # --duration ends the waiting log soon after the window.
    sample "harvold-cli log, device lost"
}

measure "probe, port idle" probe --live --no-status --count 0
measure "probe, 1 record/s" probe --live --every 1
if cmake --build "$build" --target harvold-cli >"$tmp/build.log" 2>&1; then
    measure "harvold-cli log, port idle" cli --live --no-status --count 0
    measure "harvold-cli log, 1 record/s" cli --live --every 1
    measure_waiting
    ratio "harvold-cli log, port idle" "probe, port idle"
    ratio "harvold-cli log, 1 record/s" "probe, 1 record/s"
else
    echo "harvold-cli does not build here; its measurement is skipped"
fi
