#!/usr/bin/env bash
# The Win32 serial port layer under Wine against the robot emulator on a
# pseudo-terminal, mapped as COM9 in a Wine prefix made for this run:
# a download that works, a silent robot, an unplugged one, and three 4 KB
# downloads timed against the protocol's floor (the aim: at most 1.10 times
# it; WINE_SERIAL_RATIO=1 makes a slower one fail the run).
#   scripts/wine-serial-test.sh WIN_BUILD_DIR LINUX_BUILD_DIR
# WIN_BUILD_DIR holds win_serial_download.exe (the win-core preset),
# LINUX_BUILD_DIR pty_robot (the default preset). Wine's server must be
# running for the prefix (the script starts one if none is, and stops it).
set -euo pipefail
win_build="$1"
linux_build="$2"
download="$win_build/tests/download_win/win_serial_download.exe"
robot="$linux_build/tests/download_desktop/pty_robot"
[ -f "$download" ] || { echo "no $download"; exit 2; }
[ -x "$robot" ] || { echo "no $robot"; exit 2; }

work=$(mktemp -d /tmp/dd-wine-serial.XXXXXX)
export WINEPREFIX="${WINEPREFIX:-$work/prefix}"
export WINEDEBUG=-all
own_server=""
cleanup() {
    exec 3>&- 2>/dev/null || true
    [ -n "$own_server" ] && WINEPREFIX="$WINEPREFIX" wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
if [ ! -d "$WINEPREFIX/dosdevices" ]; then
    # A warm server first; the services wineboot starts keep the descriptors
    # they are given, so they get none of ours.
    wineserver -p </dev/null >/dev/null 2>&1 &
    own_server=1
    wineboot -i </dev/null >/dev/null 2>&1
fi

# Not COM1: Wine's mount manager keeps that one for the machine's own
# /dev/ttyS0 and puts its link back while the tests run.
port=COM9
port_link=com9
passed=0
failed=0
# One download: robot options, image size, the result expected; sets
# $seconds and $robot_line.
run_case() {
    local name="$1" options="$2" size="$3" expected="$4"
    # The last robot's device must not be taken for this one's.
    rm -f "$work/in" "$work/device" && mkfifo "$work/in"
    "$robot" $options <"$work/in" >"$work/device" 2>"$work/robot.log" &
    local robot_pid=$!
    exec 3>"$work/in"
    local device=""
    for _ in $(seq 100); do
        device=$(head -n 1 "$work/device" 2>/dev/null || true)
        [ -n "$device" ] && break
        sleep 0.05
    done
    ln -sfn "$device" "$WINEPREFIX/dosdevices/$port_link"
    local line
    # As the transfer tests: the robot's own wait where it falls silent, a
    # longer one elsewhere so that a busy machine fails no download.
    local wait=500
    case "$options" in --silent*|--hang-up*) wait=100 ;; esac
    DEDEVAV_ANSWER_WAIT_MS=$wait wine "$download" "$port" "$size" </dev/null >"$work/out" 2>&1 3>&- || true
    line=$(tr -d '\r' <"$work/out" | grep -m1 '^result' || true)
    exec 3>&-
    wait "$robot_pid" || true
    robot_line=$(grep '^robot:' "$work/robot.log" || true)
    seconds=$(echo "$line" | awk '{print $4}')
    local result
    result=$(echo "$line" | awk '{print $2}')
    if [ "$result" = "$expected" ]; then
        passed=$((passed + 1))
        echo "ok   $name ($device): $line | $robot_line"
    else
        failed=$((failed + 1))
        echo "FAIL $name: expected $expected, got '${line}' | $robot_line"
    fi
}

run_case "download of 39 bytes" "" 39 ok
run_case "silent robot" "--silent" 39 no-answer
run_case "robot unplugged during the header" "--hang-up-after 31" 39 device-gone
for i in 1 2 3; do
    run_case "download of 4096 bytes ($i)" "" 4096 ok
    [ -n "$seconds" ] || continue
    # The floor: 64 pauses of 50 ms, and the robot's own reply time.
    reply_ms=$(echo "$robot_line" | sed -n 's/.*replies \([0-9.]*\) ms.*/\1/p')
    ratio=$(awk -v s="$seconds" -v r="${reply_ms:-0}" 'BEGIN { printf "%.3f", s / (3.2 + r / 1000) }')
    echo "     4096 bytes in $seconds s, floor $(awk -v r="${reply_ms:-0}" 'BEGIN { printf "%.3f", 3.2 + r / 1000 }') s, ratio $ratio"
    # A time, not a test, unless asked for (WINE_SERIAL_RATIO=1): on a
    # machine shared with builds the ratio says more about the load.
    if ! awk -v x="$ratio" 'BEGIN { exit !(x <= 1.10) }'; then
        echo "     ratio $ratio above 1.10"
        if [ "${WINE_SERIAL_RATIO:-0}" = 1 ]; then
            failed=$((failed + 1))
        fi
    fi
done
echo "wine serial: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
