#pragma once
// A Workbench tool icon (a .info file) of a two-plane picture, in the layout
// icon.library reads from Kickstart 1.3 on: the DiskObject with the gadget
// that holds the picture, the Image it points to, then the planes. Values
// are big-endian; a pointer in the file only says whether its data follows.

#include <cstdint>
#include <string>
#include <vector>

namespace amiga_icon {

// The picture as pen numbers 0 to 3, one string a row, all rows as wide.
// Pen 0 is the Workbench background; on Workbench 2 and later pens 1, 2 and
// 3 are black, white and blue, on 1.3 white, black and orange.
struct IconPicture {
    std::vector<std::string> rows;  // the characters '0' to '3'
};

// The bytes of the .info file of a tool with this picture, highlighted by
// complementing it when selected; Workbench places it and starts the tool
// with stackBytes of stack.
std::vector<std::uint8_t> toolIconFile(const IconPicture& picture, std::int32_t stackBytes);

}  // namespace amiga_icon
