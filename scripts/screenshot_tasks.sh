#!/usr/bin/env bash
# The simulation window with a task, on a virtual X display:
#   task_menu.png     the 任务 menu open over the window
#   task_passed.png   开进终点 run by its chart (碰撞转弯): the goal ticked,
#                     任务完成！
#   task_failed.png   the same task run by the square: the goal crossed
#                     and the reason
#   task_dialog.png   新建任务… for the scene in use
#   scripts/screenshot_tasks.sh [build dir] [output dir]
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

# The task in use is kept in the settings: keep them out of the user's.
export XDG_CONFIG_HOME="$work/config"
export DEDEVAV_RECOVERY_DIR="$work/recovery"

shot() {
    import -window root "$out/$1"
    echo "saved $out/$1"
}

# A click at x, y inside a window.
click_in() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove $((X + $2)) $((Y + $3)) click 1
}

run_fastest() {
    click_in "$sim" 390 47 # the speed box
    sleep 0.4
    xdotool key End Return # 尽快
    sleep 0.3
    click_in "$sim" 50 47 # 运行
    sleep 4
}

QT_QPA_PLATFORM=xcb "$exe" "$here/docs/examples/walled_box.rer" &
app_pid=$!
main="$(wait_window 'DEDEVAV')"
xdotool windowmove "$main" 0 0
click_in "$main" 300 300 # keys reach the window once the chart is clicked
sleep 0.5
xdotool key F6 # 模拟运行
sim="$(wait_window '模拟运行')"
xdotool windowsize "$sim" 1100 760
xdotool windowmove "$sim" 260 0
xdotool windowfocus "$sim"
sleep 0.8

xdotool key alt+t # 任务
sleep 0.6
shot task_menu.png
xdotool key Return # its first entry, 开进终点
sleep 0.8
run_fastest
shot task_passed.png

# The square: 帮助 > 示例 > 正方形 in the main window, then run again.
click_in "$main" 236 10
sleep 0.5
click_in "$main" 255 54
sleep 0.5
click_in "$main" 393 54 # 正方形
sleep 1.5
click_in "$sim" 50 47 # 运行
sleep 3
shot task_failed.png

xdotool key alt+t
sleep 0.4
xdotool key Down Down Down Down Down Return # 新建任务…
sleep 1.2
shot task_dialog.png
xdotool key Escape
