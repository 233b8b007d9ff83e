// The AVI header reader on its own: what it read and why it stopped come
// back as values, so any caller decides what to print.

#include "avi/avi_header.h"

#include "riff/riff_writer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>

namespace {

struct ReadCase {
    const char* name;
    MovieHeader movie;
    AviFailureKind kind;
    const char* text;
    std::size_t mainHeaders;
    bool formatRead;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

MovieHeader movieWith(void (*change)(MovieHeader&))
{
    MovieHeader movie;
    change(movie);
    return movie;
}

const ReadCase readCases[] = {
    {"ordinary", MovieHeader{}, AviFailureKind::none, "", 1, true},
    {"height -1", movieWith([](MovieHeader& m) { m.height = -1; }), AviFailureKind::none, "", 1, true},
    {"no frame rate", movieWith([](MovieHeader& m) { m.microsecondsPerFrame = 0; }), AviFailureKind::unusableFrameRate,
     "unusable frame rate: 0 microseconds per frame is not 1 to 32767 frames per second!", 1, false},
    {"640 wide", movieWith([](MovieHeader& m) { m.width = 640; }), AviFailureKind::unsupportedWidth,
     "horizontal resolutions other than 320 are not supported!", 1, false},
    {"217 high", movieWith([](MovieHeader& m) { m.height = 217; }), AviFailureKind::unsupportedHeight,
     "vertical resolutions greater than 216 are not supported!", 1, false},
    {"24 bits", movieWith([](MovieHeader& m) { m.bitDepth = 24; }), AviFailureKind::unsupportedDepth,
     "24-bits not supported!", 1, true},
};

class ReadAviHeader : public testing::TestWithParam<ReadCase> {};

AviHeader readFromMemory(Bytes bytes)
{
    ByteFile avi{};
    adoptStream(avi, fmemopen(bytes.data(), bytes.size(), "rb"), "movie in memory");
    AviHeader header = readAviHeader(avi);
    closeFile(avi);
    return header;
}

TEST_P(ReadAviHeader, ValuesOrAFailure)
{
    const ReadCase& c = GetParam();
    RiffBuilder riff;
    beginMovie(riff, c.movie);
    AviHeader header = readFromMemory(finishRiff(riff));
    EXPECT_EQ(header.failure.kind, c.kind);
    EXPECT_EQ(header.failure.text, c.text);
    EXPECT_EQ(header.mainHeaders.size(), c.mainHeaders);
    EXPECT_EQ(header.formatRead, c.formatRead);
    if (c.kind != AviFailureKind::none) return;
    EXPECT_EQ(header.video.frameRate, 25);
    EXPECT_EQ(header.video.height, c.movie.height);
    EXPECT_EQ(header.video.bitDepth, 16);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ReadAviHeader, testing::ValuesIn(readCases),
                         [](const testing::TestParamInfo<ReadCase>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(ReadAviHeaderEnds, NoRiffAndNoVideoStream)
{
    EXPECT_EQ(readFromMemory(Bytes{'R', 'I', 'F'}).failure.kind, AviFailureKind::noRiffHeader);
    RiffBuilder riff;
    beginRiff(riff, "AVI ");
    beginList(riff, "hdrl");
    addChunk(riff, "avih", mainHeaderData(MovieHeader{}));
    endList(riff);
    AviHeader header = readFromMemory(finishRiff(riff));
    EXPECT_EQ(header.failure.kind, AviFailureKind::noVideoStream);
    EXPECT_EQ(header.mainHeaders.size(), 1u);
}

}  // namespace
