#!/usr/bin/env bash
# Checks every unit under packaging/systemd with systemd-analyze verify. A
# template is checked as one instance of itself. Warnings count as failures:
# systemd ignores a setting it cannot parse and still exits with 0.
# Usage: verify_systemd_units.sh UNIT_FOLDER   (exit 77: no systemd-analyze)
set -euo pipefail

folder=$1
if ! command -v systemd-analyze >/dev/null; then
    echo "systemd-analyze not found; install systemd" >&2
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
for unit in "$folder"/*.service; do
    name=$(basename "$unit")
    checked=$work/${name/@./@check.}
    cp "$unit" "$checked"
    if ! output=$(systemd-analyze verify "$checked" 2>&1) || [[ -n $output ]]; then
        echo "$name: systemd-analyze verify failed:" >&2
        echo "$output" >&2
        status=1
    else
        echo "$name: ok"
    fi
done
exit $status
