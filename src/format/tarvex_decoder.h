#pragma once
// A Tarvex file read back the way a HAM6 player reads it (the layout, the
// header's checks and the records' sizes are format/tarvex_format.h's):
// every frame record split into its plane rows and its sound, the rows turned back into HAM6 codes and the codes into the
// colours the display shows. Everything works on bytes in memory, so the
// player, the tests and a fuzz harness drive the same code.

#include "format/tarvex_format.h"
#include "format/tarvex_picture.h"

#include <cstdint>
#include <string>

// The playback values: the sample rate Paula plays at for the period, and
// the frames per second that the samples of one record last.
struct PlaybackRate {
    std::int32_t sampleRate;  // 0 when the period gives none
    double framesPerSecond;   // 0 when the header gives none
    bool usable;              // a frame rate from 1 to 100
};

inline constexpr double lowestFrameRate = 1;
inline constexpr double highestFrameRate = 100;
inline constexpr double fallbackFrameRate = 25;  // for playback when the header gives no usable rate

PlaybackRate playbackRate(const TarvexHeader& header);

// Why a stock Amiga does not play the file as it stands; "" when it does.
std::string beyondStockAmiga(const TarvexHeader& header);

// Bit p of the code of pixel 8k + j comes from bit 7 - j of byte 40p + k.
void unpackPlaneRow(const PlaneRow& row, CodeRow& codes);

// The colour a HAM6 display shows for a code, given the colour to its left.
Rgb4 holdAndModify(HamCode code, Rgb4 left);

struct ColourRow {
    Rgb4 pixel[rowPixels];
};

// Every row starts from black, the border colour left of column 0; the
// converter always puts a base colour there, but any code decodes.
void decodeHamRow(const CodeRow& codes, ColourRow& colours);

struct DecodedPicture {
    ColourRow rows[maxPictureRows];
};

// The picture of one record: its pictureRows rows, top row first.
void decodePicture(const std::uint8_t* record, const TarvexHeader& header, DecodedPicture& picture);

// The sound of one record as signed 8-bit samples, interleaved left, right
// for two channels, as a WAV file and an audio device hold them.
struct DecodedSound {
    std::int8_t samples[2 * maxSamplesPerFrame];
    int count;
};

void decodeSound(const std::uint8_t* record, const TarvexHeader& header, DecodedSound& sound);

// A 4-bit component as the display's DAC gives it: 0 to 255 in steps of 17.
inline std::uint8_t displayLevel(std::uint8_t component) { return static_cast<std::uint8_t>(17 * component); }

// 0x00RRGGBB.
inline std::uint32_t displayPixel(Rgb4 colour)
{
    return std::uint32_t{displayLevel(colour.red)} << 16 | std::uint32_t{displayLevel(colour.green)} << 8 |
           displayLevel(colour.blue);
}
