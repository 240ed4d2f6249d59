#!/usr/bin/env bash
# The window's presses against the editor's floor, and the peak memory of a process doing one
# 1 MiB "ASCII >> BINARY" press against one doing only its floor.
set -euo pipefail
bench=$1
"$bench"
read -r _ press_before press_peak < <("$bench" --peak press)
read -r _ floor_before floor_peak < <("$bench" --peak floor)
echo
printf '%-24s %12s %12s\n' "peak memory (KiB)" "before" "after"
printf '%-24s %12s %12s\n' "1 MiB press" "$press_before" "$press_peak"
printf '%-24s %12s %12s\n' "its floor" "$floor_before" "$floor_peak"
awk -v p="$press_peak" -v f="$floor_peak" 'BEGIN { printf "%-24s %12.2f\n", "press/floor peak", p / f }'
