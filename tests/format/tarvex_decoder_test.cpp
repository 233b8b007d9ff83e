#include "format/tarvex_decoder.h"

#include "encoder/bitplane_packer.h"
#include "support/movie_fixture.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

TarvexHeader ordinaryHeader() { return TarvexHeader{320, 447, 1, 200, 320}; }

TEST(DecodeTarvexHeader, ReadsWhatTheWriterWrites)
{
    const TarvexHeader table[] = {
        {320, 447, 1, 200, 320}, {882, 162, 2, 216, 320}, {0, -32768, 4, 1, 320}, {32766, -167, 0, 0, 320},
        {320, 447, 1, -1, 320},
    };
    for (const TarvexHeader& written : table) {
        Bytes file = tarvexFile(written, {});
        TarvexHeader read;
        EXPECT_EQ(decodeTarvexHeader(file.data(), 14, read), HeaderProblem::none);
        EXPECT_EQ(read, written) << "period " << written.period;
    }
}

TEST(DecodeTarvexHeader, Problems)
{
    struct Case {
        Bytes bytes;
        HeaderProblem problem;
        const char* text;
    };
    Bytes noMagic = tarvexFile(ordinaryHeader(), {});
    noMagic[3] = 'Y';
    const Case table[] = {
        {{}, HeaderProblem::emptyFile, "the file is empty"},
        {{'T', 'R', 'V', 'X', 1, 64}, HeaderProblem::cutHeader, "the file ends inside its header (6 of 14 bytes)"},
        {{'R', 'I'}, HeaderProblem::noMagic, "not a Tarvex file: it does not begin with \"TRVX\""},
        {noMagic, HeaderProblem::noMagic, "not a Tarvex file: it does not begin with \"TRVX\""},
        {tarvexFile({320, 447, 1, 200, 321}, {}), HeaderProblem::badWidth,
         "width 321: a Tarvex picture is 320 pixels wide"},
        {tarvexFile({320, 447, 1, 217, 320}, {}), HeaderProblem::badHeight,
         "height 217: a Tarvex picture has at most 216 lines"},
        {tarvexFile({-2, 447, 1, 200, 320}, {}), HeaderProblem::badSamplesPerFrame,
         "samples per frame -2: must be 0 to 32766"},
        {tarvexFile({32767, 447, 1, 200, 320}, {}), HeaderProblem::badSamplesPerFrame,
         "samples per frame 32767: must be 0 to 32766"},
        {tarvexFile({0, 447, 2, 0, 320}, {}), HeaderProblem::emptyRecords,
         "height 0 and 0 samples per frame: the frame records hold nothing"},
        {tarvexFile({0, 447, 1, -3, 320}, {}), HeaderProblem::emptyRecords,
         "height -3 and 0 samples per frame: the frame records hold nothing"},
    };
    for (const Case& c : table) {
        TarvexHeader header;
        auto size = static_cast<std::int64_t>(c.bytes.size());
        HeaderProblem problem = decodeTarvexHeader(c.bytes.data(), size, header);
        EXPECT_EQ(problem, c.problem) << c.text;
        EXPECT_EQ(headerProblemText(problem, header, size), c.text);
    }
}

TEST(RecordLayout, WholeAndCutRecords)
{
    struct Case {
        TarvexHeader header;
        std::int64_t fileBytes;
        RecordLayout layout;  // record size, whole records, cut offset, cut bytes
    };
    const Case table[] = {
        {{320, 447, 1, 200, 320}, 14 + 3 * 48320, {48320, 3, 14 + 3 * 48320, 0}},
        {{882, 162, 2, 216, 320}, 14 + 53604 + 100, {53604, 1, 14 + 53604, 100}},
        {{320, 447, 4, 0, 320}, 14 + 2 * 320 + 1, {320, 2, 14 + 640, 1}},  // only channels = 2 gives two blocks
        {{320, 447, 2, -1, 320}, 14 + 3 * 640, {640, 3, 14 + 3 * 640, 0}},  // no picture rows
        {{320, 447, 1, 200, 320}, 14, {48320, 0, 14, 0}},
    };
    for (const Case& c : table) {
        RecordLayout layout = recordLayout(c.header, c.fileBytes);
        EXPECT_EQ(layout, c.layout) << "file of " << c.fileBytes << " bytes: " << layout.recordBytes << ", "
                                    << layout.wholeRecords << ", " << layout.cutOffset << ", " << layout.cutBytes;
    }
}

TEST(PlaybackRate, FromPeriodAndSamplesPerFrame)
{
    struct Case {
        std::int16_t samplesPerFrame, period;
        std::int32_t sampleRate;
        double framesPerSecond;
        bool usable;
    };
    const Case table[] = {
        {320, 447, 8008, 25.025, true},     // 3579545 / 447 = 8007.9
        {440, 324, 11048, 25.109, true},
        {882, 162, 22096, 25.052, true},
        {0, 447, 8008, 0, false},           // no samples: no frame rate
        {320, 0, 0, 0, false},
        {320, -32768, 0, 0, false},
        {2, 324, 11048, 5524, false},       // beyond 100 frames per second
        {32766, 32767, 109, 0.003, false},  // below 1
    };
    for (const Case& c : table) {
        TarvexHeader header{c.samplesPerFrame, c.period, 1, 200, 320};
        PlaybackRate rate = playbackRate(header);
        EXPECT_EQ(rate.sampleRate, c.sampleRate) << "period " << c.period;
        EXPECT_NEAR(rate.framesPerSecond, c.framesPerSecond, 0.001) << "period " << c.period;
        EXPECT_EQ(rate.usable, c.usable) << "period " << c.period;
    }
}

CodeRow codesOf(std::initializer_list<int> first)
{
    CodeRow codes{};
    int x = 0;
    for (int code : first) codes.code[x++] = static_cast<HamCode>(code);
    return codes;
}

TEST(DecodeHamRow, WorkedRowOfTheEncoder)
{
    const Rgb4 shown[] = {{5, 5, 5},    {5, 8, 5},  {15, 15, 15}, {0, 0, 0},   {15, 0, 0},
                          {15, 0, 15}, {15, 15, 15}, {15, 1, 15}, {15, 1, 1}, {2, 1, 1}};
    ColourRow colours;
    decodeHamRow(codesOf({8, 56, 15, 0, 47, 31, 15, 49, 17, 34}), colours);
    for (int x = 0; x < 10; ++x) EXPECT_EQ(colours.pixel[x], shown[x]) << "column " << x;
}

TEST(DecodeHamRow, ModifyInColumnZeroStartsFromBlack)
{
    struct Case {
        int code;
        Rgb4 shown;
    };
    const Case table[] = {{16 + 9, {0, 0, 9}}, {32 + 15, {15, 0, 0}}, {48 + 4, {0, 4, 0}}, {11, {5, 15, 15}}};
    for (const Case& c : table) {
        ColourRow colours;
        decodeHamRow(codesOf({c.code, 32 + 3}), colours);
        EXPECT_EQ(colours.pixel[0], c.shown) << "code " << c.code;
        EXPECT_EQ(colours.pixel[1], (Rgb4{3, c.shown.green, c.shown.blue})) << "code " << c.code;
    }
}

TEST(UnpackPlaneRow, UndoesThePacker)
{
    CodeRow codes;
    std::uint32_t noise = 7;
    for (HamCode& code : codes.code) {
        noise = noise * 1103515245u + 12345u;
        code = static_cast<HamCode>(noise >> 16 & 63);
    }
    PlaneRow row;
    packPlaneRow(codes, row);
    CodeRow unpacked;
    unpackPlaneRow(row, unpacked);
    for (int x = 0; x < rowPixels; ++x) EXPECT_EQ(unpacked.code[x], codes.code[x]) << "pixel " << x;
}

TEST(DecodeSound, InterleavesTheRightBlockBehindTheLeft)
{
    Bytes record = {0x80, 0x00, 0x7F, 0x01, 0x02, 0x03};  // height 0: left 0x80 0x00 0x7F, right 1 2 3
    auto sound = std::make_unique<DecodedSound>();
    decodeSound(record.data(), TarvexHeader{3, 447, 2, 0, 320}, *sound);
    ASSERT_EQ(sound->count, 6);
    const std::int8_t interleaved[] = {-128, 1, 0, 2, 127, 3};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(sound->samples[i], interleaved[i]) << "sample " << i;
    decodeSound(record.data(), TarvexHeader{3, 447, 1, 0, 320}, *sound);
    EXPECT_EQ(sound->count, 3);
    EXPECT_EQ(sound->samples[2], 127);
}

}  // namespace
