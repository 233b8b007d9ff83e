#!/bin/bash
# One tarvconv run with its preview window, on the test's X server, paced by
# the test: the movie comes through a named pipe, so the program waits
# between the frames it has been given and a key sent while it waits is
# polled before the next chunk, never late.
#
#   window_session.sh TARVCONV CLOSE_REQUEST DIR FIRST TOTAL RECORD [KEY...]
#
# DIR holds answers.txt (the dialog's answers, the output DIR/window.trv),
# head.bin (the movie up to its first frame chunk) and frame.bin (one frame
# chunk), and RECORD is the size of a frame record. The FIRST frames go one
# at a time, each once the record of the one before is written; once the
# title counts a drawn frame, the window is captured as DIR/shown.ppm (its
# title as DIR/title.txt) and the KEYs are typed into it (xdotool key names;
# "close" asks the window to close as its close button does). Then the other
# TOTAL - FIRST frames follow at once. The exit status of tarvconv goes to
# DIR/status.txt.
set -u
. "$(dirname "$0")/../support/x_window.sh"
tarvconv=$1 closeRequest=$2 dir=$3 first=$4 total=$5 record=$6
shift 6
cd "$dir" || exit 1
trap '' PIPE  # a program ended by its quit key closes the pipe early

# feedFrames N WAIT: N frames; with WAIT "records", each once the record of
# the frame before is in the output.
feedFrames() {
    for ((i = 1; i <= $1; ++i)); do
        isRunning "$pid" || return
        cat frame.bin >&3 2>/dev/null
        if [ "$2" = records ] && ! waitForSize window.trv $((14 + i * record)); then
            echo "the record of frame $i was never written" >&2
            return
        fi
    done
}

rm -f movie.avi shown.ppm title.txt status.txt
mkfifo movie.avi
"$tarvconv" movie.avi <answers.txt >printed.txt 2>&1 &
pid=$!
exec 3>movie.avi  # opens once tarvconv opens the movie
cat head.bin >&3
feedFrames "$first" records
window=$(windowOf "$pid")
if [ -n "$window" ] && waitForTitle "$window" 'frame [1-9]'; then
    captureWindow "$window" shown.ppm
    xdotool getwindowname "$window" >title.txt
    for key in "$@"; do
        if [ "$key" = close ]; then "$closeRequest" "$window"; else typeInto "$window" "$key"; fi
    done
    xdotool getwindowname "$window" >/dev/null  # the close request too is handed on
else
    echo "no preview window appeared" >&2
fi
feedFrames $((total - first)) at-once
exec 3>&-
waitForEnd "$pid"
echo $? >status.txt
