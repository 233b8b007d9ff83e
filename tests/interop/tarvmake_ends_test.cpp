// tarvmake's times and ends: pictures and sound in step whatever the
// streams' start times, the frame count that --duration gives, refusals
// with one line, and every early end (a stop signal at each stage, a full
// disk, a missing ffmpeg) leaving no output, no temporary file and no ffmpeg.

#include "interop/tarvmake_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <ostream>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testsupport;

extern char** environ;

namespace {

// The test's folder, and one aside for what the folder must not show
// (stand-ins, FIFOs, logs), each the test's own.
class TarvmakeEnds : public WithScratchFolder<> {
protected:
    ScratchFolder asideScratch;
    std::string aside = asideScratch.folder;
};

// Nothing but what the test put there: no output, no temporary file.
std::vector<std::string> folderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

struct SyncCase {
    const char* name;
    const char* container;
    const char* soundCodec;
    double videoLate, soundLate;  // the streams' start times in the file
    std::vector<std::string> options;
    double flashFrame;  // where the flash (and the beep) of second 1 of the movie falls
};

void PrintTo(const SyncCase& c, std::ostream* out) { *out << c.name; }

const SyncCase syncCases[] = {
    {"mkv_sound_late", "mkv", "pcm_s16le", 0, 0.48, {}, 25},
    {"mkv_video_late", "mkv", "pcm_s16le", 0.48, 0, {}, 25},
    {"ts_sound_late", "ts", "mp2", 0, 0.48, {}, 25},
    {"mp4_sound_late", "mp4", "aac", 0, 0.48, {}, 25},
    {"ts_start", "ts", "mp2", 0, 0.48, {"--start", "0.5"}, 12.5},
    {"mkv_video_late_start", "mkv", "pcm_s16le", 0.48, 0, {"--start", "0.2"}, 20},
};

class TarvmakeSync : public TarvmakeEnds, public testing::WithParamInterface<SyncCase> {};

// A white flash of one frame and a beep, both at second 1 of the movie.
TEST_P(TarvmakeSync, FlashAndBeepInTheSameFrame)
{
    const SyncCase& c = GetParam();
    std::string movie = folder + "/flash." + c.container;
    auto at = [](double late) { return std::to_string(1 - late); };
    makeClip({"-itsoffset", std::to_string(c.videoLate), "-f", "lavfi", "-i",
              "color=black:s=320x240:r=25:d=3,drawbox=w=320:h=240:color=white:t=fill:enable='between(t," +
                  at(c.videoLate) + "," + at(c.videoLate) + "+0.039)'",
              "-itsoffset", std::to_string(c.soundLate), "-f", "lavfi", "-i",
              "aevalsrc='if(between(t," + at(c.soundLate) + "," + at(c.soundLate) + "+0.1),0.5*sin(2*PI*440*t),0)':s=44100:d=3",
              "-c:v", "mpeg4", "-c:a", c.soundCodec, movie});
    Bytes trv = tarvexFrom(c.options, movie, folder + "/out.trv");
    TarvexLayout layout = readTarvexLayout(trv);
    Bytes rgb = decodeTarvexPictures(trv);
    std::size_t frameBytes = std::size_t{320} * 3 * layout.height;
    double flash = -1, beep = -1;
    for (std::int64_t f = 0; f < layout.records && (flash < 0 || beep < 0); ++f) {
        std::size_t middle = f * frameBytes + frameBytes / 2 + 3 * 160;
        if (flash < 0 && rgb[middle] > 128) flash = static_cast<double>(f);
        const std::uint8_t* sound = recordSound(trv, layout, f);
        for (int i = 0; i < layout.samplesPerFrame && beep < 0; ++i)
            if (std::abs(int{static_cast<std::int8_t>(sound[i])}) > 20) beep = f + static_cast<double>(i) / layout.samplesPerFrame;
    }
    EXPECT_NEAR(flash, c.flashFrame, 1);
    EXPECT_NEAR(beep, c.flashFrame, 1);
    EXPECT_NEAR(flash, beep, 0.75);
}

INSTANTIATE_TEST_SUITE_P(Cases, TarvmakeSync, testing::ValuesIn(syncCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct DurationCase {
    const char* name;
    std::vector<std::string> encoding;
    std::vector<std::string> options;
    std::int64_t frames;  // each with sound throughout
};

void PrintTo(const DurationCase& c, std::ostream* out) { *out << c.name; }

const std::vector<std::string> mkvEncoding{"-c:v", "mpeg4", "-c:a", "mp2", "-f", "matroska"};

const DurationCase durationCases[] = {
    {"mkv", mkvEncoding, {"--start", "1", "--duration", "1"}, 25},
    {"mp4", {"-c:v", "mpeg4", "-c:a", "aac", "-f", "mp4"}, {"--start", "1", "--duration", "1"}, 25},
    {"ts", {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpegts"}, {"--start", "1", "--duration", "1"}, 25},
    {"avi", {"-c:v", "mpeg4", "-c:a", "pcm_u8", "-f", "avi"}, {"--start", "1", "--duration", "1"}, 25},
    {"webm", {"-c:v", "libvpx", "-deadline", "realtime", "-cpu-used", "8", "-c:a", "libvorbis", "-f", "webm"}, {"--start", "1", "--duration", "1"}, 25},
    {"ts_fps_10_part_frame", {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpegts"}, {"--duration", "0.55", "--fps", "10"}, 6},
    {"mkv_past_the_end", mkvEncoding, {"--start", "2", "--duration", "5"}, 25},
};

class TarvmakeDuration : public TarvmakeEnds, public testing::WithParamInterface<DurationCase> {};

TEST_P(TarvmakeDuration, GivesDurationTimesFpsFramesAllWithSound)
{
    const DurationCase& c = GetParam();
    std::string movie = folder + "/movie";
    std::vector<std::string> make{"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30", "-f", "lavfi", "-i",
                                  "sine=frequency=440:sample_rate=44100", "-t", "3"};
    make.insert(make.end(), c.encoding.begin(), c.encoding.end());
    make.push_back(movie);
    makeClip(make);
    Bytes trv = tarvexFrom(c.options, movie, folder + "/out.trv");
    TarvexLayout layout = readTarvexLayout(trv);
    EXPECT_EQ(layout.records, c.frames);
    for (std::int64_t f = 0; f < layout.records; ++f) {
        const std::uint8_t* sound = recordSound(trv, layout, f);
        int loudest = 0;
        for (int i = 0; i < layout.samplesPerFrame; ++i) loudest = std::max(loudest, std::abs(int{static_cast<std::int8_t>(sound[i])}));
        EXPECT_GT(loudest, 8) << "frame " << f;  // the sine peaks at 16 before it is normalized
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TarvmakeDuration, testing::ValuesIn(durationCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder of links to every program of /usr/bin but those named.
std::string pathWithout(const std::string& bin, const std::vector<std::string>& left)
{
    std::filesystem::create_directory(bin);
    for (const auto& entry : std::filesystem::directory_iterator("/usr/bin")) {
        std::string name = entry.path().filename();
        if (std::find(left.begin(), left.end(), name) == left.end())
            std::filesystem::create_symlink(entry.path(), bin + "/" + name);
    }
    return bin;
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> arguments;  // "@clip", "@long", "@sound" and "@folder" stand for the test's files
    std::vector<std::string> withoutPrograms;  // all of them: refused before anything is decoded
    int status;
    const char* message;
    bool asOtherUser = false;  // run as another user than the one whose files the folder holds
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

const RefusalCase refusalCases[] = {
    {"missing_ffprobe", {"@clip", "@folder/out.trv"}, {"ffmpeg", "ffprobe"}, 1,
     "tarvmake: ffprobe not found on PATH; install ffmpeg (Debian: apt-get install ffmpeg)"},
    {"missing_ffmpeg", {"@clip", "@folder/out.trv"}, {"ffmpeg"}, 1, "tarvmake: ffmpeg not found on PATH"},
    {"missing_input", {"@folder/none.mkv", "@folder/out.trv"}, {}, 1, "cannot read @folder/none.mkv: no such file"},
    {"folder_input", {"@folder", "@folder/out.trv"}, {}, 1, "it is a folder"},
    {"fifo_input", {"@folder/fifo", "@folder/out.trv"}, {}, 1, "cannot read @folder/fifo: it is a FIFO"},
    {"device_input", {"/dev/zero", "@folder/out.trv"}, {}, 1, "cannot read /dev/zero: it is a device"},
    // ffprobe's messages, all of them, on one line.
    {"undecodable_input", {"@folder/garbage.mp4", "@folder/out.trv"}, {}, 1,
     "moov atom not found; @folder/garbage.mp4: Invalid data found when processing input"},
    {"gif_sequence", {"@folder/img%03d.gif", "@folder/out.trv"}, {}, 1,
     "img%03d.gif: a sequence of GIF pictures is not read; turn them into PNG pictures first, for example with "
     "ffmpeg -c:v gif -i '@folder/img%03d.gif' '@folder/img%03d.png', and convert those"},
    {"picture_without_one", {"--picture", "@sound", "@sound", "@folder/out.trv"}, {}, 1, "sound.wav has no picture"},
    {"start_past_the_end", {"--start", "5", "@clip", "@folder/out.trv"}, {}, 1, "has no frames to convert from 5"},
    {"missing_output_folder", {"@clip", "@folder/none/out.trv"}, {}, 1, "no folder"},
    {"output_not_tarvex", {"@clip", "@folder/notes.txt"}, {}, 1,
     "@folder/notes.txt exists and is not a Tarvex file; --force replaces it"},
    {"output_is_input", {"--force", "@clip", "@clip"}, {}, 1, "is the input movie"},
    {"output_no_name", {"@clip", ""}, {"ffmpeg", "ffprobe"}, 1, "tarvmake: cannot write an OUTPUT of no name"},
    {"output_unreadable", {"@clip", "@folder/locked.trv"}, {}, 1,
     "cannot read @folder/locked.trv to tell whether it is a Tarvex file (Permission denied); --force replaces it", true},
    {"output_of_another_user", {"--force", "@clip", "@folder/locked.trv"}, {}, 1,
     "cannot replace @folder/locked.trv: it is another user's, in a folder where only its owner may replace it", true},
    {"kept_movie_exists", {"--keep-inputs", "@folder/keptmovie", "@clip", "@folder/out.trv"}, {"ffmpeg", "ffprobe"}, 1,
     "tarvmake: @folder/keptmovie/movie.avi exists; --force replaces it"},
    {"kept_sound_exists", {"--keep-inputs", "@folder/keptsound", "@clip", "@folder/out.trv"}, {"ffmpeg", "ffprobe"}, 1,
     "tarvmake: @folder/keptsound/sound.wav exists; --force replaces it"},
    {"kept_inputs_too_long", {"--keep-inputs", "@folder/kept", "--fps", "60", "@long", "@folder/out.trv"}, {}, 1,
     "9000 frames at 60 fps do not fit one AVI of 1 GiB, which holds 8387 (139 s)"},
    {"named_ffmpeg_missing", {"--ffmpeg", "@folder/none/ffmpeg", "@clip", "@folder/out.trv"}, {}, 1,
     "tarvmake: --ffmpeg names @folder/none/ffmpeg, which is not a program that can be started"},
    {"unknown_option", {"--bogus", "@clip", "@folder/out.trv"}, {}, 2, "unknown option --bogus"},
    {"fps_range", {"--fps", "0", "@clip", "@folder/out.trv"}, {}, 2, "--fps takes a whole number from 1 to 60"},
    {"height_range", {"--height=217", "@clip", "@folder/out.trv"}, {}, 2, "from 1 to 216, not '217'"},
    {"rate_range", {"--rate", "100", "@clip", "@folder/out.trv"}, {}, 2, "--rate takes a whole number from 110 to 28867"},
    {"rate_beyond_paula", {"--rate", "28868", "@clip", "@folder/out.trv"}, {}, 2,
     "--rate 28868 needs Paula period 123, below the 124 a stock Amiga plays: the rate can be at most 28867"},
    {"rate_far_beyond_paula", {"--rate=30000", "@clip", "@folder/out.trv"}, {}, 2, "--rate 30000 needs Paula period 119"},
    {"no_samples", {"--rate", "110", "--fps", "60", "@clip", "@folder/out.trv"}, {}, 2, "gives no samples per frame"},
    {"rev101_samples", {"--rev101", "--fps", "1", "@clip", "@folder/out.trv"}, {}, 2, "at most 4096 samples"},
    {"bad_time", {"--start", "1:xx", "@clip", "@folder/out.trv"}, {}, 2, "--start takes a time"},
    {"zero_duration", {"--duration", "0", "@clip", "@folder/out.trv"}, {}, 2, "--duration must be longer than 0"},
    {"missing_value", {"@clip", "@folder/out.trv", "--fps"}, {}, 2, "--fps needs a value"},
    {"one_file", {"@clip"}, {}, 2, "wants an INPUT movie and an OUTPUT file"},
    {"other_coder", {"--coder", "best", "@clip", "@folder/out.trv"}, {}, 2,
     "--coder takes optimal, pixel or greedy, not 'best'"},
    {"other_aspect", {"--aspect", "wide", "@clip", "@folder/out.trv"}, {}, 2, "--aspect takes ntsc, pal or square"},
    {"bad_gain", {"--gain", "loud", "@clip", "@folder/out.trv"}, {}, 2, "--gain takes decibels"},
    {"no_threads", {"--threads", "0", "@clip", "@folder/out.trv"}, {}, 2, "--threads takes a whole number from 1"},
};

class TarvmakeRefuses : public TarvmakeEnds, public testing::WithParamInterface<RefusalCase> {
protected:
    void SetUp() override
    {
        TarvmakeEnds::SetUp();
        clip = folder + "/clip.mkv";
        longClip = folder + "/long.mkv";
        sound = folder + "/sound.wav";
        makeClip({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25", "-t", "1", "-c:v", "mpeg4", clip});
        if (GetParam().arguments.end() != std::find(GetParam().arguments.begin(), GetParam().arguments.end(), "@long"))
            makeClip({"-f", "lavfi", "-i", "color=size=32x32:rate=1", "-t", "150", "-c:v", "mpeg4", longClip});
        writeFileBytes(folder + "/locked.trv", Bytes{'T', 'R', 'V', 'X', 0, 0});
        chmod((folder + "/locked.trv").c_str(), 0);
        for (const char* kept : {"keptmovie/movie.avi", "keptsound/sound.wav"}) {
            std::filesystem::path path = folder + "/" + kept;
            std::filesystem::create_directory(path.parent_path());
            writeFileBytes(path, Bytes{'o', 'l', 'd'});
        }
        makeClip({"-f", "lavfi", "-i", "sine=duration=1", sound});
        writeFileBytes(folder + "/garbage.mp4", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e'});
        writeFileBytes(folder + "/notes.txt", Bytes{'n', 'o', 't', 'e', 's'});
        mkfifo((folder + "/fifo").c_str(), 0600);
    }
    std::string substitute(std::string text) const
    {
        for (std::size_t at; (at = text.find("@clip")) != std::string::npos;) text.replace(at, 5, clip);
        for (std::size_t at; (at = text.find("@long")) != std::string::npos;) text.replace(at, 5, longClip);
        for (std::size_t at; (at = text.find("@sound")) != std::string::npos;) text.replace(at, 6, sound);
        for (std::size_t at; (at = text.find("@folder")) != std::string::npos;) text.replace(at, 7, folder);
        return text;
    }
    std::string clip, longClip, sound;
};

TEST_P(TarvmakeRefuses, WithOneLineAndNoFilesLeft)
{
    const RefusalCase& c = GetParam();
    if (c.asOtherUser && geteuid() != 0) GTEST_SKIP() << "only root runs the program as another user";
    std::vector<std::string> before = folderNames(folder);
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) arguments.push_back(substitute(argument));
    std::vector<std::string> environment;
    if (!c.withoutPrograms.empty()) environment.push_back("PATH=" + pathWithout(aside + "/bin", c.withoutPrograms));
    ProgramResult run;
    if (c.asOtherUser) {
        chmod(folder.c_str(), 01777);  // shared, as /tmp is: only a file's owner replaces it
        arguments.insert(arguments.begin(), TARVMAKE_PATH);
        run = runProgramAsUser("/usr/bin/env", arguments, "");
    } else {
        run = runTarvmake(arguments, environment);
    }
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_NE(run.output.find(substitute(c.message)), std::string::npos) << run.output;
    EXPECT_EQ(run.output.rfind("tarvmake: ", 0), 0u) << run.output;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    EXPECT_EQ(folderNames(folder), before);
    EXPECT_EQ(readFileBytes(folder + "/notes.txt"), (Bytes{'n', 'o', 't', 'e', 's'}));
    EXPECT_EQ(readFileBytes(folder + "/keptmovie/movie.avi"), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(folderNames(folder + "/keptsound"), std::vector<std::string>{"sound.wav"});
}

INSTANTIATE_TEST_SUITE_P(Cases, TarvmakeRefuses, testing::ValuesIn(refusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TarvmakeEnds, ReplacesATarvexFileAndWithForceAnyFile)
{
    std::string clip = folder + "/clip.mkv";
    makeClip({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25", "-t", "0.2", "-c:v", "mpeg4", clip});
    writeFileBytes(folder + "/old.trv", Bytes{'T', 'R', 'V', 'X', 0, 0});
    writeFileBytes(folder + "/notes.txt", Bytes{'n', 'o'});
    ProgramResult replaced = runTarvmake({clip, folder + "/old.trv"}, {});
    ASSERT_EQ(replaced.status, 0) << replaced.output;
    EXPECT_EQ(readTarvexLayout(readFileBytes(folder + "/old.trv")).records, 5);
    ProgramResult forced = runTarvmake({"--force", clip, folder + "/notes.txt"}, {});
    ASSERT_EQ(forced.status, 0) << forced.output;
    EXPECT_EQ(readTarvexLayout(readFileBytes(folder + "/notes.txt")).records, 5);
}

// Runs that end well, in the test's folder, and what they leave there.
struct WriteCase {
    const char* name;
    std::vector<std::string> arguments;  // of a run in the folder, which holds clip.mkv
    void (*prepare)(const std::string& folder);
    std::vector<std::string> names;  // the folder's names afterwards, hidden ones too
    std::string output;              // the file that holds the Tarvex file
    void (*check)(const std::string& folder);
};

void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

const Bytes oldTarvex{'T', 'R', 'V', 'X', 0, 0};
const std::string longestName = std::string(251, 'n') + ".trv";  // NAME_MAX

void nothingToDo(const std::string&) {}

const WriteCase writeCases[] = {
    {"symlinked_output", {"clip.mkv", "out.trv"},
     [](const std::string& f) {
         writeFileBytes(f + "/film.trv", oldTarvex);
         std::filesystem::create_symlink("film.trv", f + "/out.trv");
     },
     {"clip.mkv", "film.trv", "out.trv"}, "film.trv",
     [](const std::string& f) { EXPECT_TRUE(std::filesystem::is_symlink(f + "/out.trv")); }},
    {"replaced_output_keeps_its_mode", {"clip.mkv", "out.trv"},
     [](const std::string& f) {
         writeFileBytes(f + "/out.trv", oldTarvex);
         chmod((f + "/out.trv").c_str(), 0600);
     },
     {"clip.mkv", "out.trv"}, "out.trv",
     [](const std::string& f) {
         struct stat status {};
         stat((f + "/out.trv").c_str(), &status);
         EXPECT_EQ(status.st_mode & 07777, 0600u);
     }},
    {"name_of_the_longest_length", {"clip.mkv", longestName}, nothingToDo, {"clip.mkv", longestName}, longestName,
     nothingToDo},
    {"local_path_in_the_form_of_a_url", {"http://clip.mkv", "out.trv"},
     [](const std::string& f) {
         std::filesystem::create_directory(f + "/http:");
         std::filesystem::rename(f + "/clip.mkv", f + "/http:/clip.mkv");
     },
     {"http:", "out.trv"}, "out.trv", nothingToDo},
    {"duration_past_the_end_keeping_inputs", {"--duration", "400", "--keep-inputs", "kept", "clip.mkv", "out.trv"},
     nothingToDo, {"clip.mkv", "kept", "out.trv"}, "out.trv",
     [](const std::string& f) { EXPECT_EQ(folderNames(f + "/kept"), (std::vector<std::string>{"movie.avi", "sound.wav"})); }},
    {"duration_longer_than_any_movie", {"--duration", "1000000000000000000", "--normalize", "clip.mkv", "out.trv"},
     nothingToDo, {"clip.mkv", "out.trv"}, "out.trv", nothingToDo},
    {"kept_inputs_replaced_with_force", {"--force", "--keep-inputs", "kept", "clip.mkv", "out.trv"},
     [](const std::string& f) {
         std::filesystem::create_directory(f + "/kept");
         writeFileBytes(f + "/kept/movie.avi", Bytes{'o', 'l', 'd'});
         writeFileBytes(f + "/kept/sound.wav", Bytes{'o', 'l', 'd'});
     },
     {"clip.mkv", "kept", "out.trv"}, "out.trv",
     [](const std::string& f) {
         EXPECT_EQ(readFileBytes(f + "/kept/movie.avi").size(), 3200424u);
         EXPECT_EQ(readFileBytes(f + "/kept/sound.wav").size(), 11050u);
     }},
};

class TarvmakeWrites : public TarvmakeEnds, public testing::WithParamInterface<WriteCase> {};

TEST_P(TarvmakeWrites, TheWholeFileAndNothingElse)
{
    const WriteCase& c = GetParam();
    makeClip({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25", "-f", "lavfi", "-i", "sine", "-t", "1", "-c:v",
              "mpeg4", "-c:a", "mp2", folder + "/clip.mkv"});
    c.prepare(folder);
    ProgramResult run = runTarvmake(c.arguments, {"-C", folder});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(folderNames(folder), c.names);
    TarvexLayout layout = readTarvexLayout(readFileBytes(folder + "/" + c.output));
    EXPECT_EQ(layout.records, 25);
    EXPECT_TRUE(layout.wholeRecords);
    c.check(folder);
}

INSTANTIATE_TEST_SUITE_P(Cases, TarvmakeWrites, testing::ValuesIn(writeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs of tarvmake that a file size limit stops: the limit of the shell,
// in blocks, and the file that cannot be written.
TEST_F(TarvmakeEnds, AFullDiskLeavesNoFile)
{
    std::string clip = folder + "/clip.mkv";
    makeClip({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25", "-t", "2", "-c:v", "mpeg4", clip});
    struct Case {
        const char* name;
        std::vector<std::string> options;
        const char* file;
    };
    const Case cases[] = {{"output", {}, "out.trv"}, {"kept_movie", {"--keep-inputs", folder + "/kept"}, "kept/movie.avi"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directory(folder + "/kept");
        std::vector<std::string> command{"-c", "ulimit -f 1000 && exec \"$@\"", "sh", TARVMAKE_PATH};
        command.insert(command.end(), c.options.begin(), c.options.end());
        command.insert(command.end(), {clip, folder + "/out.trv"});
        ProgramResult run = runProgram("/bin/sh", command, "");
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_EQ(run.output, "tarvmake: cannot write " + folder + "/" + c.file + ": File too large\n");
        EXPECT_EQ(folderNames(folder), (std::vector<std::string>{"clip.mkv", "kept"}));
        EXPECT_TRUE(std::filesystem::is_empty(folder + "/kept"));
    }
}

// Stand-ins for ffprobe and ffmpeg: a run whose arguments hold the stage's
// word tells its process number through a FIFO and waits; every other run
// is the real program's.
void writeStandIns(const std::string& bin)
{
    std::filesystem::create_directory(bin);
    for (const char* program : {"ffprobe", "ffmpeg"}) {
        std::string script = "#!/bin/sh\nfor a in \"$@\"; do\n  if [ \"$a\" = \"$TARVMAKE_TEST_STAGE\" ]; then\n"
                             "    echo $$ >\"$TARVMAKE_TEST_FIFO\"\n    exec sleep 600\n  fi\ndone\nexec /usr/bin/" +
                             std::string(program) + " \"$@\"\n";
        std::string path = bin + "/" + program;
        writeFileBytes(path, Bytes(script.begin(), script.end()));
        chmod(path.c_str(), 0755);
    }
}

struct SignalCase {
    const char* name;
    const char* stageWord;  // an argument of the run that waits
    std::vector<std::string> options;
    int signal;
    bool wholeGroup;  // as a terminal's Ctrl-C: ffmpeg gets the signal too
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

const SignalCase signalCases[] = {
    {"probe_int", "-show_entries", {}, SIGINT, false},
    {"loudest_sample_hup", "f32le", {"--normalize"}, SIGHUP, false},
    {"pictures_int", "rgb24", {}, SIGINT, false},
    {"pictures_term", "rgb24", {"--keep-inputs", "kept"}, SIGTERM, false},
    {"pictures_hup", "rgb24", {}, SIGHUP, false},
    {"sound_term", "u8", {}, SIGTERM, false},
    {"pictures_quit", "rgb24", {"--keep-inputs", "kept"}, SIGQUIT, false},
    {"pictures_int_to_the_group", "rgb24", {}, SIGINT, true},
    {"sound_int_to_the_group", "u8", {}, SIGINT, true},
};

class TarvmakeSignals : public TarvmakeEnds, public testing::WithParamInterface<SignalCase> {};

pid_t startTarvmake(const std::vector<std::string>& arguments, const std::string& logPath)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);  // a process group of its own, as a shell's job
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The number the waiting stand-in writes, or 0 when none comes in 20 s.
pid_t waitingStandIn(const std::string& fifo)
{
    int fd = open(fifo.c_str(), O_RDWR | O_CLOEXEC);  // read-write: no end of file before a writer comes
    pollfd ready{fd, POLLIN, 0};
    char text[32] = {};
    pid_t pid = 0;
    if (poll(&ready, 1, 20000) == 1 && read(fd, text, sizeof text - 1) > 0) pid = static_cast<pid_t>(std::atoi(text));
    close(fd);
    return pid;
}

TEST_P(TarvmakeSignals, EndFfmpegAndRemoveTheTemporaryFile)
{
    const SignalCase& c = GetParam();
    std::string clip = folder + "/clip.mkv", bin = aside + "/bin", work = folder + "/work";
    makeClip({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25", "-f", "lavfi", "-i", "sine", "-t", "1", "-c:v",
              "mpeg4", "-c:a", "mp2", clip});
    writeStandIns(bin);
    std::filesystem::create_directory(work);
    std::string fifo = aside + "/fifo";
    mkfifo(fifo.c_str(), 0600);

    std::vector<std::string> command{"/usr/bin/env", "PATH=" + bin + ":/usr/bin:/bin", std::string("TARVMAKE_TEST_STAGE=") + c.stageWord,
                                     "TARVMAKE_TEST_FIFO=" + fifo, TARVMAKE_PATH};
    for (const std::string& option : c.options) command.push_back(option == "kept" ? work + "/kept" : option);
    command.insert(command.end(), {clip, work + "/out.trv"});
    pid_t tarvmake = startTarvmake(command, folder + "/log");
    ASSERT_GT(tarvmake, 0);
    pid_t standIn = waitingStandIn(fifo);
    std::filesystem::remove(fifo);
    if (standIn > 0) kill(c.wholeGroup ? -tarvmake : tarvmake, c.signal);
    else kill(-tarvmake, SIGKILL);  // it waits elsewhere: the test fails below, and ends
    int status = 0;
    waitpid(tarvmake, &status, 0);
    std::filesystem::remove_all(bin);  // only now: the other run may still be starting its script
    ASSERT_GT(standIn, 0) << "no stand-in waits";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
    Bytes log = readFileBytes(folder + "/log");
    EXPECT_EQ(std::string(log.begin(), log.end()).rfind("tarvmake: interrupted by SIG", 0), 0u) << std::string(log.begin(), log.end());
    EXPECT_EQ(kill(standIn, 0), -1) << "ffmpeg still runs";
    EXPECT_EQ(errno, ESRCH);
    EXPECT_EQ(folderNames(work), std::vector<std::string>{});  // the kept inputs' folder too, which the run made
}

INSTANTIATE_TEST_SUITE_P(Cases, TarvmakeSignals, testing::ValuesIn(signalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The stand-ins' folder and FIFO of one test, and a clip with sound.
struct StandInRun {
    StandInRun(const std::string& folder, const std::string& aside)
        : clip(folder + "/clip.mkv"), bin(aside + "/bin"), fifo(aside + "/fifo")
    {
        makeClip({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25", "-f", "lavfi", "-i", "sine", "-t", "1", "-c:v",
                  "mpeg4", "-c:a", "mp2", clip});
        writeStandIns(bin);
        mkfifo(fifo.c_str(), 0600);
    }
    ~StandInRun()
    {
        std::filesystem::remove_all(bin);
        std::filesystem::remove(fifo);
    }
    // env and its settings that make the run of the stage's word wait.
    std::vector<std::string> environment(const char* stageWord) const
    {
        return {"/usr/bin/env", "PATH=" + bin + ":/usr/bin:/bin", std::string("TARVMAKE_TEST_STAGE=") + stageWord,
                "TARVMAKE_TEST_FIFO=" + fifo};
    }
    std::string clip, bin, fifo;
};

// The sound's first reading runs beside the pictures: made to wait here
// until the pictures' run has ended, it finds the gain only once every
// frame is read, most of them written with silence; their sound then goes
// into its place, in the records and in the kept inputs' WAV, byte for byte
// as a run whose gain comes early. (Read one after the other, the first
// reading would wait for ever.)
TEST_F(TarvmakeEnds, SoundWhoseGainComesAfterTheLastPictureGoesInPlace)
{
    std::string clip = folder + "/clip.mkv", bin = aside + "/bin", fifo = aside + "/fifo";
    makeClip({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25", "-f", "lavfi", "-i", "sine", "-t", "1", "-c:v",
              "mpeg4", "-c:a", "mp2", clip});
    std::filesystem::create_directory(bin);
    std::string script = "#!/bin/sh\nfor a in \"$@\"; do\n  case $a in\n"
                         "  f32le) read line <\"$TARVMAKE_TEST_FIFO\"; exec /usr/bin/ffmpeg \"$@\" ;;\n"
                         "  rgb24) /usr/bin/ffmpeg \"$@\"; status=$?; echo >\"$TARVMAKE_TEST_FIFO\"; exit $status ;;\n"
                         "  esac\ndone\nexec /usr/bin/ffmpeg \"$@\"\n";
    writeFileBytes(bin + "/ffmpeg", Bytes(script.begin(), script.end()));
    chmod((bin + "/ffmpeg").c_str(), 0755);
    mkfifo(fifo.c_str(), 0600);
    for (const char* channels : {"--mono", "--stereo"}) {
        SCOPED_TRACE(channels);
        // One thread: a few frames are still in the ring when their sound comes, the rest written.
        auto convert = [&](const std::string& name, const std::vector<std::string>& environment) {
            ProgramResult run = runTarvmake({"--threads", "1", channels, "--keep-inputs", folder + "/" + name, clip,
                                             folder + "/" + name + ".trv"},
                                            environment);
            EXPECT_EQ(run.status, 0) << run.output;
        };
        convert("early", {});
        convert("late", {"PATH=" + bin + ":/usr/bin:/bin", "TARVMAKE_TEST_FIFO=" + fifo});
        for (const char* file : {".trv", "/movie.avi", "/sound.wav"})
            EXPECT_EQ(readFileBytes(folder + "/late" + file), readFileBytes(folder + "/early" + file)) << file;
        std::filesystem::remove_all(folder + "/early");
        std::filesystem::remove_all(folder + "/late");
    }
}

// Bit n - 1 of a line "Name:\t<hex mask>" of /proc/PID/status.
bool inSignalMask(pid_t pid, const char* line, int signal)
{
    Bytes status = readFileBytes("/proc/" + std::to_string(pid) + "/status");
    std::string text(status.begin(), status.end());
    std::size_t at = text.find(std::string(line) + ":\t");
    return at != std::string::npos && (std::stoull(text.substr(at + std::strlen(line) + 2), nullptr, 16) >> (signal - 1) & 1);
}

struct IgnoredCase {
    const char* name;
    std::vector<std::string> caller;  // what starts tarvmake, ignoring the signal
    int signal;                       // sent to the whole process group
};

void PrintTo(const IgnoredCase& c, std::ostream* out) { *out << c.name; }

const IgnoredCase ignoredCases[] = {
    {"nohup", {"/usr/bin/nohup"}, SIGHUP},
    {"background_job_of_a_script", {"/bin/sh", "-c", "trap '' INT QUIT; exec \"$@\"", "sh"}, SIGINT},
};

class TarvmakeKeepsIgnored : public TarvmakeEnds, public testing::WithParamInterface<IgnoredCase> {};

// The ignored signal changes nothing; SIGTERM then ends the run (the
// first stop signal decides its status).
TEST_P(TarvmakeKeepsIgnored, SignalsForItselfAndFfmpeg)
{
    const IgnoredCase& c = GetParam();
    StandInRun stage(folder, aside);
    std::vector<std::string> command = c.caller;
    for (const std::string& word : stage.environment("rgb24")) command.push_back(word);
    command.insert(command.end(), {TARVMAKE_PATH, stage.clip, folder + "/out.trv"});
    pid_t tarvmake = startTarvmake(command, aside + "/log-" + c.name);
    ASSERT_GT(tarvmake, 0);
    pid_t standIn = waitingStandIn(stage.fifo);
    bool ffmpegIgnores = standIn > 0 && inSignalMask(standIn, "SigIgn", c.signal);
    if (standIn > 0) {
        kill(-tarvmake, c.signal);
        kill(tarvmake, SIGTERM);
    } else {
        kill(-tarvmake, SIGKILL);
    }
    int status = 0;
    waitpid(tarvmake, &status, 0);
    Bytes log = readFileBytes(aside + "/log-" + c.name);
    std::filesystem::remove(aside + "/log-" + c.name);
    ASSERT_GT(standIn, 0) << "no stand-in waits";
    EXPECT_TRUE(ffmpegIgnores);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM) << std::string(log.begin(), log.end());
    EXPECT_EQ(folderNames(folder), std::vector<std::string>{"clip.mkv"});
}

INSTANTIATE_TEST_SUITE_P(Cases, TarvmakeKeepsIgnored, testing::ValuesIn(ignoredCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Killed with SIGKILL, a run leaves its temporary, named with its process
// number; a later run in the folder takes it away.
TEST_F(TarvmakeEnds, ALaterRunRemovesTheTemporaryOfAKilledOne)
{
    StandInRun stage(folder, aside);
    std::vector<std::string> command = stage.environment("rgb24");
    command.insert(command.end(), {TARVMAKE_PATH, stage.clip, folder + "/out.trv"});
    writeFileBytes(folder + "/.other.trv.tarvmake-1-abcdef", Bytes{'o'});  // of a process that runs (init)
    pid_t tarvmake = startTarvmake(command, "/dev/null");
    ASSERT_GT(tarvmake, 0);
    pid_t standIn = waitingStandIn(stage.fifo);
    kill(-tarvmake, SIGKILL);
    waitpid(tarvmake, nullptr, 0);
    ASSERT_GT(standIn, 0) << "no stand-in waits";
    std::vector<std::string> left = folderNames(folder);
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[1].rfind(".out.trv.tarvmake-" + std::to_string(tarvmake) + "-", 0), 0u) << left[1];

    ProgramResult again = runTarvmake({stage.clip, folder + "/out.trv"}, {});
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(folderNames(folder), (std::vector<std::string>{".other.trv.tarvmake-1-abcdef", "clip.mkv", "out.trv"}));
}

// Closed standard output and error: /dev/null stands in, so no line
// (the frames' measures, the summary) goes into the file.
TEST_F(TarvmakeEnds, ClosedStandardOutputAndErrorGiveTheSameBytes)
{
    std::string clip = folder + "/clip.mkv";
    // Frames enough that their lines pass a buffer's size before the file is complete.
    makeClip({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25", "-t", "8", "-c:v", "mpeg4", clip});
    std::vector<std::string> options{"--stats", "--verbose", "--height", "20", "--coder", "greedy"};
    Bytes expected = tarvexFrom(options, clip, folder + "/open.trv");
    std::vector<std::string> closedRun{"-c", "exec \"$@\" >&- 2>&-", "sh", TARVMAKE_PATH};
    closedRun.insert(closedRun.end(), options.begin(), options.end());
    closedRun.insert(closedRun.end(), {clip, folder + "/closed.trv"});
    ProgramResult closed = runProgram("/bin/sh", closedRun, "");
    EXPECT_EQ(closed.status, 0);
    EXPECT_EQ(firstDifference(expected, readFileBytes(folder + "/closed.trv")), "");
    EXPECT_EQ(folderNames(folder), (std::vector<std::string>{"clip.mkv", "closed.trv", "open.trv"}));
}

// tarvmake with standard output on a descriptor of the test's, standard
// error into a file; its status, or 128 + the signal that ended it.
int runWithStandardOutput(const std::vector<std::string>& arguments, int output, const std::string& logPath)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output, 1);
    posix_spawn_file_actions_addopen(&actions, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv{const_cast<char*>(TARVMAKE_PATH)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// Standard output that takes nothing: a full disk, or a pipe whose reader
// has gone (`tarvmake --stats --verbose ... | head -1` once head has its
// line). The file is written whole, and the end says the lines were not.
TEST_F(TarvmakeEnds, StandardOutputThatFailsEndsWithOneAndALine)
{
    std::string clip = folder + "/clip.mkv", out = folder + "/out.trv", log = aside + "/log";
    makeClip({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25", "-t", "0.4", "-c:v", "mpeg4", clip});
    struct Case {
        const char* name;
        const char* reason;
    };
    for (const Case& c : {Case{"full_disk", "No space left on device"}, Case{"pipe_without_reader", "Broken pipe"}}) {
        SCOPED_TRACE(c.name);
        int output = -1, ends[2] = {-1, -1};
        if (c.name == std::string("full_disk")) {
            output = open("/dev/full", O_WRONLY | O_CLOEXEC);
        } else {
            ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
            close(ends[0]);
            output = ends[1];
        }
        int status = runWithStandardOutput({"--stats", "--verbose", clip, out}, output, log);
        close(output);
        Bytes printed = readFileBytes(log);
        std::filesystem::remove(log);
        EXPECT_EQ(status, 1);
        std::string line = "tarvmake: cannot write to standard output: " + std::string(c.reason) + "; " + out + " is written whole\n";
        EXPECT_TRUE(std::string(printed.begin(), printed.end()).ends_with("\n" + line)) << std::string(printed.begin(), printed.end());
        EXPECT_EQ(readTarvexLayout(readFileBytes(out)).records, 10);
        EXPECT_EQ(folderNames(folder), (std::vector<std::string>{"clip.mkv", "out.trv"}));
        std::filesystem::remove(out);
    }
}

// A coding thread that cannot start (a limit on this user's processes):
// one line, nothing left.
TEST_F(TarvmakeEnds, AThreadThatCannotStartLeavesNothing)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root runs the program as a user of its own, whose processes it counts";
    std::string clip = folder + "/clip.mkv";
    makeClip({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25", "-t", "0.4", "-c:v", "mpeg4", clip});
    chmod(folder.c_str(), 0777);
    // A user no other process runs as: tarvmake alone, and one more, its ffprobe or one thread.
    std::string user = std::to_string(60000 + getpid() % 5000);
    ProgramResult run = runProgram("/usr/bin/setpriv", {"--reuid=" + user, "--regid=" + user, "--clear-groups",
                                                        "/usr/bin/prlimit", "--nproc=2", TARVMAKE_PATH, "--threads",
                                                        "4", clip, folder + "/out.trv"}, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "tarvmake: cannot start coding thread 2 of 4: Resource temporarily unavailable; "
                          "--threads 1 asks for fewer\n");
    EXPECT_EQ(folderNames(folder), std::vector<std::string>{"clip.mkv"});
}

// Programs that say they ran in a log, then run the real one (or fail).
void writeLoggingPrograms(const std::string& bin, const std::string& log, bool real)
{
    std::filesystem::create_directories(bin);
    for (const char* program : {"ffprobe", "ffmpeg"}) {
        std::string script = "#!/bin/sh\necho " + bin + "/" + program + " >>" + log + "\n" +
                             (real ? "exec /usr/bin/" + std::string(program) + " \"$@\"\n" : "exit 1\n");
        std::string path = bin + "/" + program;
        writeFileBytes(path, Bytes(script.begin(), script.end()));
        chmod(path.c_str(), 0755);
    }
}

struct FindCase {
    const char* name;
    std::vector<std::string> environment;  // "@aside" stands for the folder aside
    std::vector<std::string> options;
    bool named;  // the logging programs of @aside/named ran (else none did)
};

void PrintTo(const FindCase& c, std::ostream* out) { *out << c.name; }

const FindCase findCases[] = {
    {"relative_path_entries_passed_over", {"PATH=:.:relative:/usr/bin:/bin"}, {}, false},
    {"named_by_option", {}, {"--ffmpeg", "@aside/named/ffmpeg"}, true},
    {"named_by_environment", {"TARVMAKE_FFMPEG=@aside/named/ffmpeg", "TARVMAKE_FFPROBE=@aside/named/ffprobe"}, {}, true},
};

class TarvmakeFindsFfmpeg : public TarvmakeEnds, public testing::WithParamInterface<FindCase> {};

// Run in a folder that holds programs of those names, which must not run.
TEST_P(TarvmakeFindsFfmpeg, AsNamedNeverFromTheCurrentFolder)
{
    const FindCase& c = GetParam();
    std::string log = aside + "/log";
    makeClip({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25", "-t", "0.2", "-c:v", "mpeg4", folder + "/clip.mkv"});
    writeLoggingPrograms(folder, log, false);
    writeLoggingPrograms(folder + "/relative", log, false);
    writeLoggingPrograms(aside + "/named", log, true);
    auto substitute = [&](std::string text) {
        if (std::size_t at = text.find("@aside"); at != std::string::npos) text.replace(at, 6, aside);
        return text;
    };
    std::vector<std::string> environment{"-C", folder}, arguments{"--verbose"};
    for (const std::string& setting : c.environment) environment.push_back(substitute(setting));
    for (const std::string& option : c.options) arguments.push_back(substitute(option));
    arguments.insert(arguments.end(), {"clip.mkv", "out.trv"});
    ProgramResult run = runTarvmake(arguments, environment);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readTarvexLayout(readFileBytes(folder + "/out.trv")).records, 5);
    std::string bin = c.named ? aside + "/named" : std::string("/usr/bin");
    EXPECT_EQ(run.output.rfind("tarvmake: ffprobe " + bin + "/ffprobe, ffmpeg " + bin + "/ffmpeg\n", 0), 0u) << run.output;
    Bytes ran = readFileBytes(log);
    EXPECT_EQ(std::string(ran.begin(), ran.end()), c.named ? bin + "/ffprobe\n" + bin + "/ffmpeg\n" : "");
}

INSTANTIATE_TEST_SUITE_P(Cases, TarvmakeFindsFfmpeg, testing::ValuesIn(findCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
