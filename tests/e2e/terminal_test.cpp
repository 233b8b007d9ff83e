// tarvconv on a real terminal (a pseudo-terminal): the "? " marks, the quit
// key read without waiting, and the terminal's mode left as it was.

#include "support/movie_fixture.h"
#include "support/program_run.h"
#include "support/terminal_session.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

struct TerminalRun {
    int status;
    std::string screen;
    termios before, after;
};

// Types each answer when its "? " has appeared, as a user would; the last
// answer goes with whatever keys follow it.
TerminalRun runOnTerminal(const std::string& movie, const std::vector<std::string>& answers)
{
    TerminalSession session(TARVCONV_PATH, {movie});
    for (std::size_t answered = 0; answered < answers.size(); ++answered) {
        if (!session.waitFor("? ", answered + 1)) break;
        session.type(answers[answered]);
    }
    session.readToEnd();
    int status = session.process().waitForExit();
    return TerminalRun{status, session.printed(), session.modeAtStart, session.mode()};
}

TEST(Terminal, QuitKeyTypedAheadAndTheModeRestored)
{
    ScratchFolder space;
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
