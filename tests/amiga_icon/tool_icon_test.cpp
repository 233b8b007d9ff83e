// The Workbench tool icon, read back by the layout of icon.library's .info
// files: the DiskObject and its Gadget, the Image, then the planes.

#include "tool_icon.h"

#include <gtest/gtest.h>

namespace {

using amiga_icon::IconPicture;
using amiga_icon::toolIconFile;
using Bytes = std::vector<std::uint8_t>;

std::uint32_t be16(const Bytes& bytes, std::size_t at) { return static_cast<std::uint32_t>(bytes.at(at) << 8 | bytes.at(at + 1)); }
std::uint32_t be32(const Bytes& bytes, std::size_t at) { return be16(bytes, at) << 16 | be16(bytes, at + 2); }

// The pens of a picture read back from its planes: bit p of a pen from plane p.
std::vector<std::string> pensFrom(const Bytes& bytes, std::size_t planesAt, int width, int height)
{
    int rowBytes = (width + 15) / 16 * 2;
    std::vector<std::string> rows(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), '0'));
    for (int plane = 0; plane < 2; ++plane)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::size_t at = planesAt + static_cast<std::size_t>((plane * height + y) * rowBytes + x / 8);
                if (bytes.at(at) >> (7 - x % 8) & 1) rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] += 1 << plane;
            }
    return rows;
}

TEST(ToolIcon, DiskObjectGadgetImageAndPlanes)
{
    // 17 pixels wide: each row of a plane is padded to two 16-bit words.
    const IconPicture picture{{"01230123012301233", "33333333333333330", "10000000000000002"}};
    Bytes bytes = toolIconFile(picture, 8192);
    ASSERT_EQ(bytes.size(), 78u + 20u + 2 * 3 * 4);

    EXPECT_EQ(be16(bytes, 0), 0xE310u);  // do_Magic
    EXPECT_EQ(be16(bytes, 2), 1u);       // do_Version
    EXPECT_EQ(be32(bytes, 4), 0u);       // gg_NextGadget
    EXPECT_EQ(be16(bytes, 12), 17u);     // gg_Width
    EXPECT_EQ(be16(bytes, 14), 4u);      // gg_Height: the picture and a line
    EXPECT_EQ(be16(bytes, 16), 0x0004u); // gg_Flags: GADGIMAGE, complemented when selected
    EXPECT_EQ(be16(bytes, 18), 0x0003u); // gg_Activation: RELVERIFY | GADGIMMEDIATE
    EXPECT_EQ(be16(bytes, 20), 0x0001u); // gg_GadgetType: BOOLGADGET
    EXPECT_NE(be32(bytes, 22), 0u);      // gg_GadgetRender: an Image follows
    EXPECT_EQ(be32(bytes, 26), 0u);      // gg_SelectRender: none
    EXPECT_EQ(bytes[48], 3u);            // do_Type: WBTOOL
    EXPECT_EQ(be32(bytes, 50), 0u);      // do_DefaultTool
    EXPECT_EQ(be32(bytes, 54), 0u);      // do_ToolTypes
    EXPECT_EQ(be32(bytes, 58), 0x80000000u);  // do_CurrentX: NO_ICON_POSITION
    EXPECT_EQ(be32(bytes, 62), 0x80000000u);  // do_CurrentY
    EXPECT_EQ(be32(bytes, 66), 0u);      // do_DrawerData
    EXPECT_EQ(be32(bytes, 70), 0u);      // do_ToolWindow
    EXPECT_EQ(be32(bytes, 74), 8192u);   // do_StackSize

    EXPECT_EQ(be16(bytes, 78 + 4), 17u);  // ig_Width
    EXPECT_EQ(be16(bytes, 78 + 6), 3u);   // ig_Height
    EXPECT_EQ(be16(bytes, 78 + 8), 2u);   // ig_Depth
    EXPECT_NE(be32(bytes, 78 + 10), 0u);  // ig_ImageData: the planes follow
    EXPECT_EQ(bytes[78 + 14], 3u);        // ig_PlanePick
    EXPECT_EQ(bytes[78 + 15], 0u);        // ig_PlaneOnOff
    EXPECT_EQ(be32(bytes, 78 + 16), 0u);  // ig_NextImage
    EXPECT_EQ(pensFrom(bytes, 98, 17, 3), picture.rows);
    for (std::size_t row = 0; row < 6; ++row) {
        EXPECT_EQ(bytes[98 + 4 * row + 2] & 0x7F, 0) << "padding of row " << row;
        EXPECT_EQ(bytes[98 + 4 * row + 3], 0) << "padding of row " << row;
    }
}

}  // namespace
