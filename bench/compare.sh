#!/usr/bin/env bash
# Whole-process throughput of the conversions beside the command-line tools that do the nearest
# job, on the same 16 MiB input, in alternating runs. Figures are notation bytes per second: the
# notation is the longer side of each conversion.
set -euo pipefail
convert=$1
runs=${RUNS:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# About 37 % of random bytes are printable, so 64 MiB of them give more than 16 MiB of text.
head -c $((64 << 20)) /dev/urandom | tr -dc ' -~' | head -c $((16 << 20)) > "$work/text" || true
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

# name, notation bytes, our command, their command
compare() {
    local name=$1 ours_bytes=$2 theirs_bytes=$3 ours=$4 theirs=$5
    local ours_times=() theirs_times=()
    for _ in $(seq "$runs"); do
        ours_times+=("$(seconds bash -c "$ours")")
        theirs_times+=("$(seconds bash -c "$theirs")")
    done
    local ours_median theirs_median
    ours_median=$(printf '%s\n' "${ours_times[@]}" | median)
    theirs_median=$(printf '%s\n' "${theirs_times[@]}" | median)
    awk -v n="$name" -v ob="$ours_bytes" -v tb="$theirs_bytes" -v o="$ours_median" \
        -v t="$theirs_median" 'BEGIN {
            printf "%-44s %8.3f %8.3f %10.1f %10.1f %7.2f\n", n, o, t, ob / o / 2^20, tb / t / 2^20,
                   (ob / o) / (tb / t) }'
}

size() { stat -c %s "$1"; }
printf '%-44s %8s %8s %10s %10s %7s\n' "ours vs theirs (16 MiB text)" "ours s" "their s" \
    "ours MiB/s" "their MiB/s" "ratio"
compare "TextToHex vs basenc --base16" "$(size "$work/ours.hex")" "$(size "$work/basenc.hex")" \
    "$convert TextToHex < $work/text" "basenc --base16 -w0 < $work/text"
compare "HexToText vs basenc -d --base16" "$(size "$work/ours.hex")" "$(size "$work/basenc.hex")" \
    "$convert HexToText < $work/ours.hex" "basenc -d --base16 < $work/basenc.hex"
compare "TextToBinary vs basenc --base2msbf" "$(size "$work/ours.bin")" "$(size "$work/basenc.bin")" \
    "$convert TextToBinary < $work/text" "basenc --base2msbf -w0 < $work/text"
compare "BinaryToText vs basenc -d --base2msbf" "$(size "$work/ours.bin")" \
    "$(size "$work/basenc.bin")" \
    "$convert BinaryToText < $work/ours.bin" "basenc -d --base2msbf < $work/basenc.bin"
compare "TextToHex vs xxd -p" "$(size "$work/ours.hex")" "$(size "$work/xxd.hex")" \
    "$convert TextToHex < $work/text" "xxd -p < $work/text"
compare "HexToText vs xxd -r -p" "$(size "$work/ours.hex")" "$(size "$work/xxd.hex")" \
    "$convert HexToText < $work/ours.hex" "xxd -r -p < $work/xxd.hex"
compare "TextToNonsens (no peer) vs basenc --base16" "$(size "$work/ours.sym")" \
    "$(size "$work/basenc.hex")" \
    "$convert TextToNonsens < $work/text" "basenc --base16 -w0 < $work/text"
compare "NonsensToText (no peer) vs basenc -d --base16" "$(size "$work/ours.sym")" \
    "$(size "$work/basenc.hex")" \
    "$convert NonsensToText < $work/ours.sym" "basenc -d --base16 < $work/basenc.hex"
