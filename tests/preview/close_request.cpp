// Asks an X window to close, as a window manager does when its close
// button is clicked: a WM_DELETE_WINDOW message. xdotool has no command
// for it, and under a bare X server there is no window manager to click.
//
//   close_request WINDOW_ID

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    Display* display = argc == 2 ? XOpenDisplay(nullptr) : nullptr;
    if (!display) {
        std::fprintf(stderr, "usage: close_request WINDOW_ID (with a display)\n");
        return 2;
    }
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
    request.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    request.xclient.format = 32;
    request.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    request.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, request.xclient.window, False, NoEventMask, &request);
    XCloseDisplay(display);  // flushes the request
    return 0;
}
