#!/usr/bin/env bash
# The plot of a run (曲线图) on a virtual X display:
#   plot_bumper.png   the bump-and-turn example running in 围墙盒子, its
#                     plot of A and the bumper's PC0 beside the window
#   plot_line.png     the line follower on 巡线跑道, its plot of A and the
#                     floor sensors ADC0 and ADC1 (ticked by hand)
#   plot_export.csv   what 导出 CSV… wrote for the line follower
#   scripts/screenshot_plot.sh [build dir] [output dir]
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build/default}"
out="${2:-$PWD}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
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
export DEDEVAV_SETTINGS_FILE="$work/settings.ini"
export DEDEVAV_RECOVERY_DIR="$work/recovery"

shot() {
    import -window root "$out/$1"
    echo "saved $out/$1"
}

# Opens the chart, its simulation window and the scene (its place in the
# 场景 menu), runs it for a while and opens the plot beside it.
run_with_plot() {
    local chart="$1" scene_downs="$2" seconds="$3"
    QT_QPA_PLATFORM=xcb "$exe" "$here/docs/examples/$chart" &
    app_pid=$!
    local main sim plot
    main="$(wait_window 'DEDEVAV')"
    xdotool windowsize "$main" 360 760
    xdotool windowmove "$main" 0 0
    xdotool mousemove 250 400 click 1 # keys reach the window once the chart is clicked
    sleep 0.5
    xdotool key F6 # 模拟运行
    sim="$(wait_window '模拟运行')"
    xdotool windowsize "$sim" 1000 760
    xdotool windowmove "$sim" 366 0
    xdotool windowfocus "$sim"
    sleep 0.8
    xdotool key alt+s # 场景
    sleep 0.5
    for _ in $(seq "$scene_downs"); do xdotool key Down; done
    xdotool key Return
    sleep 0.6
    xdotool key F5 # 运行
    sleep "$seconds"
    # 曲线图, left of 编辑场景 and 单位… at the right of the controls.
    xdotool mousemove $((366 + 1000 - 226)) 47 click 1
    plot="$(wait_window '曲线图')"
    xdotool windowmove "$plot" 0 300
    sleep 1
}

run_with_plot walled_box.rer 1 12
shot plot_bumper.png
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true

run_with_plot line_track.rer 0 8
# ADC1, the last of the list at the left of the plot.
plot="$(wait_window '曲线图')"
eval "$(xdotool getwindowgeometry --shell "$plot")"
xdotool mousemove $((X + 22)) $((Y + 97)) click 1
sleep 1
shot plot_line.png
# 导出 CSV…, at the bottom right of the plot: the file dialog's name box
# has the focus.
xdotool mousemove $((X + WIDTH - 50)) $((Y + HEIGHT - 22)) click 1
sleep 1.5
xdotool key ctrl+a
xdotool type --delay 20 "$out/plot_export.csv"
xdotool key Return
sleep 1
[ -s "$out/plot_export.csv" ] && echo "saved $out/plot_export.csv"
