// The preview in memory: its colours, its drawing, its showing and its key poll, on
// SDL's dummy video driver, which keeps windows in memory.

#include "preview/preview_window.h"
#include "support/wait_until.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace testsupport;

namespace {

TEST(PreviewColour, EachComponentInTheUpperHalfOfItsChannel)
{
    const std::pair<Rgb4, std::uint32_t> table[] = {
        {{15, 15, 15}, 0xF0F0F0}, {{0, 0, 0}, 0x000000}, {{5, 10, 15}, 0x50A0F0},
        {{1, 0, 0}, 0x100000},    {{0, 1, 0}, 0x001000}, {{0, 0, 1}, 0x000010},
    };
    for (const auto& [colour, value] : table)
        EXPECT_EQ(previewColour(colour), value) << int(colour.red) << ", " << int(colour.green) << ", "
                                                << int(colour.blue);
}

bool allBlack(const PreviewWindow& preview)
{
    for (std::uint32_t pixel : preview.pixels)
        if (pixel != 0) return false;
    return true;
}

TEST(ShowPixel, DrawsNothingWithoutAWindow)
{
    auto preview = std::make_unique<PreviewWindow>();
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_FALSE(openPreview(*preview, 10));
    showPixel(previewRow(*preview, 5), 5, Rgb4{15, 15, 15});
    EXPECT_TRUE(allBlack(*preview));
    KeyPoll keys = KeyPoll{};
    PreviewKeys previewKeys{preview.get(), keys};
    EXPECT_EQ(pollPreviewKeys(&previewKeys), noKey);
    closePreview(*preview);
}

class DummyPreview : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        preview = std::make_unique<PreviewWindow>();
        std::memset(preview->pixels, 0x55, sizeof preview->pixels);
        ASSERT_TRUE(openPreview(*preview, 750));
    }
    void TearDown() override { closePreview(*preview); }

    int poll()
    {
        PreviewKeys keys{preview.get(), KeyPoll{}};
        return pollPreviewKeys(&keys);
    }

    std::unique_ptr<PreviewWindow> preview;
};

TEST_F(DummyPreview, OpensBlackAndDrawsEachPixelWhereItBelongs)
{
    EXPECT_TRUE(allBlack(*preview));
    showPixel(previewRow(*preview, 215), 319, Rgb4{15, 15, 15});
    showPixel(previewRow(*preview, 0), 0, Rgb4{5, 10, 15});
    EXPECT_EQ(preview->pixels[previewWidth * 215 + 319], 0xF0F0F0u);
    EXPECT_EQ(preview->pixels[0], 0x50A0F0u);
    preview->pixels[previewWidth * 215 + 319] = preview->pixels[0] = 0;
    EXPECT_TRUE(allBlack(*preview));
}

TEST_F(DummyPreview, TitleCountsTheFramesWhenItPresents)
{
    auto* window = static_cast<SDL_Window*>(preview->window.window);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "tarvconv - frame 0 of 750");
    EXPECT_TRUE(startPreviewFrame(*preview));  // the first frame is drawn at once
    poll();
    EXPECT_STREQ(SDL_GetWindowTitle(window), "tarvconv - frame 0 of 750") << "a key poll shows nothing";
    afterPreviewFrame(*preview);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "tarvconv - frame 1 of 750");
    EXPECT_FALSE(startPreviewFrame(*preview));  // straight after a showing nothing is due
    afterPreviewFrame(*preview);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "tarvconv - frame 1 of 750") << "an undrawn frame is not shown";
    ASSERT_TRUE(waitUntil([&] { return windowShowDue(preview->window); }));
    EXPECT_TRUE(startPreviewFrame(*preview));
    afterPreviewFrame(*preview);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "tarvconv - frame 3 of 750");
}

SDL_Event typed(const char* text)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strcpy(event.text.text, text);
    return event;
}

TEST_F(DummyPreview, KeysComeFromTheWindowOneAPollAndTheCloseRequestIsPassedOver)
{
    SDL_Event close{};
    close.type = SDL_QUIT;
    const std::pair<SDL_Event, int> table[] = {{typed("q"), 'q'}, {typed("Q"), 'Q'}, {close, keyClose}};
    for (auto [event, key] : table) SDL_PushEvent(&event);
    for (const auto& [event, key] : table) EXPECT_EQ(poll(), key);
    EXPECT_EQ(poll(), noKey);
    EXPECT_TRUE(previewIsOpen(*preview));
}

int givenKey(void*) { return 'z'; }

TEST_F(DummyPreview, ACallersOwnKeysComeBeforeTheWindows)
{
    SDL_Event event = typed("q");
    SDL_PushEvent(&event);
    PreviewKeys keys{preview.get(), KeyPoll{givenKey, nullptr}};
    EXPECT_EQ(pollPreviewKeys(&keys), 'z');
}

}  // namespace
