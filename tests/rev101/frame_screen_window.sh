#!/bin/sh
# Run on the test's X server: starts tarvconv101 with its answers, waits
# until the frame screen's window shows the byte at offset LAST (not 0, so
# not black), captures the window as FOLDER/window.ppm, then types "Q" and
# "q" into it. Leaves in FOLDER: window.ppm, after-Q ("running" or "ended")
# and status.
# Usage: frame_screen_window.sh PROGRAM AVI ANSWERS FOLDER LAST
set -u
. "$(dirname "$0")/../support/x_window.sh"
program=$1 avi=$2 answers=$3 folder=$4 last=$5

# SDL's X11 and D-Bus libraries keep allocations to the end of the process;
# under the sanitizers the same conversion is leak-checked without a display.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    "$program" "$avi" <"$answers" >"$folder/printed.txt" 2>&1 &
pid=$!
window=$(windowOf "$pid")
if [ -z "$window" ]; then
    kill "$pid" 2>/dev/null
    echo "no window" >"$folder/status"
    exit 1
fi

# A capture before the first present is black: capture until the byte shows.
deadline=$(($(date +%s) + 20))
while :; do
    captureWindow "$window" "$folder/window.ppm"
    set -- $(identify -format '%w %h' "$folder/window.ppm")
    scale=$(($1 / 320))
    x=$(((last % 320) * scale + scale / 2))
    y=$((last / 320 * scale + scale / 2))
    pixel=$(convert "$folder/window.ppm" -crop "1x1+$x+$y" -depth 8 rgb:- | od -An -tu1 | tr -d ' \n')
    [ "$pixel" != "000" ] && break
    if [ "$(date +%s)" -ge "$deadline" ]; then
        kill "$pid" 2>/dev/null
        echo "never shown" >"$folder/status"
        exit 1
    fi
done

# How far the program has read the movie: its descriptor's offset, -1 once it has ended.
movie=$(realpath "$avi")
moviePosition() {
    for fd in /proc/"$pid"/fd/*; do
        if [ "$(readlink "$fd" 2>/dev/null)" = "$movie" ]; then
            sed -n 's/^pos:[[:space:]]*//p' "/proc/$pid/fdinfo/${fd##*/}" 2>/dev/null && return
        fi
    done
    echo -1
}

# The walk polls the window's events at every empty chunk of 8 bytes: once
# it has read 256 KiB more (its stream buffer is 64 KiB), it has polled
# thousands of times since the Q was handed to it, and a Q that ended the
# run would have ended it.
typeInto "$window" Q
from=$(moviePosition)
deadline=$(($(date +%s) + 20))
while isRunning "$pid" && [ "$(moviePosition)" -lt $((from + 262144)) ] &&
    [ "$(date +%s)" -lt "$deadline" ]; do
    sleep 0.02
done
if isRunning "$pid"; then echo running; else echo ended; fi >"$folder/after-Q"
typeInto "$window" q
waitForEnd "$pid"
echo $? >"$folder/status"
