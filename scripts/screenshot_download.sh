#!/usr/bin/env bash
# The download window at work on a virtual X display, against the robot
# emulator on a pseudo-terminal (tests/download_desktop's pty_robot); each
# picture is the window's area of the screen, message box and list included:
#   download_window.png    the window with the listing, the port remembered
#   download_progress.png  half way through a 4 KB download
#   download_silent.png    the failure and its reason when the robot is silent
#   download_ports.png     the port box's list open
#   scripts/screenshot_download.sh [build dir] [output dir]
# The build dir must hold dedevav-flow and pty_robot
# (cmake --build <dir> --target dedevav-flow pty_robot).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build/default}"
out="${2:-$PWD}"
exe="$build/app/dedevav-flow"
robot="$build/tests/download_desktop/pty_robot"
display=":${DISPLAY_NUMBER:-99}"
[ -x "$robot" ] || { echo "no robot emulator at $robot" >&2; exit 1; }

screen=1280x800x24
. "$here/scripts/virtual_display.sh"
work="$(mktemp -d)"
robot_pids=()
holder_pids=()
finish() {
    for p in "${holder_pids[@]}" "${robot_pids[@]}"; do kill "$p" 2>/dev/null || true; done
    cleanup
    rm -rf "$work"
}
trap finish EXIT

# The window remembers its port in the settings: keep them out of the user's.
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/dedevav"

# A chart of 185 motor blocks: its image is 4,088 bytes, 64 data packets.
{
    printf '<?xml version="1.0" encoding="iso-8859-1"?>\r\n<VAZIREZA>\r\n'
    for _ in $(seq 185); do
        printf '  <record>\r\n    <CtrlNode type="3">\r\n      <motorL>200</motorL>\r\n'
        printf '      <motorR>-200</motorR>\r\n    </CtrlNode>\r\n  </record>\r\n'
    done
    printf '</VAZIREZA>\r\n'
} > "$work/class.rer"

# Starts an emulator with the given options; sets robot_path. It runs until
# the writer of its standard input goes.
start_robot() {
    local n=${#robot_pids[@]}
    mkfifo "$work/robot$n.in"
    "$robot" "$@" < "$work/robot$n.in" > "$work/robot$n.out" &
    robot_pids+=($!)
    sleep 100000 > "$work/robot$n.in" &
    holder_pids+=($!)
    for _ in $(seq 50); do [ -s "$work/robot$n.out" ] && break; sleep 0.1; done
    robot_path="$(head -n1 "$work/robot$n.out")"
}


# The download window at (300, 120); its controls in screen coordinates.
area="569x343+300+120"
shot() {
    import -window root -crop "$area" +repage "$out/$1"
    echo "saved $out/$1"
}
open_button="556 184"
download_button="803 233"
port_arrow="497 184"

show_download_window() {
    xdotool key F5
    local d
    d="$(wait_window '下载')"
    xdotool windowmove "$d" 300 120
    sleep 0.5
}

# First robot: answers, a little slowly, so half way is easy to catch.
start_robot --ack-delay 15
printf '[download]\nport=%s\n' "$robot_path" > "$XDG_CONFIG_HOME/dedevav/dedevav-flow.conf"

QT_QPA_PLATFORM=xcb "$exe" "$work/class.rer" &
app_pid=$!
main="$(wait_window 'DEDEVAV')"
xdotool windowmove "$main" 0 0
xdotool windowfocus "$main"
sleep 0.5
xdotool key F9 # compile
sleep 1
show_download_window
shot download_window.png
# shellcheck disable=SC2086
xdotool mousemove $open_button click 1
sleep 0.5
# shellcheck disable=SC2086
xdotool mousemove $download_button click 1
sleep 2.1 # 64 packets of about 65 ms each
shot download_progress.png
sleep 4
xdotool key Return # the completion box
sleep 0.5

# Second robot: silent.
xdotool mousemove 644 184 click 1 # close the port
start_robot --silent
xdotool mousemove 420 184 click 1 # the port box's edit field
xdotool key ctrl+a
xdotool type --delay 20 "$robot_path"
# shellcheck disable=SC2086
xdotool mousemove $open_button click 1
sleep 0.5
# shellcheck disable=SC2086
xdotool mousemove $download_button click 1
sleep 1.5
shot download_silent.png
xdotool key Return
sleep 0.5

# shellcheck disable=SC2086
xdotool mousemove $port_arrow click 1
sleep 0.8
shot download_ports.png
xdotool key Escape
