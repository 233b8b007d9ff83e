#!/bin/bash
# One tarvconv run with its preview window, on the X server that xvfb-run
# started, paced by the test: the movie comes through a named pipe, so the
# program waits between the frames it has been given and a key sent while it
# waits is polled before the next chunk, never late.
#
#   window_session.sh TARVCONV CLOSE_REQUEST DIR FIRST TOTAL [KEY...]
#
# DIR holds answers.txt (the dialog's answers), head.bin (the movie up to
# its first frame chunk) and frame.bin (one frame chunk). FIRST frames are
# fed slowly, so that the window presents after each; once the title counts
# a whole frame, the window is captured as DIR/shown.ppm (its title as
# DIR/title.txt) and the KEYs are
# typed into it (xdotool key names; "close" asks the window to close as its
# close button does). Then the other TOTAL - FIRST frames follow. The exit
# status of tarvconv goes to DIR/status.txt.
set -u
tarvconv=$1 closeRequest=$2 dir=$3 first=$4 total=$5
shift 5
cd "$dir" || exit 1
trap '' PIPE  # a program ended by its quit key closes the pipe early

feedFrames() {
    for ((i = 0; i < $1; ++i)); do
        kill -0 "$pid" 2>/dev/null || return
        cat frame.bin >&3 2>/dev/null
        sleep "$2"
    done
}

waitForTitle() {
    for ((i = 0; i < 200; ++i)); do
        xdotool getwindowname "$1" | grep -q 'frame [1-9]' && return 0
        sleep 0.05
    done
    echo "the window title never counted a frame: $(xdotool getwindowname "$1")" >&2
    return 1
}

waitForExit() {
    for ((i = 0; i < 300; ++i)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill "$pid" 2>/dev/null && echo "tarvconv did not end" >&2
    wait "$pid"
    echo $? >status.txt
}

rm -f movie.avi shown.ppm title.txt status.txt
mkfifo movie.avi
"$tarvconv" movie.avi <answers.txt >printed.txt 2>&1 &
pid=$!
exec 3>movie.avi  # opens once tarvconv opens the movie
cat head.bin >&3
feedFrames "$first" 0.05
window=$(timeout 10 xdotool search --sync --pid "$pid" | head -n 1)
if [ -n "$window" ] && waitForTitle "$window"; then
    xwd -id "$window" -silent | convert xwd:- ppm:shown.ppm
    xdotool getwindowname "$window" >title.txt
    xdotool windowfocus --sync "$window"
    for key in "$@"; do
        if [ "$key" = close ]; then "$closeRequest" "$window"; else xdotool key "$key"; fi
    done
    sleep 0.3  # the keys reach the program's queue before it reads on
else
    echo "no preview window appeared" >&2
fi
feedFrames $((total - first)) 0
exec 3>&-
waitForExit
