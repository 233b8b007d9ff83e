#include "coder_rows.h"
#include "encoder/colour_reduction.h"
#include "encoder/ham_encoder.h"
#include "encoder/optimal_coder.h"
#include "encoder/pixel_coder.h"
#include "encoder/row_coder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

using namespace testsupport;

namespace {

TEST(ComponentError, WorkedValuesOnBothDepths)
{
    struct Case {
        SourceDepth depth;
        int target, value, error;
    };
    const Case table[] = {
        {SourceDepth::eightBits, 0, 0, 0},      {SourceDepth::eightBits, 255, 15, 0},
        {SourceDepth::eightBits, 255, 0, 5419}, {SourceDepth::eightBits, 128, 8, 5},   // 136 - 128 = 8: (64 + 6) / 12
        {SourceDepth::fiveBits, 31, 15, 0},     {SourceDepth::fiveBits, 31, 0, 5406},
        {SourceDepth::fiveBits, 16, 8, 2},      // 248 - 240 = 8: (64 + 20) / 40
    };
    for (const Case& c : table)
        EXPECT_EQ(componentError(c.depth, c.target, c.value), c.error) << c.target << " shown as " << c.value;
}

// The optimal coder's 16-bit costs rest on this bound.
TEST(ComponentError, NoPixelCostsAsMuchAsTwoToTheFourteen)
{
    int largest = 0;
    for (int value = 0; value < 16; ++value) {
        for (int target = 0; target < 256; ++target) largest = std::max<int>(largest, componentError(SourceDepth::eightBits, target, value));
        for (int target = 0; target < 32; ++target) largest = std::max<int>(largest, componentError(SourceDepth::fiveBits, target, value));
    }
    EXPECT_EQ(3 * largest, maxPixelError);
}

TEST(SourceRow, FromPixelWordsAndFromBytes)
{
    std::uint8_t words[rowInputBytes] = {0x3F, 0x7C};  // 0x7C3F: red 31, green 1, blue 31
    SourceRow five;
    sourceRowFromRgb555(words, five);
    EXPECT_EQ(five.depth, SourceDepth::fiveBits);
    EXPECT_EQ((Rgb8{five.red[0], five.green[0], five.blue[0]}), (Rgb8{31, 1, 31}));
    std::uint8_t bytes[3 * rowPixels] = {};
    bytes[3 * 319] = 200, bytes[3 * 319 + 1] = 100, bytes[3 * 319 + 2] = 50;
    SourceRow eight;
    sourceRowFromRgb24(bytes, eight);
    EXPECT_EQ(eight.depth, SourceDepth::eightBits);
    EXPECT_EQ((Rgb8{eight.red[319], eight.green[319], eight.blue[319]}), (Rgb8{200, 100, 50}));
}

TEST(PixelCoder, WorkedRow)
{
    // White; red, nearest the dark base (10, 0, 0); red again, now one
    // change away; a touch of blue; black.
    SourceRow row = sourceRow({{255, 255, 255}, {255, 0, 0}, {255, 0, 0}, {255, 0, 17}, {0, 0, 0}});
    CodeRow codes;
    ShownRow shown;
    codePixelByPixel(errorsOf(row), 5, codes, shown);
    const int expected[] = {15, 4, hamSetRed | 15, hamSetBlue | 1, 0};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(codes.code[x], expected[x]) << "column " << x;
    EXPECT_EQ(shown.pixel[3], (Rgb4{15, 0, 1}));
    // Dark blue is one change from the border's black.
    codePixelByPixel(errorsOf(sourceRow({{0, 0, 119}})), 1, codes, shown);
    EXPECT_EQ(codes.code[0], hamSetBlue | 7);
}

// Every coder through the one interface: what it says is shown is what the
// codes decode to, greedy's column 0 is a base colour, and no coder beats
// the optimum.
TEST(RowCoder, EveryCoderShowsWhatItsCodesDecodeTo)
{
    std::mt19937 random(7);
    RowCoder greedy(CoderKind::greedy), dithered(CoderKind::greedy, true), pixel(CoderKind::pixel),
        optimal(CoderKind::optimal);
    for (RowKind kind : allRowKinds) {
        for (int y = 0; y < 4; ++y) {
            SourceRow row = randomRow(random, kind);
            RowErrors errors = errorsOf(row);
            unsigned optimum = 0;
            for (RowCoder* coder : {&optimal, &pixel, &greedy, &dithered}) {
                CodeRow codes;
                ShownRow shown;
                coder->codeRow(row, y, codes, shown);
                ColourRow decoded;
                decodeHamRow(codes, decoded);
                ASSERT_TRUE(std::equal(shown.pixel, shown.pixel + rowPixels, decoded.pixel));
                if (coder == &greedy || coder == &dithered) {
                    ASSERT_LT(codes.code[0], 16);
                }
                unsigned total = decodedError(errors, codes, rowPixels);
                if (coder == &optimal) optimum = total;
                ASSERT_GE(total, optimum);
            }
        }
    }
}

// The greedy coder codes a 5-bit row as the converters code its pixel words.
TEST(RowCoder, GreedyCodesPixelWordsAsTheConverters)
{
    std::mt19937 random(11);
    for (bool dither : {false, true}) {
        RowCoder coder(CoderKind::greedy, dither);
        for (int y = 0; y < 6; ++y) {
            std::uint8_t words[rowInputBytes];
            for (auto& byte : words) byte = static_cast<std::uint8_t>(random());
            for (int x = 0; x < rowPixels; ++x) words[2 * x + 1] &= 0x7F;
            SourceRow row;
            sourceRowFromRgb555(words, row);
            CodeRow codes, expected;
            ShownRow shown;
            coder.codeRow(row, y, codes, shown);
            ComponentRow reduced;
            reduceRow(words, static_cast<std::int16_t>(y), dither, reduced);
            encodeHamRow(reduced, expected);
            ASSERT_TRUE(std::equal(codes.code, codes.code + rowPixels, expected.code)) << "row " << y;
        }
    }
}

// The term at weight 2: the distance to the value shown before moved by as
// much as the source, and eight times the weight near a strong edge. The
// row steps by 1 from column to column (no runs of equal pixels) but for a
// strong edge after column 11 and a run of 10 columns of 200 from column 24.
TEST(SteadyTerm, AddsTheDistanceToTheShownValueMovedWithTheSourceWhereItStaysStill)
{
    std::vector<Rgb8> pixels(rowPixels);
    for (int x = 0; x < rowPixels; ++x) {
        auto level = static_cast<std::uint8_t>(x >= 24 && x < 34 ? 200 : (x < 12 ? 100 : 0) + x % 2);
        pixels[static_cast<std::size_t>(x)] = Rgb8{level, level, level};
    }
    SourceRow row = sourceRow(pixels);
    FrameBefore before{row, {}};
    before.source.red[1] = static_cast<std::uint8_t>(row.red[1] + 7);   // still: below the gate of 8
    before.source.blue[2] = static_cast<std::uint8_t>(row.blue[2] - 8);  // moved
    for (Rgb4& shown : before.shown.pixel) shown = Rgb4{6, 0, 15};
    RowErrors plain = errorsOf(row), steady = steadyErrorsOf(row, before, 2);
    struct Case {
        int x, component, value, added;
    };
    for (Case c : {
             Case{0, componentRed, 6, 0},        // 2 x (17 x (6 - 6))^2 / 12
             Case{0, componentRed, 8, 193},      // 2 x (17 x (8 - 6))^2 / 12
             Case{1, componentRed, 6, 8},        // 2 x (17 x 6 - (17 x 6 - 7))^2 / 12
             Case{1, componentRed, 8, 280},      // 2 x (17 x 8 - (17 x 6 - 7))^2 / 12
             Case{7, componentRed, 7, 48},       // 4 columns before the edge
             Case{8, componentRed, 7, 385},      // 3 columns before it: 16 x (17 x (7 - 6))^2 / 12
             Case{15, componentGreen, 1, 385},   // 3 columns after it
             Case{16, componentGreen, 1, 48},    // 4 columns after it
             Case{29, componentGreen, 1, 385},   // in a run that begins at an edge
             Case{50, componentGreen, 1, 48},
         }) {
        int added = steady.pixel[c.x].component[c.component][c.value] - plain.pixel[c.x].component[c.component][c.value];
        EXPECT_EQ(added, c.added) << "column " << c.x << ", component " << c.component << ", value " << c.value;
    }
    // A cost stops at its bound; the moved column gains nothing.
    EXPECT_EQ(steady.pixel[0].component[componentBlue][0], maxComponentCost);
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(std::equal(plain.pixel[2].component[c], plain.pixel[2].component[c] + 16, steady.pixel[2].component[c]));
}

// The coders' one pass gives the errors of the plain form: on both depths,
// the gate on the row's source and the errors of another target (the row
// with an error diffused into it).
TEST(SteadyTerm, TheOnePassGivesThePlainFormsErrors)
{
    std::mt19937 random(23);
    for (RowKind kind : allRowKinds) {
        SourceRow row = randomRow(random, kind), target = randomRow(random, kind);
        FrameBefore before = randomBefore(random, row);
        for (double weight : {0.1, 4.0}) {
            RowErrors expected = errorsOf(target), errors;
            addSteadyTerm(weight, row, before.row(), expected);
            steadyRowErrors(SteadyTerm(row.depth, weight), target, row, before.row(), errors);
            ASSERT_EQ(std::memcmp(&errors, &expected, sizeof errors), 0) << "kind " << static_cast<int>(kind) << ", weight " << weight;
        }
    }
}

// After a cut the source moved everywhere, and the steady term is nowhere:
// both coders code the frame as they code it alone.
TEST(SteadyTerm, ACutCodesTheFrameAsWithoutIt)
{
    std::mt19937 random(19);
    for (CoderKind kind : {CoderKind::pixel, CoderKind::optimal}) {
        CoderSettings settings;
        settings.steady = 0.3;
        RowCoder steady(kind, settings), plain(kind);
        for (RowKind rowKind : {RowKind::noise, RowKind::drift}) {
            SourceRow row = randomRow(random, rowKind);
            FrameBefore before = randomBefore(random, row);
            for (std::uint8_t* component : {before.source.red, before.source.green, before.source.blue})
                for (int x = 0; x < rowPixels; ++x) component[x] = static_cast<std::uint8_t>(component[x] ^ 0x80);
            RowBefore rowBefore = before.row();
            CodeRow codes, expected;
            ShownRow shown, expectedShown;
            steady.codeRow(row, 0, codes, shown, &rowBefore);
            plain.codeRow(row, 0, expected, expectedShown);
            ASSERT_TRUE(std::equal(codes.code, codes.code + rowPixels, expected.code)) << coderName(kind);
            // Without the cut the term holds some column to the frame before.
            FrameBefore still = randomBefore(random, row);
            RowBefore stillBefore = still.row();
            steady.codeRow(row, 0, codes, shown, &stillBefore);
            ASSERT_FALSE(std::equal(codes.code, codes.code + rowPixels, expected.code)) << coderName(kind);
        }
    }
}

// The diffusion carries a row's remaining error into the picture's next
// row and never into a bar: a grey between two levels, coded again and
// again, shows both levels down a column, and the black bar below stays
// black.
TEST(RowCoder, DiffusionCarriesTheErrorDownButNotIntoTheBars)
{
    for (CoderKind kind : {CoderKind::pixel, CoderKind::optimal}) {
        CoderSettings settings;
        settings.diffuse = 1;
        settings.area = PictureArea{0, rowPixels, 0, 6};
        RowCoder coder(kind, settings);
        SourceRow grey = sourceRow(std::vector<Rgb8>(rowPixels, Rgb8{110, 110, 110}));  // 6.47 levels
        std::set<int> reds;
        CodeRow codes;
        ShownRow shown;
        for (int y = 0; y < 6; ++y) {
            coder.codeRow(grey, y, codes, shown);
            reds.insert(shown.pixel[100].red);
        }
        EXPECT_EQ(reds, (std::set<int>{6, 7})) << coderName(kind);
        coder.codeRow(sourceRow({}), 6, codes, shown);
        EXPECT_TRUE(std::all_of(codes.code, codes.code + rowPixels, [](HamCode code) { return code == 0; })) << coderName(kind);
    }
}

TEST(CoderKind, NamesBothWays)
{
    for (CoderKind kind : {CoderKind::greedy, CoderKind::pixel, CoderKind::optimal})
        EXPECT_EQ(coderKindNamed(coderName(kind)), kind);
    EXPECT_STREQ(coderName(CoderKind::optimal), "optimal");
    EXPECT_EQ(coderKindNamed("best"), std::nullopt);
}

}  // namespace
