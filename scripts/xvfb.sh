# Sourced by the scripts that need a private X server.
#   start_xvfb FOLDER GEOMETRY
# starts Xvfb on a display it finds free itself (another server's display is never taken) and
# returns once it accepts clients, with the display in $display and its process in $xvfb_pid.
# FOLDER receives the display file. Returns 1 when the server did not start.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 "$2" -nolisten tcp 3>"$1/display" >/dev/null 2>&1 &
    xvfb_pid=$!
    local _
    for _ in $(seq 1 100); do
        [ -s "$1/display" ] && break
        sleep 0.1
    done
    if ! [ -s "$1/display" ]; then
        echo "Xvfb did not start" >&2
        return 1
    fi
    display=:$(head -1 "$1/display")
}
