// The header walk over the shapes of AVI that writers produce.

#include "support/movie_fixture.h"
#include "support/program_run.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Builds "RIFF AVI " with the caller's chunks; the walk is judged by what
// it prints before the confirmation question.
struct WalkCase {
    const char* name;
    void (*build)(RiffBuilder&, const MovieHeader&);
    const char* expectedTail;
    int status;
};

Bytes bytesOf(std::size_t n, std::uint8_t value) { return Bytes(n, value); }

const char* const accepted = "bit depth: 15/16\nIs this correct (y/n) ";
const char* const noVideo = "no video stream: the file ends before a video stream format\n";

const WalkCase walkCases[] = {
    {"audio stream first",
     [](RiffBuilder& riff, const MovieHeader& header) {
         beginList(riff, "hdrl");
         addChunk(riff, "avih", mainHeaderData(header));
         beginList(riff, "strl");
         addChunk(riff, "strh", streamHeaderData("auds"));
         Bytes wavFormat = bytesOf(16, 0);
         wavFormat[14] = 24;  // an audio format's bit field where a depth would stand
         addChunk(riff, "strf", wavFormat);
         endList(riff);
         beginList(riff, "strl");
         addChunk(riff, "strh", streamHeaderData("vids"));
         addChunk(riff, "strf", videoFormatData(header));
     },
     accepted, 0},
    {"odd-sized chunks with their pad byte",
     [](RiffBuilder& riff, const MovieHeader& header) {
         addChunk(riff, "JUNK", bytesOf(13, 'x'));
         beginList(riff, "hdrl");
         addChunk(riff, "avih", mainHeaderData(header));
         addChunk(riff, "strn", bytesOf(1, 'v'));
         addChunk(riff, "strh", streamHeaderData("vids"));
         addChunk(riff, "strf", videoFormatData(header));
     },
     accepted, 0},
    {"a video stream header followed by another chunk",
     [](RiffBuilder& riff, const MovieHeader& header) {
         addChunk(riff, "avih", mainHeaderData(header));
         addChunk(riff, "strh", streamHeaderData("vids"));
         addChunk(riff, "JUNK", bytesOf(4, 0));
         MovieHeader deep = header;
         deep.bitDepth = 24;  // skipped: it does not follow its stream header
         addChunk(riff, "strf", videoFormatData(deep));
         addChunk(riff, "strh", streamHeaderData("vids"));
         addChunk(riff, "strf", videoFormatData(header));
     },
     accepted, 0},
    {"header chunks of 32 KiB and more stay in step",
     [](RiffBuilder& riff, const MovieHeader& header) {
         Bytes mainHeader = mainHeaderData(header);
         mainHeader.resize(40000, 0);
         addChunk(riff, "avih", mainHeader);
         Bytes streamHeader = streamHeaderData("vids");
         streamHeader.resize(33000, 0);
         addChunk(riff, "strh", streamHeader);
         addChunk(riff, "strf", videoFormatData(header));
     },
     accepted, 0},
    {"a file that ends before the video format",
     [](RiffBuilder& riff, const MovieHeader& header) {
         addChunk(riff, "avih", mainHeaderData(header));
         addChunk(riff, "strh", streamHeaderData("vids"));
     },
     noVideo, 1},
    {"an empty RIFF", [](RiffBuilder&, const MovieHeader&) {}, noVideo, 1},
    {"a video format without a main header",
     [](RiffBuilder& riff, const MovieHeader& header) {
         addChunk(riff, "strh", streamHeaderData("vids"));
         addChunk(riff, "strf", videoFormatData(header));
     },
     "bit depth: 15/16\nno main header: the movie's width and height are unknown\n", 1},
};

TEST(AviWalk, WriterShapes)
{
    ScratchFolder space;
    MovieHeader header;
    for (const WalkCase& c : walkCases) {
        RiffBuilder riff;
        beginRiff(riff, "AVI ");
        c.build(riff, header);
        std::string movie = space.path("walk.avi");
        writeFileBytes(movie, finishRiff(riff));
        ProgramResult result = runProgram(TARVCONV_PATH, {movie}, "n\n");
        std::string tail = c.expectedTail;
        ASSERT_GE(result.output.size(), tail.size()) << c.name;
        EXPECT_EQ(result.output.substr(result.output.size() - tail.size()), tail) << c.name << ":\n" << result.output;
        EXPECT_EQ(result.status, c.status) << c.name;
    }
}

TEST(AviWalk, WavGivenAsTheMovieHasNoVideoStream)
{
    ScratchFolder space;
    std::string sound = space.path("sound.wav");
    writeFileBytes(sound, wavFile(8000, 1, Bytes(1001, 0x80)));
    ProgramResult result = runProgram(TARVCONV_PATH, {sound}, "y\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output.substr(result.output.size() - std::string(noVideo).size()), noVideo);
}

}  // namespace
