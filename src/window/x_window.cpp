// The window on an X display through the X library alone: one connection,
// no input method (the windows take single keys, not text, so the compose
// table is never read), the picture put at its own size through shared
// memory where the server is on this machine and offers it, scaled up by
// the server (its RENDER extension), and no wait for the server while the
// frames go by. The connection is watched (x_server.h): once the server
// is lost, nothing more goes to it, and the window asks to be closed.

#include "platform/key_poll.h"
#include "window/window_provider.h"
#include "window/x_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <X11/keysym.h>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <poll.h>
#include <sys/shm.h>
#include <unistd.h>
#include <utility>

// Loaded when a window is wanted, as SDL is: linked, the libraries and
// theirs would be mapped by every run without a display too, which costs
// a run of one frame a tenth of its time.
#define TARV_X_FUNCTIONS(F)                                                                                \
    F(XChangeProperty) F(XCheckIfEvent) F(XCheckTypedEvent) F(XCreateGC) F(XCreateImage) F(XCreatePixmap)  \
    F(XCreateWindow) F(XEventsQueued) F(XFlush) F(XFreeGC) F(XInternAtoms) F(XLookupKeysym)                \
    F(XLookupString) F(XMapWindow) F(XNextEvent) F(XPutImage) F(XSetClassHint) F(XSetErrorHandler)         \
    F(XSetWMHints) F(XSetWMNormalHints) F(XSync) F(XClearWindow) F(XFree) F(XGetWindowProperty)            \
    F(XMoveResizeWindow) F(XRaiseWindow) F(XSendEvent)
#define TARV_XEXT_FUNCTIONS(F) \
    F(XShmAttach) F(XShmCreateImage) F(XShmGetEventBase) F(XShmPutImage) F(XShmQueryExtension)
#define TARV_XRENDER_FUNCTIONS(F)                                                                     \
    F(XRenderComposite) F(XRenderCreatePicture) F(XRenderFindVisualFormat) F(XRenderQueryExtension) \
    F(XRenderSetPictureTransform)

namespace {

struct XFunctions {
#define TARV_X_POINTER(name) decltype(&::name) name;
    TARV_X_FUNCTIONS(TARV_X_POINTER)
    TARV_XEXT_FUNCTIONS(TARV_X_POINTER)
    TARV_XRENDER_FUNCTIONS(TARV_X_POINTER)
#undef TARV_X_POINTER
};

XFunctions x;

bool loadX()
{
    static void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    static void* xext = dlopen("libXext.so.6", RTLD_NOW | RTLD_LOCAL);
    static void* xrender = dlopen("libXrender.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!xlib || !xext || !xrender) return false;
    bool complete = true;
#define TARV_X_RESOLVE(library, name)                                        \
    x.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
    complete = complete && x.name;
#define TARV_XLIB_RESOLVE(name) TARV_X_RESOLVE(xlib, name)
#define TARV_XEXT_RESOLVE(name) TARV_X_RESOLVE(xext, name)
#define TARV_XRENDER_RESOLVE(name) TARV_X_RESOLVE(xrender, name)
    TARV_X_FUNCTIONS(TARV_XLIB_RESOLVE)
    TARV_XEXT_FUNCTIONS(TARV_XEXT_RESOLVE)
    TARV_XRENDER_FUNCTIONS(TARV_XRENDER_RESOLVE)
#undef TARV_XRENDER_RESOLVE
#undef TARV_XEXT_RESOLVE
#undef TARV_XLIB_RESOLVE
#undef TARV_X_RESOLVE
    return complete;
}

enum AtomName {
    wmProtocols,
    wmDeleteWindow,
    netWmName,
    netWmPid,
    utf8String,
    netWmState,
    netWmStateFullscreen,
    netSupportingWmCheck,
    atomCount
};
const char* atomNames[atomCount] = {"WM_PROTOCOLS",  "WM_DELETE_WINDOW", "_NET_WM_NAME",
                                    "_NET_WM_PID",   "UTF8_STRING",      "_NET_WM_STATE",
                                    "_NET_WM_STATE_FULLSCREEN", "_NET_SUPPORTING_WM_CHECK"};

// Where a window stands on the screen, and its size.
struct Placing {
    int left, top, width, height;
};

struct XWindow {
    XServer server;
    Display* display = nullptr;  // the server's
    Window window = 0;
    Pixmap picture = 0;  // the pixels as last put, at their own size
    GC gc = nullptr;
    Picture scaledPicture = 0;  // the same, as the server scales it up
    Picture windowPicture = 0;
    XImage* image = nullptr;  // the pixels on their way to the server
    XShmSegmentInfo segment{};
    bool shared = false;      // the image is in shared memory, put by reference
    int completionType = -1;  // the event that says the server is done with the shared image
    bool inFlight = false;    // a shared put whose completion has not come
    bool shown = false;       // the picture holds pixels
    int typed = noKey;  // the text of a key whose own value went first
    Placing placing{};  // as the server last said
    PictureArea area{};  // where the picture stands in the window
    bool coversScreen = false;  // made fullscreen without a window manager
    Placing beforeCovering{};
    Atom atoms[atomCount] = {};
    int (*previousErrorHandler)(Display*, XErrorEvent*) = nullptr;
};

XWindow& stateOf(const PixelWindow& window) { return *static_cast<XWindow*>(window.window); }

// The server's errors are counted, not fatal as by default: a request the
// server refuses must not end a conversion, and the shared memory's
// attachment is checked by them.
int errorsSeen = 0;
int countError(Display*, XErrorEvent*)
{
    ++errorsSeen;
    return 0;
}

// The pixels are 0x00RRGGBB, the layout of a 24-bit true colour screen in
// 32-bit words of this machine's order, and the server scales them up;
// other screens, and servers without RENDER, go to SDL.
bool takesThePixelsAsTheyAre(Display* display)
{
    int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    int events, errors;
    return DefaultDepth(display, screen) == 24 && visual->c_class == TrueColor && visual->red_mask == 0xff0000 &&
           visual->green_mask == 0xff00 && visual->blue_mask == 0xff &&
           x.XRenderQueryExtension(display, &events, &errors) && x.XRenderFindVisualFormat(display, visual);
}

constexpr int hostByteOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;

bool isLocal(Display* display)
{
    const char* name = DisplayString(display);
    return name[0] == ':' || std::strncmp(name, "unix:", 5) == 0;
}

void dropSharedImage(XWindow& w)
{
    w.image->data = nullptr;  // the shared memory is not the X library's to free
    XDestroyImage(w.image);
    w.image = nullptr;
    if (w.segment.shmaddr) shmdt(w.segment.shmaddr);
    w.segment = XShmSegmentInfo{};
}

// The image in memory shared with the server: it reads the picture from
// there instead of through the connection. False where the server cannot
// attach it (another machine, another namespace of shared memory).
bool makeSharedImage(XWindow& w, int width, int height)
{
    Display* display = w.display;
    int screen = DefaultScreen(display);
    if (!isLocal(display) || !x.XShmQueryExtension(display)) return false;
    w.image = x.XShmCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, nullptr, &w.segment,
                                static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!w.image) return false;
    if (w.image->bits_per_pixel != 32 || w.image->bytes_per_line != 4 * width || w.image->byte_order != hostByteOrder) {
        dropSharedImage(w);
        return false;
    }
    std::size_t bytes = static_cast<std::size_t>(w.image->bytes_per_line) * static_cast<std::size_t>(height);
    w.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    void* memory = w.segment.shmid >= 0 ? shmat(w.segment.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
    if (memory == reinterpret_cast<void*>(-1)) {
        if (w.segment.shmid >= 0) shmctl(w.segment.shmid, IPC_RMID, nullptr);
        dropSharedImage(w);
        return false;
    }
    w.segment.shmaddr = w.image->data = static_cast<char*>(memory);
    w.segment.readOnly = True;
    int errorsBefore = errorsSeen;
    x.XShmAttach(display, &w.segment);
    x.XSync(display, False);  // once, at the opening: did the server attach it?
    // Marked for removal now, it goes when the server and this process
    // have let go of it, also when this process ends without closing.
    shmctl(w.segment.shmid, IPC_RMID, nullptr);
    if (errorsSeen != errorsBefore) {
        dropSharedImage(w);
        return false;
    }
    w.shared = true;
    w.completionType = x.XShmGetEventBase(display) + ShmCompletion;
    return true;
}

bool makeImage(XWindow& w, int width, int height)
{
    if (makeSharedImage(w, width, height)) return true;
    Display* display = w.display;
    std::size_t bytes = std::size_t{4} * static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    char* data = static_cast<char*>(std::calloc(bytes, 1));  // freed with the image
    if (!data) return false;
    w.image = x.XCreateImage(display, DefaultVisual(display, DefaultScreen(display)), 24, ZPixmap, 0, data,
                             static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 4 * width);
    if (!w.image) {
        std::free(data);
        return false;
    }
    w.image->byte_order = hostByteOrder;  // the X library turns it round for a server of the other order
    return w.image->bits_per_pixel == 32;
}

void writeTitle(XWindow& w, const char* title)
{
    auto bytes = reinterpret_cast<const unsigned char*>(title);
    int length = static_cast<int>(std::strlen(title));
    bool ascii = true;
    for (int i = 0; i < length; ++i) ascii = ascii && bytes[i] < 0x80;
    // The old name in Latin-1 where it can be; window managers of today
    // read the new one, always UTF-8.
    x.XChangeProperty(w.display, w.window, XA_WM_NAME, ascii ? XA_STRING : w.atoms[utf8String], 8, PropModeReplace,
                      bytes, length);
    x.XChangeProperty(w.display, w.window, w.atoms[netWmName], w.atoms[utf8String], 8, PropModeReplace, bytes,
                      length);
    x.XFlush(w.display);
}

// The server is there to be called.
bool reachable(const XWindow& w) { return !xServerLost(w.server); }

void setXWindowTitle(PixelWindow& window, const char* title)
{
    XWindow& w = stateOf(window);
    if (!reachable(w)) return;
    XServerCall call(w.server);
    writeTitle(w, title);
}

// What a window manager needs: the close button as a message, a fixed
// size (or, resizable, one no smaller than the pixels at their shape),
// focus for the keys, and whose window it is.
void describeWindow(XWindow& w, const PixelWindow& window, const char* title)
{
    Display* display = w.display;
    x.XChangeProperty(display, w.window, w.atoms[wmProtocols], XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&w.atoms[wmDeleteWindow]), 1);
    XSizeHints size{};
    size.flags = USPosition | PMinSize;  // centred, as SDL asks for it
    size.x = w.placing.left;
    size.y = w.placing.top;
    if (window.shape.resizable) {
        size.min_width = static_cast<int>(std::lround(window.width * window.shape.pixelAspect));
        size.min_height = window.height;
    } else {
        size.flags |= PMaxSize;
        size.min_width = size.max_width = w.placing.width;
        size.min_height = size.max_height = w.placing.height;
    }
    x.XSetWMNormalHints(display, w.window, &size);
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    x.XSetWMHints(display, w.window, &hints);
    XClassHint names{program_invocation_short_name, program_invocation_short_name};
    x.XSetClassHint(display, w.window, &names);
    long pid = getpid();
    x.XChangeProperty(display, w.window, w.atoms[netWmPid], XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&pid), 1);
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    x.XChangeProperty(display, w.window, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(host), static_cast<int>(std::strlen(host)));
    writeTitle(w, title);
}

// The picture's place in a window of the size the server last said, and
// the scaling into it: each screen pixel takes the pixel under its centre.
void placePicture(XWindow& w, const PixelWindow& window)
{
    w.area = pictureArea(window, w.placing.width, w.placing.height);
    // Rounded, not cut as XDoubleToFixed does: the error of the step adds
    // up over the window's width.
    auto fixed = [](double value) { return static_cast<XFixed>(std::lround(value * 65536)); };
    XFixed one = fixed(1);
    XFixed across = fixed(static_cast<double>(window.width) / w.area.width);
    XFixed down = fixed(static_cast<double>(window.height) / w.area.height);
    XTransform fromWindow = {{{across, 0, 0}, {0, down, 0}, {0, 0, one}}};
    x.XRenderSetPictureTransform(w.display, w.scaledPicture, &fromWindow);
}

// The pixmap that holds the pixels, and the pictures that scale it into the window.
void makePictures(XWindow& w, const PixelWindow& window)
{
    Display* display = w.display;
    Visual* visual = DefaultVisual(display, DefaultScreen(display));
    w.picture = x.XCreatePixmap(display, w.window, static_cast<unsigned>(window.width),
                                static_cast<unsigned>(window.height), 24);
    w.gc = x.XCreateGC(display, w.picture, 0, nullptr);
    XRenderPictFormat* format = x.XRenderFindVisualFormat(display, visual);
    w.scaledPicture = x.XRenderCreatePicture(display, w.picture, format, 0, nullptr);
    w.windowPicture = x.XRenderCreatePicture(display, w.window, format, 0, nullptr);
    placePicture(w, window);
}

// Frees what the window holds on this side; the connection stays. The
// server lets go of the window, its pictures and the shared memory of a
// client that leaves, after the last reply it owes: asked to destroy them
// first, it would have to be waited for. The graphics context is freed
// for the X library's own record of it (on a lost connection too).
void releaseXWindow(XWindow& w)
{
    if (w.gc) {
        XServerCall call(w.server);
        x.XFreeGC(w.display, w.gc);
    }
    if (w.image && w.shared)
        dropSharedImage(w);
    else if (w.image)
        XDestroyImage(w.image);
    x.XSetErrorHandler(w.previousErrorHandler);
}

void closeXWindow(PixelWindow& window)
{
    auto* w = static_cast<XWindow*>(window.window);
    releaseXWindow(*w);
    disconnectXServer(w->server);
    delete w;
    window.window = nullptr;
}

// The window and what it needs on the server, made at one go; false when
// the server lacks something or is lost meanwhile.
bool makeXWindow(PixelWindow& window, const char* title)
{
    XWindow* w = &stateOf(window);
    Display* display = w->display;
    if (!takesThePixelsAsTheyAre(display) ||
        !x.XInternAtoms(display, const_cast<char**>(atomNames), atomCount, False, w->atoms))
        return false;
    int screen = DefaultScreen(display);
    Placing& p = w->placing;
    firstWindowSize(window, DisplayWidth(display, screen), DisplayHeight(display, screen), p.width, p.height);
    p.left = (DisplayWidth(display, screen) - p.width) / 2;
    p.top = (DisplayHeight(display, screen) - p.height) / 2;
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display, screen);  // black until the first picture, and around it
    // A window that takes any size hears of its new sizes.
    attributes.event_mask = KeyPressMask | ExposureMask | (window.shape.resizable ? StructureNotifyMask : 0);
    w->window = x.XCreateWindow(display, RootWindow(display, screen), p.left, p.top, static_cast<unsigned>(p.width),
                                static_cast<unsigned>(p.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWBackPixel | CWEventMask, &attributes);
    describeWindow(*w, window, title);
    makePictures(*w, window);
    if (!makeImage(*w, window.width, window.height)) return false;
    x.XMapWindow(display, w->window);
    x.XFlush(display);
    return !xServerLost(w->server);
}

}  // namespace

bool openXWindow(PixelWindow& window, const char* title, XServer& server)
{
    if (!loadX()) return false;
    auto* w = new XWindow;
    window.window = w;
    w->display = server.display;
    w->server = std::move(server);
    w->previousErrorHandler = x.XSetErrorHandler(countError);
    bool made;
    {
        XServerCall call(w->server);
        made = makeXWindow(window, title);
    }
    if (!made) {
        releaseXWindow(*w);
        server = std::move(w->server);  // for SDL's window, or to close
        delete w;
        window.window = nullptr;
    }
    return made;
}

namespace {

// The pixmap into the window, scaled up.
void drawWindow(XWindow& w)
{
    const PictureArea& a = w.area;
    x.XRenderComposite(w.display, PictOpSrc, w.scaledPicture, None, w.windowPicture, 0, 0, 0, 0, a.left, a.top,
                       static_cast<unsigned>(a.width), static_cast<unsigned>(a.height));
    x.XFlush(w.display);
}

// The window took a new place or size: the picture is placed anew in a
// cleared window, so that what stood outside it goes.
void movedOrSized(XWindow& w, const PixelWindow& window, const XConfigureEvent& event)
{
    bool sized = event.width != w.placing.width || event.height != w.placing.height;
    w.placing = Placing{event.x, event.y, event.width, event.height};
    if (!sized) return;
    placePicture(w, window);
    x.XClearWindow(w.display, w.window);
    if (w.shown) drawWindow(w);
}

// True when a window manager of today (one that keeps the EWMH's check
// window on the root) stands by to make windows fullscreen.
bool hasWindowManager(XWindow& w)
{
    Atom type;
    int format;
    unsigned long count, left;
    unsigned char* data = nullptr;
    Window root = DefaultRootWindow(w.display);
    bool found = x.XGetWindowProperty(w.display, root, w.atoms[netSupportingWmCheck], 0, 1, False, XA_WINDOW, &type,
                                      &format, &count, &left, &data) == Success &&
                 type == XA_WINDOW && count == 1;
    if (data) x.XFree(data);
    return found;
}

void moveAndSize(XWindow& w, const Placing& p)
{
    x.XMoveResizeWindow(w.display, w.window, p.left, p.top, static_cast<unsigned>(p.width),
                        static_cast<unsigned>(p.height));
}

// A window manager is asked to toggle the window's fullscreen state;
// without one, the window covers the screen itself, above the others.
void toggleXFullscreen(PixelWindow& window)
{
    XWindow& w = stateOf(window);
    if (!reachable(w)) return;
    XServerCall call(w.server);
    if (hasWindowManager(w)) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = w.window;
        event.xclient.message_type = w.atoms[netWmState];
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;  // toggle
        event.xclient.data.l[1] = static_cast<long>(w.atoms[netWmStateFullscreen]);
        event.xclient.data.l[3] = 1;  // asked by an application
        x.XSendEvent(w.display, DefaultRootWindow(w.display), False,
                     SubstructureRedirectMask | SubstructureNotifyMask, &event);
    } else if (w.coversScreen) {
        moveAndSize(w, w.beforeCovering);
        w.coversScreen = false;
    } else {
        int screen = DefaultScreen(w.display);
        w.beforeCovering = w.placing;
        moveAndSize(w, Placing{0, 0, DisplayWidth(w.display, screen), DisplayHeight(w.display, screen)});
        x.XRaiseWindow(w.display, w.window);
        w.coversScreen = true;
    }
    x.XFlush(w.display);
}

// Until the server is done with the shared image: the look at what has
// come again each time the connection has more, so that the watch's cut
// ends the wait too.
void waitForCompletion(XWindow& w)
{
    XEvent event;
    while (w.inFlight && reachable(w)) {
        if (x.XCheckTypedEvent(w.display, w.completionType, &event)) {
            w.inFlight = false;
            break;
        }
        pollfd more{ConnectionNumber(w.display), POLLIN, 0};
        poll(&more, 1, -1);
    }
    w.inFlight = false;
}

bool xWindowReady(const PixelWindow& window)
{
    XWindow& w = stateOf(window);
    if (!reachable(w)) return false;
    XServerCall call(w.server);
    XEvent event;
    // A look at what has come, never a wait.
    if (w.inFlight && x.XCheckTypedEvent(w.display, w.completionType, &event)) w.inFlight = false;
    return !w.inFlight;
}

void showXWindow(PixelWindow& window)
{
    XWindow& w = stateOf(window);
    if (!reachable(w)) return;
    XServerCall call(w.server);
    waitForCompletion(w);
    if (!reachable(w)) return;
    std::memcpy(w.image->data, window.pixels, std::size_t{4} * static_cast<std::size_t>(window.width * window.height));
    auto width = static_cast<unsigned>(window.width), height = static_cast<unsigned>(window.height);
    if (w.shared) {
        x.XShmPutImage(w.display, w.picture, w.gc, w.image, 0, 0, 0, 0, width, height, True);
        w.inFlight = true;
    } else {
        x.XPutImage(w.display, w.picture, w.gc, w.image, 0, 0, 0, 0, width, height);
    }
    drawWindow(w);
    w.shown = true;
}

Bool noEvent(Display*, XEvent*, XPointer) { return False; }

// Everything the server has sent comes into the queue, also while the queue
// still holds events: XEventsQueued reads the connection only when the
// queue is empty, so a key typed behind a completion already queued would
// wait for the next fetch. A search that matches nothing reads all that has
// come, and never waits.
void fetchXEvents(PixelWindow& window)
{
    XWindow& w = stateOf(window);
    if (!reachable(w)) return;
    XServerCall call(w.server);
    x.XFlush(w.display);
    XEvent event;
    x.XCheckIfEvent(w.display, &event, noEvent, nullptr);
}

// As SDL gives them: a key whose symbol without Shift is no printable
// ASCII character (Shift itself, Return, the arrows) is given as its own
// value first, then the character it types, if any; a character beyond
// ASCII as the first byte of its UTF-8 text.
int keyPressed(XWindow& w, XKeyEvent& key)
{
    char text[8] = {};
    KeySym typedSymbol;
    int length = x.XLookupString(&key, text, sizeof text, &typedSymbol, nullptr);
    auto first = static_cast<unsigned char>(text[0]);
    int typed = length > 0 && first >= 0x20 && first != 0x7f ? (first < 0x80 ? first : 0xc0 | first >> 6) : noKey;
    int own = noKey;
    switch (KeySym plain = x.XLookupKeysym(&key, 0)) {
    case XK_Escape: own = keyEscape; break;
    case XK_Left: own = keyLeft; break;
    case XK_Right: own = keyRight; break;
    case XK_Up: own = keyUp; break;
    case XK_Down: own = keyDown; break;
    case XK_Home: own = keyHome; break;
    case XK_End: own = keyEnd; break;
    default: own = plain >= XK_space && plain <= XK_asciitilde ? noKey : keyOther; break;
    }
    if (own == noKey) return typed;
    w.typed = typed;
    return own;
}

int nextXKey(PixelWindow& window)
{
    XWindow& w = stateOf(window);
    if (w.typed != noKey) return std::exchange(w.typed, noKey);
    // A window whose server is gone is as good as closed.
    if (!reachable(w)) return keyClose;
    XServerCall call(w.server);
    while (x.XEventsQueued(w.display, QueuedAlready) > 0) {
        XEvent event;
        x.XNextEvent(w.display, &event);  // from the queue: it holds one
        if (event.type == KeyPress) {
            if (int key = keyPressed(w, event.xkey); key != noKey) return key;
        } else if (event.type == Expose) {
            // The black background stands before the first picture.
            if (event.xexpose.count == 0 && w.shown) drawWindow(w);
        } else if (event.type == ConfigureNotify) {
            movedOrSized(w, window, event.xconfigure);
        } else if (event.type == ClientMessage) {
            if (event.xclient.message_type == w.atoms[wmProtocols] &&
                static_cast<Atom>(event.xclient.data.l[0]) == w.atoms[wmDeleteWindow])
                return keyClose;
        } else if (event.type == w.completionType) {
            w.inFlight = false;
        }
    }
    return noKey;
}

}  // namespace

const WindowProvider xWindowProvider = {xWindowReady, showXWindow, setXWindowTitle, toggleXFullscreen,
                                        fetchXEvents, nextXKey,    closeXWindow};
