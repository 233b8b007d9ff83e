#include "encoder/alternating_rounding.h"

#include "encoder/ham_encoder.h"
#include "expected_output.h"
#include "support/code_forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

using namespace testsupport;

namespace {

// A row whose first pixels are given and whose others are black.
void fillRow(std::uint8_t* row, const Picture& first)
{
    Picture words(rowPixels, 0);
    std::copy(first.begin(), first.end(), words.begin());
    putRowBytes(words.data(), row);
}

ComponentRow componentRow(const LaneRow& lanes)
{
    ComponentRow row;
    for (int x = 0; x < rowPixels; ++x) {
        Rgb4 c = fromLanes(lanes.lanes[x]);
        row.red[x] = c.red;
        row.green[x] = c.green;
        row.blue[x] = c.blue;
    }
    return row;
}

TEST(ReduceRowAlternating, WorkedBlueValues)
{
    struct Step {
        int fiveBitBlue;
        int toggleAfter;
        int fourBitBlue;
    };
    const Step table[] = {{11, 1, 6},  {11, 0, 5},  {10, 0, 5}, {11, 1, 6},
                          {31, 0, 15}, {31, 1, 15}, {11, 0, 5}, {0, 0, 0}};
    Picture pixels;
    for (const Step& step : table) {
        // The row holds the table up to this step, so the toggle behind it is this step's.
        pixels.push_back(rgb555(0, 0, step.fiveBitBlue));
        std::uint8_t row[rowInputBytes];
        fillRow(row, pixels);
        RoundingToggles toggles{};
        LaneRow out;
        reduceRowAlternating(row, toggles, out);
        std::size_t i = pixels.size() - 1;
        EXPECT_EQ(out.lanes[i], table[i].fourBitBlue) << "step " << i;
        EXPECT_EQ(toggles.blue, table[i].toggleAfter) << "step " << i;
        EXPECT_EQ(toggles.green, 0);
        EXPECT_EQ(toggles.red, 0);
    }
}

TEST(ReduceRowAlternating, TogglesRunOnAcrossRowsAndComponentsApart)
{
    // Three pixels with red's dropped bit set, one with green's, none with blue's.
    std::uint8_t row[rowInputBytes];
    fillRow(row, {rgb555(3, 0, 0), rgb555(3, 3, 2), rgb555(31, 0, 0)});
    RoundingToggles toggles{};
    LaneRow firstLanes, secondLanes;
    reduceRowAlternating(row, toggles, firstLanes);
    EXPECT_EQ(toggles.red, 1);
    EXPECT_EQ(toggles.green, 1);
    reduceRowAlternating(row, toggles, secondLanes);
    ComponentRow first = componentRow(firstLanes), second = componentRow(secondLanes);

    EXPECT_EQ(first.red[0], 2);   // 1st: raised
    EXPECT_EQ(first.red[1], 1);   // 2nd: truncated
    EXPECT_EQ(first.red[2], 15);  // 3rd: its turn to be raised, but 15 stays
    EXPECT_EQ(first.green[1], 2);
    EXPECT_EQ(first.blue[1], 1);  // a dropped bit of 0 is truncated
    EXPECT_EQ(second.red[0], 1);  // 4th: the toggle ran on from the row before
    EXPECT_EQ(second.red[1], 2);
    EXPECT_EQ(second.green[1], 1);
    EXPECT_EQ(toggles.red, 0);
    EXPECT_EQ(toggles.green, 0);
    EXPECT_EQ(toggles.blue, 0);
}

// The rounding pixel by pixel: the toggle flips on a dropped bit of 1, and
// the pixel is raised when it has just become 1.
std::uint8_t roundAlternating(unsigned fiveBits, std::uint8_t& toggle)
{
    auto truncated = static_cast<std::uint8_t>(fiveBits >> 1);
    if ((fiveBits & 1) == 0) return truncated;
    toggle ^= 1;  // flips even where 15 cannot be raised
    return toggle == 1 && truncated < 15 ? static_cast<std::uint8_t>(truncated + 1) : truncated;
}

void reduceRowPixelByPixel(const std::uint8_t* row, RoundingToggles& toggles, ComponentRow& out)
{
    for (int x = 0; x < rowPixels; ++x) {
        unsigned word = static_cast<unsigned>(row[2 * x] | row[2 * x + 1] << 8);
        out.blue[x] = roundAlternating(word & 31, toggles.blue);
        out.green[x] = roundAlternating(word >> 5 & 31, toggles.green);
        out.red[x] = roundAlternating(word >> 10 & 31, toggles.red);
    }
}

using RoundingForm = CodeForm<void(const std::uint8_t*, RoundingToggles&, LaneRow&)>;

class AlternatingForms : public ::testing::TestWithParam<RoundingForm> {};

TEST_P(AlternatingForms, EqualThePixelByPixelRoundingOverRandomRows)
{
    if (!GetParam().available) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 random(101);
    RoundingToggles toggles{}, expectedToggles{};
    for (int round = 0; round < 200; ++round) {
        // Some rows of any components, some of components at the ends, where 15 stays 15.
        auto component = [&] {
            const unsigned ends[] = {0, 1, 2, 29, 30, 31};
            return round % 2 ? ends[random() % 6] : random() % 32;
        };
        Picture words(rowPixels);
        for (std::uint16_t& word : words) {
            int red = static_cast<int>(component()), green = static_cast<int>(component());
            word = rgb555(red, green, static_cast<int>(component()));
        }
        std::uint8_t row[rowInputBytes];
        putRowBytes(words.data(), row);
        LaneRow out;
        ComponentRow expected;
        GetParam().run(row, toggles, out);
        reduceRowPixelByPixel(row, expectedToggles, expected);
        ComponentRow got = componentRow(out);
        ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << "round " << round;
        ASSERT_EQ(toggles.red, expectedToggles.red);
        ASSERT_EQ(toggles.green, expectedToggles.green);
        ASSERT_EQ(toggles.blue, expectedToggles.blue);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, AlternatingForms,
                         codeForms(reduceRowAlternatingPortable, reduceRowAlternatingAvx2, reduceRowAlternating),
                         CodeFormName{});

}  // namespace
