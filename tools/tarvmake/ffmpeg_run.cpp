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

bool MovieStreams::Part::read()
{
    ssize_t n = readSome(run->output(), into + got, want - got);
    if (n <= 0) {
        run->output().close();
        return false;
    }
    got += static_cast<std::size_t>(n);
    return true;
}

MovieStreams::MovieStreams(FfmpegRun& picture, FfmpegRun* sound, std::size_t soundBytes, LateSound late)
    : picture_(picture), sound_(sound), late_(std::move(late))
{
    if (!measuring()) return;
    levels_.emplace();
    lateSound_.resize(soundBytes);
}

void MovieStreams::readOnce(Part* picture, Part& sound)
{
    enum Kind { pictureData, soundData, lateData, measureData, messages };
    pollfd fds[6];
    Kind kinds[6];
    FfmpegRun* runs[6];
    nfds_t count = 0;
    auto watch = [&](FfmpegRun* run, FileDescriptor& fd, Kind kind) {
        fds[count] = pollfd{fd.get(), POLLIN, 0};
        kinds[count] = kind;
        runs[count++] = run;
    };
    if (picture && picture->wanted()) watch(&picture_, picture_.output(), pictureData);
    if (lateSoundWanted()) watch(sound_, sound_->output(), lateData);
    else if (!measuring() && sound.wanted()) watch(sound_, sound_->output(), soundData);
    if (measuring()) watch(late_.measure, late_.measure->output(), measureData);
    for (FfmpegRun* run : {&picture_, sound_, late_.measure})
        if (run && run->log().isOpen()) watch(run, run->log(), messages);
    waitForInput(fds, count);
    for (nfds_t i = 0; i < count; ++i) {
        if (!fds[i].revents) continue;
        switch (kinds[i]) {
        case pictureData: picture->read(); break;
        // The sound's end: its run must have ended well (finish reads its messages to their end).
        case soundData:
            if (!sound.read()) sound_->finish("ffmpeg could not make the sound");
            break;
        case lateData: readLateSound(); break;
        case measureData: readMeasure(); break;
        case messages:
            if (runs[i]->log().isOpen()) runs[i]->readLog();
            break;
        }
    }
}

// At the first reading's end the gain is known, and the sound's run begins.
void MovieStreams::readMeasure()
{
    std::uint8_t buffer[1 << 14];
    ssize_t got = readSome(late_.measure->output(), buffer, sizeof buffer);
    if (got > 0) {
        levels_->addBytes(buffer, static_cast<std::size_t>(got));
        return;
    }
    late_.measure->output().close();
    late_.measure->finish("ffmpeg could not read the sound");
    late_.measure = nullptr;
    late_.start(*levels_);
    levels_.reset();
}

// A sound shorter than the frames leaves the rest of them silent, as they are.
void MovieStreams::readLateSound()
{
    ssize_t got = readSome(sound_->output(), lateSound_.data() + lateGot_, lateSound_.size() - lateGot_);
    if (got <= 0) {
        sound_->output().close();
        if (lateGot_ > 0) {
            std::memset(lateSound_.data() + lateGot_, 0x80, lateSound_.size() - lateGot_);
            late_.deliver(lateDone_, lateSound_.data());
        }
        lateDone_ = lateFrames_;
        sound_->finish("ffmpeg could not make the sound");
        return;
    }
    lateGot_ += static_cast<std::size_t>(got);
    if (lateGot_ < lateSound_.size()) return;
    late_.deliver(lateDone_++, lateSound_.data());
    lateGot_ = 0;
}

bool MovieStreams::readFrame(std::uint8_t* picture, std::size_t pictureBytes, std::uint8_t* sound,
                             std::size_t soundBytes)
{
    Part parts[2] = {{&picture_, picture, pictureBytes, 0}, {sound_, sound, soundBytes, 0}};
    for (;;) {
        if (!picture_.output().isOpen() && parts[0].got < pictureBytes) return false;
        if (parts[0].wanted()) {
            readOnce(&parts[0], parts[1]);
        } else if (measuring() || lateSoundWanted()) {
            lateFrames_ = frames_ + 1;  // silence for now: the pictures do not wait for the sound to catch up
            break;
        } else if (parts[1].wanted()) {
            readOnce(nullptr, parts[1]);
        } else {
            break;
        }
    }
    ++frames_;
    std::memset(sound + parts[1].got, 0x80, soundBytes - parts[1].got);  // silence
    return true;
}

void MovieStreams::finishLateSound()
{
    Part none{nullptr, nullptr, 0, 0};
    while (measuring() || lateSoundWanted()) readOnce(nullptr, none);
}

void MovieStreams::finishPictures() { picture_.finish("ffmpeg could not make the pictures"); }

void MovieStreams::end()
{
    picture_.kill();
    if (sound_) sound_->kill();
    if (late_.measure) late_.measure->kill();
}

}  // namespace tarvmake
