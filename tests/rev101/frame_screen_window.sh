#!/bin/sh
# Run under xvfb-run: starts tarvconv101 with its answers, waits until the
# frame screen's window shows the byte at offset LAST (not 0, so not black),
# captures the window as raw RGB, then types "Q" and "q" into it.
# Leaves in FOLDER: window.rgb, window.size ("width height"), after-Q
# ("running" or "ended") and status.
# Usage: frame_screen_window.sh PROGRAM AVI ANSWERS FOLDER LAST
set -u
program=$1 avi=$2 answers=$3 folder=$4 last=$5

# SDL's X11 and D-Bus libraries keep allocations to the end of the process;
# under the sanitizers the same conversion is leak-checked without a display.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    "$program" "$avi" <"$answers" >"$folder/printed.txt" 2>&1 &
pid=$!
window=$(timeout 20 xdotool search --sync --pid "$pid" | head -n 1)
if [ -z "$window" ]; then
    kill "$pid" 2>/dev/null
    echo "no window" >"$folder/status"
    exit 1
fi

# A capture before the first present is black: poll until the byte shows.
tries=0
while :; do
    xwd -id "$window" -silent | convert xwd:- "$folder/window.png"
    set -- $(identify -format '%w %h' "$folder/window.png")
    scale=$(($1 / 320))
    x=$(((last % 320) * scale + scale / 2))
    y=$((last / 320 * scale + scale / 2))
    pixel=$(convert "$folder/window.png" -crop "1x1+$x+$y" -depth 8 rgb:- | od -An -tu1 | tr -d ' \n')
    [ "$pixel" != "000" ] && break
    tries=$((tries + 1))
    if [ "$tries" -ge 100 ]; then
        kill "$pid" 2>/dev/null
        echo "never shown" >"$folder/status"
        exit 1
    fi
    sleep 0.1
done
echo "$1 $2" >"$folder/window.size"
convert "$folder/window.png" -depth 8 "rgb:$folder/window.rgb"

xdotool windowfocus --sync "$window"
xdotool key Q
sleep 0.5
if kill -0 "$pid" 2>/dev/null; then echo running; else echo ended; fi >"$folder/after-Q"
xdotool key q
tries=0
while kill -0 "$pid" 2>/dev/null && [ "$tries" -lt 200 ]; do
    sleep 0.1
    tries=$((tries + 1))
done
kill "$pid" 2>/dev/null
wait "$pid"
echo $? >"$folder/status"
