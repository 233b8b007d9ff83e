#include "encoder/ham_encoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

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
    if (isWhiteOrBlack(pixel)) {
        shown = pixel;
        return pixel.red;
    }
    unsigned lanes = toLanes(shown);
    HamCode code = encodeHamModify(toLanes(pixel), lanes);
    shown = fromLanes(lanes);
    return code;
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

}  // namespace
