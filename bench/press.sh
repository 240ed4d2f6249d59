#!/usr/bin/env bash
# The window's tables: presses, frames, keys, pastes and idle CPU in one process, then the peak
# memory of a press, a paste and a copy, each in a fresh process of its own, since a process's
# peak can only grow.
set -euo pipefail
bench=$1
"$bench"
echo
"$bench" --big
for peak in --peak --peak-paste --peak-copy; do
    echo
    "$bench" "$peak"
done
