#!/usr/bin/env bash
# The simulation window in a scene, on a virtual X display:
#   scene_menu.png    the 场景 menu open over the window
#   scene_run.png     the line follower running on 巡线跑道, its floor
#                     sensors' readings on the panel
#   scene_robot.png   the robot dialog (机器人…) of that scene
#   scripts/screenshot_scenes.sh [build dir] [output dir]
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build/default}"
out="${2:-$PWD}"
mkdir -p "$out"
exe="$build/app/dedevav-flow"
display=":${DISPLAY_NUMBER:-99}"

screen=1366x768x24
. "$here/scripts/virtual_display.sh"
work="$(mktemp -d)"
finish() {
    cleanup
    rm -rf "$work"
}
trap finish EXIT

# The scene in use is kept in the settings: keep them out of the user's.
export XDG_CONFIG_HOME="$work/config"
export DEDEVAV_RECOVERY_DIR="$work/recovery"

shot() {
    import -window root "$out/$1"
    echo "saved $out/$1"
}

QT_QPA_PLATFORM=xcb "$exe" "$here/docs/examples/line_track.rer" &
app_pid=$!
main="$(wait_window 'DEDEVAV')"
xdotool windowsize "$main" 360 760
xdotool windowmove "$main" 0 0
xdotool windowfocus "$main"
sleep 0.5
xdotool key F9 # compile
sleep 0.5
xdotool key F6 # 模拟运行
sim="$(wait_window '模拟运行')"
xdotool windowsize "$sim" 1000 760
xdotool windowmove "$sim" 366 0
xdotool windowfocus "$sim"
sleep 0.8

xdotool key alt+s # 场景
sleep 0.6
shot scene_menu.png
xdotool key Return # its first entry, 巡线跑道
sleep 0.6
xdotool key F5 # 运行
sleep 4
# The panel scrolled to the sensors.
eval "$(xdotool getwindowgeometry --shell "$sim")"
xdotool mousemove $((X + 900)) $((Y + 450))
for _ in 1 2 3 4 5 6 7 8; do
    xdotool click 5
    sleep 0.1
done
sleep 0.5
shot scene_run.png

xdotool key alt+s
sleep 0.4
xdotool key Up # 机器人…, the last entry
sleep 0.4
xdotool key Return
sleep 1
shot scene_robot.png
xdotool key Escape
