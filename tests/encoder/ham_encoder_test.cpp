#include "encoder/ham_encoder.h"
#include "encoder/ham_row_group.h"

#include "support/code_forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

using namespace testsupport;

namespace {

void setPixel(ComponentRow& row, int x, Rgb4 c)
{
    row.red[x] = c.red;
    row.green[x] = c.green;
    row.blue[x] = c.blue;
}

ComponentRow flatRow(Rgb4 c)
{
    ComponentRow row;
    for (int x = 0; x < rowPixels; ++x) setPixel(row, x, c);
    return row;
}

struct Coded {
    CodeRow codes;
    std::vector<Rgb4> shown;
};

Coded encode(const ComponentRow& row)
{
    Coded coded;
    encodeHamRow(row, coded.codes, [&](int x, Rgb4 c) {
        EXPECT_EQ(x, static_cast<int>(coded.shown.size()));
        coded.shown.push_back(c);
    });
    return coded;
}

TEST(BaseColourIndex, ColumnZeroExamples)
{
    const std::pair<Rgb4, int> table[] = {
        {{15, 15, 15}, 15}, {{0, 0, 0}, 0}, {{7, 7, 7}, 8}, {{8, 8, 8}, 7}, {{15, 0, 0}, 4},
    };
    for (const auto& [pixel, index] : table) EXPECT_EQ(baseColourIndex(pixel), index);
}

TEST(EncodeHamRow, WorkedRow)
{
    const Rgb4 pixels[] = {{7, 7, 7}, {8, 8, 8}, {15, 15, 15}, {0, 0, 0}, {15, 0, 0},
                           {15, 0, 15}, {15, 15, 15}, {1, 1, 1}, {2, 2, 1}, {2, 3, 4}};
    const int codes[] = {8, 56, 15, 0, 47, 31, 15, 49, 17, 34};
    const Rgb4 shown[] = {{5, 5, 5}, {5, 8, 5}, {15, 15, 15}, {0, 0, 0}, {15, 0, 0},
                          {15, 0, 15}, {15, 15, 15}, {15, 1, 15}, {15, 1, 1}, {2, 1, 1}};
    ComponentRow row = flatRow({0, 0, 0});
    for (int x = 0; x < 10; ++x) setPixel(row, x, pixels[x]);
    Coded coded = encode(row);
    ASSERT_EQ(coded.shown.size(), 320u);
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(coded.codes.code[x], codes[x]) << "column " << x;
        EXPECT_EQ(coded.shown[x], shown[x]) << "column " << x;
    }
}

TEST(EncodeHamRow, FlatColourSettlesAfterThreeModifies)
{
    Coded coded = encode(flatRow({3, 9, 12}));
    EXPECT_EQ(coded.codes.code[0], 3);
    EXPECT_EQ(coded.codes.code[1], 35);
    EXPECT_EQ(coded.codes.code[2], 28);
    for (int x = 3; x < rowPixels; ++x) ASSERT_EQ(coded.codes.code[x], 57) << "column " << x;
    EXPECT_EQ(coded.shown[319], (Rgb4{3, 9, 12}));
}

TEST(EncodeHamRow, BlackAndWhiteRowsTakeBaseCodes)
{
    Coded black = encode(flatRow({0, 0, 0})), white = encode(flatRow({15, 15, 15}));
    for (int x = 0; x < rowPixels; ++x) {
        ASSERT_EQ(black.codes.code[x], 0);
        ASSERT_EQ(white.codes.code[x], 15);
    }
}

// One pixel after column 0 as the row coder codes it.
HamCode encodeHamPixel(Rgb4 pixel, Rgb4& shown)
{
    unsigned lanes = toLanes(shown);
    unsigned shift = encodeHamStep(toLanes(pixel) | laneBias, forcedLanes(pixel), lanes);
    shown = fromLanes(lanes);
    return hamCode(pixel, static_cast<std::uint8_t>(shift));
}

TEST(EncodeHamPixel, TiesAndShortcuts)
{
    struct Case {
        Rgb4 shown, pixel;
        int code;
    };
    const Case table[] = {
        {{5, 5, 5}, {5, 5, 9}, 16 + 9},    // blue farthest
        {{5, 5, 5}, {9, 5, 5}, 32 + 9},    // red farthest
        {{5, 5, 5}, {5, 9, 5}, 48 + 9},    // green farthest
        {{5, 5, 5}, {9, 5, 9}, 32 + 9},    // red = blue > green: red
        {{5, 5, 5}, {9, 9, 5}, 48 + 9},    // red = green > blue: green
        {{5, 5, 5}, {5, 9, 9}, 48 + 9},    // green = blue > red: green
        {{5, 5, 5}, {9, 9, 9}, 48 + 9},    // all equal: green
        {{5, 5, 5}, {5, 5, 5}, 48 + 5},    // nothing to change: green keeps the colour
        {{15, 15, 0}, {15, 15, 15}, 15},   // white takes its base code, not blue 31
        {{0, 0, 15}, {0, 0, 0}, 0},        // black likewise
    };
    for (const Case& c : table) {
        Rgb4 shown = c.shown;
        EXPECT_EQ(encodeHamPixel(c.pixel, shown), c.code);
    }
}

Rgb4 unpackRgb4(unsigned rgb)
{
    return Rgb4{static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb >> 4 & 15),
                static_cast<std::uint8_t>(rgb & 15)};
}

// The coding rule as steps: white, black, then the farthest component.
HamCode encodeStepByStep(Rgb4 pixel, Rgb4& shown)
{
    if (pixel.red == 15 && pixel.green == 15 && pixel.blue == 15) {
        shown = pixel;
        return 15;
    }
    if (pixel.red == 0 && pixel.green == 0 && pixel.blue == 0) {
        shown = pixel;
        return 0;
    }
    int dr = std::abs(pixel.red - shown.red), dg = std::abs(pixel.green - shown.green),
        db = std::abs(pixel.blue - shown.blue);
    if (db > dg && db > dr) {
        shown.blue = pixel.blue;
        return static_cast<HamCode>(16 + pixel.blue);
    }
    if (dr >= db && dr > dg) {
        shown.red = pixel.red;
        return static_cast<HamCode>(32 + pixel.red);
    }
    shown.green = pixel.green;
    return static_cast<HamCode>(48 + pixel.green);
}

TEST(EncodeHamPixel, EqualsTheStepsForEveryPixelAndShownColour)
{
    for (unsigned pixel = 0; pixel < 4096; ++pixel) {
        for (unsigned before = 0; before < 4096; ++before) {
            Rgb4 stepShown = unpackRgb4(before), shown = unpackRgb4(before);
            HamCode expected = encodeStepByStep(unpackRgb4(pixel), stepShown);
            HamCode code = encodeHamPixel(unpackRgb4(pixel), shown);
            if (code != expected || !(shown == stepShown))
                FAIL() << "pixel " << std::hex << pixel << " shown " << before << ": code " << int{code} << ", expected "
                       << int{expected};
        }
    }
}

// The row coder as steps: column 0's base colour, then every pixel alone.
Coded encodeRowStepByStep(const ComponentRow& row)
{
    Coded coded;
    Rgb4 shown = BasePalette[baseColourIndex(Rgb4{row.red[0], row.green[0], row.blue[0]})];
    coded.codes.code[0] = static_cast<HamCode>(baseColourIndex(shown));
    coded.shown.push_back(shown);
    for (int x = 1; x < rowPixels; ++x) {
        coded.codes.code[x] = encodeStepByStep(Rgb4{row.red[x], row.green[x], row.blue[x]}, shown);
        coded.shown.push_back(shown);
    }
    return coded;
}

// Rows of random colours, of colours that drift a step at a time, and with
// white and black between them, each kind several times.
ComponentRow randomRow(std::mt19937& random, int kind)
{
    ComponentRow row;
    Rgb4 c{7, 7, 7};
    for (int x = 0; x < rowPixels; ++x) {
        auto next = [&](std::uint8_t v) {
            int step = static_cast<int>(random() % 3) - 1;
            return static_cast<std::uint8_t>(kind == 0 ? random() % 16 : std::clamp(v + step, 0, 15));
        };
        c = Rgb4{next(c.red), next(c.green), next(c.blue)};
        if (kind == 2 && random() % 8 == 0) c = random() % 2 ? Rgb4{15, 15, 15} : Rgb4{0, 0, 0};
        setPixel(row, x, c);
    }
    return row;
}

LaneRow laneRow(const ComponentRow& row)
{
    LaneRow lanes;
    for (int x = 0; x < rowPixels; ++x)
        lanes.lanes[x] = static_cast<std::uint16_t>(toLanes(Rgb4{row.red[x], row.green[x], row.blue[x]}));
    return lanes;
}

TEST(HamByteStep, EqualsTheStepsForEveryPixelAndShownColour)
{
    constexpr int width = sizeof(HamBytes16);
    for (unsigned before = 0; before < 4096; ++before) {
        for (unsigned first = 0; first < 4096; first += width) {
            HamBytes16 red, green, blue;
            for (int i = 0; i < width; ++i) {
                Rgb4 pixel = unpackRgb4(first + i);
                red[i] = pixel.red;
                green[i] = pixel.green;
                blue[i] = pixel.blue;
            }
            Rgb4 was = unpackRgb4(before);
            ShownBytes<HamBytes16> shown{HamBytes16{} + was.red, HamBytes16{} + was.green, HamBytes16{} + was.blue};
            HamBytes16 codes = hamByteStep<HamBytes16, HamSignedBytes16>(red, green, blue, shown);
            for (int i = 0; i < width; ++i) {
                Rgb4 stepShown = was;
                HamCode expected = encodeStepByStep(unpackRgb4(first + i), stepShown);
                if (codes[i] != expected || !(Rgb4{shown.red[i], shown.green[i], shown.blue[i]} == stepShown))
                    FAIL() << "pixel " << std::hex << first + i << " shown " << before << ": code " << int{codes[i]}
                           << ", expected " << int{expected};
            }
        }
    }
}

using GroupForm = CodeForm<void(const LaneRow*, CodeRow*, GroupShownColours*)>;

class EncodeHamGroup : public ::testing::TestWithParam<GroupForm> {};

TEST_P(EncodeHamGroup, EveryRowEqualsTheStepsRowByRow)
{
    if (!GetParam().available) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 random(9);
    for (int round = 0; round < 20; ++round) {
        ComponentRow rows[hamRowsTogether];
        LaneRow lanes[hamRowsTogether];
        CodeRow codes[hamRowsTogether], unnoted[hamRowsTogether];
        GroupShownColours shown;
        for (int r = 0; r < hamRowsTogether; ++r) {
            rows[r] = randomRow(random, (round + r) % 3);
            lanes[r] = laneRow(rows[r]);
        }
        GetParam().run(lanes, codes, &shown);
        GetParam().run(lanes, unnoted, nullptr);
        for (int r = 0; r < hamRowsTogether; ++r) {
            Coded expected = encodeRowStepByStep(rows[r]), alone = encode(rows[r]);
            auto sameCodes = [&](const CodeRow& a) { return std::equal(a.code, a.code + rowPixels, expected.codes.code); };
            ASSERT_TRUE(sameCodes(codes[r]) && sameCodes(unnoted[r]) && sameCodes(alone.codes))
                << "round " << round << " row " << r;
            for (int x = 0; x < rowPixels; ++x)
                ASSERT_EQ((Rgb4{shown.red[x][r], shown.green[x][r], shown.blue[x][r]}),
                          expected.shown[static_cast<std::size_t>(x)])
                    << "column " << x;
            ASSERT_EQ(alone.shown, expected.shown);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, EncodeHamGroup, codeForms(encodeHamGroupPortable, encodeHamGroupAvx2, encodeHamGroup),
                         CodeFormName{});

}  // namespace
