// tarvplay run for real: --info, --frames, --wav and --compare on movies
// converted by tarvconv, bad files, and the command line itself.

#include "support/terminal_session.h"
#include "tarvplay/player.h"
#include "tarvplay_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <dirent.h>
#include <algorithm>
#include <png.h>
#include <unistd.h>

using namespace testsupport;
using tarvplay::playbackTime;

namespace {

ProgramResult tarvplay(const std::vector<std::string>& arguments) { return runProgram(TARVPLAY_PATH, arguments, ""); }

const TestMovie smallMovie{37, 3, false, 8000, 1};

TEST(TarvplayInfo, HeaderPlaybackValuesAndRecords)
{
    ConvertedMovie converted = convertTestMovie(smallMovie, true);
    ProgramResult run = tarvplay({"--info", converted.tarvex});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "file: " + converted.tarvex +
                              "\n"
                              "samples per frame: 320\n"
                              "period: 447\n"
                              "channels: 1 (one audio block per record)\n"
                              "height: 37\n"
                              "width: 320\n"
                              "sample rate: 8008 Hz (3579545 / 447)\n"
                              "frame rate: 25.025 frames per second\n"
                              "frames: 3\n"
                              "duration: 0.120 s\n"
                              "record size: 9200 bytes (8880 picture, 320 sound)\n"
                              "end: a whole record\n"
                              "data rate: 225 KB/s to read, at 25.025 frames per second\n"
                              "Amiga: a stock machine plays it\n");
}

TEST(TarvplayInfo, SaysWhatPlaybackAndAStockAmigaDoWithUnusualRates)
{
    struct Case {
        TarvexHeader header;
        const char* lines;
    };
    const Case table[] = {
        {{2, 324, 1, 1, 320},
         "sample rate: 11048 Hz (3579545 / 324)\n"
         "frame rate: 5524.000 frames per second (not 1 to 100: playback takes 25 frames per second, without sound)\n"
         "frames: 2\n"
         "duration: 0.000 s\n"},
        {{320, -32768, 2, 1, 320},
         "sample rate: none (the period is not positive)\n"
         "frame rate: none (playback takes 25 frames per second, without sound)\n"
         "frames: 2\n"
         "duration: unknown\n"},
        // One period below what Paula plays on a stock machine; a silent file's period plays no part.
        {{1146, 123, 1, 200, 320},
         "sample rate: 29102 Hz (3579545 / 123)\n"
         "frame rate: 25.394 frames per second\n"
         "frames: 2\n"
         "duration: 0.079 s\n"
         "record size: 49146 bytes (48000 picture, 1146 sound)\n"
         "end: a whole record\n"
         "data rate: 1219 KB/s to read, at 25.394 frames per second\n"
         "Amiga: beyond a stock machine: Paula plays periods from 124 up, not 123 (28867 Hz at most)\n"},
        {{1146, 124, 1, 200, 320}, "Amiga: a stock machine plays it\n"},
        {{0, 0, 1, 100, 320}, "data rate: 586 KB/s to read, at 25.000 frames per second\nAmiga: a stock machine plays it\n"},
    };
    ScratchFolder folder;
    std::string path = folder.path("file.trv");
    for (const Case& c : table) {
        ASSERT_TRUE(writeFileBytes(path, tarvexFile(c.header, Bytes(static_cast<std::size_t>(2 * recordBytes(c.header))))));
        ProgramResult run = tarvplay({"--info", path});
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.output.find(c.lines), std::string::npos) << run.output;
    }
}

struct PngPicture {
    bool read;
    std::uint32_t width, height;
    Bytes rgb;
};

PngPicture readPng(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    PngPicture picture{false, 0, 0, {}};
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    image.format = PNG_FORMAT_RGB;
    picture.width = image.width;
    picture.height = image.height;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    picture.read = png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
    return picture;
}

// The names in a folder, hidden ones too when asked (but "." and "..").
std::vector<std::string> folderEntries(const std::string& folder, bool hidden = false)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    while (dirent* entry = dir ? readdir(dir) : nullptr)
        if (entry->d_name[0] != '.' || (hidden && std::string(".") != entry->d_name && std::string("..") != entry->d_name))
            names.push_back(entry->d_name);
    if (dir) closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// Every pixel of a PNG is the encoder's shown colour at 17 x v.
void expectPngShows(const std::string& path, const Components& expected, int height)
{
    PngPicture png = readPng(path);
    ASSERT_TRUE(png.read) << path;
    ASSERT_EQ(png.width, 320u);
    ASSERT_EQ(png.height, static_cast<std::uint32_t>(height));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::uint8_t levels[3] = {expected[i].red, expected[i].green, expected[i].blue};
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(png.rgb[3 * i + c], 17 * levels[c]) << path << " pixel " << i % 320 << ", " << i / 320;
    }
}

TEST(TarvplayFrames, OnePngPerFrameWithTheShownColours)
{
    ConvertedMovie converted = convertTestMovie(smallMovie, false);
    std::string folder = converted.space.path("frames");  // made by tarvplay
    ProgramResult run = tarvplay({"--aspect", "square", "--frames", folder, converted.tarvex});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(folderEntries(folder),
              (std::vector<std::string>{"frame_000001.png", "frame_000002.png", "frame_000003.png"}));
    for (int f = 0; f < smallMovie.frames; ++f)
        expectPngShows(folder + "/frame_00000" + std::to_string(f + 1) + ".png",
                       shownColours(converted.frames[f], smallMovie.height, false), smallMovie.height);
}

// At a PAL or NTSC screen's shape each line is written three times, the
// rows as wide as they show; the default is PAL's, as tarvmake's. --double
// shows every line twice on any screen.
TEST(TarvplayFrames, PngsAtTheShapeOfEachScreen)
{
    const struct {
        std::vector<std::string> option;
        int width, lines;
    } table[] = {{{}, 1024, 3},           {{"--aspect", "pal"}, 1024, 3},           {{"--aspect", "ntsc"}, 800, 3},
                 {{"--aspect", "square"}, 320, 1}, {{"--double"}, 1024, 6}, {{"--double", "--aspect", "square"}, 320, 2}};
    ConvertedMovie converted = convertTestMovie(smallMovie, false);
    DecodedFile decoded = decodeTarvexBytes(readFileBytes(converted.tarvex));
    for (const auto& c : table) {
        std::string folder = converted.space.path("frames" + std::to_string(c.width) + std::to_string(c.option.size()));
        std::vector<std::string> arguments = c.option;
        arguments.insert(arguments.end(), {"--frames", folder, converted.tarvex});
        ProgramResult run = tarvplay(arguments);
        ASSERT_EQ(run.status, 0) << run.output;
        PngPicture png = readPng(folder + "/frame_000003.png");
        ASSERT_TRUE(png.read) << folder;
        EXPECT_EQ(png.width, static_cast<std::uint32_t>(c.width)) << folder;
        EXPECT_EQ(png.height, static_cast<std::uint32_t>(c.lines * smallMovie.height)) << folder;
        EXPECT_EQ(firstMisshownPixel(png.rgb, static_cast<int>(png.width), static_cast<int>(png.height),
                                     decoded.pictures[2], 0),
                  "")
            << folder;
    }
}

TEST(TarvplayTitle, PlaybackTimeInMinutesThenHours)
{
    const std::pair<double, const char*> table[] = {
        {0, "0:00"}, {59.99, "0:59"}, {61, "1:01"}, {3599.5, "59:59"}, {3600, "1:00:00"}, {36125, "10:02:05"}};
    for (const auto& [seconds, text] : table) EXPECT_EQ(playbackTime(seconds), text) << seconds;
}

// --from and --to: the frames of the range, each named by its own number,
// byte for byte the PNG that the whole export writes; --to past the end
// stops there; --from past it writes nothing and says so.
TEST(TarvplayFrames, RangeFromTo)
{
    const struct {
        std::vector<std::string> range;
        std::vector<std::string> names;
    } table[] = {
        {{"--from", "2"}, {"frame_000002.png", "frame_000003.png"}},
        {{"--to", "2"}, {"frame_000001.png", "frame_000002.png"}},
        {{"--from", "2", "--to", "2"}, {"frame_000002.png"}},
        {{"--from", "3", "--to", "99"}, {"frame_000003.png"}},
    };
    ConvertedMovie converted = convertTestMovie(smallMovie, false);
    std::string whole = converted.space.path("whole");
    ASSERT_EQ(tarvplay({"--frames", whole, converted.tarvex}).status, 0);
    int n = 0;
    for (const auto& c : table) {
        std::string folder = converted.space.path("range" + std::to_string(++n));
        std::vector<std::string> arguments = c.range;
        arguments.insert(arguments.end(), {"--frames", folder, converted.tarvex});
        ProgramResult run = tarvplay(arguments);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(folderEntries(folder), c.names) << folder;
        for (const std::string& name : c.names)
            EXPECT_EQ(readFileBytes(folder + "/" + name), readFileBytes(whole + "/" + name)) << folder << "/" << name;
    }
    std::string past = converted.space.path("past");
    ProgramResult run = tarvplay({"--frames", past, "--from", "4", converted.tarvex});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, converted.tarvex + ": --from 4 is past the file's 3 frames\n");
    EXPECT_EQ(access(past.c_str(), F_OK), -1) << past;
}

std::uint32_t le32(const Bytes& bytes, std::size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::uint16_t le16(const Bytes& bytes, std::size_t at) { return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8); }

TEST(TarvplayWav, UnsignedSamplesAtTheDerivedRate)
{
    const TestMovie stereo{20, 4, false, 11025, 2};
    ConvertedMovie converted = convertTestMovie(stereo, true);
    std::string wavPath = converted.space.path("out.wav");
    ProgramResult run = tarvplay({"--wav", wavPath, converted.tarvex});
    EXPECT_EQ(run.status, 0) << run.output;
    Bytes wav = readFileBytes(wavPath);
    const std::uint32_t dataBytes = 4 * 440 * 2;  // 4 frames of 440 samples, two channels
    ASSERT_EQ(wav.size(), 44 + dataBytes);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(le32(wav, 4), 36 + dataBytes);
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(wav, 16), 16u);
    EXPECT_EQ(le16(wav, 20), 1);        // PCM
    EXPECT_EQ(le16(wav, 22), 2);        // channels
    EXPECT_EQ(le32(wav, 24), 11048u);   // 3579545 / 324, rounded
    EXPECT_EQ(le32(wav, 28), 2 * 11048u);
    EXPECT_EQ(le16(wav, 32), 2);        // block align
    EXPECT_EQ(le16(wav, 34), 8);        // bits per sample
    EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
    EXPECT_EQ(le32(wav, 40), dataBytes);
    // The samples are the source WAV's from offset 50 on, left and right as they stood.
    Bytes expected(converted.wavBytes.begin() + 50, converted.wavBytes.begin() + 50 + dataBytes);
    EXPECT_EQ(firstDifference(expected, Bytes(wav.begin() + 44, wav.end())), "");
}

// The PSNR the test computes on its own: the source's RGB555 widened to 8
// bits against the encoder's shown colours at 17 x v.
double expectedSquaredError(const Picture& words, const Components& shown)
{
    double sum = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const unsigned source[3] = {words[i] >> 10 & 31u, words[i] >> 5 & 31u, words[i] & 31u};
        const unsigned levels[3] = {shown[i].red, shown[i].green, shown[i].blue};
        for (int c = 0; c < 3; ++c) {
            double difference = static_cast<double>(source[c] << 3 | source[c] >> 2) - 17.0 * levels[c];
            sum += difference * difference;
        }
    }
    return sum;
}

std::string decibels(double squaredError, double values)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.2f dB", 10 * std::log10(255.0 * 255 / (squaredError / values)));
    return text;
}

TEST(TarvplayCompare, PsnrPerFrameAndOverall)
{
    for (bool topDown : {false, true}) {
        for (bool dither : {false, true}) {
            const TestMovie movie{24, 3, topDown, 8000, 1};
            ConvertedMovie converted = convertTestMovie(movie, dither);
            ProgramResult run = tarvplay({"--compare", converted.avi, converted.tarvex});
            EXPECT_EQ(run.status, 0) << run.output;
            std::string expected;
            double total = 0, values = 3.0 * 320 * movie.height;
            for (int f = 0; f < movie.frames; ++f) {
                double sum = expectedSquaredError(converted.frames[f],
                                                  shownColours(converted.frames[f], movie.height, dither));
                expected += "frame " + std::to_string(f + 1) + ": " + decibels(sum, values) + "\n";
                total += sum;
            }
            expected += "overall: " + decibels(total, movie.frames * values) + " over 3 frames\n";
            EXPECT_EQ(run.output, expected) << "top-down " << topDown << ", dithering " << dither;
        }
    }
}

struct BadFile {
    const char* name;
    Bytes bytes;
    const char* message;  // behind "PATH: "
};

Bytes recordsOf(std::size_t bytes)
{
    Bytes records(bytes);
    for (std::size_t i = 0; i < bytes; ++i) records[i] = static_cast<std::uint8_t>(i * 7);
    return records;
}

TEST(TarvplayBadFiles, OneLineAndStatus1)
{
    const TarvexHeader ordinary{320, 447, 1, 2, 320};  // records of 800 bytes
    Bytes noMagic = tarvexFile(ordinary, recordsOf(800));
    noMagic[0] = 'R';
    const BadFile table[] = {
        {"empty.trv", {}, "the file is empty"},
        {"short.trv", {'T', 'R', 'V', 'X', 0, 2}, "the file ends inside its header (6 of 14 bytes)"},
        {"riff.trv", noMagic, "not a Tarvex file: it does not begin with \"TRVX\""},
        {"wide.trv", tarvexFile({320, 447, 1, 2, 640}, recordsOf(800)), "width 640: a Tarvex picture is 320 pixels wide"},
        {"tall.trv", tarvexFile({320, 447, 1, 217, 320}, {}), "height 217: a Tarvex picture has at most 216 lines"},
    };
    ScratchFolder scratch;
    const std::string& folder = scratch.folder;
    for (const BadFile& c : table) {
        std::string path = folder + "/" + c.name;
        ASSERT_TRUE(writeFileBytes(path, c.bytes));
        for (const char* mode : {"--info", "--wav"}) {
            std::vector<std::string> arguments{mode, path};
            if (std::string(mode) == "--wav") arguments.insert(arguments.begin() + 1, folder + "/out.wav");
            ProgramResult run = tarvplay(arguments);
            EXPECT_EQ(run.status, 1) << c.name << " " << mode;
            EXPECT_EQ(run.output, path + ": " + c.message + "\n") << mode;
        }
        EXPECT_FALSE(fileExists(folder + "/out.wav")) << c.name;
    }
    ProgramResult missing = tarvplay({"--info", folder + "/missing.trv"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.output, folder + "/missing.trv: cannot open: No such file or directory\n");
}

TEST(TarvplayBadFiles, CutRecordWarnsAndExportsTheWholeRecords)
{
    const TarvexHeader header{320, 447, 1, 2, 320};  // records of 800 bytes
    ScratchFolder scratch;
    const std::string& folder = scratch.folder;
    std::string path = folder + "/cut.trv";
    ASSERT_TRUE(writeFileBytes(path, tarvexFile(header, recordsOf(2 * 800 + 333))));
    const std::string warning = path + ": warning: record 3 at offset 1614 is cut: 333 of 800 bytes; only the 2 whole "
                                       "records are used\n";

    ProgramResult frames = tarvplay({"--frames", folder + "/frames", path});
    EXPECT_EQ(frames.status, 1);
    EXPECT_EQ(frames.output, warning);
    EXPECT_EQ(folderEntries(folder + "/frames"), (std::vector<std::string>{"frame_000001.png", "frame_000002.png"}));

    ProgramResult wav = tarvplay({"--wav", folder + "/out.wav", path});
    EXPECT_EQ(wav.status, 1);
    EXPECT_EQ(wav.output, warning);
    EXPECT_EQ(readFileBytes(folder + "/out.wav").size(), 44u + 2 * 320);

    ProgramResult info = tarvplay({"--info", path});
    EXPECT_EQ(info.status, 1);
    EXPECT_NE(info.output.find(warning), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("frames: 2\n"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("end: record 3 at offset 1614 is cut: 333 of 800 bytes\n"), std::string::npos);
}

TEST(TarvplayBadFiles, NothingToExport)
{
    struct Case {
        TarvexHeader header;
        std::size_t recordBytes;
        const char* mode;
        const char* message;
    };
    const Case table[] = {
        {{320, 447, 1, 2, 320}, 0, "--frames", "no whole frame record"},
        {{320, 447, 1, 0, 320}, 320, "--frames", "height 0: the records hold no pictures"},
        {{320, 447, 1, -5, 320}, 320, "--frames", "height -5: the records hold no pictures"},
        {{320, 0, 1, 2, 320}, 800, "--wav", "period 0 gives no sample rate for a WAV file"},
    };
    ScratchFolder scratch;
    const std::string& folder = scratch.folder;
    for (const Case& c : table) {
        std::string path = folder + "/file.trv";
        ASSERT_TRUE(writeFileBytes(path, tarvexFile(c.header, recordsOf(c.recordBytes))));
        ProgramResult run = tarvplay({c.mode, folder + "/out", path});
        EXPECT_EQ(run.status, 1) << c.message;
        EXPECT_EQ(run.output, path + ": " + c.message + "\n");
    }
}

// A folder that cannot be made is named with mkdir's own reason: a dangling
// link stands where the folder should be, so a later look at the path would
// only say that nothing is there.
TEST(TarvplayBadFiles, FramesFolderThatCannotBeMade)
{
    ScratchFolder scratch;
    const std::string& folder = scratch.folder;
    std::string path = folder + "/file.trv";
    ASSERT_TRUE(writeFileBytes(path, tarvexFile({320, 447, 1, 2, 320}, recordsOf(800))));
    ASSERT_EQ(symlink("nowhere", (folder + "/link").c_str()), 0);
    ASSERT_TRUE(writeFileBytes(folder + "/plain", {}));
    const std::pair<std::string, std::string> table[] = {
        {folder + "/link", "File exists"},
        {folder + "/plain", "File exists"},
        {folder + "/missing/frames", "No such file or directory"},
        {folder + "/plain/frames", "Not a directory"},
    };
    for (const auto& [target, reason] : table) {
        ProgramResult run = tarvplay({"--frames", target, path});
        EXPECT_EQ(run.status, 1) << target;
        EXPECT_EQ(run.output, target + ": cannot make the folder: " + reason + "\n");
    }
}

// Both programs read a height of 0 or less as no picture rows: the file
// tarvconv writes from such a movie is one tarvplay reads.
TEST(TarvplayInfo, FileOfAMovieWithHeightMinusOne)
{
    ScratchFolder scratch;
    const std::string& folder = scratch.folder;
    MovieHeader header;
    header.frames = 2;
    header.height = -1;
    RiffBuilder riff;
    beginMovie(riff, header);
    addChunk(riff, "00dc", Bytes(2, 0));  // bytes of no row, passed over
    addChunk(riff, "00dc", Bytes(2, 0));
    ASSERT_TRUE(writeFileBytes(folder + "/movie.avi", finishRiff(riff)));
    ASSERT_TRUE(writeFileBytes(folder + "/sound.wav", wavFile(8000, 1, Bytes(1000, 0x90))));
    std::string tarvex = folder + "/movie.trv";
    ProgramResult convert =
        runProgram(TARVCONV_PATH, {folder + "/movie.avi"}, "y\n" + folder + "/sound.wav\n" + tarvex + "\ny\n");
    ASSERT_EQ(convert.status, 0) << convert.output;

    ProgramResult info = tarvplay({"--info", tarvex});
    EXPECT_EQ(info.status, 0) << info.output;
    for (const char* line : {"height: -1\n", "frames: 2\n", "record size: 320 bytes (0 picture, 320 sound)\n"})
        EXPECT_NE(info.output.find(line), std::string::npos) << info.output;
    ProgramResult wav = tarvplay({"--wav", folder + "/out.wav", tarvex});
    EXPECT_EQ(wav.status, 0) << wav.output;
    EXPECT_EQ(readFileBytes(folder + "/out.wav").size(), 44u + 2 * 320);
}

TEST(TarvplayCommandLine, UsageErrorsHelpAndVersion)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* firstLine;
    };
    const Case table[] = {
        {{}, 2, "tarvplay: no Tarvex file named"},
        {{"--frames"}, 2, "tarvplay: --frames needs a value"},
        {{"--aspect", "amiga", "a.trv"}, 2, "tarvplay: --aspect takes pal, ntsc or square, not 'amiga'"},
        {{"a.trv", "--aspect"}, 2, "tarvplay: --aspect needs a value"},
        {{"--frames", "d", "--from", "0", "a.trv"}, 2, "tarvplay: --from takes a frame number from 1 on, not '0'"},
        {{"--frames", "d", "--to", "-3", "a.trv"}, 2, "tarvplay: --to takes a frame number from 1 on, not '-3'"},
        {{"--frames", "d", "--to", "2x", "a.trv"}, 2, "tarvplay: --to takes a frame number from 1 on, not '2x'"},
        {{"--frames", "d", "--from", "3", "--to", "2", "a.trv"}, 2, "tarvplay: --from 3 is after --to 2"},
        {{"--from", "2", "--info", "a.trv"}, 2, "tarvplay: --from and --to go with --frames"},
        {{"--fast", "a.trv"}, 2, "tarvplay: unknown option --fast"},
        {{"a.trv", "b.trv"}, 2, "tarvplay: more than one file: a.trv and b.trv"},
        {{"--info", "--wav", "x.wav", "a.trv"}, 2, "tarvplay: choose one option: --wav after another"},
        {{"--help"}, 0, "Usage: tarvplay [OPTION] FILE"},
        {{"--version"}, 0, "tarvplay 1.3"},
    };
    for (const Case& c : table) {
        ProgramResult run = tarvplay(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.firstLine;
        EXPECT_EQ(run.output.substr(0, run.output.find('\n')), c.firstLine);
    }
}

// Runs tarvplay on a pseudo-terminal; gives what it printed there.
std::string runOnTerminal(const std::vector<std::string>& arguments)
{
    TerminalSession session(TARVPLAY_PATH, arguments);
    session.readToEnd();
    session.process().waitForExit();
    return session.printed();
}

TEST(TarvplayProgress, BarOnATerminalOnly)
{
    const TarvexHeader header{320, 447, 1, 1, 320};  // records of 560 bytes
    ScratchFolder scratch;
    const std::string& folder = scratch.folder;
    std::string path = folder + "/long.trv";
    ASSERT_TRUE(writeFileBytes(path, tarvexFile(header, recordsOf(60 * 560))));
    std::string onTerminal = runOnTerminal({"--wav", folder + "/a.wav", path});
    EXPECT_NE(onTerminal.find("\rsound [...................................."), std::string::npos) << onTerminal;
    EXPECT_NE(onTerminal.find("] 100% (60/60)"), std::string::npos) << onTerminal;
    EXPECT_EQ(onTerminal.substr(onTerminal.size() - 4), "\r\033[K");  // the line is cleared at the end
    EXPECT_EQ(tarvplay({"--wav", folder + "/b.wav", path}).output, "");
}

// What stands at a frame's name in the folder (a FIFO, a link to a file of
// the user's) is replaced, never written through or waited on.
TEST(TarvplayExports, FramesReplaceWhatStandsAtTheirNames)
{
    const TarvexHeader header{320, 447, 1, 2, 320};  // records of 800 bytes
    ScratchFolder scratch;
    const std::string& folder = scratch.folder;
    std::string path = folder + "/film.trv", frames = folder + "/frames";
    ASSERT_TRUE(writeFileBytes(path, tarvexFile(header, recordsOf(2 * 800))));
    ASSERT_TRUE(writeFileBytes(folder + "/notes", Bytes{'n', 'o'}));
    std::filesystem::create_directory(frames);
    ASSERT_EQ(mkfifo((frames + "/frame_000001.png").c_str(), 0600), 0);
    std::filesystem::create_symlink(folder + "/notes", frames + "/frame_000002.png");
    ProgramResult run = runProgram(TARVPLAY_PATH, {"--frames", frames, path}, "", 10);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(folderEntries(frames, true), (std::vector<std::string>{"frame_000001.png", "frame_000002.png"}));
    for (const char* name : {"frame_000001.png", "frame_000002.png"})
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(frames + "/" + name))) << name;
    EXPECT_EQ(readFileBytes(folder + "/notes"), (Bytes{'n', 'o'}));
}

// A PNG file ends with its IEND chunk: it was written whole.
bool wholePng(const std::string& path)
{
    Bytes png = readFileBytes(path);
    return png.size() > 12 && std::string(png.end() - 8, png.end() - 4) == "IEND";
}

struct StopCase {
    const char* name;
    const char* option;
    const char* target;  // in the folder
    TarvexHeader header;
    std::size_t records;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

const StopCase stopCases[] = {
    {"wav", "--wav", "out.wav", {4096, 447, 2, 1, 320}, 6000},  // 49 MB of sound
    {"frames", "--frames", "frames", {320, 447, 1, 1, 320}, 4000},
};

class TarvplayStopped : public testing::TestWithParam<StopCase> {};

// SIGINT in the middle of an export: the files it wrote whole stay, no
// cut one and no hidden one.
TEST_P(TarvplayStopped, LeavesNoCutFile)
{
    const StopCase& c = GetParam();
    ScratchFolder scratch;
    const std::string& folder = scratch.folder;
    std::string path = folder + "/film.trv", target = folder + "/" + c.target;
    std::size_t recordBytes = 40 * 6 * static_cast<std::size_t>(c.header.height) +
                              static_cast<std::size_t>(c.header.samplesPerFrame) * static_cast<std::size_t>(c.header.channels);
    ASSERT_TRUE(writeFileBytes(path, tarvexFile(c.header, Bytes(c.records * recordBytes, 0x11))));
    ChildProcess player = startProgram(TARVPLAY_PATH, {c.option, target, path}, ChildFiles{});
    // Under way: the export has made its first file (the hidden one, or the first frame's).
    std::string watched = c.option == std::string("--wav") ? folder : target;
    bool underWay = waitUntil([&] { return folderEntries(watched, true).size() > (watched == folder ? 1u : 0u); }, 20);
    player.signal(SIGINT);
    EXPECT_EQ(player.waitForExit(), 128 + SIGINT);
    ASSERT_TRUE(underWay);
    if (watched == folder) {
        EXPECT_EQ(folderEntries(folder, true), std::vector<std::string>{"film.trv"});
    } else {
        std::vector<std::string> made = folderEntries(target, true);
        EXPECT_LT(made.size(), c.records);
        for (const std::string& name : made) EXPECT_TRUE(name[0] != '.' && wholePng(target + "/" + name)) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TarvplayStopped, testing::ValuesIn(stopCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Standard output that takes nothing: status 1 and the reason, on standard error.
TEST(TarvplayExports, StandardOutputThatFailsEndsWithOne)
{
    ConvertedMovie converted = convertTestMovie(smallMovie, false);
    for (const std::vector<std::string>& mode :
         {std::vector<std::string>{"--info"}, std::vector<std::string>{"--compare", converted.avi}}) {
        std::vector<std::string> arguments{"-c", "exec \"$@\" >/dev/full", "sh", TARVPLAY_PATH};
        arguments.insert(arguments.end(), mode.begin(), mode.end());
        arguments.push_back(converted.tarvex);
        ProgramResult run = runProgram("/bin/sh", arguments, "");
        EXPECT_EQ(run.status, 1) << mode[0];
        EXPECT_EQ(run.output, "cannot write to standard output: No space left on device\n") << mode[0];
    }
}

}  // namespace

namespace {

// A WAV that cannot be written, straight to a device or under its hidden
// name: status 1, the reason on standard error, and no file left behind.
TEST(TarvplayExports, AWavThatCannotBeWrittenEndsWithOne)
{
    const TarvexHeader header{320, 447, 1, 2, 320};  // records of 800 bytes
    ScratchFolder scratch;
    std::string path = scratch.path("film.trv"), wav = scratch.path("out.wav");
    ASSERT_TRUE(writeFileBytes(path, tarvexFile(header, recordsOf(2 * 800))));
    struct Case {
        std::vector<std::string> command;
        std::string line;
    };
    const Case table[] = {
        {{TARVPLAY_PATH, "--wav", "/dev/full", path}, "cannot write output file /dev/full: No space left on device\n"},
        {{"/bin/sh", "-c", "ulimit -f 1; exec \"$@\"", "sh", TARVPLAY_PATH, "--wav", wav, path},  // 512 bytes
         "cannot write output file " + wav + ": File too large\n"},
    };
    for (const Case& c : table) {
        ProgramResult run = runProgram(c.command[0], {c.command.begin() + 1, c.command.end()}, "", 10);
        EXPECT_EQ(run.status, 1) << c.line;
        EXPECT_EQ(run.output, c.line);
        EXPECT_EQ(folderEntries(scratch.folder, true), std::vector<std::string>{"film.trv"});
    }
}

}  // namespace
