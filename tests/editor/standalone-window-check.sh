#!/usr/bin/env bash
# Starts the built standalone application on a virtual screen of its own, with VORN_WINDOW_CHECK
# set and a fresh HOME, and checks the line its editor prints once it has set the window up:
# printed exactly once, in the expected form, with the platform's title bar and all three
# buttons, and with bounds inside the screen. Then ends the application and the screen.
#
# Twice: on a screen too small for the editor's stored scale, where the window shrinks to fit at
# the canvas's proportions, and on a large one, where a fresh home opens exactly at 1180 x 760
# (the X window itself is measured too).
#
#   standalone-window-check.sh "path/to/VORN TARNELO"
#
# STANDALONE_HOME, when set, is a HOME that the caller has prepared: the application starts there
# instead, once, on the large screen, and the folder is left as the application leaves it.
set -euo pipefail

app="$1"

work="$(mktemp -d)"
xvfb_pid=""
app_pid=""
stop() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
    app_pid=""
    xvfb_pid=""
}
cleanup() {
    stop
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "window check: $*" >&2
    echo "--- standard output:" >&2
    cat "$work/out" >&2 || true
    exit 1
}

# check WIDTH HEIGHT [EXPECTED_WIDTH EXPECTED_HEIGHT]
check() {
    local width="$1" height="$2" want_w="${3:-}" want_h="${4:-}"
    rm -rf "$work/home" "$work/out" "$work/display"

    # A screen of known size on a free display (Xvfb reports which one).
    Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    local display=":$(head -n 1 "$work/display")"

    local home="${STANDALONE_HOME:-$work/home}"
    mkdir -p "$home"
    HOME="$home" DISPLAY="$display" VORN_WINDOW_CHECK=1 "$app" >"$work/out" 2>"$work/err" &
    app_pid=$!

    for _ in $(seq 300); do
        grep -q "^VORN WINDOW" "$work/out" 2>/dev/null && break
        kill -0 "$app_pid" 2>/dev/null || fail "the application ended before it printed the line"
        sleep 0.1
    done
    grep -q "^VORN WINDOW" "$work/out" || fail "no window line within 30 s"

    # The editor's timer runs every 33 ms: a second line would come within a few ticks.
    sleep 2
    local lines
    lines="$(grep -c "^VORN WINDOW" "$work/out")"
    [ "$lines" -eq 1 ] || fail "the window line came $lines times"

    local line
    line="$(grep "^VORN WINDOW" "$work/out")"
    local pattern='^VORN WINDOW  native (yes|no)  close (yes|no)  minimise (yes|no)  zoom (yes|no)  edges resize (yes|no)  bounds (-?[0-9]+) (-?[0-9]+) ([0-9]+) ([0-9]+)$'
    [[ "$line" =~ $pattern ]] || fail "unexpected form: $line"
    local native="${BASH_REMATCH[1]}" close="${BASH_REMATCH[2]}" minimise="${BASH_REMATCH[3]}" zoom="${BASH_REMATCH[4]}"
    local resize="${BASH_REMATCH[5]}" x="${BASH_REMATCH[6]}" y="${BASH_REMATCH[7]}" w="${BASH_REMATCH[8]}" h="${BASH_REMATCH[9]}"

    [ "$native $close $minimise $zoom $resize" = "yes yes yes yes yes" ] || fail "title bar, buttons or edges missing: $line"
    [ "$x" -ge 0 ] && [ "$y" -ge 32 ] && [ $((x + w)) -le "$width" ] && [ $((y + h)) -le "$height" ] \
        || fail "bounds outside the ${width} x ${height} screen (less its top 32): $line"
    [ "$w" -ge 590 ] && [ "$h" -ge 380 ] || fail "window smaller than the editor's smallest size: $line"
    # The canvas's proportions (1180 x 760), to within the rounding of a whole pixel.
    local skew=$((w * 760 - h * 1180))
    [ "${skew#-}" -le 1180 ] || fail "window not in the canvas's proportions: $line"

    if [ -n "$want_w" ]; then
        [ "$w $h" = "$want_w $want_h" ] || fail "window not $want_w x $want_h on a ${width} x ${height} screen: $line"
        # The window on the screen, as X has it.
        local id geometry
        id="$(DISPLAY="$display" xdotool search --onlyvisible --name "^VORN TARNELO$" | head -n 1)"
        [ -n "$id" ] || fail "no window named VORN TARNELO on the screen"
        geometry="$(DISPLAY="$display" xdotool getwindowgeometry "$id" | sed -n 's/^ *Geometry: //p')"
        [ "$geometry" = "${want_w}x${want_h}" ] || fail "the X window is $geometry, not ${want_w}x${want_h}: $line"
    fi

    echo "$line"
    stop
}

if [ -n "${STANDALONE_HOME:-}" ]; then
    check 1920 1080
else
    check 1280 720
    check 1920 1080 1180 760
fi
