#include "tool_icon.h"

namespace amiga_icon {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t diskMagic = 0xE310;  // WB_DISKMAGIC
constexpr std::uint16_t diskVersion = 1;     // WB_DISKVERSION
constexpr std::uint8_t toolType = 3;         // WBTOOL
constexpr std::uint16_t imageGadget = 0x0004;                 // GADGIMAGE, highlighted by complement (GADGHCOMP 0)
constexpr std::uint16_t verifiedImmediate = 0x0001 | 0x0002;  // RELVERIFY | GADGIMMEDIATE
constexpr std::uint16_t booleanGadget = 0x0001;               // BOOLGADGET
constexpr std::uint32_t noIconPosition = 0x80000000;          // NO_ICON_POSITION: Workbench chooses
constexpr std::uint32_t present = 1;  // any pointer that is not 0: the data follows in the file
constexpr int planes = 2;

void put16(Bytes& bytes, std::uint32_t value)
{
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes.push_back(static_cast<std::uint8_t>(value));
}

void put32(Bytes& bytes, std::uint32_t value)
{
    put16(bytes, value >> 16);
    put16(bytes, value & 0xFFFF);
}

int widthOf(const IconPicture& picture) { return picture.rows.empty() ? 0 : static_cast<int>(picture.rows[0].size()); }
int heightOf(const IconPicture& picture) { return static_cast<int>(picture.rows.size()); }

// struct DiskObject, with its struct Gadget. The gadget is a line taller
// than the picture, the gap between the picture and the name below it.
void putDiskObject(Bytes& bytes, const IconPicture& picture, std::int32_t stackBytes)
{
    put16(bytes, diskMagic);
    put16(bytes, diskVersion);
    put32(bytes, 0);  // NextGadget
    put16(bytes, 0);  // LeftEdge
    put16(bytes, 0);  // TopEdge
    put16(bytes, static_cast<std::uint32_t>(widthOf(picture)));
    put16(bytes, static_cast<std::uint32_t>(heightOf(picture) + 1));
    put16(bytes, imageGadget);
    put16(bytes, verifiedImmediate);
    put16(bytes, booleanGadget);
    put32(bytes, present);  // GadgetRender: the Image below
    put32(bytes, 0);        // SelectRender: none, the picture is complemented
    put32(bytes, 0);        // GadgetText
    put32(bytes, 0);        // MutualExclude
    put32(bytes, 0);        // SpecialInfo
    put16(bytes, 0);        // GadgetID
    put32(bytes, 0);        // UserData: revision 0, read by every Workbench
    bytes.push_back(toolType);
    bytes.push_back(0);     // padding
    put32(bytes, 0);        // do_DefaultTool
    put32(bytes, 0);        // do_ToolTypes
    put32(bytes, noIconPosition);
    put32(bytes, noIconPosition);
    put32(bytes, 0);        // do_DrawerData
    put32(bytes, 0);        // do_ToolWindow
    put32(bytes, static_cast<std::uint32_t>(stackBytes));
}

// struct Image: two planes, both of the picture (PlanePick 3, PlaneOnOff 0).
void putImage(Bytes& bytes, const IconPicture& picture)
{
    put16(bytes, 0);  // LeftEdge
    put16(bytes, 0);  // TopEdge
    put16(bytes, static_cast<std::uint32_t>(widthOf(picture)));
    put16(bytes, static_cast<std::uint32_t>(heightOf(picture)));
    put16(bytes, planes);
    put32(bytes, present);  // ImageData: the planes below
    bytes.push_back(0x03);  // PlanePick
    bytes.push_back(0x00);  // PlaneOnOff
    put32(bytes, 0);        // NextImage
}

// Plane p holds bit p of every pen, each row padded to whole 16-bit words.
void putPlanes(Bytes& bytes, const IconPicture& picture)
{
    int words = (widthOf(picture) + 15) / 16;
    for (int plane = 0; plane < planes; ++plane)
        for (const std::string& row : picture.rows)
            for (int word = 0; word < words; ++word) {
                std::uint32_t bits = 0;
                for (int bit = 0; bit < 16; ++bit) {
                    std::size_t x = static_cast<std::size_t>(16 * word + bit);
                    int pen = x < row.size() ? row[x] - '0' : 0;
                    if (pen >> plane & 1) bits |= 0x8000u >> bit;
                }
                put16(bytes, bits);
            }
}

}  // namespace

std::vector<std::uint8_t> toolIconFile(const IconPicture& picture, std::int32_t stackBytes)
{
    Bytes bytes;
    putDiskObject(bytes, picture, stackBytes);
    putImage(bytes, picture);
    putPlanes(bytes, picture);
    return bytes;
}

}  // namespace amiga_icon
