#include "encoder/bitplane_packer.h"

void packPlaneRow(const CodeRow& codes, PlaneRow& out)
{
    for (int p = 0; p < planeCount; ++p) {
        for (int k = 0; k < planeBytes; ++k) {
            const HamCode* eight = codes.code + 8 * k;
            unsigned byte = 0;
            for (int j = 0; j < 8; ++j) byte |= (eight[j] >> p & 1u) << (7 - j);
            out.bytes[planeBytes * p + k] = static_cast<std::uint8_t>(byte);
        }
    }
}
