// The window through SDL, for the displays that are not X's and for an
// SDL video driver named by the user.

#include "platform/key_poll.h"
#include "window/window_provider.h"

#include <SDL.h>
#include <cstdlib>
#include <dlfcn.h>

#if defined(__SANITIZE_ADDRESS__)  // gcc's name; clang says it through __has_feature
#define TARV_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARV_ADDRESS_SANITIZER
#endif
#endif

#if defined(TARV_ADDRESS_SANITIZER)
// libdbus, which SDL starts for input methods, keeps one read buffer past
// its own shutdown; the leak check is for our memory.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

// SDL is loaded when a window is wanted, not linked: without a display the
// converters never map its fifty libraries, which would more than double
// the memory they need.
#define TARV_SDL_FUNCTIONS(F)                                                                                  \
    F(SDL_CreateRenderer) F(SDL_CreateTexture) F(SDL_CreateWindow) F(SDL_DestroyRenderer) F(SDL_DestroyTexture) \
    F(SDL_DestroyWindow) F(SDL_GetDesktopDisplayMode) F(SDL_InitSubSystem) F(SDL_PeepEvents) F(SDL_PumpEvents)  \
    F(SDL_QuitSubSystem) F(SDL_RenderClear) F(SDL_RenderCopy) F(SDL_RenderPresent) F(SDL_RenderSetIntegerScale) \
    F(SDL_RenderSetLogicalSize) F(SDL_SetHint) F(SDL_SetWindowTitle) F(SDL_StartTextInput) F(SDL_StopTextInput) \
    F(SDL_UpdateTexture) F(SDL_GetRendererOutputSize) F(SDL_GetWindowFlags) F(SDL_SetWindowFullscreen)

namespace {

struct SdlFunctions {
#define TARV_SDL_POINTER(name) decltype(&::name) name;
    TARV_SDL_FUNCTIONS(TARV_SDL_POINTER)
#undef TARV_SDL_POINTER
};

SdlFunctions sdl;

bool loadSdl()
{
    static void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    bool complete = true;
#define TARV_SDL_RESOLVE(name)                                                   \
    sdl.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
    complete = complete && sdl.name;
    TARV_SDL_FUNCTIONS(TARV_SDL_RESOLVE)
#undef TARV_SDL_RESOLVE
    return complete;
}

void firstSdlWindowSize(const PixelWindow& window, int& width, int& height)
{
    SDL_DisplayMode desktop;
    // Without the desktop's size, a screen too small for three times the pixels.
    if (sdl.SDL_GetDesktopDisplayMode(0, &desktop) != 0) desktop.w = desktop.h = 0;
    firstWindowSize(window, desktop.w, desktop.h, width, height);
}

void closeSdlWindow(PixelWindow& window)
{
    if (window.texture) sdl.SDL_DestroyTexture(static_cast<SDL_Texture*>(window.texture));
    if (window.renderer) sdl.SDL_DestroyRenderer(static_cast<SDL_Renderer*>(window.renderer));
    if (window.window) {
        sdl.SDL_StopTextInput();
        sdl.SDL_DestroyWindow(static_cast<SDL_Window*>(window.window));
        sdl.SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    window.window = window.renderer = window.texture = nullptr;
}

void showSdlWindow(PixelWindow& window)
{
    auto* renderer = static_cast<SDL_Renderer*>(window.renderer);
    auto* texture = static_cast<SDL_Texture*>(window.texture);
    sdl.SDL_UpdateTexture(texture, nullptr, window.pixels, window.width * 4);
    sdl.SDL_RenderClear(renderer);
    if (window.shape.resizable) {
        // The picture where it fits at its shape, black around it.
        int width = 0, height = 0;
        sdl.SDL_GetRendererOutputSize(renderer, &width, &height);
        PictureArea area = pictureArea(window, width, height);
        SDL_Rect to{area.left, area.top, area.width, area.height};
        sdl.SDL_RenderCopy(renderer, texture, nullptr, &to);
    } else {
        sdl.SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    }
    // SDL's software present waits for the server to take the picture.
    sdl.SDL_RenderPresent(renderer);
}

// The window, its renderer and its texture, once SDL's video is on.
bool makeSdlWindow(PixelWindow& window, const char* title)
{
    sdl.SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // The renderer draws in software; presenting through a hidden OpenGL
    // texture instead costs more than the drawing (llvmpipe under Xvfb).
    sdl.SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    int width = window.width, height = window.height, windowWidth, windowHeight;
    firstSdlWindowSize(window, windowWidth, windowHeight);
    SDL_Window* sdlWindow = sdl.SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowWidth,
                                                 windowHeight, window.shape.resizable ? SDL_WINDOW_RESIZABLE : 0);
    SDL_Renderer* renderer = sdlWindow ? sdl.SDL_CreateRenderer(sdlWindow, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    SDL_Texture* texture = renderer ? sdl.SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                                            SDL_TEXTUREACCESS_STREAMING, width, height)
                                    : nullptr;
    window.window = sdlWindow;
    window.renderer = renderer;
    window.texture = texture;
    if (!texture) {
        if (!sdlWindow) sdl.SDL_QuitSubSystem(SDL_INIT_VIDEO);
        closeSdlWindow(window);
        return false;
    }
    if (!window.shape.resizable) {
        sdl.SDL_RenderSetLogicalSize(renderer, width, height);
        sdl.SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
    }
    sdl.SDL_StartTextInput();
    showSdlWindow(window);  // the window shows what is in it only after a present
    return true;
}

bool sdlWindowReady(const PixelWindow&) { return true; }

void setSdlWindowTitle(PixelWindow& window, const char* title)
{
    sdl.SDL_SetWindowTitle(static_cast<SDL_Window*>(window.window), title);
}

void toggleSdlFullscreen(PixelWindow& window)
{
    auto* sdlWindow = static_cast<SDL_Window*>(window.window);
    bool full = (sdl.SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    sdl.SDL_SetWindowFullscreen(sdlWindow, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void fetchSdlEvents(PixelWindow&) { sdl.SDL_PumpEvents(); }

int keyOf(const SDL_KeyboardEvent& key)
{
    switch (key.keysym.sym) {
    case SDLK_ESCAPE: return keyEscape;
    case SDLK_LEFT: return keyLeft;
    case SDLK_RIGHT: return keyRight;
    case SDLK_UP: return keyUp;
    case SDLK_DOWN: return keyDown;
    case SDLK_HOME: return keyHome;
    case SDLK_END: return keyEnd;
    default: return keyOther;
    }
}

int nextSdlKey(PixelWindow& window)
{
    SDL_Event event;
    while (sdl.SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        switch (event.type) {
        case SDL_TEXTINPUT:
            // Typed characters arrive as text, so "q" and "Q" stay apart.
            return static_cast<unsigned char>(event.text.text[0]);
        case SDL_KEYDOWN:
            // Keys that type a character come again as text input.
            if (event.key.keysym.sym >= SDLK_SPACE && event.key.keysym.sym < SDLK_DELETE) break;
            return keyOf(event.key);
        case SDL_QUIT: return keyClose;
        case SDL_WINDOWEVENT:
            // A window of a new size shows its picture placed anew.
            if (window.shape.resizable && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) showSdlWindow(window);
            break;
        default: break;
        }
    }
    return noKey;
}

}  // namespace

bool openSdlWindow(PixelWindow& window, const char* title)
{
    if (!loadSdl()) return false;
    // Ctrl-C in the terminal must still end the program, not become a
    // close request that the window passes over.
    sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // On an X display that has taken the connection, SDL's window is an X
    // window or none: left to choose, SDL goes on to a driver that draws
    // into memory and shows nothing.
    bool x11 = std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER");
    sdl.SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 ? "x11" : nullptr);
    if (sdl.SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    return makeSdlWindow(window, title);
}

const WindowProvider sdlWindowProvider = {sdlWindowReady,      showSdlWindow,  setSdlWindowTitle,
                                          toggleSdlFullscreen, fetchSdlEvents, nextSdlKey, closeSdlWindow};
