// Faults from outside the files' contents: reads and writes that fail, a file-size
// limit, a console that goes away, a disk that takes nothing, inputs that
// stall, standard descriptors left closed, endless answer lines. Each run
// ends with its status and its line, and leaves whole records or nothing.

#include "converters.h"
#include "support/child_process.h"
#include "support/movie_fixture.h"
#include "support/program_run.h"
#include "support/tarvex_check.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testsupport;

namespace {

// Frames of 200 lines are larger than the 64 KiB that one read of the movie
// brings, so a read that fails lands inside a frame.
constexpr int height = 200;
constexpr int frames = 4;
constexpr std::size_t record = height * 240 + 320;  // 8000 Hz at 25 frames per second

struct Files {
    ScratchFolder space;
    std::string movie = space.path("movie.avi"), sound = space.path("sound.wav"), out = space.path("out.trv");
    Files()
    {
        MovieHeader header;
        header.height = height;
        header.frames = frames;
        writeFileBytes(movie, simpleMovie(header, std::vector<Picture>(frames, patternPicture(height, 5))));
        writeFileBytes(sound, wavFile(8000, 1, Bytes(2000, 0x90)));
    }
};

bool isRevision103(const char* program) { return std::string(program) == TARVCONV_PATH; }

std::string answersFor(const Files& files, const std::string& output, const char* program)
{
    return "y\n" + files.sound + "\n" + output + "\n" + (isRevision103(program) ? "y\n" : "");
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

enum class Fault {
    movieReadFails,   // the movie's reads from the count-th on fail (EIO)
    soundReadFails,   // the same for the WAV
    outputWriteFails, // the output's writes from the count-th on fail (EIO)
    outputOverQuota,  // the same with EDQUOT: revision 1.01 takes it for a full disk
    fileSizeLimit,    // no file may grow beyond count bytes
    consoleCloses,    // the console's reader is gone before the first line: every print fails
    fullDisk,         // the output is /dev/full
    fifoWithoutReader,
};

// How the output stands after the run.
constexpr int absent = -1;     // no file of that name
constexpr int unchanged = -2;  // the device or FIFO answered as the output is still there

struct FaultCase {
    const char* name;
    const char* program;
    Fault fault;
    long count;
    int status;
    const char* line;  // what the run prints last; @ stands for the failing file's path
    int records;       // whole frame records in the output, or absent or unchanged
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

constexpr const char* rev103 = TARVCONV_PATH;
constexpr const char* rev101 = TARVCONV101_PATH;

const FaultCase faultCases[] = {
    {"103_movie_header_read_fails", rev103, Fault::movieReadFails, 1, 1, "cannot read @: Input/output error", absent},
    {"101_movie_header_read_fails", rev101, Fault::movieReadFails, 1, 1, "cannot read @: Input/output error", absent},
    // The first frame is cut by the second read: only the header stays.
    {"103_first_frame_read_fails", rev103, Fault::movieReadFails, 2, 1, "cannot read @: Input/output error", 0},
    {"101_first_frame_read_fails", rev101, Fault::movieReadFails, 2, 1, "cannot read @: Input/output error", 0},
    // The third read fails inside the second frame (1.03); 1.01's block of
    // 8192 bytes that ends the first frame already reaches into it.
    {"103_second_frame_read_fails", rev103, Fault::movieReadFails, 3, 1, "cannot read @: Input/output error", 1},
    {"101_second_frame_read_fails", rev101, Fault::movieReadFails, 3, 1, "cannot read @: Input/output error", 0},
    {"103_sound_read_fails", rev103, Fault::soundReadFails, 1, 1, "cannot read @: Input/output error", absent},
    {"101_sound_read_fails", rev101, Fault::soundReadFails, 1, 1, "cannot read @: Input/output error", absent},
    {"103_no_room_for_the_header", rev103, Fault::fileSizeLimit, 0, 1, "cannot write output file @: File too large", absent},
    {"101_no_room_for_the_header", rev101, Fault::fileSizeLimit, 0, 1, "cannot write output file @: File too large", absent},
    {"103_room_for_two_records", rev103, Fault::fileSizeLimit, 14 + 2 * record + 100, 1,
     "cannot write output file @: File too large", 2},
    {"101_room_for_two_records", rev101, Fault::fileSizeLimit, 14 + 2 * record + 100, 1,
     "cannot write output file @: File too large", 2},
    {"103_console_closes", rev103, Fault::consoleCloses, 0, 0, "", frames},
    {"101_console_closes", rev101, Fault::consoleCloses, 0, 0, "", frames},
    {"103_full_disk_before_the_header", rev103, Fault::fullDisk, 0, 1,
     "cannot write output file @: No space left on device", unchanged},
    {"101_full_disk_before_the_header", rev101, Fault::fullDisk, 0, 1, "Disk full", unchanged},
    {"103_fifo_without_reader", rev103, Fault::fifoWithoutReader, 0, 1,
     "cannot write output file @: nothing reads from the FIFO", unchanged},
    {"101_fifo_without_reader", rev101, Fault::fifoWithoutReader, 0, 1,
     "cannot write output file @: nothing reads from the FIFO", unchanged},
    {"103_header_write_fails", rev103, Fault::outputWriteFails, 1, 1, "cannot write output file @: Input/output error",
     absent},
    {"101_header_write_fails", rev101, Fault::outputWriteFails, 1, 1, "cannot write output file @: Input/output error",
     absent},
    {"103_second_record_over_quota", rev103, Fault::outputOverQuota, 3, 1,
     "cannot write output file @: Disk quota exceeded", 1},
    {"101_second_record_over_quota", rev101, Fault::outputOverQuota, 3, 1, "Disk full", 1},
};

// strace fails the chosen reads or writes of one file (a header and each
// record reach the output in one write): a real error, where no test file
// could give one. (The leak check of a sanitized build cannot run under a
// tracer.)
std::vector<std::string> failingCalls(const std::string& path, const char* call, const char* error, long from,
                                      const std::string& program)
{
    std::string injected = std::string("inject=") + call + ":error=" + error + ":when=" + std::to_string(from) + "+";
    return {"-qq", "-o", "/dev/null", "-E", "ASAN_OPTIONS=detect_leaks=0", "-P", path, "-e",
            std::string("trace=") + call, "-e", injected, program};
}

bool straceTraces()
{
    std::string strace = findProgram("strace");
    return !strace.empty() && runProgram(strace, {"-qq", "-o", "/dev/null", "true"}, "").status == 0;
}

// The run of one case: the program forked with the case's limit, the
// answers on its standard input, its console read through a pipe.
struct FaultRun {
    int status;
    std::string printed;
};

FaultRun runFault(const FaultCase& c, const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& answersPath)
{
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int console[2];
    if (pipe2(console, O_CLOEXEC) != 0) return FaultRun{-1, ""};
    int answers = open(answersPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (c.fault == Fault::consoleCloses) close(console[0]);
    pid_t pid = fork();
    if (pid == 0) {
        if (c.fault == Fault::fileSizeLimit) {
            rlimit limit{static_cast<rlim_t>(c.count), static_cast<rlim_t>(c.count)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        dup2(answers, 0);
        dup2(console[1], 1);
        dup2(console[1], 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ChildProcess child(pid);
    close(console[1]);
    close(answers);
    std::string printed;
    char block[4096];
    pollfd console0{console[0], POLLIN, 0};
    while (c.fault != Fault::consoleCloses && poll(&console0, 1, 30000) == 1) {  // a program that hangs is killed below
        ssize_t got = read(console[0], block, sizeof block);
        if (got <= 0) break;
        printed.append(block, static_cast<std::size_t>(got));
    }
    if (c.fault != Fault::consoleCloses) close(console[0]);
    return FaultRun{child.waitForExit(), printed};
}

class Faults : public testing::TestWithParam<FaultCase> {};

TEST_P(Faults, EndWithTheirStatusAndLineAndWholeRecords)
{
    const FaultCase& c = GetParam();
    bool readFault = c.fault == Fault::movieReadFails || c.fault == Fault::soundReadFails;
    bool writeFault = c.fault == Fault::outputWriteFails || c.fault == Fault::outputOverQuota;
    if ((readFault || writeFault) && !straceTraces())
        GTEST_SKIP() << "strace cannot trace here (no ptrace), so no call can be failed";
    Files files;
    std::string output = files.out, failing = files.out;
    if (c.fault == Fault::fullDisk) output = failing = "/dev/full";
    if (c.fault == Fault::fifoWithoutReader) {
        ASSERT_EQ(mkfifo(files.out.c_str(), 0600), 0);
    }
    std::string answers = files.space.path("answers"), typed = answersFor(files, output, c.program);
    writeFileBytes(answers, Bytes(typed.begin(), typed.end()));

    std::string program = c.program;
    std::vector<std::string> arguments{files.movie};
    if (readFault) failing = c.fault == Fault::movieReadFails ? files.movie : files.sound;
    if (readFault || writeFault) {
        const char* error = c.fault == Fault::outputOverQuota ? "EDQUOT" : "EIO";
        arguments = failingCalls(failing, readFault ? "read" : "write", error, c.count, program);
        arguments.push_back(files.movie);
        program = findProgram("strace");
    }
    FaultRun run = runFault(c, program, arguments, answers);

    EXPECT_EQ(run.status, c.status) << run.printed;
    std::string line = c.line;
    if (std::size_t at = line.find('@'); at != std::string::npos) line.replace(at, 1, failing);
    if (c.fault != Fault::consoleCloses) {
        EXPECT_TRUE(endsWith(run.printed, line + "\n")) << line << "\n" << run.printed;
    }
    struct stat info;
    bool exists = lstat(output.c_str(), &info) == 0;
    if (c.records == absent) {
        EXPECT_FALSE(exists);
    }
    if (c.records == unchanged) {
        EXPECT_TRUE(exists && !S_ISREG(info.st_mode));
    }
    if (c.records >= 0) {
        Bytes written = readFileBytes(output);
        EXPECT_TRUE(holdsWholeRecords(written.data(), written.size()));
        EXPECT_EQ(written.size(), 14 + c.records * record);
    }
}

INSTANTIATE_TEST_SUITE_P(BothConverters, Faults, testing::ValuesIn(faultCases),
                         [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The movie's writer stops in the middle of the second frame and never goes
// on. A stop signal ends the run within the grace the read gives the frame,
// with the first record whole; a HUP that the caller ignored (nohup) stays
// ignored.
TEST(StalledInput, AStopSignalEndsAReadThatWaitsForEver)
{
    for (const auto& [program, lastAnswers] : converters) {
        Files files;
        Bytes avi = readFileBytes(files.movie);
        std::remove(files.movie.c_str());
        ASSERT_EQ(mkfifo(files.movie.c_str(), 0600), 0);
        std::string answers = files.space.path("answers"), typed = answersFor(files, files.out, program);
        writeFileBytes(answers, Bytes(typed.begin(), typed.end()));
        int feed = open(files.movie.c_str(), O_RDWR | O_CLOEXEC);  // a writer before the reader comes
        ChildFiles childFiles;
        childFiles.input = answers;
        std::signal(SIGHUP, SIG_IGN);
        ChildProcess converter = startProgram(program, {files.movie}, childFiles);
        std::signal(SIGHUP, SIG_DFL);

        std::size_t secondFrame = avi.size() - (frames - 1) * (8 + height * 640);
        writeAll(feed, avi, 0, secondFrame + 8 + height * 320);
        ASSERT_TRUE(waitUntil([&] { return unreadBytes(feed) == 0 && converter.sleeping(); })) << program;
        converter.signal(SIGHUP);
        converter.signal(SIGTERM);
        EXPECT_EQ(converter.waitForExit(10), 128 + SIGTERM) << program;
        close(feed);
        EXPECT_EQ(readFileBytes(files.out).size(), 14 + record) << program;
    }
}

// A program started with standard descriptors closed: no file it opens
// takes their numbers, so the movie is never read as the answers and no
// message goes into the output.
TEST(ClosedStandardDescriptors, NoFileTakesTheirPlace)
{
    struct Case {
        std::vector<int> closed;
        int status103, status101;
        const char *line103, *line101;
    };
    const Case cases[] = {
        {{0}, 1, 1, "no more answers: the audio file question cannot be answered\n", "Bad file name or number\n"},
        {{1, 2}, 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        for (const auto& [program, lastAnswers] : converters) {
            Files files;
            Bytes movie = readFileBytes(files.movie);
            std::string typed = answersFor(files, files.out, program), answers = files.space.path("answers");
            writeFileBytes(answers, Bytes(typed.begin(), typed.end()));
            int console[2];
            ASSERT_EQ(pipe2(console, O_CLOEXEC), 0);
            int input = open(answers.c_str(), O_RDONLY | O_CLOEXEC);
            pid_t pid = fork();
            if (pid == 0) {
                dup2(input, 0);
                dup2(console[1], 1);
                dup2(console[1], 2);
                for (int fd : c.closed) close(fd);
                execl(program, program, files.movie.c_str(), static_cast<char*>(nullptr));
                _exit(127);
            }
            ChildProcess converter(pid);
            close(input);
            close(console[1]);
            std::string printed;
            char block[4096];
            for (ssize_t got; (got = read(console[0], block, sizeof block)) > 0;) printed.append(block, static_cast<std::size_t>(got));
            close(console[0]);
            bool rev103 = isRevision103(program);
            EXPECT_EQ(converter.waitForExit(), rev103 ? c.status103 : c.status101) << program << "\n" << printed;
            EXPECT_TRUE(endsWith(printed, rev103 ? c.line103 : c.line101)) << program << "\n" << printed;
            EXPECT_EQ(readFileBytes(files.movie), movie);
            Bytes written = readFileBytes(files.out);
            if (c.status103 == 0)
                EXPECT_EQ(written.size(), 14 + frames * record) << program;
            else
                EXPECT_FALSE(fileExists(files.out)) << program;
        }
    }
}

// An answer line of 128 MiB costs no memory: only its first bytes are kept.
TEST(EndlessAnswerLine, MemoryStaysFlat)
{
    constexpr std::size_t lineBytes = 128 << 20;
    constexpr long peakLimitKiB = 64 << 10;
    for (const auto& [program, lastAnswers] : converters) {
        Files files;
        int answers[2];
        ASSERT_EQ(pipe2(answers, O_CLOEXEC), 0);
        pid_t pid = fork();
        if (pid == 0) {
            dup2(answers[0], 0);
            int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            execl(program, program, files.movie.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(answers[0]);
        Bytes line(1 << 20, 'x');
        for (std::size_t sent = 0; sent < lineBytes; sent += line.size()) writeAll(answers[1], line, 0, line.size());
        std::string rest = "\n" + answersFor(files, files.out, program).substr(2);  // the confirmation's line ends
        writeAll(answers[1], Bytes(rest.begin(), rest.end()), 0, rest.size());
        close(answers[1]);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << program << ": status " << status;
        EXPECT_LT(usage.ru_maxrss, peakLimitKiB) << program << ": peak of " << usage.ru_maxrss << " KiB";
        EXPECT_EQ(readFileBytes(files.out).size(), 14 + frames * record) << program;
    }
}

// A FIFO that nothing reads, answered as the output or given to tarvplay
// for its WAV: the open fails at once with the reason, and the FIFO stays.
TEST(FifoOutput, WithoutAReaderFailsAtOnce)
{
    Files files;
    ProgramResult converted = runProgram(TARVCONV_PATH, {files.movie}, answersFor(files, files.out, TARVCONV_PATH));
    ASSERT_EQ(converted.status, 0) << converted.output;
    std::string fifo = files.space.path("sound-out.wav");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ProgramResult played = runProgram(TARVPLAY_PATH, {"--wav", fifo, files.out}, "", 10);
    EXPECT_EQ(played.status, 1);
    EXPECT_EQ(played.output, "cannot write output file " + fifo + ": nothing reads from the FIFO\n");
    struct stat info;
    EXPECT_TRUE(lstat(fifo.c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
}

// A stop signal in the dialog removes the output only when it is the
// regular file the program emptied: a FIFO answered as the output stays.
TEST(StopSignalInTheDialog, LeavesWhatTheProgramDidNotMake)
{
    Files files;
    ASSERT_EQ(mkfifo(files.out.c_str(), 0600), 0);
    int reader = open(files.out.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int answers[2];
    ASSERT_EQ(pipe2(answers, O_CLOEXEC), 0);
    ChildFiles childFiles;
    childFiles.inputFd = answers[0];
    ChildProcess converter = startProgram(TARVCONV_PATH, {files.movie}, childFiles);
    close(answers[0]);
    std::string typed = "y\n" + files.sound + "\n" + files.out + "\n";  // the dithering answer never comes
    writeAll(answers[1], Bytes(typed.begin(), typed.end()), 0, typed.size());
    ASSERT_TRUE(waitUntil([&] { return unreadBytes(answers[1]) == 0 && converter.sleeping(); }));
    converter.signal(SIGINT);
    EXPECT_EQ(converter.waitForExit(), 128 + SIGINT);
    close(answers[1]);
    close(reader);
    struct stat info;
    EXPECT_TRUE(lstat(files.out.c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
}

}  // namespace

namespace {

// An X display that takes the connection and never answers: the preview
// gives up on it after its wait, and the conversion runs as without one.
TEST(SilentDisplay, TheConversionRunsWithoutAWindow)
{
    int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int display = 50;
    for (;; ++display) {
        ASSERT_LT(display, 100) << "no free port for a display";
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(6000 + display));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
    }
    ASSERT_EQ(listen(server, 4), 0);
    Files files;
    std::string answers = files.space.path("answers"), typed = answersFor(files, files.out, TARVCONV_PATH);
    writeFileBytes(answers, Bytes(typed.begin(), typed.end()));
    ChildFiles childFiles;
    childFiles.input = answers;
    std::string saved = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    setenv("DISPLAY", ("127.0.0.1:" + std::to_string(display)).c_str(), 1);
    ChildProcess converter = startProgram(TARVCONV_PATH, {files.movie}, childFiles);
    if (saved.empty())
        unsetenv("DISPLAY");
    else
        setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_EQ(converter.waitForExit(20), 0);
    close(server);
    EXPECT_EQ(readFileBytes(files.out).size(), 14 + frames * record);
}

}  // namespace
