#!/usr/bin/env bash
# Whole-process time of the conversions beside the command-line tools that do the nearest job,
# on the same text (SIZE_MIB of random printable codes, 256 by default), in alternating runs:
# each writer against the peer writing its own notation of that text, each reader against the
# peer reading its own notation of it back. The input file is in the page cache and the output
# goes to /dev/null. "ratio" is their time over ours, so above 1 we are faster; "target" is
# the least ratio we aim for.
set -euo pipefail
convert=$1
runs=${RUNS:-5}
mib=${SIZE_MIB:-256}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# About 37 % of random bytes are printable, so three times the size in random bytes is enough.
head -c $((3 * mib << 20)) /dev/urandom | tr -dc ' -~' | head -c $((mib << 20)) > "$work/text" || true
"$convert" TextToHex < "$work/text" > "$work/ours.hex"
"$convert" TextToBinary < "$work/text" > "$work/ours.bin"
"$convert" TextToNonsens < "$work/text" > "$work/ours.sym"
basenc --base16 -w0 < "$work/text" > "$work/basenc.hex"
basenc --base2msbf -w0 < "$work/text" > "$work/basenc.bin"
xxd -p < "$work/text" > "$work/xxd.hex"

seconds() {  # the wall time of one run of the command line "$@"
    local start end
    start=$(date +%s%N)
    "$@" > /dev/null
    end=$(date +%s%N)
    echo "$(( end - start ))e-9"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# name, target, our command, their command
compare() {
    local name=$1 target=$2 ours=$3 theirs=$4
    local ours_times=() theirs_times=()
    for _ in $(seq "$runs"); do
        ours_times+=("$(seconds bash -c "$ours")")
        theirs_times+=("$(seconds bash -c "$theirs")")
    done
    local ours_median theirs_median
    ours_median=$(printf '%s\n' "${ours_times[@]}" | median)
    theirs_median=$(printf '%s\n' "${theirs_times[@]}" | median)
    awk -v n="$name" -v o="$ours_median" -v t="$theirs_median" -v g="$target" 'BEGIN {
            printf "%-46s %8.3f %8.3f %7.2f %7s\n", n, o, t, t / o, g }'
}

printf '%-46s %8s %8s %7s %7s\n' "ours vs theirs ($mib MiB of text)" "ours s" "their s" "ratio" \
    "target"
compare "TextToHex vs basenc --base16" ">= 1" \
    "$convert TextToHex < $work/text" "basenc --base16 -w0 < $work/text"
compare "HexToText vs basenc -d --base16" ">= 5" \
    "$convert HexToText < $work/ours.hex" "basenc -d --base16 < $work/basenc.hex"
compare "TextToBinary vs basenc --base2msbf" ">= 1" \
    "$convert TextToBinary < $work/text" "basenc --base2msbf -w0 < $work/text"
compare "BinaryToText vs basenc -d --base2msbf" ">= 5" \
    "$convert BinaryToText < $work/ours.bin" "basenc -d --base2msbf < $work/basenc.bin"
compare "TextToHex vs xxd -p" "" \
    "$convert TextToHex < $work/text" "xxd -p < $work/text"
compare "HexToText vs xxd -r -p" "" \
    "$convert HexToText < $work/ours.hex" "xxd -r -p < $work/xxd.hex"
compare "TextToNonsens (no peer) vs basenc --base16" "" \
    "$convert TextToNonsens < $work/text" "basenc --base16 -w0 < $work/text"
compare "NonsensToText (no peer) vs basenc -d --base16" "" \
    "$convert NonsensToText < $work/ours.sym" "basenc -d --base16 < $work/basenc.hex"
