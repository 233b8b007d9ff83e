#include "encoder/bitplane_packer.h"

#include "support/code_forms.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace testsupport;

namespace {

CodeRow allCodes(HamCode value)
{
    CodeRow row;
    for (HamCode& code : row.code) code = value;
    return row;
}

TEST(PackPlaneRow, WorkedBytes)
{
    struct Case {
        HamCode first[8];
        std::uint8_t planes[6];
    };
    const Case table[] = {
        {{63, 0, 0, 0, 0, 0, 0, 1}, {0x81, 0x80, 0x80, 0x80, 0x80, 0x80}},
        {{53, 0, 0, 0, 0, 0, 0, 0}, {0x80, 0x00, 0x80, 0x00, 0x80, 0x80}},
    };
    for (const Case& c : table) {
        CodeRow codes = allCodes(0);
        std::copy(c.first, c.first + 8, codes.code);
        PlaneRow row;
        packPlaneRow(codes, row);
        for (int p = 0; p < planeCount; ++p) EXPECT_EQ(row.bytes[40 * p], c.planes[p]) << "plane " << p;
    }
}

TEST(PackPlaneRow, FlatRowsFillWholePlanes)
{
    struct Case {
        HamCode code;
        std::uint8_t planes[6];
    };
    const Case table[] = {
        {0, {0, 0, 0, 0, 0, 0}},
        {63, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {15, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {48, {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF}},
    };
    for (const Case& c : table) {
        PlaneRow row;
        packPlaneRow(allCodes(c.code), row);
        for (int i = 0; i < planeRowBytes; ++i) ASSERT_EQ(row.bytes[i], c.planes[i / 40]) << "byte " << i;
    }
}

TEST(PackPlaneRow, LastPixelIsTheLowBitOfByte39)
{
    CodeRow codes = allCodes(0);
    codes.code[319] = 1;
    FrameImage frame{};
    packPlaneRow(codes, 215, frame);
    for (int i = 0; i < planeRowBytes; ++i) ASSERT_EQ(frame.rows[215].bytes[i], i == 39 ? 1 : 0) << "byte " << i;
}

}  // namespace

namespace {

// Bit 7 - j of byte 40p + k is bit p of the code of pixel 8k + j, one bit at a time.
void packOneBitAtATime(const CodeRow& codes, PlaneRow& out)
{
    for (int p = 0; p < planeCount; ++p)
        for (int k = 0; k < planeBytes; ++k) {
            unsigned byte = 0;
            for (int j = 0; j < 8; ++j)
                if (codes.code[8 * k + j] & (1 << p)) byte |= 128u >> j;
            out.bytes[planeBytes * p + k] = static_cast<std::uint8_t>(byte);
        }
}

using PackForm = CodeForm<void(const CodeRow&, PlaneRow&)>;

class PackForms : public ::testing::TestWithParam<PackForm> {};

TEST_P(PackForms, EqualPackingOneBitAtATime)
{
    if (!GetParam().available) GTEST_SKIP() << "no AVX2 on this processor";
    std::uint32_t state = 12345;
    for (int trial = 0; trial < 2000; ++trial) {
        CodeRow codes;
        for (HamCode& code : codes.code) {
            state = state * 1664525u + 1013904223u;
            code = static_cast<HamCode>(state >> 26);  // 0 to 63
        }
        PlaneRow fast, plain;
        GetParam().run(codes, fast);
        packOneBitAtATime(codes, plain);
        ASSERT_EQ(0, std::memcmp(fast.bytes, plain.bytes, planeRowBytes)) << "trial " << trial;
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, PackForms, codeForms(packPlaneRowPortable, packPlaneRowAvx2, packPlaneRow),
                         CodeFormName{});

}  // namespace
