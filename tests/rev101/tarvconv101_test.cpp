// tarvconv101 run for real: movies and sounds written here, the answers
// "y", the WAV and the output on standard input, every output byte compared.

#include "expected_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace testsupport;

namespace {

class Tarvconv101 : public testing::Test {
protected:
    // The frame screen stays memory: no window opens during these runs.
    static void SetUpTestSuite()
    {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) unsetenv(name);
    }

    ScratchFolder scratch;
    std::string folder = scratch.folder;
    std::string out = folder + "/out.trv";

    std::string write(const std::string& name, const Bytes& bytes)
    {
        std::string path = folder + "/" + name;
        EXPECT_TRUE(writeFileBytes(path, bytes));
        return path;
    }

    static ProgramResult run101(const std::vector<std::string>& arguments, const std::string& answers)
    {
        return runProgram(TARVCONV101_PATH, arguments, answers);
    }

    std::string answers(const std::string& wav) const { return "y\n" + wav + "\n" + out + "\n"; }

    // Converts with both revisions (dithering off for 1.03) and expects both files to be `expected`.
    void expectBothRevisions(const std::string& avi, const std::string& wav, const Bytes& expected)
    {
        ProgramResult old = run101({avi}, answers(wav));
        ASSERT_EQ(old.status, 0) << old.output;
        EXPECT_EQ(firstDifference(expected, readFileBytes(out)), "") << "tarvconv101";
        ProgramResult newer = runProgram(TARVCONV_PATH, {avi}, answers(wav) + "n\n");
        ASSERT_EQ(newer.status, 0) << newer.output;
        EXPECT_EQ(firstDifference(expected, readFileBytes(out)), "") << "tarvconv";
    }
};

std::string lastLine(std::string printed)
{
    if (!printed.empty() && printed.back() == '\n') printed.pop_back();
    return printed.substr(printed.rfind('\n') + 1);  // from the start when there is no line end
}

TEST_F(Tarvconv101, MonoRecordsOf200LinesFromACapitalisedPath)
{
    MovieHeader header;
    header.frames = 2;
    std::vector<Picture> frames{evenPicture(200, 1), evenPicture(200, 2)};
    std::string avi = write("movie.avi", simpleMovie(header, frames));
    Bytes wav = wavFile(22050, 1, noise(1000, 3));  // ends inside the second frame's samples
    std::string wavPath = write("sound.wav", wav);

    ProgramResult result = run101({"   " + lowerCase(avi)}, "y,more\ny\n" + wavPath + "\n" + out + "\n");
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, "\nAVI to Tarvex converter V1.01\n"
                             "Only uncompressed 15-bit RGB videos are supported.\n\n"
                             "input file: " + upperCase(avi) + "\n\n"
                             "FPS:  25 \nFrames:  2 \nHorizontal Resolution:  320 \nVertical Resolution:  200 \n"
                             "bit depth: 15/16\nIs this correct (y/n) Redo from start\n"
                             "audio file (must be 8-bit uncompressed WAV)\n"
                             "samplerate:  22050 \nchannels:  1 \noutput file ");

    Bytes expected = expectedFileHeader(882, 162, 1, 200);
    for (int f = 0; f < 2; ++f) {
        append(expected, codedPicture(truncatedPicture(frames[f]), 200));
        append(expected, expectedAudio(wav, f, 882, false));
    }
    EXPECT_EQ(expected.size(), 14 + 2 * (200 * 240 + 882u));
    EXPECT_EQ(firstDifference(expected, readFileBytes(out)), "");
}

TEST_F(Tarvconv101, EvenComponentsGiveTarvconvsBytes)
{
    struct Case {
        const char* what;
        int height, microseconds, rate, channels, samples, period;
        bool topDown;
    };
    const Case table[] = {
        {"stereo, 216 lines", 216, 40000, 22050, 2, 882, 162, false},
        {"exactly 4096 stereo samples, rows stored top row first", 10, 200000, 20480, 2, 4096, 174, true},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        MovieHeader header;
        header.height = c.height;
        header.microsecondsPerFrame = c.microseconds;
        header.frames = 2;
        header.topDown = c.topDown;
        std::vector<Picture> frames{evenPicture(c.height, 4), evenPicture(c.height, 5)};
        std::string avi = write("movie.avi", simpleMovie(header, frames));
        Bytes wav = wavFile(static_cast<std::uint32_t>(c.rate), static_cast<std::uint16_t>(c.channels),
                            noise(2u * 2 * static_cast<std::size_t>(c.samples) + 6, 6));

        Bytes expected = expectedFileHeader(c.samples, c.period, c.channels, c.height);
        for (int f = 0; f < 2; ++f) {
            append(expected, codedPicture(truncatedPicture(frames[f]), c.height));
            append(expected, expectedAudio(wav, f, c.samples, true));
        }
        expectBothRevisions(avi, write("sound.wav", wav), expected);
    }
}

TEST_F(Tarvconv101, WalksTheMovieDataLikeTarvconv)
{
    Picture first = evenPicture(200, 7), second = evenPicture(200, 8);
    MovieHeader header;

    // Announces 4 frames and holds 3: an odd-sized audio chunk between the
    // frames, a record list, a zero-size chunk that repeats the picture, and
    // the index behind the movie data.
    header.frames = 4;
    RiffBuilder interleaved;
    beginMovie(interleaved, header);
    addChunk(interleaved, "00dc", frameData(first, 200, false));
    addChunk(interleaved, "01wb", Bytes(1023, 0x55));
    beginList(interleaved, "rec ");
    addChunk(interleaved, "00db", frameData(second, 200, false));
    endList(interleaved);
    addChunkHeader(interleaved, "00dc", 0);
    endList(interleaved);
    addChunk(interleaved, "idx1", Bytes(16, 0));  // not a frame: the walk goes on to the end of the file

    // Announces 3 frames; the file ends after the bottom 100 rows of the second.
    header.frames = 3;
    RiffBuilder cut;
    beginMovie(cut, header);
    addChunk(cut, "00dc", frameData(first, 200, false));
    addChunkHeader(cut, "00dc", 200 * 640);
    Bytes bottomRows = frameData(second, 200, false);
    bottomRows.resize(100 * 640);
    addBytes(cut, bottomRows);
    Picture blackTop = second;
    std::fill(blackTop.begin(), blackTop.begin() + 100 * rowPixels, 0);

    struct Case {
        const char* what;
        Bytes movie;
        std::vector<const Picture*> records;
    };
    const Case table[] = {
        {"interleaved chunks", finishRiff(interleaved), {&first, &second, &second}},
        {"a cut-short last frame", finishRiff(cut), {&first, &blackTop}},
    };
    Bytes wav = wavFile(8000, 1, noise(800, 9));
    std::string wavPath = write("sound.wav", wav);
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        Bytes expected = expectedFileHeader(320, 447, 1, 200);
        for (std::size_t f = 0; f < c.records.size(); ++f) {
            append(expected, codedPicture(truncatedPicture(*c.records[f]), 200));
            append(expected, expectedAudio(wav, static_cast<int>(f), 320, false));
        }
        expectBothRevisions(write("movie.avi", c.movie), wavPath, expected);
    }
}

TEST_F(Tarvconv101, ChannelValuesOtherThanOneAndTwo)
{
    struct Case {
        std::int16_t channels;
        const char* printed;
    };
    // Every value but 2 gives one block, as the file's layout says.
    const Case table[] = {{0, "channels:  0 \n"}, {4, "channels:  4 \n"}, {-1, "channels: -1 \n"}};
    MovieHeader header;
    header.height = 20;
    header.frames = 2;
    std::vector<Picture> frames{evenPicture(20, 10), evenPicture(20, 11)};
    std::string avi = write("movie.avi", simpleMovie(header, frames));
    for (const Case& c : table) {
        SCOPED_TRACE(c.printed);
        Bytes wav = wavFile(8000, 1, noise(700, 12));
        wav[32] = static_cast<std::uint8_t>(c.channels);
        wav[33] = static_cast<std::uint8_t>(c.channels >> 8);
        ProgramResult result = run101({avi}, answers(write("sound.wav", wav)));
        ASSERT_EQ(result.status, 0) << result.output;
        EXPECT_NE(result.output.find(c.printed), std::string::npos) << result.output;

        Bytes expected = expectedFileHeader(320, 447, c.channels, 20);
        for (int f = 0; f < 2; ++f) {
            append(expected, codedPicture(truncatedPicture(frames[f]), 20));
            append(expected, expectedAudio(wav, f, 320, false));
        }
        EXPECT_EQ(firstDifference(expected, readFileBytes(out)), "");
    }
}

TEST_F(Tarvconv101, AlternatingRoundingWorkedTable)
{
    const int blues[] = {11, 11, 10, 11, 31, 31, 11, 0};
    const std::uint8_t rounded[] = {6, 5, 5, 6, 15, 15, 5, 0};
    MovieHeader header;
    header.height = 1;
    Picture picture(rowPixels, 0);
    Components components(rowPixels, Rgb4{0, 0, 0});
    for (int x = 0; x < 8; ++x) {
        picture[x] = rgb555(0, 0, blues[x]);
        components[x].blue = rounded[x];
    }
    std::string avi = write("movie.avi", simpleMovie(header, {picture}));
    Bytes wav = wavFile(8000, 1, noise(400, 13));
    ProgramResult result = run101({avi}, answers(write("sound.wav", wav)));
    ASSERT_EQ(result.status, 0) << result.output;

    Bytes expected = expectedFileHeader(320, 447, 1, 1);
    append(expected, codedPicture(components, 1));
    append(expected, expectedAudio(wav, 0, 320, false));
    EXPECT_EQ(firstDifference(expected, readFileBytes(out)), "");
}

TEST_F(Tarvconv101, TogglesRunOnAcrossRowsAndFrames)
{
    // A still picture of 3 lines on an even colour: three pixels with blue's
    // dropped bit (one per row), one with red's, two with green's. Rows are
    // read bottom-up, so the bottom row's pixel comes first.
    const int height = 3;
    auto at = [](int y, int x) { return static_cast<std::size_t>(rowPixels * y + x); };
    Picture still(rowPixels * height, rgb555(4, 8, 12));
    for (int y = 0; y < 3; ++y) still[at(y, 30 - 10 * y)] = rgb555(4, 8, 13);
    still[at(1, 100)] = rgb555(5, 8, 12);
    still[at(2, 200)] = rgb555(4, 9, 12);
    still[at(0, 201)] = rgb555(4, 9, 12);
    MovieHeader header;
    header.height = height;
    header.frames = 3;
    std::string avi = write("movie.avi", simpleMovie(header, {still, still, still}));
    Bytes wav = wavFile(8000, 1, noise(1000, 14));
    ProgramResult result = run101({avi}, answers(write("sound.wav", wav)));
    ASSERT_EQ(result.status, 0) << result.output;

    Bytes expected = expectedFileHeader(320, 447, 1, height);
    std::vector<Bytes> pictures;
    for (int f = 0; f < 3; ++f) {
        Components c = truncatedPicture(still);
        bool odd = f % 2 == 1;  // blue's toggle is 1 after frame 0, red's too
        c[at(2, 10)].blue = odd ? 6 : 7;
        c[at(1, 20)].blue = odd ? 7 : 6;
        c[at(0, 30)].blue = odd ? 6 : 7;
        c[at(1, 100)].red = odd ? 2 : 3;
        c[at(2, 200)].green = 5;
        c[at(0, 201)].green = 4;
        pictures.push_back(codedPicture(c, height));
        append(expected, pictures.back());
        append(expected, expectedAudio(wav, f, 320, false));
    }
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_EQ(firstDifference(expected, readFileBytes(out)), "");
}

TEST_F(Tarvconv101, SampleRateAbove32767StopsWhileThePeriodIsWritten)
{
    std::string avi = write("movie.avi", simpleMovie(MovieHeader{}, {evenPicture(200, 15)}));
    ProgramResult result = run101({avi}, answers(write("sound.wav", wavFile(44100, 1, noise(100, 16)))));
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("samplerate: -21436 \n"), std::string::npos) << result.output;
    EXPECT_EQ(lastLine(result.output), "output file Illegal function call");
    // The magic and the samples per frame (bits 1 to 14 of -858) are in the file.
    EXPECT_EQ(firstDifference(Bytes{'T', 'R', 'V', 'X', 0x7C, 0xA6}, readFileBytes(out)), "");
}

TEST_F(Tarvconv101, SamplesPerFrameAbove4096StopAfterTheHeader)
{
    MovieHeader header;
    header.height = 10;
    header.microsecondsPerFrame = 200000;  // 5 frames per second
    std::string avi = write("movie.avi", simpleMovie(header, {evenPicture(10, 17)}));
    ProgramResult result = run101({avi}, answers(write("sound.wav", wavFile(20490, 1, noise(100, 18)))));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(lastLine(result.output).rfind("output file Too many samples per frame: 4098", 0), 0u) << result.output;
    EXPECT_EQ(firstDifference(expectedFileHeader(4098, 174, 1, 10), readFileBytes(out)), "");
}

TEST_F(Tarvconv101, ErrorStops)
{
    std::string avi = write("movie.avi", simpleMovie(MovieHeader{}, {evenPicture(200, 19)}));
    std::string wav = write("sound.wav", wavFile(8000, 1, noise(100, 20)));
    std::string missing = folder + "/nowhere/";
    struct Case {
        std::vector<std::string> arguments;
        std::string answers;
        std::string lastLine;
    };
    const Case table[] = {
        {{}, "", "Bad file name or number"},
        {{missing + "movie.avi"}, "", "Path not found"},
        {{avi}, "y\n", "Bad file name or number"},  // the end of the answers counts as empty
        {{avi}, "y\n" + missing + "sound.wav\n", "Path not found"},
        {{avi}, "y\n" + wav + "\n\n", "output file Bad file name or number"},
        {{avi}, "y\n" + wav + "\n" + missing + "out.trv\n", "output file Path not found"},
        {{avi}, "y\n" + wav + "\n/dev/full\n", "output file Disk full"},
    };
    for (const Case& c : table) {
        ProgramResult result = run101(c.arguments, c.answers);
        SCOPED_TRACE(c.answers);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(lastLine(result.output), c.lastLine) << result.output;
    }
    EXPECT_EQ(run101({}, "").output, "\nAVI to Tarvex converter V1.01\n"
                                     "Only uncompressed 15-bit RGB videos are supported.\n\n"
                                     "input file: \n\nBad file name or number\n");
    EXPECT_FALSE(fileExists(missing));
}

TEST_F(Tarvconv101, MissingMovieHasNoRiffHeader)
{
    ProgramResult result = run101({folder + "/none.avi"}, "");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(lastLine(result.output), "The specified file doesn't have a RIFF header!");
    EXPECT_FALSE(fileExists(folder + "/none.avi"));
}

}  // namespace
