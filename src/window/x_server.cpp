#include "window/x_server.h"

#include "platform/monotonic_clock.h"
#include "platform/stop_signals.h"

#include <X11/Xlib.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// How long the set-up, and any call after it, may wait on the server.
constexpr std::int64_t serverWaitMs = 3000;
// How often the watch looks at the call in progress.
constexpr auto watchInterval = std::chrono::milliseconds(100);
// The X library reads the authority file entry by entry to its end, also
// one that has none (a device of endless zeros).
constexpr long long authorityBytesLimit = 1 << 20;

struct XServerFunctions {
    decltype(&::XOpenDisplay) XOpenDisplay;
    decltype(&::XCloseDisplay) XCloseDisplay;
    decltype(&::XSetIOErrorHandler) XSetIOErrorHandler;
    decltype(&::XSetIOErrorExitHandler) XSetIOErrorExitHandler;
};

XServerFunctions x;

bool loadXServerFunctions()
{
    static void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!xlib) return false;
    x.XOpenDisplay = reinterpret_cast<decltype(x.XOpenDisplay)>(dlsym(xlib, "XOpenDisplay"));
    x.XCloseDisplay = reinterpret_cast<decltype(x.XCloseDisplay)>(dlsym(xlib, "XCloseDisplay"));
    x.XSetIOErrorHandler = reinterpret_cast<decltype(x.XSetIOErrorHandler)>(dlsym(xlib, "XSetIOErrorHandler"));
    x.XSetIOErrorExitHandler =
        reinterpret_cast<decltype(x.XSetIOErrorExitHandler)>(dlsym(xlib, "XSetIOErrorExitHandler"));
    return x.XOpenDisplay && x.XCloseDisplay && x.XSetIOErrorHandler && x.XSetIOErrorExitHandler;
}

std::string authorityPath()
{
    if (const char* path = std::getenv("XAUTHORITY")) return path;
    const char* home = std::getenv("HOME");
    return home ? std::string(home) + "/.Xauthority" : std::string();
}

// None, or one that cannot be opened, is no cookie; anything else must be
// read to its end within the limit.
bool authorityFileBounded()
{
    std::string path = authorityPath();
    struct stat file;
    if (path.empty() || stat(path.c_str(), &file) != 0) return true;
    return S_ISREG(file.st_mode) && file.st_size <= authorityBytesLimit;
}

}  // namespace

struct XServerWatch {
    std::mutex mutex;
    std::condition_variable closing;
    bool opened = false;     // the X library has given its answer
    bool abandoned = false;  // no one waits for it any more
    bool closed = false;
    Display* display = nullptr;
    int socket = -1;  // the connection's own, for cutting it
    int answered = eventfd(0, EFD_CLOEXEC);
    std::atomic<std::int64_t> callSince{0};  // when the call in progress began; 0 for none
    std::atomic<bool> lost{false};
    std::thread thread;
    XIOErrorHandler previousHandler = nullptr;

    ~XServerWatch()
    {
        if (socket >= 0) close(socket);
        if (answered >= 0) close(answered);
    }
};

namespace {

void cut(XServerWatch& watch)
{
    watch.lost = true;
    shutdown(watch.socket, SHUT_RDWR);
}

// Until the connection closes: a call that waits too long, or a stop
// signal while one waits, cuts it.
void watchCalls(XServerWatch& watch, std::unique_lock<std::mutex>& lock)
{
    while (!watch.closed) {
        watch.closing.wait_for(lock, watchInterval);
        std::int64_t since = watch.callSince;
        if (since != 0 && !watch.lost && (stopSignalReceived() || monotonicMs() - since >= serverWaitMs)) cut(watch);
    }
}

void connectAndWatch(std::shared_ptr<XServerWatch> watch)
{
    Display* display = x.XOpenDisplay(nullptr);
    std::unique_lock lock(watch->mutex);
    watch->opened = true;
    if (watch->abandoned) {
        lock.unlock();
        if (display) x.XCloseDisplay(display);
        return;
    }
    watch->display = display;
    if (display) watch->socket = fcntl(ConnectionNumber(display), F_DUPFD_CLOEXEC, 0);
    eventfd_write(watch->answered, 1);
    if (display) watchCalls(*watch, lock);
}

// The connection lost is no end of the program: the calls made on it return.
int ignoreConnectionLoss(Display*) { return 0; }
void noteConnectionLoss(Display*, void* watch) { static_cast<XServerWatch*>(watch)->lost = true; }

// Until the thread's answer, the deadline or a stop signal.
bool waitForAnswer(const XServerWatch& watch)
{
    std::int64_t deadline = monotonicMs() + serverWaitMs;
    pollfd answer{watch.answered, POLLIN, 0};
    for (;;) {
        std::int64_t left = deadline - monotonicMs();
        if (left <= 0 || stopSignalReceived()) return false;
        int ready = poll(&answer, 1, static_cast<int>(left));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

// The thread takes no signal: they come to the caller, whose waits they end.
bool startThread(const std::shared_ptr<XServerWatch>& watch)
{
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    bool started = true;
    try {
        watch->thread = std::thread(connectAndWatch, watch);
    } catch (const std::system_error&) {
        started = false;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return started;
}

}  // namespace

XServer::XServer(XServer&& other) noexcept
    : display(std::exchange(other.display, nullptr)), watch(std::move(other.watch))
{
}

XServer& XServer::operator=(XServer&& other) noexcept
{
    if (this == &other) return *this;
    disconnectXServer(*this);
    display = std::exchange(other.display, nullptr);
    watch = std::move(other.watch);
    return *this;
}

XServer::~XServer() { disconnectXServer(*this); }

XServer connectXServer()
{
    XServer server;
    if (!authorityFileBounded() || !loadXServerFunctions()) return server;
    auto watch = std::make_shared<XServerWatch>();
    if (watch->answered < 0 || !startThread(watch)) return server;
    bool answered = waitForAnswer(*watch);
    std::unique_lock lock(watch->mutex);
    if (!answered && !watch->opened) {
        // The thread stays in the X library's wait, and closes what it
        // gets if it ever gets an answer.
        watch->abandoned = true;
        watch->thread.detach();
        return server;
    }
    if (!watch->display) {
        lock.unlock();
        watch->thread.join();
        return server;
    }
    watch->previousHandler = x.XSetIOErrorHandler(ignoreConnectionLoss);
    x.XSetIOErrorExitHandler(watch->display, noteConnectionLoss, watch.get());
    server.display = watch->display;
    server.watch = std::move(watch);
    return server;
}

bool xServerLost(const XServer& server) { return server.watch->lost; }

XServerCall::XServerCall(const XServer& server) : watch_(server.watch.get()) { watch_->callSince = monotonicMs(); }

XServerCall::~XServerCall() { watch_->callSince = 0; }

void disconnectXServer(XServer& server)
{
    if (!server.display) return;
    {
        XServerCall call(server);
        x.XCloseDisplay(server.display);
    }
    server.display = nullptr;
    XServerWatch& watch = *server.watch;
    {
        std::lock_guard lock(watch.mutex);
        watch.closed = true;
    }
    watch.closing.notify_one();
    watch.thread.join();
    x.XSetIOErrorHandler(watch.previousHandler);
    server.watch.reset();
}
