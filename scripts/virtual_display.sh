# Sourced by the screenshot scripts: checks the tools, starts Xvfb on
# $display (screen size $screen) and sets DISPLAY. The EXIT trap kills Xvfb
# and the program whose pid the caller puts in app_pid. wait_window gives the
# scripts the window they wait for.
for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -x "$exe" ] || { echo "no executable at $exe" >&2; exit 1; }

Xvfb "$display" -screen 0 "${screen:-800x600x24}" -nolisten tcp &
xvfb_pid=$!
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

export DISPLAY="$display"
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

# The newest visible window whose title matches, waited for up to 10 s.
wait_window() {
    local found=""
    for _ in $(seq 100); do
        found="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n1 || true)"
        [ -n "$found" ] && break
        sleep 0.1
    done
    [ -n "$found" ] || { echo "no window \"$1\" appeared" >&2; exit 1; }
    echo "$found"
}
