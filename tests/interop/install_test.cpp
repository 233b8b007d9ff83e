// cmake --install puts the programs and their manual pages in place, and the
// installed tarvmake converts a clip from there.

#include "interop/media.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace testsupport;

namespace {

using Install = WithScratchFolder<>;

TEST_F(Install, ProgramsAndManualPagesInPlace)
{
    std::string prefix = folder + "/prefix";
    ProgramResult installed = runProgram(CMAKE_COMMAND, {"--install", BUILD_DIR, "--prefix", prefix}, "");
    ASSERT_EQ(installed.status, 0) << installed.output;
    for (const char* page : {"tarvconv", "tarvconv101", "tarvmake", "tarvplay"}) {
        SCOPED_TRACE(page);
        std::string path = prefix + "/share/man/man1/" + page + ".1";
        ASSERT_TRUE(fileExists(path));
        ProgramResult lint = runProgram("/usr/bin/env", {"groff", "-man", "-ww", "-z", "-Tutf8", path}, "");
        EXPECT_EQ(lint.status, 0);
        EXPECT_EQ(lint.output, "") << "groff warns about the page";
    }

    ProgramResult made = runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x200:rate=25", "-t", "0.2", "-c:v",
                                    "mpeg4", folder + "/clip.mkv"});
    ASSERT_EQ(made.status, 0) << made.output;
    ProgramResult run = runProgram("/usr/bin/env",
                                   {"-u", "TARVCONV", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "TMPDIR=" + folder,
                                    "PATH=/usr/bin:/bin", prefix + "/bin/tarvmake", folder + "/clip.mkv",
                                    folder + "/clip.trv"},
                                   "");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readTarvexLayout(readFileBytes(folder + "/clip.trv")).records, 5);
}

}  // namespace
