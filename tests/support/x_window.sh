# Shell functions for the window tests, sourced by their scripts; the
# script runs on the X server of an XvfbDisplay (DISPLAY names it). Every
# wait ends on what the X server or the process shows, or at a limit for a
# program that hangs. The functions' own variables begin with xw_.

# isRunning PID: the process has not ended (an ended child that the script
# has not waited for yet is a zombie, which kill -0 still finds).
isRunning() {
    xw_state=$(sed -n 's/^.*) \(.\).*$/\1/p' "/proc/$1/stat" 2>/dev/null)
    [ -n "$xw_state" ] && [ "$xw_state" != Z ]
}

# windowOf PID: the program's first window once it is mapped; "" after 20 s.
windowOf() {
    timeout 20 xdotool search --sync --pid "$1" 2>/dev/null | head -n 1
}

# awaitWindow PID: sets window to the program's first window; without one
# after 20 s, prints "no window", kills the program and ends the script.
awaitWindow() {
    window=$(windowOf "$1")
    [ -n "$window" ] && return
    echo "no window"
    kill "$1"
    exit 1
}

# captureWindow WINDOW FILE: the window's pixels as a binary 8-bit PPM.
# A capture before the program's first present is black.
captureWindow() {
    xwd -id "$1" -silent | convert xwd:- -depth 8 "ppm:$2"
}

# waitForTitle WINDOW PATTERN: until the window's title matches the grep
# pattern; false, with a line on standard error, after 20 s.
waitForTitle() {
    xw_deadline=$(($(date +%s) + 20))
    until xdotool getwindowname "$1" | grep -q -- "$2"; do
        if [ "$(date +%s)" -ge "$xw_deadline" ]; then
            echo "no title with $2: $(xdotool getwindowname "$1")" >&2
            return 1
        fi
        sleep 0.02
    done
}

# waitForGeometry WINDOW WxH: until the window has that size; false, with a
# line on standard error, after 20 s.
waitForGeometry() {
    xw_deadline=$(($(date +%s) + 20))
    until xdotool getwindowgeometry "$1" | grep -q "Geometry: $2\$"; do
        if [ "$(date +%s)" -ge "$xw_deadline" ]; then
            echo "no size $2: $(xdotool getwindowgeometry "$1" | grep Geometry)" >&2
            return 1
        fi
        sleep 0.02
    done
}

# typeInto WINDOW KEY...: focuses the window and types real (XTEST) keys,
# xdotool's key names. Returns once the X server has handed the key events
# to the window's program: the round trip of a request behind them comes
# back only after the server has sent what it dispatched before it.
typeInto() {
    xw_window=$1
    shift
    xdotool windowfocus --sync "$xw_window"
    xdotool key "$@"
    xdotool getwindowname "$xw_window" >/dev/null
}

# waitForEnd PID: until the process, a child of the script, has ended
# (killed after 20 s, with a line on standard error); returns its exit status.
waitForEnd() {
    xw_deadline=$(($(date +%s) + 20))
    while isRunning "$1"; do
        if [ "$(date +%s)" -ge "$xw_deadline" ]; then
            echo "process $1 did not end" >&2
            kill "$1"
            break
        fi
        sleep 0.02
    done
    wait "$1"
}

# waitForSize FILE BYTES: until the file holds at least BYTES bytes; false
# after 20 s.
waitForSize() {
    xw_deadline=$(($(date +%s) + 20))
    until [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" -ge "$2" ]; do
        [ "$(date +%s)" -ge "$xw_deadline" ] && return 1
        sleep 0.02
    done
}
