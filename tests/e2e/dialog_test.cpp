// The console dialog of tarvconv up to the confirmation, line for line.

#include "support/movie_fixture.h"
#include "support/program_run.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const std::string banner = "\nAVI to Tarvex converter V1.03\nOnly uncompressed 15-bit RGB videos are supported.\n\n";

std::string headerLines(const std::string& path, const std::string& values)
{
    return banner + "input file: " + path + "\n\n" + values;
}

ProgramResult convertWith(const std::vector<std::string>& arguments, const std::string& answers)
{
    return runProgram(TARVCONV_PATH, arguments, answers);
}

std::string writeMovie(const ScratchFolder& space, const MovieHeader& header, const std::string& name = "movie.avi")
{
    std::string path = space.path(name);
    writeFileBytes(path, simpleMovie(header, {}));
    return path;
}

TEST(Dialog, AcceptedMovieAndNoAtTheConfirmation)
{
    ScratchFolder space;
    MovieHeader header;
    header.frames = 70000;  // above 16 bits: printed in full
    std::string movie = writeMovie(space, header);
    ProgramResult result = convertWith({movie}, "n\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, headerLines(movie, "FPS:  25\nFrames:  70000\nHorizontal Resolution:  320\n"
                                                "Vertical Resolution:  200\nbit depth: 15/16\n"
                                                "Is this correct (y/n) "));
}

TEST(Dialog, ConfirmationAnswers)
{
    ScratchFolder space;
    std::string movie = writeMovie(space, MovieHeader{});
    const std::string endings[] = {"n\n", "N\n", "   n\n", "n,more text\n", "\"N\"\n"};
    for (const std::string& answer : endings) {
        ProgramResult result = convertWith({movie}, answer);
        EXPECT_EQ(result.status, 0) << answer;
        EXPECT_EQ(result.output.find("audio file"), std::string::npos) << answer;
    }
    const std::string goingOn[] = {"\n", "y\n", "no\n", "n \n"};
    for (const std::string& answer : goingOn) {
        ProgramResult result = convertWith({movie}, answer);
        EXPECT_NE(result.output.find("Is this correct (y/n) audio file (must be 8-bit uncompressed WAV)\n"),
                  std::string::npos)
            << answer;
    }
}

struct Rejection {
    const char* name;
    MovieHeader header;
    const char* values;  // everything printed after the blank line behind the path
};

TEST(Dialog, RejectedMoviesEndWithStatusOne)
{
    auto header = [](int width, int height, std::int16_t depth) {
        MovieHeader h;
        h.width = width;
        h.height = height;
        h.bitDepth = depth;
        return h;
    };
    const Rejection table[] = {
        {"width 160", header(160, 200, 16),
         "FPS:  25\nFrames:  1\nHorizontal Resolution:  160\n"
         "horizontal resolutions other than 320 are not supported!\n"},
        {"width 640", header(640, 200, 16),
         "FPS:  25\nFrames:  1\nHorizontal Resolution:  640\n"
         "horizontal resolutions other than 320 are not supported!\n"},
        {"height 217", header(320, 217, 16),
         "FPS:  25\nFrames:  1\nHorizontal Resolution:  320\nVertical Resolution:  217\n"
         "vertical resolutions greater than 216 are not supported!\n"},
        {"depth 24", header(320, 216, 24),
         "FPS:  25\nFrames:  1\nHorizontal Resolution:  320\nVertical Resolution:  216\n"
         "bit depth: 24\n24-bits not supported!\n"},
    };
    ScratchFolder space;
    for (const Rejection& rejection : table) {
        std::string movie = writeMovie(space, rejection.header);
        ProgramResult result = convertWith({movie}, "y\n");
        EXPECT_EQ(result.status, 1) << rejection.name;
        EXPECT_EQ(result.output, headerLines(movie, rejection.values)) << rejection.name;
    }
}

TEST(Dialog, OtherDepthsLeaveTheLineOpenAndHeightZeroPasses)
{
    ScratchFolder space;
    for (std::int16_t depth : {8, 15, 32}) {
        MovieHeader header;
        header.height = 0;
        header.bitDepth = depth;
        std::string movie = writeMovie(space, header);
        ProgramResult result = convertWith({movie}, "n\n");
        EXPECT_EQ(result.status, 0);
        EXPECT_NE(result.output.find("Vertical Resolution:  0\nbit depth: Is this correct (y/n) "), std::string::npos)
            << depth;
    }
}

TEST(Dialog, NotRiffMissingFileAndNoArguments)
{
    ScratchFolder space;
    std::string text = space.path("notes.txt"), missing = space.path("missing.avi");
    writeFileBytes(text, Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0});
    const std::string refusal = "The specified file doesn't have a RIFF header!\n";
    for (const std::string& path : {text, missing}) {
        ProgramResult result = convertWith({path}, "");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, headerLines(path, refusal));
    }
    EXPECT_FALSE(fileExists(missing));
    ProgramResult none = convertWith({}, "");
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.output, headerLines("", refusal));
}

TEST(Dialog, ArgumentsJoinIntoOnePath)
{
    ScratchFolder space;
    std::string movie = writeMovie(space, MovieHeader{}, "my movie.avi");
    ProgramResult result = convertWith({space.path("my"), "movie.avi"}, "n\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.output.find("input file: " + movie + "\n\nFPS:  25\n"), std::string::npos);
}

TEST(Dialog, FrameRates)
{
    struct Case {
        std::int32_t microseconds;
        const char* printed;  // nullptr: refused
    };
    const Case table[] = {
        {40000, "FPS:  25\n"}, {80000, "FPS:  12\n"}, {33367, "FPS:  30\n"}, {31, "FPS:  32258\n"},
        {1999999, "FPS:  1\n"}, {0, nullptr}, {-40000, nullptr}, {30, nullptr}, {2000000, nullptr},
    };
    ScratchFolder space;
    for (const Case& c : table) {
        MovieHeader header;
        header.microsecondsPerFrame = c.microseconds;
        std::string movie = writeMovie(space, header);
        ProgramResult result = convertWith({movie}, "n\n");
        if (c.printed) {
            EXPECT_EQ(result.status, 0) << c.microseconds;
            EXPECT_NE(result.output.find(c.printed), std::string::npos) << c.microseconds;
        } else {
            EXPECT_EQ(result.status, 1) << c.microseconds;
            EXPECT_NE(result.output.find("unusable frame rate: " + std::to_string(c.microseconds)), std::string::npos)
                << result.output;
            EXPECT_EQ(result.output.find("Frames:"), std::string::npos);
        }
    }
}

}  // namespace
