#!/usr/bin/env bash
# The bash completions offer what the programs take: a table of command lines
# and the words offered for their last word, and every option that a --help
# prints is offered and documented in the man page.
# Usage: completion_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir=$1
build_dir=$2
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# shellcheck source=/dev/null
source "$source_dir/packaging/completion/harvold-cli"
# shellcheck source=/dev/null
source "$source_dir/packaging/completion/harvold-sim"

# Runs the completion of the words given, the last being the one completed,
# and prints the offered words sorted on one line.
offered() {
    local program=$1
    shift
    COMP_WORDS=("$program" "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    local function
    function=$(complete -p "$program" | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
    "$function" "$program" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/run1.dat" "$work/run2.DAT" "$work/notes.txt" "$work/my.ini"
mkdir "$work/sub"

# program | words (| between them) | expected offer
cases=(
    "harvold-cli|t|transfer"
    "harvold-cli||--help --version capture check export log ports status transfer"
    "harvold-cli|transfer|--instrument||KOLVA-3 DYK-2 MAB-6 VOQ WID-7"
    "harvold-cli|log|--instrument||DYK-2 LUN-3 MAB-6 VOQ WID-7"
    "harvold-cli|log|--instrument|W|WID-7"
    "harvold-cli|log|--option||all auto manual view"
    "harvold-cli|transfer|--port|3|3"
    "harvold-cli|capture|--port|$work/n|$work/notes.txt"
    "harvold-cli|transfer|--decimal||, . comma dot"
    "harvold-cli|export|--decimal||, . comma dot"
    "harvold-cli|export|--date|d|ddmm default"
    "harvold-cli|export|--year||file none pc"
    "harvold-cli|export|--fields||comma tab"
    "harvold-cli|export|--settings|$work/|$work/my.ini $work/sub"
    "harvold-cli|check|$work/|$work/run1.dat $work/run2.DAT $work/sub"
    "harvold-cli|export|--keep-gh|$work/r|$work/run1.dat $work/run2.DAT"
    "harvold-cli|log|--interval||"
    "harvold-cli|capture|--|--duration --help --output --port --quiet --verbose"
    "harvold-cli|ports|--|--help"
    "harvold-sim|--model|D|DYK-2"
    "harvold-sim|--fault|u|unplug"
    "harvold-sim|--live|--f|--fast --fault --fault-after"
    "harvold-sim|--every||"
)
for row in "${cases[@]}"; do
    IFS='|' read -r -a fields <<<"$row"
    # read drops a trailing empty field: an empty expectation.
    if [[ $row == *"|" ]]; then
        fields+=("")
    fi
    program=${fields[0]}
    expected=${fields[-1]}
    words=("${fields[@]:1:${#fields[@]}-2}")
    actual=$(offered "$program" "${words[@]}")
    expected_sorted=$(tr ' ' '\n' <<<"$expected" | grep -v '^$' | sort | tr '\n' ' ' | sed 's/ $//')
    if [[ $actual != "$expected_sorted" ]]; then
        fail "$program ${words[*]}: offered '$actual', expected '$expected_sorted'"
    fi
done

# Every --option in a help text must be offered and documented.
options_in() {
    grep -o -- '--[a-z][a-z-]*' | sort -u
}
check_covered() {
    local label=$1 man_page=$2 help_text=$3
    shift 3
    local offered_words
    offered_words=" $(offered "$@") "
    for option in $(options_in <<<"$help_text"); do
        if [[ $offered_words != *" $option "* ]]; then
            fail "$label: $option is in --help but not offered"
        fi
        if ! grep -q -- "${option//-/\\\\-}" "$man_page"; then
            fail "$label: $option is in --help but not in $(basename "$man_page")"
        fi
    done
}

cli=$build_dir/harvold-cli
for command in capture check export log ports status transfer; do
    check_covered "harvold-cli $command" "$source_dir/packaging/man/harvold-cli.1.in" \
        "$("$cli" "$command" --help)" harvold-cli "$command" --
done
check_covered "harvold-cli" "$source_dir/packaging/man/harvold-cli.1.in" \
    "$("$cli" --help | grep -v '^  harvold-cli [a-z]')" harvold-cli --
check_covered "harvold-sim" "$source_dir/packaging/man/harvold-sim.1.in" \
    "$("$build_dir/harvold-sim" --help)" harvold-sim --
if [[ -x $build_dir/harvold ]]; then
    for option in $("$build_dir/harvold" --help | options_in); do
        grep -q -- "${option//-/\\\\-}" "$source_dir/packaging/man/harvold.1.in" ||
            fail "harvold: $option is in --help but not in harvold.1.in"
    done
fi

if ((failures)); then
    echo "$failures failure(s)"
    exit 1
fi
echo "completion and option coverage: all passed"
