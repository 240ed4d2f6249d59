#!/usr/bin/env bash
# Runs a command on an X server of its own:  with-x-server.sh COMMAND [ARGUMENTS...]
# Xvfb picks a free display itself and writes its number once it accepts clients, so commands
# started side by side never share a server. The server admits only holders of a fresh cookie.
# The command gets a private XDG_RUNTIME_DIR and Qt's X11 platform; server and folder go when it
# ends, however it ends.
set -euo pipefail

runtime=$(mktemp -d "${TMPDIR:-/tmp}/converter-x.XXXXXXXX")  # mode 0700
server=
stop() {
    if [ -n "$server" ]; then
        kill "$server" 2> /dev/null || true
        wait "$server" 2> /dev/null || true
    fi
    rm -rf "$runtime"
}
trap stop EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
export XAUTHORITY=$runtime/Xauthority
: > "$XAUTHORITY"
# The server loads every cookie of its file whatever display the entry names.
xauth -q -f "$XAUTHORITY" add :0 MIT-MAGIC-COOKIE-1 "$cookie"

mkfifo "$runtime/display"
Xvfb -displayfd 3 -auth "$XAUTHORITY" -screen 0 1024x768x24 -nolisten tcp \
    3> "$runtime/display" 2> "$runtime/server.log" &
server=$!
if ! read -r -t 30 number < "$runtime/display"; then
    echo "with-x-server.sh: Xvfb did not start:" >&2
    cat "$runtime/server.log" >&2
    exit 1
fi
xauth -q -f "$XAUTHORITY" remove :0
xauth -q -f "$XAUTHORITY" add ":$number" MIT-MAGIC-COOKIE-1 "$cookie"

# The command is an X11 client of this server, whatever display the session around it has.
unset WAYLAND_DISPLAY
export DISPLAY=:$number XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=xcb
status=0
"$@" || status=$?
exit "$status"
