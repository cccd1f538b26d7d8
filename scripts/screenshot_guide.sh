#!/usr/bin/env bash
# The pictures of the user guide: starts the editor on a virtual X display
# with the example chart, compiles it, opens a block's dialog and the
# download window, and saves a picture of each window.
#   scripts/screenshot_guide.sh [executable] [output dir]
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
exe="${1:-$here/build/default/app/dedevav-flow}"
out="${2:-$here/docs/images}"
display=":${DISPLAY_NUMBER:-98}"
mkdir -p "$out"

screen=1024x768x24
. "$here/scripts/virtual_display.sh"


# Settings of its own, so the chart has the look a new user sees.
XDG_CONFIG_HOME="$(mktemp -d)" QT_QPA_PLATFORM=xcb "$exe" "$here/docs/examples/square.rer" &
app_pid=$!
main="$(wait_window 'square.rer')"
# No window manager: the window at the screen's corner, so that the
# coordinates below are those of its client area.
xdotool windowmove "$main" 0 0
sleep 0.5

# The toolbar lies below the menu bar (21 pixels high), its buttons 18
# pixels down. The compile button, then the picture of the main window.
toolbar_y=$((21 + 18))
xdotool mousemove 378 $toolbar_y click 1
sleep 0.5
import -window "$main" "$out/main_window.png"

# A double click on the "直行" block (the third block, indented inside the
# loop, with its parameters under its caption) opens its dialog.
xdotool mousemove 277 316 click --repeat 2 --delay 80 1
dialog="$(wait_window '直行')"
sleep 0.3
import -window "$dialog" "$out/block_dialog.png"
# Its "取消" button, 127,249 inside the dialog, closes it.
eval "$(xdotool getwindowgeometry --shell "$dialog")"
xdotool mousemove $((X + 127)) $((Y + 249)) click 1
sleep 0.5

# The download button: the download window with the listing.
xdotool mousemove 410 $toolbar_y click 1
sleep 0.8
download="$(wait_window '下载')"
import -window "$download" "$out/download_window.png"
echo "saved $out/main_window.png $out/block_dialog.png $out/download_window.png"
