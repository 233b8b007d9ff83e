// tarvmake end to end: ffmpeg makes a short clip, tarvmake turns it into a
// Tarvex file, and the file's pictures and sound are checked against the clip.

#include "interop/media.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace {

constexpr double psnrFloor = 18.0;

// Clips made once for every test here.
struct Clips {
    std::string folder;
    std::string halves;   // 640 x 360 at 30 fps, 2 s: red top half, blue bottom half; 1 s of stereo sound
    std::string pattern;  // testsrc2, 320 x 200 at 25 fps, 1 s, no sound
    std::string sound;    // a WAV alone, no picture
    std::string noFfmpegPath;  // a PATH of every program but ffmpeg and ffprobe
};

Clips clips;

void makeClip(const std::vector<std::string>& arguments)
{
    ProgramResult made = runFfmpeg(arguments);
    ASSERT_EQ(made.status, 0) << made.output;
}

// A folder of links to every program of /usr/bin but ffmpeg's.
std::string pathWithoutFfmpeg(const std::string& folder)
{
    std::string bin = folder + "/bin";
    std::filesystem::create_directory(bin);
    for (const auto& entry : std::filesystem::directory_iterator("/usr/bin")) {
        std::string name = entry.path().filename();
        if (name != "ffmpeg" && name != "ffprobe") std::filesystem::create_symlink(entry.path(), bin + "/" + name);
    }
    return bin;
}

class TarvmakeTest : public WithScratchFolder<> {
protected:
    static void SetUpTestSuite()
    {
        clips.folder = makeScratchFolder();
        clips.halves = clips.folder + "/halves.mkv";
        clips.pattern = clips.folder + "/pattern.mkv";
        clips.sound = clips.folder + "/sound.wav";
        makeClip({"-f", "lavfi", "-i", "color=red:s=640x360:r=30,drawbox=y=180:h=180:w=640:color=blue:t=fill",
                  "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1", "-t", "2", "-ac", "2",
                  "-c:v", "mpeg4", "-q:v", "2", "-c:a", "mp2", clips.halves});
        makeClip({"-f", "lavfi", "-i", "testsrc2=size=320x200:rate=25", "-t", "1", "-c:v", "mpeg4", "-q:v", "2",
                  clips.pattern});
        makeClip({"-f", "lavfi", "-i", "sine=duration=1", clips.sound});
        clips.noFfmpegPath = pathWithoutFfmpeg(clips.folder);
    }
    static void TearDownTestSuite() { removeScratchFolder(clips.folder); }

    void SetUp() override
    {
        WithScratchFolder<>::SetUp();
        temporary = folder + "/tmp";
        std::filesystem::create_directory(temporary);
    }

    // tarvmake from the source tree, with its temporary files in a folder of
    // the test's own and no display for the converter's window.
    ProgramResult tarvmake(const std::vector<std::string>& arguments, const std::string& path = "")
    {
        std::vector<std::string> command{"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "TMPDIR=" + temporary,
                                         "TARVCONV=" TARVCONV_PATH, "TARVCONV101=" TARVCONV101_PATH};
        if (!path.empty()) command.push_back("PATH=" + path);
        command.push_back(TARVMAKE_PATH);
        command.insert(command.end(), arguments.begin(), arguments.end());
        return runProgram("/usr/bin/env", command, "");
    }

    bool temporaryFilesRemoved() { return std::filesystem::is_empty(temporary); }

    std::string temporary;
};

enum class RowColour { black, red, blue, other };

RowColour rowColour(const std::uint8_t* row)
{
    long sum[3] = {};
    for (int x = 0; x < 320; ++x)
        for (int c = 0; c < 3; ++c) sum[c] += row[3 * x + c];
    long r = sum[0] / 320, g = sum[1] / 320, b = sum[2] / 320;
    if (r < 40 && g < 40 && b < 40) return RowColour::black;
    if (r > 180 && g < 60 && b < 60) return RowColour::red;
    if (b > 180 && r < 60 && g < 60) return RowColour::blue;
    return RowColour::other;
}

struct Band {
    int first, last;  // rows, both included
    RowColour colour;
};

// Every row of every frame inside a band has the band's colour; the row at
// each edge of a band may blend with its neighbour.
void expectBands(const Bytes& rgb, int height, const std::vector<Band>& bands)
{
    std::size_t frameBytes = std::size_t{320} * 3 * height;
    ASSERT_GT(rgb.size(), 0u);
    for (std::size_t frame = 0; frame < rgb.size() / frameBytes; ++frame)
        for (const Band& band : bands)
            for (int y = band.first + 1; y < band.last; ++y)
                ASSERT_EQ(rowColour(&rgb[frame * frameBytes + std::size_t{320} * 3 * y]), band.colour)
                    << "frame " << frame << " row " << y;
}

struct MadeCase {
    const char* name;
    std::vector<std::string> options;
    std::int64_t frames;
    int height;
    int samplesPerFrame;
    int period;
    int channels;
    std::vector<Band> bands;
    std::int64_t firstSilentFrame;  // from here on every sample is silence (0 once signed)
};

const MadeCase madeCases[] = {
    // 16:9 letterboxed into 200 lines: 320 x 180 between bars of 10 lines.
    {"defaults_letterbox", {}, 50, 200, 440, 325, 1,
     {{0, 9, RowColour::black}, {10, 99, RowColour::red}, {100, 189, RowColour::blue}, {190, 199, RowColour::black}},
     26},
    {"crop_216_stereo", {"--fit", "crop", "--height", "216", "--stereo", "--duration", "1"}, 25, 216, 440, 325, 2,
     {{0, 107, RowColour::red}, {108, 215, RowColour::blue}}, 26},
    {"start_fps_rate", {"--start", "1.5", "--fps", "10", "--rate", "8000", "--no-dither"}, 5, 200, 800, 447, 1,
     {{10, 99, RowColour::red}, {100, 189, RowColour::blue}}, 0},
};

using TarvmakeMakes = TarvmakeTest;

TEST_F(TarvmakeMakes, FramesPicturesAndSoundOfTheClip)
{
    for (const MadeCase& c : madeCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {clips.halves, folder + "/out.trv"});
        ProgramResult run = tarvmake(arguments);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
        EXPECT_TRUE(temporaryFilesRemoved());

        Bytes trv = readFileBytes(folder + "/out.trv");
        TarvexLayout layout = readTarvexLayout(trv);
        EXPECT_TRUE(layout.wholeRecords);
        EXPECT_EQ(layout.records, c.frames);
        EXPECT_EQ(layout.height, c.height);
        EXPECT_EQ(layout.samplesPerFrame, c.samplesPerFrame);
        EXPECT_EQ(layout.period, c.period);
        EXPECT_EQ(layout.channels, c.channels);
        expectBands(decodeTarvexPictures(trv), c.height, c.bands);

        int blocks = c.channels == 2 ? 2 : 1;
        for (std::int64_t f = 0; f < layout.records; ++f) {
            const std::uint8_t* sound = recordSound(trv, layout, f);
            bool silent = std::all_of(sound, sound + blocks * c.samplesPerFrame, [](std::uint8_t s) { return s == 0; });
            EXPECT_EQ(silent, f >= c.firstSilentFrame) << "frame " << f;
        }
    }
}

TEST_F(TarvmakeMakes, DitheringOnAndOffBothStayCloseToTheClip)
{
    Bytes reference = decodeToRgb(clips.pattern, folder);
    Bytes pictures[2];
    const char* dithering[2] = {"--dither", "--no-dither"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(dithering[i]);
        ProgramResult run = tarvmake({dithering[i], clips.pattern, folder + "/out.trv"});
        ASSERT_EQ(run.status, 0) << run.output;
        Bytes trv = readFileBytes(folder + "/out.trv");
        TarvexLayout layout = readTarvexLayout(trv);
        ASSERT_EQ(layout.records, 25);
        ASSERT_TRUE(layout.wholeRecords);
        for (std::int64_t f = 0; f < layout.records; ++f) {
            const std::uint8_t* sound = recordSound(trv, layout, f);
            ASSERT_TRUE(std::all_of(sound, sound + layout.samplesPerFrame, [](std::uint8_t s) { return s == 0; }))
                << "a clip without sound gets silence, frame " << f;
        }
        pictures[i] = decodeTarvexPictures(trv);
        EXPECT_GE(psnr(reference, pictures[i]), psnrFloor);
    }
    EXPECT_NE(pictures[0], pictures[1]);
}

TEST_F(TarvmakeMakes, Revision101WritesTheSameLayout)
{
    ProgramResult run = tarvmake({"--rev101", clips.pattern, folder + "/out.trv"});
    ASSERT_EQ(run.status, 0) << run.output;
    Bytes trv = readFileBytes(folder + "/out.trv");
    TarvexLayout layout = readTarvexLayout(trv);
    EXPECT_TRUE(layout.wholeRecords);
    EXPECT_EQ(layout.records, 25);
    EXPECT_EQ(layout.samplesPerFrame, 440);
    EXPECT_EQ(layout.period, 325);
    EXPECT_EQ(layout.height, 200);
    EXPECT_GE(psnr(decodeToRgb(clips.pattern, folder), decodeTarvexPictures(trv)), psnrFloor);
    EXPECT_TRUE(temporaryFilesRemoved());
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> arguments;  // "@clip", "@sound" and "@folder" stand for the test's files
    bool withoutFfmpeg;
    int status;
    const char* message;
};

const RefusalCase refusalCases[] = {
    {"missing_ffmpeg", {"@clip", "@folder/out.trv"}, true, 1, "tarvmake: ffmpeg not found on PATH"},
    {"missing_input", {"@folder/none.mkv", "@folder/out.trv"}, false, 1, "none.mkv: no such file"},
    {"folder_input", {"@folder", "@folder/out.trv"}, false, 1, "it is a folder"},
    {"undecodable_input", {"@folder/garbage.mp4", "@folder/out.trv"}, false, 1,
     "garbage.mp4: Invalid data found when processing input"},
    {"no_video", {"@sound", "@folder/out.trv"}, false, 1, "sound.wav has no video stream"},
    {"start_past_the_end", {"--start", "5", "@clip", "@folder/out.trv"}, false, 1,
     "has no frames to convert from 5 s on"},
    {"missing_output_folder", {"@clip", "@folder/none/out.trv"}, false, 1, "no folder"},
    {"too_long", {"--duration", "400", "@clip", "@folder/out.trv"}, false, 1,
     "do not fit the first 1 GiB of an AVI, which holds 8387 (335 s)"},
    {"failing_converter", {"--converter", "@folder/failing", "@clip", "@folder/out.trv"}, false, 1,
     "tarvmake: tarvconv failed: cannot write output file: disk full"},
    {"unknown_option", {"--bogus", "@clip", "@folder/out.trv"}, false, 2, "unknown option --bogus"},
    {"fps_range", {"--fps", "0", "@clip", "@folder/out.trv"}, false, 2, "--fps takes a whole number from 1 to 60"},
    {"height_range", {"--height=217", "@clip", "@folder/out.trv"}, false, 2, "from 1 to 216, not '217'"},
    {"rate_range", {"--rate", "40000", "@clip", "@folder/out.trv"}, false, 2, "from 110 to 32767"},
    {"no_samples", {"--rate", "110", "--fps", "60", "@clip", "@folder/out.trv"}, false, 2,
     "gives no samples per frame"},
    {"rev101_samples", {"--rev101", "--fps", "1", "@clip", "@folder/out.trv"}, false, 2, "at most 4096 samples"},
    {"bad_time", {"--start", "1:xx", "@clip", "@folder/out.trv"}, false, 2, "--start takes a time"},
    {"zero_duration", {"--duration", "0", "@clip", "@folder/out.trv"}, false, 2, "--duration must be longer than 0"},
    {"missing_value", {"@clip", "@folder/out.trv", "--fps"}, false, 2, "--fps needs a value"},
    {"one_file", {"@clip"}, false, 2, "wants an INPUT movie and an OUTPUT file"},
};

using TarvmakeRefuses = TarvmakeTest;

std::string substitute(std::string argument, const std::string& folder)
{
    if (argument == "@clip") return clips.halves;
    if (argument == "@sound") return clips.sound;
    if (argument.rfind("@folder", 0) == 0) return folder + argument.substr(7);
    return argument;
}

TEST_F(TarvmakeRefuses, WithOneLineAndNoFilesLeft)
{
    writeFileBytes(folder + "/garbage.mp4", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e'});
    std::string failing = "#!/bin/sh\ncat >/dev/null\necho 'cannot write output file: disk full'\nexit 1\n";
    writeFileBytes(folder + "/failing", Bytes(failing.begin(), failing.end()));
    chmod((folder + "/failing").c_str(), 0755);
    for (const RefusalCase& c : refusalCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments;
        for (const std::string& argument : c.arguments) arguments.push_back(substitute(argument, folder));
        ProgramResult run = tarvmake(arguments, c.withoutFfmpeg ? clips.noFfmpegPath : "");
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_EQ(run.output.rfind("tarvmake: ", 0), 0u) << run.output;
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
        EXPECT_FALSE(fileExists(folder + "/out.trv"));
        EXPECT_TRUE(temporaryFilesRemoved());
    }
}

TEST_F(TarvmakeRefuses, NothingButHelpWithHelp)
{
    ProgramResult run = tarvmake({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.rfind("Usage: tarvmake [options] INPUT OUTPUT.trv\n", 0), 0u) << run.output;
}

}  // namespace
