#include "platform/window.h"

#include "platform/key_poll.h"

#include <SDL.h>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
// libdbus, which SDL starts for input methods, keeps one read buffer past
// its own shutdown; the leak check is for our memory.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

bool displayAvailable()
{
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("SDL_VIDEODRIVER");
}

static int scaleFor(int width, int height)
{
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return 2;
    return desktop.w >= 3 * width + 64 && desktop.h >= 3 * height + 96 ? 3 : 2;
}

bool openPixelWindow(PixelWindow& window, const char* title, int width, int height, const std::uint32_t* pixels)
{
    window = PixelWindow{nullptr, nullptr, nullptr, pixels, width, height, 0};
    // Ctrl-C in the terminal must still end the program, not become a
    // close request that the window passes over.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!displayAvailable() || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // The renderer draws in software; presenting through a hidden OpenGL
    // texture instead costs more than the drawing (llvmpipe under Xvfb).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    int scale = scaleFor(width, height);
    SDL_Window* sdlWindow = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * scale,
                                             height * scale, 0);
    SDL_Renderer* renderer = sdlWindow ? SDL_CreateRenderer(sdlWindow, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                                        SDL_TEXTUREACCESS_STREAMING, width, height)
                                    : nullptr;
    window.window = sdlWindow;
    window.renderer = renderer;
    window.texture = texture;
    if (!texture) {
        if (!sdlWindow) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        closePixelWindow(window);
        return false;
    }
    SDL_RenderSetLogicalSize(renderer, width, height);
    SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
    SDL_StartTextInput();
    showPixelWindow(window, true);
    return true;
}

bool showPixelWindow(PixelWindow& window, bool force)
{
    if (!windowIsOpen(window)) return false;
    std::uint64_t now = SDL_GetTicks64();
    if (!force && now - window.lastShown < 16) return false;
    window.lastShown = now;
    auto* renderer = static_cast<SDL_Renderer*>(window.renderer);
    auto* texture = static_cast<SDL_Texture*>(window.texture);
    SDL_UpdateTexture(texture, nullptr, window.pixels, window.width * 4);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    return true;
}

void setPixelWindowTitle(PixelWindow& window, const char* title)
{
    if (windowIsOpen(window)) SDL_SetWindowTitle(static_cast<SDL_Window*>(window.window), title);
}

static int keyOf(const SDL_KeyboardEvent& key)
{
    switch (key.keysym.sym) {
    case SDLK_ESCAPE: return keyEscape;
    case SDLK_LEFT: return keyLeft;
    case SDLK_RIGHT: return keyRight;
    default: return keyOther;
    }
}

int pollWindowKey(PixelWindow& window)
{
    if (!windowIsOpen(window)) return noKey;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_TEXTINPUT:
            // Typed characters arrive as text, so "q" and "Q" stay apart.
            return static_cast<unsigned char>(event.text.text[0]);
        case SDL_KEYDOWN:
            // Keys that type a character come again as text input.
            if (event.key.keysym.sym >= SDLK_SPACE && event.key.keysym.sym < SDLK_DELETE) break;
            return keyOf(event.key);
        case SDL_QUIT: return keyClose;
        default: break;
        }
    }
    return noKey;
}

void closePixelWindow(PixelWindow& window)
{
    if (window.texture) SDL_DestroyTexture(static_cast<SDL_Texture*>(window.texture));
    if (window.renderer) SDL_DestroyRenderer(static_cast<SDL_Renderer*>(window.renderer));
    if (window.window) {
        SDL_StopTextInput();
        SDL_DestroyWindow(static_cast<SDL_Window*>(window.window));
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    window.window = window.renderer = window.texture = nullptr;
}
