#include "coder_rows.h"
#include "encoder/explicit_ham_pass.h"
#include "encoder/optimal_coder.h"
#include "encoder/row_coder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

using namespace testsupport;

namespace {

// The least total error over every code sequence of the first `width`
// columns, from the border's black, searched whole; a branch is dropped
// only once it costs at least the best found.
unsigned bruteForceBest(const RowErrors& errors, int width)
{
    unsigned best = ~0u;
    std::function<void(int, Rgb4, unsigned)> search = [&](int x, Rgb4 shown, unsigned sum) {
        if (sum >= best) return;
        if (x == width) {
            best = sum;
            return;
        }
        for (int code = 0; code < 64; ++code) {
            Rgb4 next = holdAndModify(static_cast<HamCode>(code), shown);
            search(x + 1, next, sum + static_cast<unsigned>(shownError(errors.pixel[x], next)));
        }
    };
    search(0, Rgb4{0, 0, 0}, 0);
    return best;
}

std::vector<OptimalKernel> kernelsHere()
{
    std::vector<OptimalKernel> kernels{OptimalKernel::portable};
    if (fastestKernel() == OptimalKernel::avx2) kernels.push_back(OptimalKernel::avx2);
    return kernels;
}

const char* kernelName(OptimalKernel kernel) { return kernel == OptimalKernel::avx2 ? "avx2" : "portable"; }

struct ShortRow {
    const char* name;
    std::vector<Rgb8> pixels;
    SourceDepth depth;
};

// Five columns each: columns 0 and 1 still hold unreachable states, the
// later ones none, and the vector kernel takes each its own way.
const ShortRow shortRows[] = {
    // From black to orange, (15, 8, 3) in 4 bits: greedy sets red, then
    // green, and shows red and yellow fringes on the way.
    {"edge to orange", {{0, 0, 0}, {0, 0, 0}, {255, 136, 51}, {255, 136, 51}, {255, 136, 51}}, SourceDepth::eightBits},
    {"flat grey", {{119, 119, 119}, {119, 119, 119}, {119, 119, 119}, {119, 119, 119}, {119, 119, 119}},
     SourceDepth::eightBits},
    {"white black white black", {{255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {0, 0, 0}, {255, 255, 255}},
     SourceDepth::eightBits},
    {"magenta green swaps", {{255, 0, 255}, {0, 255, 0}, {255, 0, 255}, {0, 255, 0}, {255, 0, 255}},
     SourceDepth::eightBits},
    {"colours between steps", {{8, 25, 42}, {59, 76, 93}, {110, 127, 144}, {161, 178, 195}, {212, 229, 246}},
     SourceDepth::eightBits},
    {"five-bit ramp", {{1, 30, 7}, {9, 22, 15}, {17, 14, 23}, {25, 6, 31}, {31, 0, 27}}, SourceDepth::fiveBits},
    // Column 0 changes black's blue, then red: no base colour comes near.
    {"navy from the border", {{0, 0, 119}, {119, 0, 119}, {119, 0, 119}, {119, 0, 119}, {119, 0, 119}},
     SourceDepth::eightBits},
};

TEST(OptimalCoder, ShortRowsReachTheOptimumThatBruteForceFinds)
{
    constexpr int width = 5;
    for (const ShortRow& row : shortRows) {
        RowErrors errors = errorsOf(sourceRow(row.pixels, row.depth));
        unsigned best = bruteForceBest(errors, width);
        for (OptimalKernel kernel : kernelsHere()) {
            OptimalCoder coder(kernel);
            CodeRow codes{};
            ShownRow shown{};
            EXPECT_EQ(coder.codeRow(errors, width, codes, shown), best) << row.name << ", " << kernelName(kernel);
            EXPECT_EQ(decodedError(errors, codes, width), best) << row.name << ", " << kernelName(kernel);
        }
    }
}

// Column 0 changes a component of black where that shows the source
// exactly, and the trace says so in its codes.
TEST(OptimalCoder, ColumnZeroChangesTheBordersBlack)
{
    RowErrors errors = errorsOf(sourceRow(shortRows[6].pixels));
    for (OptimalKernel kernel : kernelsHere()) {
        OptimalCoder coder(kernel);
        CodeRow codes{};
        ShownRow shown{};
        EXPECT_EQ(coder.codeRow(errors, 5, codes, shown), 0u) << kernelName(kernel);
        EXPECT_EQ(codes.code[0], hamSetBlue | 7) << kernelName(kernel);
        EXPECT_EQ(codes.code[1], hamSetRed | 7) << kernelName(kernel);
    }
}

TEST(OptimalCoder, GreedyFringesWhereTheOptimumDoesNot)
{
    constexpr int width = 5;
    SourceRow row = sourceRow(shortRows[0].pixels);
    RowErrors errors = errorsOf(row);
    CodeRow greedyCodes;
    ShownRow greedyShown;
    RowCoder(CoderKind::greedy).codeRow(row, 0, greedyCodes, greedyShown);
    EXPECT_EQ(greedyShown.pixel[2], (Rgb4{15, 0, 0}));  // the red fringe
    EXPECT_GT(decodedError(errors, greedyCodes, width), 2 * bruteForceBest(errors, width));
}

// The short rows again with a steady term: a frame before that showed
// other colours, the source still, at a weight that outweighs the error.
TEST(OptimalCoder, ShortRowsWithTheSteadyTermReachTheBruteForceOptimum)
{
    constexpr int width = 5;
    std::mt19937 random(31);
    for (const ShortRow& row : shortRows) {
        SourceRow source = sourceRow(row.pixels, row.depth);
        FrameBefore before = randomBefore(random, source);
        for (double weight : {0.1, 1.0}) {
            RowErrors errors = steadyErrorsOf(source, before, weight);
            unsigned best = bruteForceBest(errors, width);
            for (OptimalKernel kernel : kernelsHere()) {
                OptimalCoder coder(kernel);
                CodeRow codes{};
                ShownRow shown{};
                EXPECT_EQ(coder.codeRow(errors, width, codes, shown), best) << row.name << ", " << weight << ", " << kernelName(kernel);
                EXPECT_EQ(decodedError(errors, codes, width), best) << row.name << ", " << weight << ", " << kernelName(kernel);
            }
        }
    }
}

// The fast pass's totals against the explicit pass over all 4096 states, on
// the same errors: whole rows and short ones, where most states are still
// unreachable; without the steady term, and with it at a small weight and
// at the largest, whose costs reach their bound.
TEST(OptimalCoder, TotalsEqualTheExplicitPassOverAllStates)
{
    std::mt19937 random(14);
    for (RowKind kind : allRowKinds) {
        for (int width : {1, 2, 3, 5, 40, rowPixels}) {
          for (double weight : {0.0, 0.1, 4.0}) {
            SourceRow row = randomRow(random, kind);
            RowErrors errors = weight > 0 ? steadyErrorsOf(row, randomBefore(random, row), weight) : errorsOf(row);
            std::vector<WidePixelErrors> wide(rowPixels);
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c) std::copy_n(errors.pixel[x].component[c], 16, wide[x].component[c]);
            CodeRow explicitCodes;
            std::uint64_t expected = explicitBestRow(wide.data(), width, explicitCodes.code);
            ASSERT_EQ(decodedError(errors, explicitCodes, width), expected) << "width " << width;
            for (OptimalKernel kernel : kernelsHere())
                EXPECT_EQ(OptimalCoder(kernel).forwardPass(errors, width), expected) << "kind " << static_cast<int>(kind)
                    << ", width " << width << ", weight " << weight << ", " << kernelName(kernel);
          }
        }
    }
}

TEST(OptimalCoder, TracedCodesCostTheForwardTotalAndShowWhatTheyDecodeTo)
{
    std::mt19937 random(3);
    for (OptimalKernel kernel : kernelsHere()) {
        OptimalCoder coder(kernel);
        for (int round = 0; round < 10; ++round) {
            for (RowKind kind : allRowKinds) {
                RowErrors errors = errorsOf(randomRow(random, kind));
                CodeRow codes;
                ShownRow shown;
                std::uint32_t total = coder.codeRow(errors, rowPixels, codes, shown);
                ASSERT_EQ(decodedError(errors, codes, rowPixels), total) << kernelName(kernel) << ", round " << round;
                std::vector<Rgb4> decoded = decodeCodes(codes, rowPixels);
                ASSERT_TRUE(std::equal(decoded.begin(), decoded.end(), shown.pixel)) << kernelName(kernel);
            }
        }
    }
}

TEST(OptimalCoder, VectorAndPortableKernelsGiveTheSameCodes)
{
    if (fastestKernel() != OptimalKernel::avx2) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 random(25);
    OptimalCoder portable(OptimalKernel::portable), vector(OptimalKernel::avx2);
    for (int round = 0; round < 12; ++round) {
        for (RowKind kind : allRowKinds) {
            RowErrors errors = errorsOf(randomRow(random, kind));
            CodeRow codesP, codesV;
            ShownRow shownP, shownV;
            ASSERT_EQ(portable.codeRow(errors, rowPixels, codesP, shownP), vector.codeRow(errors, rowPixels, codesV, shownV));
            ASSERT_TRUE(std::equal(codesP.code, codesP.code + rowPixels, codesV.code))
                << "kind " << static_cast<int>(kind) << ", round " << round;
        }
    }
}

// Rows of base colours only (within the rounding of their errors) skip the
// passes; the passes would give the same codes.
TEST(OptimalCoder, RowsOfBaseColoursOnlyTakeTheCodesOfBothPasses)
{
    std::mt19937 random(5);
    for (int round = 0; round < 6; ++round) {
        SourceRow row{SourceDepth::eightBits, {}, {}, {}};
        for (int x = 0; x < rowPixels; ++x) {
            int bright = round == 0 ? 0 : static_cast<int>(random() % 2);  // round 0: a black bar
            for (std::uint8_t* component : {row.red, row.green, row.blue}) {
                int value = 85 * bright + (random() % 2 ? 170 : 0) * (round > 0);
                component[x] = static_cast<std::uint8_t>(std::clamp(value + static_cast<int>(random() % 5) - 2, 0, 255));
            }
        }
        RowErrors errors = errorsOf(row);
        OptimalCoder coder;
        CodeRow quick, full;
        ShownRow quickShown, fullShown;
        ASSERT_EQ(coder.codeRow(errors, rowPixels, quick, quickShown), 0u);
        ASSERT_EQ(coder.forwardPass(errors, rowPixels), 0u);
        coder.traceBack(errors, rowPixels, full, fullShown);
        ASSERT_TRUE(std::equal(quick.code, quick.code + rowPixels, full.code)) << "round " << round;
        ASSERT_TRUE(std::equal(quickShown.pixel, quickShown.pixel + rowPixels, fullShown.pixel));
    }
}

}  // namespace
