#include "platform/byte_file.h"

#include "support/program_run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace testsupport;

namespace {

TEST(FindIgnoringCase, CapitalisedPathsFindTheirFiles)
{
    ScratchFolder scratch;
    const std::string& root = scratch.folder;
    for (const char* folder : {"/Movies", "/Movies/old", "/movies2"}) mkdir((root + folder).c_str(), 0755);
    for (const char* file : {"/Movies/Clip.avi", "/Movies/old/a.avi", "/Movies/old/A.avi", "/movies2/CLIP.AVI"})
        writeFileBytes(root + file, Bytes{1});

    struct Case {
        std::string path, found;
    };
    const Case table[] = {
        {root + "/Movies/Clip.avi", root + "/Movies/Clip.avi"},     // an exact match first
        {root + "/MOVIES/CLIP.AVI", root + "/Movies/Clip.avi"},
        {root + "/MOVIES2/CLIP.AVI", root + "/movies2/CLIP.AVI"},
        {root + "/MOVIES/OLD/A.AVI", root + "/Movies/old/A.avi"},   // two match: the first in byte order
        {root + "/MOVIES//CLIP.AVI", root + "/Movies/Clip.avi"},
        {root + "/MISSING/CLIP.AVI", root + "/MISSING/CLIP.AVI"},  // no match: kept as written
        {"", ""},
    };
    for (const Case& c : table) EXPECT_EQ(findIgnoringCase(c.path), c.found) << c.path;
}

}  // namespace
