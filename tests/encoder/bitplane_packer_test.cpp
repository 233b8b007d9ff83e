#include "encoder/bitplane_packer.h"

#include <gtest/gtest.h>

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
