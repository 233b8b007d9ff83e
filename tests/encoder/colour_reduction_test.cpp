#include "encoder/colour_reduction.h"
#include "support/movie_fixture.h"

#include <gtest/gtest.h>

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
