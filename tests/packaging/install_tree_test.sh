#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what lands there: every
# file in its standard folder, man pages that render without warnings, icons
# of the size their folder names, nothing left unconfigured, and the desktop
# entry and metadata accepted by their validators (when installed).
# Usage: install_tree_test.sh BUILD_DIR
set -uo pipefail
build_dir=$1
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
if ! cmake --install "$build_dir" --prefix "$root/usr" >"$root/install.log" 2>&1; then
    cat "$root/install.log"
    echo "FAIL: cmake --install into $root/usr"
    exit 1
fi
share=$root/usr/share
id=io.github.harvold.Harvold

expected=(
    usr/bin/harvold-cli
    usr/bin/harvold-sim
    usr/share/man/man1/harvold-cli.1.gz
    usr/share/man/man1/harvold-sim.1.gz
    usr/share/bash-completion/completions/harvold-cli
    usr/share/bash-completion/completions/harvold-sim
    usr/share/doc/harvold/README.md
    usr/share/doc/harvold/examples/harvold-log.conf.example
    usr/lib/systemd/system/harvold-log@.service
)
gui=0
if [[ -x $build_dir/harvold ]]; then
    gui=1
    expected+=(
        usr/bin/harvold
        usr/share/man/man1/harvold.1.gz
        "usr/share/applications/$id.desktop"
        "usr/share/metainfo/$id.metainfo.xml"
        "usr/share/mime/packages/$id.xml"
        "usr/share/icons/hicolor/scalable/apps/$id.svg"
    )
    for size in 16 22 24 32 48 64 128 256; do
        expected+=("usr/share/icons/hicolor/${size}x$size/apps/$id.png")
    done
fi
for file in "${expected[@]}"; do
    [[ -f $root/$file ]] || fail "$file is not installed"
done
for program in harvold harvold-cli harvold-sim; do
    file=$root/usr/bin/$program
    [[ ! -e $file || -x $file ]] || fail "usr/bin/$program is not executable"
done

for page in "$share"/man/man1/*.1.gz; do
    gzip -t "$page" || fail "$(basename "$page") is not gzip data"
    grep -q '@[A-Z_]*@' <(gzip -dc "$page") && fail "$(basename "$page") has an unreplaced @VARIABLE@"
    if command -v man >/dev/null; then
        warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
        [[ -z $warnings ]] || fail "man warns about $(basename "$page"): $warnings"
    fi
done

if ((gui)); then
    metainfo=$share/metainfo/$id.metainfo.xml
    grep -q '@[A-Z_]*@' "$metainfo" && fail "$id.metainfo.xml has an unreplaced @VARIABLE@"
    # PNG: the width and height are the big-endian words at bytes 16 and 20.
    for png in "$share"/icons/hicolor/*x*/apps/"$id".png; do
        folder=$(basename "$(dirname "$(dirname "$png")")")
        read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
            awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
        [[ ${width}x$height == "$folder" ]] || fail "the icon in $folder is ${width}x$height"
    done
    if command -v desktop-file-validate >/dev/null; then
        output=$(desktop-file-validate "$share/applications/$id.desktop" 2>&1)
        [[ -z $output ]] || fail "desktop-file-validate: $output"
    else
        echo "note: desktop-file-validate not installed; the desktop entry is not validated"
    fi
    if command -v appstreamcli >/dev/null; then
        output=$(appstreamcli validate --no-net "$metainfo" 2>&1) ||
            fail "appstreamcli validate: $output"
        grep -E '^[EWI]:' <<<"$output" && fail "appstreamcli reports: $output"
    else
        echo "note: appstreamcli not installed; the metadata is not validated"
    fi
fi

if ((failures)); then
    echo "$failures failure(s)"
    exit 1
fi
echo "install tree: all passed"
