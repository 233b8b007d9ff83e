// tarvconv101 on a pseudo-terminal: the error stop asks for a key and waits
// for it, and "q" typed on the terminal ends the conversion; both leave the
// terminal as they found it.

#include "expected_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct TerminalRun {
    pid_t child;
    int terminal;
    std::string printed;
};

TerminalRun startOnTerminal(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv{const_cast<char*>(TARVCONV101_PATH)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    TerminalRun run{-1, -1, ""};
    run.child = forkpty(&run.terminal, nullptr, nullptr, nullptr);
    if (run.child == 0) {
        unsetenv("DISPLAY");
        execv(argv[0], argv.data());
        _exit(127);
    }
    return run;
}

// Reads what the program prints until text has appeared (false after 10 s).
bool waitFor(TerminalRun& run, const std::string& text)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (run.printed.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > until) return false;
        pollfd ready{run.terminal, POLLIN, 0};
        if (poll(&ready, 1, 100) != 1) continue;
        char block[4096];
        ssize_t got = read(run.terminal, block, sizeof block);
        if (got <= 0) return false;
        run.printed.append(block, static_cast<std::size_t>(got));
    }
    return true;
}

void type(const TerminalRun& run, const std::string& keys)
{
    ASSERT_EQ(write(run.terminal, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

// The exit status, or -1 when the program has not ended within 10 s.
int exitStatus(const TerminalRun& run)
{
    for (int i = 0; i < 100; ++i) {
        int status;
        if (waitpid(run.child, &status, WNOHANG) == run.child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        usleep(100000);
    }
    kill(run.child, SIGKILL);
    return -1;
}

bool stillRunning(const TerminalRun& run)
{
    usleep(300000);
    return waitpid(run.child, nullptr, WNOHANG) == 0;
}

TEST(Tarvconv101OnATerminal, ErrorStopWaitsForAKey)
{
    TerminalRun run = startOnTerminal({});
    ASSERT_TRUE(waitFor(run, "Bad file name or number\r\nHit any key to return to system\r\n")) << run.printed;
    EXPECT_TRUE(stillRunning(run));
    type(run, "x");
    EXPECT_EQ(exitStatus(run), 1);
    close(run.terminal);
}

TEST(Tarvconv101OnATerminal, CtrlCDuringTheWaitPutsTheTerminalBack)
{
    TerminalRun run = startOnTerminal({});
    termios before;
    ASSERT_EQ(tcgetattr(run.terminal, &before), 0);
    ASSERT_TRUE(waitFor(run, "Hit any key to return to system\r\n")) << run.printed;
    kill(run.child, SIGINT);
    EXPECT_EQ(exitStatus(run), 128 + SIGINT);
    termios after;
    ASSERT_EQ(tcgetattr(run.terminal, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag) << "the terminal's mode is put back";
    close(run.terminal);
}

TEST(Tarvconv101OnATerminal, QuitKeyTypedOnTheTerminal)
{
    std::string folder = makeScratchFolder();
    MovieHeader header;
    header.height = 10;
    header.frames = 1000;
    std::string avi = folder + "/movie.avi", wav = folder + "/sound.wav", out = folder + "/out.trv";
    ASSERT_TRUE(writeFileBytes(avi, simpleMovie(header, {evenPicture(10, 25)})));
    // Holes of zero bytes, walked as empty chunks far longer than the test waits for the key.
    ASSERT_EQ(truncate(avi.c_str(), std::int64_t{1} << 36), 0);
    ASSERT_TRUE(writeFileBytes(wav, wavFile(8000, 1, noise(400, 26))));

    TerminalRun run = startOnTerminal({avi});
    termios before;
    ASSERT_EQ(tcgetattr(run.terminal, &before), 0);
    ASSERT_TRUE(waitFor(run, "Is this correct (y/n) ? "));
    type(run, "y\r");
    ASSERT_TRUE(waitFor(run, "? "));
    type(run, wav + "\r");
    ASSERT_TRUE(waitFor(run, "output file ? "));
    type(run, out + "\r");
    for (int i = 0; i < 100 && readFileBytes(out).size() < 14 + 2400 + 320; ++i) usleep(50000);
    EXPECT_TRUE(stillRunning(run));
    type(run, "Q");
    EXPECT_TRUE(stillRunning(run)) << "Q is not the quit key";
    type(run, "q");
    EXPECT_EQ(exitStatus(run), 0);
    EXPECT_EQ(readFileBytes(out).size(), 14u + 2400 + 320) << "one whole record";
    termios after;
    ASSERT_EQ(tcgetattr(run.terminal, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag) << "the terminal's mode is put back";
    close(run.terminal);
    std::remove(avi.c_str());
}

}  // namespace
