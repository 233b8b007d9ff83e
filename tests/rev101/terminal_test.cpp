// tarvconv101 on a pseudo-terminal: the error stop asks for a key and waits
// for it, and "q" typed on the terminal ends the conversion; both leave the
// terminal as they found it.

#include "expected_output.h"
#include "support/terminal_session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace testsupport;

namespace {

// The program has set the terminal to single keys and sleeps: it waits for
// a key. False when it ends instead.
bool waitsForAKey(TerminalSession& session)
{
    return waitUntil([&] { return !session.process().running() || (session.inKeyMode() && session.process().sleeping()); }) &&
           session.process().running();
}

TEST(Tarvconv101OnATerminal, ErrorStopWaitsForAKey)
{
    TerminalSession session(TARVCONV101_PATH, {});
    ASSERT_TRUE(session.waitFor("Bad file name or number\r\nHit any key to return to system\r\n")) << session.printed();
    EXPECT_TRUE(waitsForAKey(session));
    session.type("x");
    EXPECT_EQ(session.process().waitForExit(), 1);
    EXPECT_TRUE(sameMode(session.mode(), session.modeAtStart)) << "the terminal's mode is put back";
}

TEST(Tarvconv101OnATerminal, CtrlCDuringTheWaitPutsTheTerminalBack)
{
    TerminalSession session(TARVCONV101_PATH, {});
    ASSERT_TRUE(session.waitFor("Hit any key to return to system\r\n")) << session.printed();
    ASSERT_TRUE(waitsForAKey(session));
    session.process().signal(SIGINT);
    EXPECT_EQ(session.process().waitForExit(), 128 + SIGINT);
    EXPECT_TRUE(sameMode(session.mode(), session.modeAtStart)) << "the terminal's mode is put back";
}

TEST(Tarvconv101OnATerminal, QuitKeyTypedOnTheTerminal)
{
    ScratchFolder folder;
    MovieHeader header;
    header.height = 10;
    header.frames = 1000;
    std::string avi = folder.path("movie.avi"), wav = folder.path("sound.wav"), out = folder.path("out.trv");
    ASSERT_TRUE(writeFileBytes(avi, simpleMovie(header, {evenPicture(10, 25)})));
    // Holes of zero bytes, walked as empty chunks far longer than the test takes.
    ASSERT_EQ(truncate(avi.c_str(), std::int64_t{1} << 36), 0);
    ASSERT_TRUE(writeFileBytes(wav, wavFile(8000, 1, noise(400, 26))));

    TerminalSession session(TARVCONV101_PATH, {avi});
    ASSERT_TRUE(session.waitFor("Is this correct (y/n) ? "));
    session.type("y\r");
    ASSERT_TRUE(session.waitFor("? ", 2));
    session.type(wav + "\r");
    ASSERT_TRUE(session.waitFor("output file ? "));
    session.type(out + "\r");
    const std::size_t oneRecord = 14 + 2400 + 320;
    ASSERT_TRUE(waitUntil([&] { return readFileBytes(out).size() >= oneRecord && session.inKeyMode(); }));
    // Each key is read at the next chunk: a walk that reads the second Q
    // went on after the first.
    for (int i = 0; i < 2; ++i) {
        session.type("Q");
        EXPECT_TRUE(session.keysTaken()) << "Q is not the quit key";
    }
    session.type("q");
    EXPECT_EQ(session.process().waitForExit(), 0);
    EXPECT_EQ(readFileBytes(out).size(), oneRecord) << "one whole record";
    EXPECT_TRUE(sameMode(session.mode(), session.modeAtStart)) << "the terminal's mode is put back";
}

}  // namespace
