#!/usr/bin/env bash
# Runs a command as a client of a Wayland compositor of its own:
#   with-wayland-compositor.sh [--sway] COMMAND [ARGUMENTS...]
# By default a headless Weston with its desktop shell, which draws no title bars for its
# clients; with --sway a headless sway, which draws them for clients that ask (the
# xdg-decoration protocol), with SWAYSOCK set for swaymsg. sway refuses to run as root: run as
# root, it runs as the user nobody, in a folder of that user's, which root's clients reach.
# The compositor's socket lies in a private folder, so commands started side by side never share
# one; the command sees no X display, and Qt takes the Wayland platform. Compositor and folders go
# when the command ends, however it ends.
set -euo pipefail

kind=weston
if [ "${1:-}" = --sway ]; then
    kind=sway
    shift
fi

runtime=$(mktemp -d "${TMPDIR:-/tmp}/converter-wayland.XXXXXXXX")  # mode 0700
home=
compositor=
stop() {
    if [ -n "$compositor" ]; then
        kill "$compositor" 2> /dev/null || true
        wait "$compositor" 2> /dev/null || true
    fi
    rm -rf "$runtime" ${home:+"$home"}
}
trap stop EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

log=$runtime/compositor.log
if [ "$kind" = weston ]; then
    socket=$runtime/wayland-converter
    # No weston.ini of the user's, and no idle time after which the shell would lock the screen.
    XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --no-config --idle-time=0 \
        --socket="${socket##*/}" --log="$log" > /dev/null 2>&1 &
    compositor=$!
else
    home=$(mktemp -d "${TMPDIR:-/tmp}/converter-sway.XXXXXXXX")
    as_user=()
    if [ "$(id -u)" = 0 ]; then
        chown nobody: "$home"
        as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
    fi
    # No bar, no Xwayland; a 16:9 output, the size of a small laptop's screen, and one plain
    # colour for the desktop's background.
    printf '%s\n' 'xwayland disable' 'font pango:DejaVu Sans 10' \
        'output * resolution 1024x576 bg #3d6a8c solid_color' \
        > "$home/config"
    chmod 644 "$home/config"
    "${as_user[@]}" env -i PATH="$PATH" HOME="$home" XDG_RUNTIME_DIR="$home" \
        WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        sway --config "$home/config" > "$log" 2>&1 &
    compositor=$!
fi

# The socket appears once the compositor listens; clients that connect then are served once it
# runs.
socket_of() {
    if [ "$kind" = weston ]; then
        [ -S "$socket" ] && echo "$socket"
    else
        local candidate
        for candidate in "$home"/wayland-[0-9]*; do
            [ -S "$candidate" ] && echo "$candidate" && return
        done
        return 1
    fi
}
for _ in $(seq 300); do
    socket_of > /dev/null && break
    if ! kill -0 "$compositor" 2> /dev/null; then break; fi
    sleep 0.1
done
if ! socket=$(socket_of); then
    echo "with-wayland-compositor.sh: $kind did not start:" >&2
    cat "$log" >&2
    exit 1
fi
if [ "$kind" = sway ]; then
    for _ in $(seq 100); do
        for candidate in "$home"/sway-ipc.*.sock; do
            [ -S "$candidate" ] && export SWAYSOCK=$candidate
        done
        [ -n "${SWAYSOCK:-}" ] && break
        sleep 0.1
    done
fi

unset DISPLAY
export XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland \
    XDG_SESSION_TYPE=wayland CONVERTER_TEST_COMPOSITOR=$kind
# Under LeakSanitizer, whole stacks: the fast unwinder loses those that pass through Mesa's
# drivers, which Qt's Wayland platform loads, and so their suppression.
if [ -n "${LSAN_OPTIONS:-}" ]; then export LSAN_OPTIONS=$LSAN_OPTIONS:fast_unwind_on_malloc=0; fi
status=0
"$@" || status=$?
if [ "$status" != 0 ]; then
    echo "with-wayland-compositor.sh: the compositor's log:" >&2
    cat "$log" >&2
fi
exit "$status"
