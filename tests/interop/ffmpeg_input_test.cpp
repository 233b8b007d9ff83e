// AVIs and WAVs as Debian's ffmpeg writes them convert: top-down rows, an
// interleaved sound stream, the WAV's metadata chunk, zero-size frame chunks.

#include "interop/media.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace testsupport;

namespace {

// Below this a HAM6 picture no longer looks like its movie; a flipped
// picture or a broken row order falls far below it.
constexpr double psnrFloor = 18.0;

struct FfmpegCase {
    const char* name;
    const char* videoSource;    // lavfi graph
    int height;
    int fps;
    int frames;
    bool interleavedSound;      // an 8-bit sound stream 1 in the AVI as well
    int soundRate;
    int soundChannels;
    const char* soundSeconds;
    bool plainWav;              // -map_metadata -1 -bitexact: no LIST chunk before the data
};

const FfmpegCase ffmpegCases[] = {
    {"testsrc2_200_lines", "testsrc2=size=320x200:rate=25", 200, 25, 10, false, 11025, 1, "1", true},
    {"mandelbrot_216_lines_metadata_wav", "mandelbrot=size=320x216:rate=30", 216, 30, 6, false, 22050, 2, "1",
     false},
    {"halves_interleaved_sound_short_wav",
     "color=red:s=640x360:r=25,drawbox=y=180:h=180:w=640:color=blue:t=fill,scale=320:200", 200, 25, 8, true, 8000,
     1, "0.1", true},
};

void PrintTo(const FfmpegCase& c, std::ostream* out)
{
    *out << c.frames << " frames at " << c.fps << " fps, " << c.soundRate << " Hz";
}

std::string makeFfmpegMovie(const FfmpegCase& c, const std::string& folder)
{
    std::string path = folder + "/movie.avi";
    std::vector<std::string> arguments{"-f", "lavfi", "-i", c.videoSource};
    if (c.interleavedSound) arguments.insert(arguments.end(), {"-f", "lavfi", "-i", "sine=sample_rate=11025"});
    arguments.insert(arguments.end(), {"-frames:v", std::to_string(c.frames), "-fps_mode", "cfr", "-c:v", "rawvideo",
                                       "-pix_fmt", "rgb555le"});
    if (c.interleavedSound) arguments.insert(arguments.end(), {"-c:a", "pcm_u8", "-shortest"});
    arguments.push_back(path);
    ProgramResult made = runFfmpeg(arguments);
    EXPECT_EQ(made.status, 0) << made.output;
    return path;
}

std::string makeFfmpegSound(const FfmpegCase& c, const std::string& folder)
{
    std::string path = folder + "/sound.wav";
    std::vector<std::string> arguments{"-f", "lavfi", "-i", "sine=sample_rate=" + std::to_string(c.soundRate),
                                       "-t", c.soundSeconds, "-ac", std::to_string(c.soundChannels),
                                       "-c:a", "pcm_u8"};
    if (c.plainWav) arguments.insert(arguments.end(), {"-map_metadata", "-1", "-bitexact"});
    arguments.push_back(path);
    ProgramResult made = runFfmpeg(arguments);
    EXPECT_EQ(made.status, 0) << made.output;
    return path;
}

// Where the four characters first stand, or the size when nowhere.
std::size_t idOffset(const Bytes& bytes, const char* id)
{
    return static_cast<std::size_t>(std::search(bytes.begin(), bytes.end(), id, id + 4) - bytes.begin());
}

bool holdsId(const Bytes& bytes, const char* id) { return idOffset(bytes, id) < bytes.size(); }

// The height field of the video format: negative for rows stored top row first.
std::int32_t formatHeight(const Bytes& avi)
{
    return static_cast<std::int32_t>(readLe32At(avi, idOffset(avi, "strf") + 16));
}

ProgramResult convert(const std::string& avi, const std::string& wav, const std::string& output)
{
    return runProgram(TARVCONV_PATH, {avi}, "y\n" + wav + "\n" + output + "\nn\n");
}

// Sample i of channel c in frame f, as the converter takes them from byte 50.
std::uint8_t expectedSample(const Bytes& wav, const TarvexLayout& layout, std::int64_t f, int i, int c)
{
    int k = layout.channels == 2 ? 2 : 1;
    std::size_t at = 50 + static_cast<std::size_t>((f * layout.samplesPerFrame + i) * k + c);
    return static_cast<std::uint8_t>((at < wav.size() ? wav[at] : 0) ^ 0x80);
}

void expectSoundFromByte50(const Bytes& trv, const TarvexLayout& layout, const Bytes& wav)
{
    int k = layout.channels == 2 ? 2 : 1;
    for (std::int64_t f = 0; f < layout.records; ++f) {
        const std::uint8_t* sound = recordSound(trv, layout, f);
        for (int c = 0; c < k; ++c)
            for (int i = 0; i < layout.samplesPerFrame; ++i)
                ASSERT_EQ(sound[c * layout.samplesPerFrame + i], expectedSample(wav, layout, f, i, c))
                    << "frame " << f << " channel " << c << " sample " << i;
    }
}

using FfmpegInput = WithScratchFolder<testing::TestWithParam<FfmpegCase>>;

TEST_P(FfmpegInput, ConvertsEveryFrameWithItsSoundAndPicture)
{
    const FfmpegCase& c = GetParam();
    std::string avi = makeFfmpegMovie(c, folder), wav = makeFfmpegSound(c, folder);
    Bytes aviBytes = readFileBytes(avi), wavBytes = readFileBytes(wav);
    ASSERT_LT(formatHeight(aviBytes), 0) << "ffmpeg stores rows top row first";
    ASSERT_EQ(holdsId(aviBytes, "01wb"), c.interleavedSound);
    ASSERT_EQ(std::memcmp(wavBytes.data() + 36, c.plainWav ? "data" : "LIST", 4), 0);

    ProgramResult run = convert(avi, wav, folder + "/movie.trv");
    ASSERT_EQ(run.status, 0) << run.output;
    Bytes trv = readFileBytes(folder + "/movie.trv");
    TarvexLayout layout = readTarvexLayout(trv);
    EXPECT_TRUE(layout.wholeRecords) << trv.size() << " bytes";
    EXPECT_EQ(layout.records, c.frames);
    EXPECT_EQ(layout.samplesPerFrame, c.soundRate / c.fps / 2 * 2);
    EXPECT_EQ(layout.period, 3579545 / c.soundRate);
    EXPECT_EQ(layout.channels, c.soundChannels);
    EXPECT_EQ(layout.height, c.height);
    EXPECT_EQ(layout.width, 320);
    expectSoundFromByte50(trv, layout, wavBytes);

    Bytes reference = decodeToRgb(avi, folder), pictures = decodeTarvexPictures(trv);
    ASSERT_EQ(reference.size(), std::size_t{320} * 3 * c.height * c.frames);
    EXPECT_GE(psnr(reference, pictures), psnrFloor);
    EXPECT_LT(psnr(flipRows(reference, c.height), pictures), psnrFloor) << "the floor would miss a flipped picture";
}

INSTANTIATE_TEST_SUITE_P(DebianFfmpeg, FfmpegInput, testing::ValuesIn(ffmpegCases),
                         [](const testing::TestParamInfo<FfmpegCase>& info) { return std::string(info.param.name); });

// Without -fps_mode cfr ffmpeg fills a dropped frame with a zero-size chunk;
// it stands for the picture before it, and its sound still follows.
using FfmpegInputGap = WithScratchFolder<>;

TEST_F(FfmpegInputGap, ZeroSizeFrameChunkRepeatsThePicture)
{
    ProgramResult made = runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x200:rate=25", "-frames:v", "10", "-vf",
                                    "select='not(eq(n,3))'", "-r", "25", "-c:v", "rawvideo", "-pix_fmt", "rgb555le",
                                    folder + "/gap.avi"});
    ASSERT_EQ(made.status, 0) << made.output;
    const FfmpegCase sound{"", "", 200, 25, 0, false, 11025, 1, "1", true};
    std::string wav = makeFfmpegSound(sound, folder);
    Bytes avi = readFileBytes(folder + "/gap.avi");
    const std::uint8_t emptyFrame[8] = {'0', '0', 'd', 'c', 0, 0, 0, 0};
    auto gap = std::search(avi.begin(), avi.end(), emptyFrame, emptyFrame + 8);
    ASSERT_NE(gap, avi.end()) << "ffmpeg wrote no zero-size frame chunk";

    ProgramResult run = convert(folder + "/gap.avi", wav, folder + "/gap.trv");
    ASSERT_EQ(run.status, 0) << run.output;
    Bytes trv = readFileBytes(folder + "/gap.trv");
    TarvexLayout layout = readTarvexLayout(trv);
    EXPECT_TRUE(layout.wholeRecords);
    ASSERT_EQ(layout.records, readLe32At(avi, 48)) << "one record for every frame chunk, the empty one too";
    int repeated = 0;
    for (std::int64_t f = 1; f < layout.records; ++f)
        repeated += std::memcmp(recordPicture(trv, layout, f), recordPicture(trv, layout, f - 1), 240 * 200) == 0;
    EXPECT_EQ(repeated, 1);
    expectSoundFromByte50(trv, layout, readFileBytes(wav));
}

}  // namespace
