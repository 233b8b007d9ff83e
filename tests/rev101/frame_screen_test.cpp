#include "rev101/frame_screen.h"

#include "support/program_run.h"

#include <gtest/gtest.h>

#include <memory>

using namespace testsupport;

namespace {

TEST(ScreenPalette, Entries)
{
    struct Entry {
        int index, red, green, blue;
    };
    const Entry table[] = {{0, 0, 0, 0},     {7, 63, 0, 0},   {56, 0, 63, 0},
                           {192, 0, 0, 63},  {129, 9, 0, 42}, {255, 63, 63, 63}};
    for (const Entry& e : table) {
        ScreenColour c = screenPalette.entries[e.index];
        EXPECT_EQ(c.red, e.red) << "entry " << e.index;
        EXPECT_EQ(c.green, e.green) << "entry " << e.index;
        EXPECT_EQ(c.blue, e.blue) << "entry " << e.index;
    }
    EXPECT_EQ(shownScreenColour(screenPalette.entries[255]), 0xFFFFFFu);
    EXPECT_EQ(shownScreenColour(screenPalette.entries[129]), 0x2400AAu);  // 9 -> 36, 42 -> 170
}

std::uint8_t screenByte(const FrameScreen& screen, std::int32_t offset) { return screen.pixels[offset]; }

TarvexHeader headerOf(int channels, int samples, int height)
{
    return TarvexHeader{std::int16_t(samples), 447, std::int16_t(channels), std::int16_t(height), 320};
}

TEST(FrameScreen, RecordLengths)
{
    struct Case {
        int height, channels, samples;
        std::int32_t length;
    };
    const Case table[] = {
        {200, 1, 882, 200 * 240 + 882}, {216, 2, 882, 51840 + 2 * 882}, {216, 2, 4096, 51840 + 8192},
        {216, 0, 882, 51840 + 882},           {1, 1, 10, 250},                {0, 1, 320, 320},
        {200, 4, 320, 48320},           {200, -1, 320, 48320},
    };
    for (const Case& c : table)
        EXPECT_EQ(recordBytes(headerOf(c.channels, c.samples, c.height)), c.length)
            << c.height << " lines, " << c.channels << " channels";
    EXPECT_LE(recordBytes(headerOf(2, maxScreenSamples, maxPictureRows)), screenBytes);
}

// Fills a screen as the frame loop does: every row and sample a byte that
// tells where it belongs, then writes the record to a file.
Bytes assembleRecord(FrameScreen& screen, int height, int channels, int samples)
{
    for (int y = height - 1; y >= 0; --y) {
        PlaneRow row;
        for (int j = 0; j < planeRowBytes; ++j) row.bytes[j] = static_cast<std::uint8_t>(y + j);
        putPlaneRow(screen, static_cast<std::int16_t>(y), row);
    }
    std::int8_t left[maxScreenSamples], right[maxScreenSamples];
    for (int i = 0; i < samples; ++i) {
        left[i] = static_cast<std::int8_t>(0x40 | (i & 0x3F));
        right[i] = static_cast<std::int8_t>(0x80 | (i & 0x3F));
    }
    TarvexHeader header = headerOf(channels, samples, height);
    auto audioOffset = static_cast<std::int32_t>(pictureBytes(header));
    putSamples(screen, audioOffset, left, samples);
    if (channels == 2) putSamples(screen, audioOffset + samples, right, samples);

    ScratchFolder folder;
    std::string path = folder.path("record.bin");
    OutputFile output{};
    openOutputFile(output, path);
    writeFrameRecord(screen, output, static_cast<std::int32_t>(recordBytes(header)));
    finishRecord(output);
    closeOutputFile(output);
    return readFileBytes(path);
}

TEST(FrameScreen, BytePlacesOfARecord)
{
    struct Case {
        int height, channels, samples;
        int audioLine;  // the screen line where the first sample lies
    };
    const Case table[] = {{216, 1, 882, 162}, {200, 1, 882, 150}, {216, 2, 4096, 162}, {1, 2, 100, 0}};
    for (const Case& c : table) {
        auto screen = std::make_unique<FrameScreen>();
        openFrameScreen(*screen);  // no display here: memory only
        Bytes record = assembleRecord(*screen, c.height, c.channels, c.samples);
        SCOPED_TRACE(std::to_string(c.height) + " lines, " + std::to_string(c.channels) + " channels");

        std::int32_t audio = planeRowBytes * c.height;
        EXPECT_EQ(audio / screenWidth, c.audioLine);
        EXPECT_EQ(screenByte(*screen, 240 * (c.height - 1) + 7), static_cast<std::uint8_t>(c.height - 1 + 7));
        EXPECT_EQ(screenByte(*screen, audio), 0x40);
        EXPECT_EQ(screenByte(*screen, audio + c.samples - 1), 0x40 | ((c.samples - 1) & 0x3F));
        if (c.channels == 2) {
            EXPECT_EQ(screenByte(*screen, audio + c.samples), 0x80);  // right behind the left
        }
        ASSERT_EQ(record.size(), static_cast<std::size_t>(audio + c.channels * c.samples));
        for (std::size_t o = 0; o < record.size(); ++o)
            ASSERT_EQ(record[o], screenByte(*screen, static_cast<std::int32_t>(o))) << "offset " << o;
        closeFrameScreen(*screen);
    }
}

}  // namespace
