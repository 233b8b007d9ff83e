// tarvplay in a real window under Xvfb: the picture on the screen is the
// decoded frame, the left arrow steps back while paused, "q" ends it.

#include "tarvplay_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace {

const char* const playScript = R"sh(#!/bin/sh
# $1 tarvplay, $2 Tarvex file, $3 folder for the screenshots, $4 SDL audio driver
cd "$3" || exit 1
# The desktop libraries that SDL loads and unloads keep memory of their own,
# which a leak check of a sanitizer build would count as the player's.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
SDL_AUDIODRIVER="$4" SDL_DISKAUDIOFILE=sound.raw "$1" "$2" 2>/dev/null & P=$!
WID=$(timeout 20 xdotool search --sync --pid $P | head -n 1)
waitTitle() {
    for i in $(seq 200); do
        case "$(xdotool getwindowname "$WID")" in *"$1"*) return 0 ;; esac
        sleep 0.05
    done
    echo "no title with: $1"
}
capture() { xwd -id "$WID" -silent | convert xwd:- -depth 8 ppm:"$1"; }
waitTitle "frame 2 of 2 (end)"
capture last.ppm
xdotool windowfocus --sync "$WID"
xdotool key Left
waitTitle "frame 1 of 2 (paused)"
capture first.ppm
sleep 0.5  # the sound of the last frame plays out
xdotool key q
for i in $(seq 100); do kill -0 $P 2>/dev/null || break; sleep 0.05; done
if kill -0 $P 2>/dev/null; then echo "still running after q"; kill $P; fi
wait $P
echo "status $?"
)sh";

struct Screenshot {
    int width = 0, height = 0;
    Bytes rgb;
};

// The next number of a PPM header, past blanks and "#" comment lines.
int ppmNumber(const Bytes& bytes, std::size_t& at)
{
    while (at < bytes.size() && (std::isspace(bytes[at]) || bytes[at] == '#')) {
        if (bytes[at] == '#')
            while (at < bytes.size() && bytes[at] != '\n') ++at;
        else
            ++at;
    }
    int value = 0;
    while (at < bytes.size() && std::isdigit(bytes[at])) value = 10 * value + (bytes[at++] - '0');
    return value;
}

Screenshot readPpm(const std::string& path)
{
    Screenshot shot;
    Bytes bytes = readFileBytes(path);
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6') return shot;
    std::size_t at = 2;
    shot.width = ppmNumber(bytes, at);
    shot.height = ppmNumber(bytes, at);
    if (ppmNumber(bytes, at) != 255) return Screenshot{};
    shot.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 1), bytes.end());  // one blank after 255
    return shot;
}

// Every screen pixel is the decoded colour of the picture pixel under it, at 17 x v.
void expectWindowShows(const std::string& path, const Picture& decoded, int height)
{
    Screenshot shot = readPpm(path);
    ASSERT_GT(shot.width, 0) << path;
    int scale = shot.width / rowPixels;
    ASSERT_GE(scale, 1);
    ASSERT_EQ(shot.width, scale * rowPixels);
    ASSERT_EQ(shot.height, scale * height);
    ASSERT_EQ(shot.rgb.size(), static_cast<std::size_t>(3 * shot.width * shot.height));
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            Rgb4 colour = decoded[static_cast<std::size_t>(rowPixels * (y / scale) + x / scale)];
            const std::uint8_t* pixel = shot.rgb.data() + 3 * (shot.width * y + x);
            ASSERT_TRUE(pixel[0] == 17 * colour.red && pixel[1] == 17 * colour.green && pixel[2] == 17 * colour.blue)
                << path << " at " << x << ", " << y << ": expected " << describeColour(colour) << " x 17, got "
                << int{pixel[0]} << " " << int{pixel[1]} << " " << int{pixel[2]};
        }
    }
}

struct PlayedMovie {
    ConvertedMovie converted;
    DecodedFile decoded;
    ProgramResult run;
};

// Plays a two-frame movie to its end under Xvfb, steps back, quits with "q".
PlayedMovie playUnderXvfb(const std::string& xvfbRun, const char* audioDriver)
{
    const TestMovie movie{50, 2, false, 8000, 1};
    PlayedMovie played{convertTestMovie(movie, true), {}, {}};
    played.decoded = decodeTarvexBytes(readFileBytes(played.converted.tarvex));
    std::string script = played.converted.folder + "/play.sh";
    EXPECT_TRUE(writeFileBytes(script, Bytes(playScript, playScript + std::string(playScript).size())));
    played.run = runProgram(findProgram("timeout"),
                            {"60", xvfbRun, "-a", "-s", "-screen 0 1280x1024x24", "sh", script, TARVPLAY_PATH,
                             played.converted.tarvex, played.converted.folder, audioDriver},
                            "");
    EXPECT_EQ(played.run.status, 0) << played.run.output;
    EXPECT_NE(played.run.output.find("status 0\n"), std::string::npos) << played.run.output;
    EXPECT_EQ(played.run.output.find("no title"), std::string::npos) << played.run.output;
    return played;
}

TEST(TarvplayWindow, ShowsTheDecodedFrameStepsBackAndQuitsOnQ)
{
    std::string xvfbRun = findProgram("xvfb-run");
    if (xvfbRun.empty()) GTEST_SKIP() << "xvfb-run is not installed";
    PlayedMovie played = playUnderXvfb(xvfbRun, "dummy");
    expectWindowShows(played.converted.folder + "/last.ppm", played.decoded.pictures[1], 50);
    expectWindowShows(played.converted.folder + "/first.ppm", played.decoded.pictures[0], 50);
}

// SDL's disk driver writes what the device plays, silence included.
TEST(TarvplayWindow, PlaysTheSoundOfEveryFrameInTurn)
{
    std::string xvfbRun = findProgram("xvfb-run");
    if (xvfbRun.empty()) GTEST_SKIP() << "xvfb-run is not installed";
    PlayedMovie played = playUnderXvfb(xvfbRun, "disk");
    Bytes expected;
    for (const Bytes& sound : played.decoded.sounds) expected.insert(expected.end(), sound.begin(), sound.end());
    ASSERT_EQ(expected.size(), 2u * 320);
    Bytes heard = readFileBytes(played.converted.folder + "/sound.raw");
    EXPECT_NE(std::search(heard.begin(), heard.end(), expected.begin(), expected.end()), heard.end())
        << heard.size() << " bytes played";
}

}  // namespace
