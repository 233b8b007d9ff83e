// tarvconv on a real terminal (a pseudo-terminal): the "? " marks, the quit
// key read without waiting, and the terminal's mode left as it was.

#include "support/movie_fixture.h"
#include "support/program_run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct TerminalRun {
    int status;
    std::string screen;
    termios before, after;
};

std::size_t countMarks(const std::string& screen)
{
    std::size_t marks = 0;
    for (std::size_t at = screen.find("? "); at != std::string::npos; at = screen.find("? ", at + 2)) ++marks;
    return marks;
}

// Types each answer when its "? " has appeared, as a user would; the last
// answer goes with whatever keys follow it.
TerminalRun runOnTerminal(const std::string& movie, const std::vector<std::string>& answers)
{
    int master, slave;
    TerminalRun run{};
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return run;
    tcgetattr(slave, &run.before);
    pid_t child = fork();
    if (child == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        close(master);
        close(slave);
        execl(TARVCONV_PATH, TARVCONV_PATH, movie.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(slave);  // the child's end closes with the child, so reads see the end
    char block[4096];
    std::size_t answered = 0;
    for (;;) {
        pollfd readable{master, POLLIN, 0};
        if (poll(&readable, 1, 10000) != 1) break;
        ssize_t got = read(master, block, sizeof block);
        if (got <= 0) break;
        run.screen.append(block, static_cast<std::size_t>(got));
        for (std::size_t marks = countMarks(run.screen); answered < std::min(marks, answers.size()); ++answered)
            if (write(master, answers[answered].data(), answers[answered].size()) < 0) break;
    }
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    tcgetattr(master, &run.after);
    close(master);
    return run;
}

bool sameMode(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

TEST(Terminal, QuitKeyTypedAheadAndTheModeRestored)
{
    Workspace space = makeWorkspace();
    std::string movie = space.path("movie.avi"), sound = space.path("sound.wav"), out = space.path("out.trv");
    MovieHeader header;
    header.height = 4;
    header.frames = 50;
    writeFileBytes(movie, simpleMovie(header, std::vector<Picture>(50, patternPicture(4, 1))));
    writeFileBytes(sound, wavFile(8000, 1, Bytes(100, 0x80)));

    TerminalRun quit = runOnTerminal(movie, {"y\n", sound + "\n", out + "\n", "y\nq"});
    EXPECT_EQ(quit.status, 0) << quit.screen;
    EXPECT_EQ(readFileBytes(out).size(), 14u);  // the key was waiting before the first chunk
    EXPECT_TRUE(sameMode(quit.before, quit.after));
    // The terminal echoes each answer behind its mark.
    EXPECT_NE(quit.screen.find("Is this correct (y/n) ? y\r\naudio file"), std::string::npos) << quit.screen;
    EXPECT_NE(quit.screen.find("enable dithering (y/n) ? y\r\n"), std::string::npos) << quit.screen;

    TerminalRun whole = runOnTerminal(movie, {"y\n", sound + "\n", out + "\n", "y\nQ"});
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(readFileBytes(out).size(), 14u + 50u * (4 * 240 + 320));
    EXPECT_TRUE(sameMode(whole.before, whole.after));
}

}  // namespace
