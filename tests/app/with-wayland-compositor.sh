#!/usr/bin/env bash
# Runs a command as a client of a Wayland compositor of its own, a headless Weston with its
# desktop shell:  with-wayland-compositor.sh COMMAND [ARGUMENTS...]
# The compositor's socket lies in a private XDG_RUNTIME_DIR, so commands started side by side
# never share one; the command sees no X display, and Qt takes the Wayland platform. Compositor
# and folder go when the command ends, however it ends.
set -euo pipefail

runtime=$(mktemp -d "${TMPDIR:-/tmp}/converter-wayland.XXXXXXXX")  # mode 0700
compositor=
stop() {
    if [ -n "$compositor" ]; then
        kill "$compositor" 2> /dev/null || true
        wait "$compositor" 2> /dev/null || true
    fi
    rm -rf "$runtime"
}
trap stop EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

export XDG_RUNTIME_DIR=$runtime
socket=wayland-converter
# No weston.ini of the user's, and no idle time after which the shell would lock the screen.
weston --backend=headless-backend.so --no-config --idle-time=0 --socket="$socket" \
    --log="$runtime/compositor.log" > /dev/null 2>&1 &
compositor=$!
# The socket appears once Weston listens; clients that connect then are served once it runs.
for _ in $(seq 300); do
    [ -S "$runtime/$socket" ] && break
    if ! kill -0 "$compositor" 2> /dev/null; then break; fi
    sleep 0.1
done
if [ ! -S "$runtime/$socket" ]; then
    echo "with-wayland-compositor.sh: Weston did not start:" >&2
    cat "$runtime/compositor.log" >&2
    exit 1
fi

unset DISPLAY
export WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland XDG_SESSION_TYPE=wayland
# Under LeakSanitizer, whole stacks: the fast unwinder loses those that pass through Mesa's
# drivers, which Qt's Wayland platform loads, and so their suppression.
if [ -n "${LSAN_OPTIONS:-}" ]; then export LSAN_OPTIONS=$LSAN_OPTIONS:fast_unwind_on_malloc=0; fi
status=0
"$@" || status=$?
if [ "$status" != 0 ]; then
    echo "with-wayland-compositor.sh: the compositor's log:" >&2
    cat "$runtime/compositor.log" >&2
fi
exit "$status"
