#!/usr/bin/env bash
# The simulation window at work on a virtual X display, beside the main
# window that shows the running block and listing line:
#   simulation.png        the square example half way: the trail, the lamp,
#                         the block and line being run
#   simulation_error.png  a run stopped by a division by zero, the block
#                         marked and its line highlighted
#   scripts/screenshot_simulation.sh [build dir] [output dir]
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build/default}"
out="${2:-$PWD}"
exe="$build/app/dedevav-flow"
display=":${DISPLAY_NUMBER:-99}"

screen=1280x800x24
. "$here/scripts/virtual_display.sh"
work="$(mktemp -d)"
finish() {
    cleanup
    rm -rf "$work"
}
trap finish EXIT

# The units live in the settings: keep them out of the user's, and choose a
# wheel base with which LT 90 is a right angle, so the square closes.
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/dedevav"
printf '[simulation]\nwheel_base_mm=269.6\n' > "$XDG_CONFIG_HOME/dedevav/dedevav-flow.conf"


shot() {
    import -window root "$out/$1"
    echo "saved $out/$1"
}

# The main window on the left, the simulation window on the right.
start() {
    QT_QPA_PLATFORM=xcb "$exe" "$1" &
    app_pid=$!
    main="$(wait_window 'DEDEVAV')"
    xdotool windowsize "$main" 440 760
    xdotool windowmove "$main" 0 0
    xdotool windowfocus "$main"
    sleep 0.5
    xdotool key F9 # compile
    sleep 0.5
    xdotool key F6 # 模拟运行
    sim="$(wait_window '模拟运行')"
    xdotool windowsize "$sim" 830 760
    xdotool windowmove "$sim" 446 0
    sleep 0.8
}

start "$here/docs/examples/square.rer"
xdotool windowfocus "$sim"
xdotool key F5 # 运行
sleep 2.9 # two sides and a half
shot simulation.png
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=""
sleep 0.5 # the window manager lets go of the old windows

# A chart whose expression block divides by zero on its third pass.
{
    printf '<?xml version="1.0" encoding="iso-8859-1"?>\r\n<VAZIREZA>\r\n'
    printf '  <record>\r\n    <CtrlNode type="9">\r\n      <times>5</times>\r\n      <var>0</var>\r\n    </CtrlNode>\r\n  </record>\r\n'
    printf '  <record>\r\n    <CtrlNode type="1">\r\n      <mode>2</mode>\r\n      <wait>20</wait>\r\n    </CtrlNode>\r\n  </record>\r\n'
    printf '  <record>\r\n    <CtrlNode type="20">\r\n      <command>B=12/(A-3)</command>\r\n    </CtrlNode>\r\n  </record>\r\n'
    printf '  <record>\r\n    <CtrlNode type="10">\r\n      <var>0</var>\r\n    </CtrlNode>\r\n  </record>\r\n'
    printf '</VAZIREZA>\r\n'
} > "$work/error.rer"
start "$work/error.rer"
xdotool windowfocus "$sim"
xdotool key F5
sleep 2
shot simulation_error.png
