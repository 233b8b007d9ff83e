#!/bin/sh
# tarvplay in a window on the test's X server: plays a file of two frames
# to its end and captures the window as last.ppm, steps back with the left
# arrow and captures first.ppm, then quits with "q". Given SOUND, a file of
# the bytes the frames' sound must give, the "q" waits until the device has
# played them (SDL's disk driver writes what it plays to sound.raw).
# Prints "status N" with tarvplay's exit status.
#
#   play_window.sh TARVPLAY FILE FOLDER AUDIODRIVER [SOUND [OPTION]]
set -u
. "$(dirname "$0")/../support/x_window.sh"
tarvplay=$1 file=$2 folder=$3 driver=$4 sound=${5:-} option=${6:-}
cd "$folder" || exit 1

# The bytes of a file as one string of hexadecimal digits.
hexOf() { od -An -v -tx1 "$1" | tr -d ' \n'; }

# waitForBytes FILE PART: until FILE holds the bytes of PART; false after 20 s.
waitForBytes() {
    part=$(hexOf "$2")
    deadline=$(($(date +%s) + 20))
    until hexOf "$1" 2>/dev/null | grep -q "$part"; do
        [ "$(date +%s)" -ge "$deadline" ] && return 1
        sleep 0.02
    done
}

# The desktop libraries that SDL loads and unloads keep memory of their own,
# which a leak check of a sanitizer build would count as the player's.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
SDL_AUDIODRIVER="$driver" SDL_DISKAUDIOFILE=sound.raw "$tarvplay" ${option:+"$option"} "$file" 2>/dev/null &
pid=$!
awaitWindow "$pid"
waitForTitle "$window" "frame 2 of 2 (end)"
captureWindow "$window" last.ppm
typeInto "$window" Left
waitForTitle "$window" "frame 1 of 2 (paused)"
captureWindow "$window" first.ppm
if [ -n "$sound" ]; then waitForBytes sound.raw "$sound" || echo "the device never played the sound"; fi
typeInto "$window" q
waitForEnd "$pid"
echo "status $?"
