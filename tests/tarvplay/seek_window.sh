#!/bin/sh
# tarvplay's keys in a window on the test's X server: for each pair of
# arguments after the folder, types the KEYS (xdotool's names, blank
# separated) and waits for a title that matches the grep PATTERN, or for a
# PATTERN of "=WxH" until the window has that size; then quits with "q". Prints a line for each title awaited in vain, then
# "status N" with tarvplay's exit status.
#
#   seek_window.sh TARVPLAY FILE FOLDER [KEYS PATTERN]...
set -u
. "$(dirname "$0")/../support/x_window.sh"
tarvplay=$1 file=$2 folder=$3
shift 3
cd "$folder" || exit 1

export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
SDL_AUDIODRIVER=dummy "$tarvplay" "$file" 2>/dev/null &
pid=$!
awaitWindow "$pid"
while [ $# -ge 2 ]; do
    # shellcheck disable=SC2086 # the keys are words
    typeInto "$window" $1
    case $2 in
    =*) waitForGeometry "$window" "${2#=}" ;;
    *) waitForTitle "$window" "$2" ;;
    esac
    shift 2
done
# Not typeInto: its look at the window after the key may find it gone.
xdotool windowfocus --sync "$window"
xdotool key q
waitForEnd "$pid"
echo "status $?"
