#!/usr/bin/env bash
# Takes the screenshot that the README and the software centre's metadata show, from the program
# itself: its window as a desktop that draws title bars frames it, on a 16:9 screen, with a
# greeting typed in and converted by "ASCII >> HEX". Run in a sway of its own (`make screenshot`):
#   tests/app/with-wayland-compositor.sh --sway docs/screenshot.sh PROGRAM OUTPUT.png
set -euo pipefail
program=$1
output=$2

"$program" &
pid=$!
trap 'kill "$pid" 2> /dev/null || true; wait "$pid" 2> /dev/null || true' EXIT

# sway maps the window and gives it the keyboard; a moment more, and it has drawn itself.
for _ in $(seq 100); do
    swaymsg -t get_tree | grep -q '"app_id": "org.converterdevs.Converter"' && break
    kill -0 "$pid" || exit 1
    sleep 0.1
done
sleep 1

# Tab goes from the input area through the output area and the buttons in number order: the
# fifth is "ASCII >> HEX" (Button4), which the space bar presses. The keyboard wtype makes is
# sway's only one; keys sent before sway has taken its keymap would be lost.
wtype -s 500 -d 10 'Hello, world!' -k Tab -k Tab -k Tab -k Tab -k Tab -k space
sleep 1
grim "$output"
