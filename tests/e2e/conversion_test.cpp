// Whole conversions by tarvconv, compared byte for byte with the Tarvex
// file that the movie and the sound must give.

#include "rev103/tarvconv_run.h"
#include "support/movie_fixture.h"
#include "support/program_run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

struct Converted {
    ProgramResult result;
    Bytes output;
};

struct Inputs {
    Bytes avi;
    Bytes wav;
    bool dither = true;
};

Converted convert(const Inputs& inputs)
{
    ScratchFolder space;
    std::string movie = space.path("movie.avi"), sound = space.path("sound.wav"), out = space.path("out.trv");
    writeFileBytes(movie, inputs.avi);
    writeFileBytes(sound, inputs.wav);
    ProgramResult result =
        runProgram(TARVCONV_PATH, {movie}, "y\n" + sound + "\n" + out + "\n" + (inputs.dither ? "y" : "n") + "\n");
    return Converted{result, readFileBytes(out)};
}

const Bytes mono8000 = wavFile(8000, 1, [] {
    Bytes samples;
    for (int i = 0; i < 4000; ++i) samples.push_back(static_cast<std::uint8_t>(i * 7));
    return samples;
}());

// The file that 25 frames per second, 8000 Hz mono (320 samples a frame)
// must give for these pictures.
Bytes expectedMono(const std::vector<Picture>& pictures, int height, bool dither)
{
    Bytes file = expectedFileHeader(320, 447, 1, height);
    for (std::size_t f = 0; f < pictures.size(); ++f) {
        append(file, expectedPicture(pictures[f], height, dither));
        append(file, expectedAudio(mono8000, static_cast<int>(f), 320, false));
    }
    return file;
}

MovieHeader movieOf(int height, int frames)
{
    MovieHeader header;
    header.height = height;
    header.frames = frames;
    return header;
}

TEST(Conversion, MonoHeaderExampleWithRecords)
{
    std::vector<Picture> pictures{patternPicture(200, 1), patternPicture(200, 2), patternPicture(200, 3)};
    for (bool dither : {true, false}) {
        Converted run = convert({simpleMovie(movieOf(200, 3), pictures), mono8000, dither});
        EXPECT_EQ(run.result.status, 0) << run.result.output;
        Bytes header{'T', 'R', 'V', 'X', 0x01, 0x40, 0x01, 0xBF, 0x00, 0x01, 0x00, 0xC8, 0x01, 0x40};
        EXPECT_EQ(Bytes(run.output.begin(), run.output.begin() + 14), header);
        EXPECT_EQ(run.output.size(), 14u + 3u * (200 * 240 + 320));
        EXPECT_EQ(firstDifference(expectedMono(pictures, 200, dither), run.output), "");
    }
}

TEST(Conversion, StereoHeaderExampleLeftBlockFirst)
{
    Bytes samples;
    for (int i = 0; i < 2 * 882 * 2; ++i) samples.push_back(static_cast<std::uint8_t>(i % 2 ? 200 : i / 2));
    Bytes wav = wavFile(22050, 2, samples);
    std::vector<Picture> pictures{patternPicture(216, 4), patternPicture(216, 5)};
    Converted run = convert({simpleMovie(movieOf(216, 2), pictures), wav, false});
    Bytes expected = expectedFileHeader(882, 162, 2, 216);
    EXPECT_EQ(Bytes(expected.begin() + 4, expected.end()),
              (Bytes{0x03, 0x72, 0x00, 0xA2, 0x00, 0x02, 0x00, 0xD8, 0x01, 0x40}));
    for (int f = 0; f < 2; ++f) {
        append(expected, expectedPicture(pictures[static_cast<std::size_t>(f)], 216, false));
        append(expected, expectedAudio(wav, f, 882, true));
    }
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(firstDifference(expected, run.output), "");
}

using Pictures = std::vector<Picture>;

// Chunk layouts of the movie data, built from four test pictures, each
// with the pictures its records must show.
struct ChunkCase {
    const char* name;
    MovieHeader header;
    void (*build)(RiffBuilder&, const Pictures&, const MovieHeader&);
    Pictures (*records)(const Pictures&, int height);
};

void addFrame(RiffBuilder& riff, const Picture& picture, const MovieHeader& header, const char* id = "00dc")
{
    addChunk(riff, id, frameData(picture, header.height, header.topDown));
}

Picture shortFramePicture(const Picture& full, int height)
{
    // Rows are stored bottom-up: the chunk held the bottom ten rows and the
    // low byte of the eleventh row's first pixel.
    Picture picture(full.size(), 0);
    for (int y = height - 10; y < height; ++y)
        for (int x = 0; x < 320; ++x) picture[static_cast<std::size_t>(320 * y + x)] = full[static_cast<std::size_t>(320 * y + x)];
    std::size_t first = static_cast<std::size_t>(320 * (height - 11));
    picture[first] = full[first] & 0xFF;
    return picture;
}

const ChunkCase chunkCases[] = {
    {"interleaved odd-sized audio chunks", movieOf(20, 3),
     [](RiffBuilder& riff, const Pictures& p, const MovieHeader& h) {
         for (int f = 0; f < 3; ++f) {
             addChunk(riff, "01wb", Bytes(static_cast<std::size_t>(441 + f), 0x55));
             addFrame(riff, p[static_cast<std::size_t>(f)], h);
         }
     },
     [](const Pictures& p, int) { return Pictures{p[0], p[1], p[2]}; }},
    {"record lists and mixed 00db and 00dc", movieOf(20, 3),
     [](RiffBuilder& riff, const Pictures& p, const MovieHeader& h) {
         for (int f = 0; f < 3; ++f) {
             beginList(riff, "rec ");
             addFrame(riff, p[static_cast<std::size_t>(f)], h, f == 1 ? "00db" : "00dc");
             addChunk(riff, "01wb", Bytes(3, 1));
             endList(riff);
         }
     },
     [](const Pictures& p, int) { return Pictures{p[0], p[1], p[2]}; }},
    {"fewer frames than announced", movieOf(20, 9),
     [](RiffBuilder& riff, const Pictures& p, const MovieHeader& h) {
         addFrame(riff, p[0], h);
         addFrame(riff, p[1], h);
     },
     [](const Pictures& p, int) { return Pictures{p[0], p[1]}; }},
    {"the frame count ends it before the index", movieOf(20, 2),
     [](RiffBuilder& riff, const Pictures& p, const MovieHeader& h) {
         for (int f = 0; f < 3; ++f) addFrame(riff, p[static_cast<std::size_t>(f)], h);
     },
     [](const Pictures& p, int) { return Pictures{p[0], p[1]}; }},
    {"a zero-size frame repeats the picture", movieOf(20, 4),
     [](RiffBuilder& riff, const Pictures& p, const MovieHeader& h) {
         addChunk(riff, "00dc", {});
         addFrame(riff, p[0], h);
         addChunk(riff, "00dc", {});
         addFrame(riff, p[1], h);
     },
     [](const Pictures& p, int height) { return Pictures{flatPicture(height, 0), p[0], p[0], p[1]}; }},
    {"longer and shorter frame chunks stay in step", movieOf(20, 3),
     [](RiffBuilder& riff, const Pictures& p, const MovieHeader& h) {
         Bytes longer = frameData(p[0], h.height, false);
         longer.resize(longer.size() + 333, 0xEE);
         addChunk(riff, "00dc", longer);
         Bytes shorter = frameData(p[3], h.height, false);
         shorter.resize(640 * 10 + 1);  // the bottom ten rows and one byte: the rest black
         addChunk(riff, "00dc", shorter);
         addFrame(riff, p[2], h);
     },
     [](const Pictures& p, int height) { return Pictures{p[0], shortFramePicture(p[3], height), p[2]}; }},
    {"video as stream 1 converts nothing", movieOf(20, 2),
     [](RiffBuilder& riff, const Pictures& p, const MovieHeader& h) {
         addFrame(riff, p[0], h, "01dc");
         addFrame(riff, p[1], h, "01dc");
     },
     [](const Pictures&, int) { return Pictures{}; }},
    {"a picture of one line", movieOf(1, 2),
     [](RiffBuilder& riff, const Pictures& p, const MovieHeader& h) {
         addFrame(riff, p[0], h);
         addFrame(riff, p[1], h);
     },
     [](const Pictures& p, int) { return Pictures{p[0], p[1]}; }},
    {"a picture of no lines", movieOf(0, 2),
     [](RiffBuilder& riff, const Pictures& p, const MovieHeader& h) {
         addFrame(riff, p[0], h);
         addFrame(riff, p[1], h);
     },
     [](const Pictures& p, int) { return Pictures{p[0], p[1]}; }},
};

TEST(Conversion, ChunkLayouts)
{
    for (const ChunkCase& c : chunkCases) {
        int height = c.header.height;
        std::vector<Picture> pictures;
        for (int seed = 0; seed < 4; ++seed) pictures.push_back(patternPicture(height, 10 + seed));
        RiffBuilder riff;
        beginMovie(riff, c.header);
        c.build(riff, pictures, c.header);
        addChunk(riff, "idx1", Bytes(16, 0));
        Converted run = convert({finishRiff(riff), mono8000, true});
        EXPECT_EQ(run.result.status, 0) << c.name << "\n" << run.result.output;
        EXPECT_EQ(firstDifference(expectedMono(c.records(pictures, height), height, true), run.output), "") << c.name;
    }
}

TEST(Conversion, CutShortLastFrameHasBlackTopRows)
{
    std::vector<Picture> pictures{patternPicture(20, 1), patternPicture(20, 2)};
    Bytes avi = simpleMovie(movieOf(20, 2), pictures);
    avi.resize(avi.size() - 640 * 15);  // the last frame keeps its bottom five rows
    Picture cut = flatPicture(20, 0);
    std::copy(pictures[1].begin() + 320 * 15, pictures[1].end(), cut.begin() + 320 * 15);
    Converted run = convert({avi, mono8000, true});
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(firstDifference(expectedMono({pictures[0], cut}, 20, true), run.output), "");
}

TEST(Conversion, TopDownMovieGivesTheBottomUpBytes)
{
    std::vector<Picture> pictures{patternPicture(215, 6), patternPicture(215, 7)};
    MovieHeader topDown = movieOf(215, 2);
    topDown.topDown = true;
    Converted stored = convert({simpleMovie(movieOf(215, 2), pictures), mono8000, true});
    Converted flipped = convert({simpleMovie(topDown, pictures), mono8000, true});
    EXPECT_EQ(firstDifference(expectedMono(pictures, 215, true), stored.output), "");
    EXPECT_EQ(firstDifference(stored.output, flipped.output), "");
}

// Sounds of every shape, with the header values and blocks they must give
// for two frames of a 25 frames-per-second movie of 4 lines.
struct SoundCase {
    const char* name;
    Bytes wav;
    int samplesPerFrame, period, channels;
};

Bytes withChunkBeforeData()
{
    Bytes wav = wavFile(8000, 1, Bytes(700, 0x90));
    Bytes list{'L', 'I', 'S', 'T', 10, 0, 0, 0, 'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 0, 0};
    wav.insert(wav.begin() + 36, list.begin(), list.end());
    return wav;
}

Bytes rampSamples(std::size_t n)
{
    Bytes samples;
    for (std::size_t i = 0; i < n; ++i) samples.push_back(static_cast<std::uint8_t>(i * 3));
    return samples;
}

TEST(Conversion, SoundShapes)
{
    const SoundCase table[] = {
        {"a WAV shorter than the movie", wavFile(8000, 1, rampSamples(500)), 320, 447, 1},
        {"a chunk before the data", withChunkBeforeData(), 320, 447, 1},
        {"16-bit mono counts as two channels", wavFile(8000, 1, rampSamples(2000), 16), 320, 447, 2},
        {"16-bit stereo counts as one block of channel value 4", wavFile(8000, 2, rampSamples(2000), 16), 320, 447, 4},
        {"a rate above 32767", wavFile(44100, 1, rampSamples(3000)), 31910, -167, 1},
        {"100 Hz", wavFile(100, 1, rampSamples(30)), 4, -32768, 1},
        {"a rate too low for one sample pair a frame", wavFile(40, 1, rampSamples(30)), 0, -32768, 1},
    };
    std::vector<Picture> pictures{patternPicture(4, 1), patternPicture(4, 2)};
    for (const SoundCase& c : table) {
        Converted run = convert({simpleMovie(movieOf(4, 2), pictures), c.wav, true});
        Bytes expected = expectedFileHeader(c.samplesPerFrame, c.period, c.channels, 4);
        for (int f = 0; f < 2; ++f) {
            append(expected, expectedPicture(pictures[static_cast<std::size_t>(f)], 4, true));
            append(expected, expectedAudio(c.wav, f, c.samplesPerFrame, c.channels == 2));
        }
        EXPECT_EQ(run.result.status, 0) << c.name;
        EXPECT_EQ(firstDifference(expected, run.output), "") << c.name;
    }
}

TEST(Conversion, AudioQuestionAsksUntilARiffFile)
{
    ScratchFolder space;
    std::string movie = space.path("movie.avi"), sound = space.path("sound.wav"), empty = space.path("empty.wav"),
                text = space.path("text.wav"), missing = space.path("missing.wav"), out = space.path("out.trv");
    writeFileBytes(movie, simpleMovie(movieOf(4, 1), {patternPicture(4, 1)}));
    writeFileBytes(sound, mono8000);
    writeFileBytes(empty, {});
    writeFileBytes(text, Bytes{'h', 'e', 'l', 'l', 'o'});
    ProgramResult result = runProgram(TARVCONV_PATH, {movie},
                                      "y\n" + missing + "\n" + empty + "\n" + text + "\n" + sound + "\n" + out + "\ny\n");
    const std::string ask = "audio file (must be 8-bit uncompressed WAV)\n";
    const std::string refuse = "specified audio file doesn't have a RIFF header!\n";
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.output.find("Is this correct (y/n) " + ask + refuse + ask + refuse + ask + refuse + ask +
                                 "samplerate:  8000\nchannels:  1\noutput file enable dithering (y/n) "),
              std::string::npos)
        << result.output;
    EXPECT_FALSE(fileExists(missing));
    EXPECT_EQ(firstDifference(expectedMono({patternPicture(4, 1)}, 4, true), readFileBytes(out)), "");

    ProgramResult ended = runProgram(TARVCONV_PATH, {movie}, "y\n" + missing + "\n");
    EXPECT_EQ(ended.status, 1);
    EXPECT_NE(ended.output.find(refuse + "no more answers"), std::string::npos) << ended.output;
}

TEST(Conversion, OutputFailures)
{
    ScratchFolder space;
    std::string movie = space.path("movie.avi"), sound = space.path("sound.wav");
    Bytes avi = simpleMovie(movieOf(4, 2), {patternPicture(4, 1), patternPicture(4, 2)});
    writeFileBytes(movie, avi);
    writeFileBytes(sound, mono8000);
    struct Case {
        std::string path;
        std::string message;
        bool askedForDithering;
    };
    const Case table[] = {
        {"/dev/full", "cannot write output file /dev/full: No space left on device\n", true},
        {space.folder, "cannot write output file " + space.folder + ": Is a directory\n", false},
        {space.path("missing/out.trv"), "cannot write output file " + space.path("missing/out.trv") +
                                            ": No such file or directory\n", false},
        {movie, "output file is the same as an input file: " + movie + "\n", false},
        {sound, "output file is the same as an input file: " + sound + "\n", false},
    };
    for (const Case& c : table) {
        ProgramResult result = runProgram(TARVCONV_PATH, {movie}, "y\n" + sound + "\n" + c.path + "\ny\n");
        EXPECT_EQ(result.status, 1) << c.path;
        std::string expected = std::string("output file ") + (c.askedForDithering ? "enable dithering (y/n) " : "") +
                               c.message;
        ASSERT_GE(result.output.size(), expected.size());
        EXPECT_EQ(result.output.substr(result.output.size() - expected.size()), expected);
    }
    EXPECT_EQ(readFileBytes(movie), avi);
}

// Keys handed to the frame loop one poll (one chunk) at a time.
struct ScriptedKeys {
    std::vector<int> keys;
    std::size_t next = 0;
};

int nextScriptedKey(void* context)
{
    auto& script = *static_cast<ScriptedKeys*>(context);
    return script.next < script.keys.size() ? script.keys[script.next++] : noKey;
}

Bytes convertInProcess(const std::vector<int>& keys, int frames)
{
    ScratchFolder space;
    std::string movie = space.path("movie.avi"), sound = space.path("sound.wav"), out = space.path("out.trv");
    std::vector<Picture> pictures;
    for (int f = 0; f < frames; ++f) pictures.push_back(patternPicture(8, f));
    writeFileBytes(movie, simpleMovie(movieOf(8, frames), pictures));
    writeFileBytes(sound, mono8000);
    std::string answers = "y\n" + sound + "\n" + out + "\nn\n";
    char printed[4096] = {};
    Console console{fmemopen(answers.data(), answers.size(), "r"), fmemopen(printed, sizeof printed, "w"), false,
                    false};
    ScriptedKeys script{keys};
    KeyPoll poll{nextScriptedKey, &script};
    EXPECT_EQ(runTarvconv(movie, console, &poll), 0);
    std::fclose(console.in);
    std::fclose(console.out);
    return readFileBytes(out);
}

TEST(Conversion, QuitKeyEndsBetweenRecords)
{
    const std::size_t record = 8 * 240 + 320;
    // One poll for the movie list, then one per frame chunk.
    std::vector<int> afterThree{noKey, noKey, noKey, noKey, 'q'};
    EXPECT_EQ(convertInProcess(afterThree, 6).size(), 14 + 3 * record);
    EXPECT_EQ(convertInProcess({'q'}, 6).size(), 14u);
    std::vector<int> capitals{'Q', 'Q', 'Q', 'Q', 'x'};
    EXPECT_EQ(convertInProcess(capitals, 6).size(), 14 + 6 * record);
}

}  // namespace
