// Any bytes as a Tarvex file for the player's decoder: the header checked,
// the records laid out to the last byte, every whole record decoded.

#include "format/tarvex_decoder.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TarvexHeader header;
    auto fileBytes = static_cast<std::int64_t>(size);
    if (decodeTarvexHeader(data, fileBytes, header) != HeaderProblem::none) return 0;
    RecordLayout layout = recordLayout(header, fileBytes);
    if (layout.recordBytes != recordBytes(header) ||
        fileHeaderBytes + layout.wholeRecords * layout.recordBytes + layout.cutBytes != fileBytes)
        std::abort();
    static DecodedPicture picture;
    static DecodedSound sound;
    for (std::int64_t record = 0; record < layout.wholeRecords && record < 64; ++record) {
        const std::uint8_t* bytes = data + recordOffset(layout, record);
        decodePicture(bytes, header, picture);
        decodeSound(bytes, header, sound);
        for (int y = 0; y < pictureRows(header); ++y)
            for (const Rgb4& c : picture.rows[y].pixel)
                if (c.red > 15 || c.green > 15 || c.blue > 15) std::abort();
    }
    return 0;
}
