#include "encoder/byte_order.h"
#include "encoder/colour_reduction.h"
#include "encoder/ham_encoder.h"
#include "support/movie_fixture.h"

#include "support/code_forms.h"

#include <gtest/gtest.h>

#include <random>

using namespace testsupport;

namespace {

// A row of one colour.
void fillRow(std::uint8_t* row, std::uint16_t word) { putRowBytes(Picture(rowPixels, word).data(), row); }

Rgb4 at(const ComponentRow& row, int x) { return Rgb4{row.red[x], row.green[x], row.blue[x]}; }

struct WorkedValue {
    int red, green, blue;
    Rgb4 truncated, raised;
};

TEST(ReduceRow, WorkedValuesOnPlainAndRaisingSquares)
{
    const WorkedValue table[] = {
        {31, 31, 31, {15, 15, 15}, {15, 15, 15}}, {30, 30, 30, {15, 15, 15}, {15, 15, 15}},
        {0, 0, 1, {0, 0, 0}, {0, 0, 1}},          {1, 1, 1, {0, 0, 0}, {1, 1, 1}},
        {11, 19, 29, {5, 9, 14}, {6, 10, 15}},    {22, 8, 3, {11, 4, 1}, {11, 4, 2}},
    };
    std::uint8_t row[rowInputBytes];
    ComponentRow out;
    for (const WorkedValue& value : table) {
        fillRow(row, rgb555(value.red, value.green, value.blue));
        reduceRow(row, 0, true, out);
        EXPECT_EQ(at(out, 0), value.truncated) << value.red << "," << value.green << "," << value.blue;
        EXPECT_EQ(at(out, 1), value.raised) << value.red << "," << value.green << "," << value.blue;
        reduceRow(row, 0, false, out);
        EXPECT_EQ(at(out, 1), value.truncated) << "dithering off";
    }
}

TEST(ReduceRow, CheckerboardFollowsTheFrameImageRow)
{
    std::uint8_t row[rowInputBytes];
    ComponentRow out;
    fillRow(row, rgb555(1, 1, 1));
    reduceRow(row, 214, true, out);  // first row read of a 215-line picture
    EXPECT_EQ(at(out, 0), (Rgb4{0, 0, 0}));
    EXPECT_EQ(at(out, 1), (Rgb4{1, 1, 1}));
    reduceRow(row, 215, true, out);  // first row read of a 216-line picture
    EXPECT_EQ(at(out, 0), (Rgb4{1, 1, 1}));
    EXPECT_EQ(at(out, 319), (Rgb4{0, 0, 0}));
}

TEST(ReduceRow, TopBitOfTheWordIsIgnored)
{
    std::uint8_t plain[rowInputBytes], flagged[rowInputBytes];
    ComponentRow a, b;
    for (int word = 0; word < 0x8000; word += 97) {
        fillRow(plain, static_cast<std::uint16_t>(word));
        fillRow(flagged, static_cast<std::uint16_t>(word | 0x8000));
        reduceRow(plain, 3, true, a);
        reduceRow(flagged, 3, true, b);
        ASSERT_EQ(at(a, 0), at(b, 0));
        ASSERT_EQ(at(a, 1), at(b, 1));
    }
}

}  // namespace

namespace {

using ReduceForm = CodeForm<void(const std::uint8_t*, std::int16_t, bool, LaneRow&)>;

class ReduceRowLanes : public ::testing::TestWithParam<ReduceForm> {};

TEST_P(ReduceRowLanes, EqualsThePlainReductionOverRandomRows)
{
    if (!GetParam().available) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 random(103);
    for (int round = 0; round < 200; ++round) {
        std::uint8_t row[rowInputBytes];
        for (std::uint8_t& byte : row) byte = static_cast<std::uint8_t>(random());
        auto y = static_cast<std::int16_t>(random() % maxPictureRows);
        bool dither = round % 3 != 0;
        ComponentRow plain;
        LaneRow lanes;
        reduceRow(row, y, dither, plain);
        GetParam().run(row, y, dither, lanes);
        for (int x = 0; x < rowPixels; ++x)
            ASSERT_EQ(fromLanes(lanes.lanes[x]), at(plain, x)) << "round " << round << " column " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, ReduceRowLanes, codeForms(reduceRowLanesPortable, reduceRowLanesAvx2, reduceRowLanes),
                         CodeFormName{});

TEST(ByteOrder, LittleEndianValuesOnEitherHost)
{
    // What one memcpy of the bytes 01 02 ... gives on each kind of host.
    EXPECT_EQ(fromLittleEndian<std::endian::little>(std::uint16_t{0x0201}), 0x0201);
    EXPECT_EQ(fromLittleEndian<std::endian::big>(std::uint16_t{0x0102}), 0x0201);
    EXPECT_EQ(fromLittleEndian<std::endian::little>(std::uint64_t{0x0807060504030201}), 0x0807060504030201u);
    EXPECT_EQ(fromLittleEndian<std::endian::big>(std::uint64_t{0x0102030405060708}), 0x0807060504030201u);
    const std::uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(loadLittleEndian64(bytes), 0x0807060504030201u);
}

}  // namespace
