#!/usr/bin/env bash
# The window's tables: presses, frames, paste and idle CPU in one process, then the peak memory
# of one press in a fresh process of its own, since a process's peak can only grow.
set -euo pipefail
bench=$1
"$bench"
echo
"$bench" --peak
