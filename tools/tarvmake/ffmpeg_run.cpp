#include "tarvmake/ffmpeg_run.h"

#include "tarvmake/run_end.h"
#include "tarvmake/stop_signal_wait.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tarvmake {

namespace {

constexpr std::size_t keptLogBytes = 1 << 16;

// A read that a signal cannot cut, since the stop signals are blocked here.
ssize_t readSome(FileDescriptor& fd, void* into, std::size_t n)
{
    ssize_t got;
    do got = ::read(fd.get(), into, n);
    while (got < 0 && errno == EINTR);
    return got;
}

// The messages as one line: ffmpeg's lines joined, the name it was given
// for the input put back as the user gave it.
std::string oneLine(std::string log, const std::string& input, const std::string& shown)
{
    for (std::size_t at = 0; (at = log.find(input, at)) != std::string::npos; at += shown.size())
        log.replace(at, input.size(), shown);
    while (!log.empty() && (log.back() == '\n' || log.back() == '\r')) log.pop_back();
    for (std::size_t at = 0; (at = log.find('\n', at)) != std::string::npos;) log.replace(at, 1, "; ");
    return log;
}

}  // namespace

void FfmpegRun::start(const std::vector<std::string>& command)
{
    program_ = command.front();
    const std::string& path = program_ == "ffprobe" ? programs_.ffprobe : programs_.ffmpeg;
    if (int error = process_.start(path, command)) throw Failure{"cannot start " + path + ": " + std::strerror(error)};
}

void FfmpegRun::readLog()
{
    char buffer[4096];
    ssize_t got = readSome(log(), buffer, sizeof buffer);
    if (got <= 0) {
        log().close();
        return;
    }
    if (echo_) [[maybe_unused]] ssize_t shown = ::write(2, buffer, static_cast<std::size_t>(got));
    log_.append(buffer, std::min(static_cast<std::size_t>(got), keptLogBytes - std::min(log_.size(), keptLogBytes)));
}

void FfmpegRun::finish(const std::string& what)
{
    while (log().isOpen()) {
        pollfd fd{log().get(), POLLIN, 0};
        waitForInput(&fd, 1);
        readLog();
    }
    int status = process_.wait();
    if (status == 0) return;
    takePendingStopSignal();  // ffmpeg ended by the same signal as tarvmake: tarvmake was stopped
    std::string reason = oneLine(log_, input_, shownInput_);
    if (reason.empty()) reason = program_ + " ended with status " + std::to_string(status);
    throw Failure{what + ": " + reason};
}

void readToEnd(FfmpegRun& run, const std::string& what,
               const std::function<void(const std::uint8_t*, std::size_t)>& take)
{
    std::uint8_t buffer[1 << 16];
    while (run.output().isOpen()) {
        pollfd fds[2] = {{run.output().get(), POLLIN, 0}, {run.log().get(), POLLIN, 0}};
        waitForInput(fds, run.log().isOpen() ? 2 : 1);
        if (fds[0].revents) {
            ssize_t got = readSome(run.output(), buffer, sizeof buffer);
            if (got <= 0) run.output().close();
            else take(buffer, static_cast<std::size_t>(got));
        }
        if (run.log().isOpen() && fds[1].revents) run.readLog();
    }
    run.finish(what);
}

namespace {

// A part of a frame read from one pipe.
struct Part {
    FfmpegRun* run;
    std::uint8_t* into;
    std::size_t want, got;
    bool wanted() const { return run && run->output().isOpen() && got < want; }
    bool read()  // false at the end of the output
    {
        ssize_t n = readSome(run->output(), into + got, want - got);
        if (n <= 0) {
            run->output().close();
            return false;
        }
        got += static_cast<std::size_t>(n);
        return true;
    }
};

}  // namespace

bool MovieStreams::readFrame(std::uint8_t* picture, std::size_t pictureBytes, std::uint8_t* sound,
                             std::size_t soundBytes)
{
    Part parts[2] = {{&picture_, picture, pictureBytes, 0}, {sound_, sound, soundBytes, 0}};
    while (parts[0].wanted() || parts[1].wanted()) {
        pollfd fds[4];
        Part* owners[2] = {};
        nfds_t count = 0;
        for (Part& part : parts)
            if (part.wanted()) {
                owners[count] = &part;
                fds[count++] = pollfd{part.run->output().get(), POLLIN, 0};
            }
        nfds_t data = count;
        FfmpegRun* logs[2] = {};
        for (FfmpegRun* run : {&picture_, sound_})
            if (run && run->log().isOpen()) {
                logs[count - data] = run;
                fds[count++] = pollfd{run->log().get(), POLLIN, 0};
            }
        waitForInput(fds, count);
        // The sound's end: its run must have ended well (finish reads its messages to their end).
        for (nfds_t i = 0; i < data; ++i)
            if (fds[i].revents && !owners[i]->read() && owners[i] == &parts[1]) sound_->finish("ffmpeg could not make the sound");
        for (nfds_t i = data; i < count; ++i)
            if (fds[i].revents && logs[i - data]->log().isOpen()) logs[i - data]->readLog();
        if (!picture_.output().isOpen() && parts[0].got < pictureBytes) return false;
    }
    std::memset(sound + parts[1].got, 0x80, soundBytes - parts[1].got);  // silence
    return true;
}

void MovieStreams::finishPictures() { picture_.finish("ffmpeg could not make the pictures"); }

void MovieStreams::end()
{
    picture_.kill();
    if (sound_) sound_->kill();
}

}  // namespace tarvmake
