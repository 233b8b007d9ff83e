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

using TarvmakeEnds = WithScratchFolder<>;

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
    std::vector<std::string> arguments;  // "@clip", "@sound" and "@folder" stand for the test's files
    std::vector<std::string> withoutPrograms;
    int status;
    const char* message;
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
    {"kept_inputs_too_long", {"--keep-inputs", "@folder/kept", "--duration", "400", "@clip", "@folder/out.trv"}, {}, 1,
     "do not fit one AVI of 1 GiB, which holds 8387 (335 s)"},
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
        sound = folder + "/sound.wav";
        makeClip({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25", "-t", "1", "-c:v", "mpeg4", clip});
        makeClip({"-f", "lavfi", "-i", "sine=duration=1", sound});
        writeFileBytes(folder + "/garbage.mp4", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e'});
        writeFileBytes(folder + "/notes.txt", Bytes{'n', 'o', 't', 'e', 's'});
        mkfifo((folder + "/fifo").c_str(), 0600);
    }
    std::string substitute(std::string text) const
    {
        for (std::size_t at; (at = text.find("@clip")) != std::string::npos;) text.replace(at, 5, clip);
        for (std::size_t at; (at = text.find("@sound")) != std::string::npos;) text.replace(at, 6, sound);
        for (std::size_t at; (at = text.find("@folder")) != std::string::npos;) text.replace(at, 7, folder);
        return text;
    }
    std::string clip, sound;
};

TEST_P(TarvmakeRefuses, WithOneLineAndNoFilesLeft)
{
    const RefusalCase& c = GetParam();
    std::vector<std::string> before = folderNames(folder);
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) arguments.push_back(substitute(argument));
    std::vector<std::string> environment;
    ScratchFolder programs;  // beside the test's folder, whose names are checked
    if (!c.withoutPrograms.empty()) environment.push_back("PATH=" + pathWithout(programs.path("bin"), c.withoutPrograms));
    ProgramResult run = runTarvmake(arguments, environment);
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_NE(run.output.find(substitute(c.message)), std::string::npos) << run.output;
    EXPECT_EQ(run.output.rfind("tarvmake: ", 0), 0u) << run.output;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    std::vector<std::string> after = folderNames(folder);
    after.erase(std::remove(after.begin(), after.end(), "kept"), after.end());
    EXPECT_EQ(after, before);
    EXPECT_EQ(readFileBytes(folder + "/notes.txt"), (Bytes{'n', 'o', 't', 'e', 's'}));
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

// An OUTPUT that is a link to a Tarvex file: the file it names is written,
// and the link stays a link.
TEST_F(TarvmakeEnds, WritesTheFileASymlinkedOutputNames)
{
    std::string clip = folder + "/clip.mkv";
    makeClip({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25", "-t", "0.2", "-c:v", "mpeg4", clip});
    writeFileBytes(folder + "/old.trv", Bytes{'T', 'R', 'V', 'X', 0, 0});
    std::filesystem::create_symlink("old.trv", folder + "/link.trv");
    ProgramResult run = runTarvmake({clip, folder + "/link.trv"}, {});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "/link.trv"));
    EXPECT_EQ(readTarvexLayout(readFileBytes(folder + "/old.trv")).records, 5);
    EXPECT_EQ(folderNames(folder), (std::vector<std::string>{"clip.mkv", "link.trv", "old.trv"}));
}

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
    ScratchFolder beside;  // the stand-ins and their FIFO, out of the folder whose names are checked
    std::string clip = folder + "/clip.mkv", bin = beside.path("bin"), work = folder + "/work";
    makeClip({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25", "-f", "lavfi", "-i", "sine", "-t", "1", "-c:v",
              "mpeg4", "-c:a", "mp2", clip});
    writeStandIns(bin);
    std::filesystem::create_directory(work);
    std::string fifo = beside.path("fifo");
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
    std::vector<std::string> left = folderNames(work);
    EXPECT_TRUE(left.empty() || left == std::vector<std::string>{"kept"}) << left.front();
    if (left.size() == 1) {
        EXPECT_TRUE(std::filesystem::is_empty(work + "/kept"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TarvmakeSignals, testing::ValuesIn(signalCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
