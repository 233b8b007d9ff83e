#pragma once
// One ffprobe or ffmpeg child as tarvmake reads it: its output taken as it
// comes, its messages kept in memory (and shown as they come with
// --verbose), so that a failure can say ffmpeg's reason whole. The movie's
// two ffmpeg runs, pictures and sound, are read one frame's part of each in
// turn: each has its own process and pipe, so neither waits for the other.

#include "tarvmake/child_process.h"
#include "tarvmake/ffmpeg_programs.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvmake {

class FfmpegRun {
public:
    // input and shownInput: the name ffmpeg is given and the one the user gave.
    FfmpegRun(const FfmpegPrograms& programs, std::string input, std::string shownInput, bool echo)
        : programs_(programs), input_(std::move(input)), shownInput_(std::move(shownInput)), echo_(echo)
    {
    }
    // The command's first word, "ffmpeg" or "ffprobe", is started from its
    // path; throws Failure when it cannot start.
    void start(const std::vector<std::string>& command);

    FileDescriptor& output() { return process_.output(); }
    FileDescriptor& log() { return process_.log(); }
    // One read of the messages; the pipe closes at their end.
    void readLog();
    // Waits for the end of the messages and of the program; throws Failure,
    // with the messages, unless it ended well.
    void finish(const std::string& what);
    void kill() { process_.kill(); }

private:
    const FfmpegPrograms& programs_;
    std::string input_, shownInput_;
    bool echo_;
    std::string program_;
    ChildProcess process_;
    std::string log_;
};

// Reads the whole output to the end, handing each piece on, then finish().
void readToEnd(FfmpegRun& run, const std::string& what,
               const std::function<void(const std::uint8_t*, std::size_t)>& take);

// The pictures' run and, for a movie with sound, the sound's run.
class MovieStreams {
public:
    MovieStreams(FfmpegRun& picture, FfmpegRun* sound) : picture_(picture), sound_(sound) {}
    // Fills one frame's picture and sound; the sound is silence once its
    // run has ended. False when the pictures ended before a whole frame.
    bool readFrame(std::uint8_t* picture, std::size_t pictureBytes, std::uint8_t* sound, std::size_t soundBytes);
    // After the last picture: the pictures' run must have ended well.
    void finishPictures();
    // Ends both runs at once.
    void end();

private:
    FfmpegRun& picture_;
    FfmpegRun* sound_;
};

}  // namespace tarvmake
