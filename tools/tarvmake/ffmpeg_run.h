#pragma once
// One ffprobe or ffmpeg child as tarvmake reads it: its output taken as it
// comes, its messages kept in memory (and shown as they come with
// --verbose), so that a failure can say ffmpeg's reason whole. The movie's
// two ffmpeg runs, pictures and sound, are read one frame's part of each in
// turn: each has its own process and pipe, so neither waits for the other.

#include "tarvmake/child_process.h"
#include "tarvmake/ffmpeg_programs.h"
#include "tarvmake/sound_levels.h"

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

// Where the sound comes from while the pictures are read. With a first
// reading (the sound's levels, for its gain), the sound's own run can only
// begin at that reading's end: the first reading runs beside the pictures,
// the frames read meanwhile, and until the sound's run has caught up with
// them, are handed back with silence, and their sound follows frame by frame.
struct LateSound {
    FfmpegRun* measure;  // the first reading, started; null when the sound's run starts at once
    // Starts the sound's run from the levels the first reading found.
    std::function<void(const SoundLevels&)> start;
    // The sound of a frame that was handed back with silence.
    std::function<void(std::int64_t frame, const std::uint8_t* sound)> deliver;
};

// The pictures' run and, for a movie with sound, the sound's run.
class MovieStreams {
public:
    // soundBytes: a frame's samples; late: how the sound begins, when not at once.
    MovieStreams(FfmpegRun& picture, FfmpegRun* sound, std::size_t soundBytes, LateSound late = {});
    // Fills one frame's picture and sound; the sound is silence once its
    // run has ended. False when the pictures ended before a whole frame.
    bool readFrame(std::uint8_t* picture, std::size_t pictureBytes, std::uint8_t* sound, std::size_t soundBytes);
    // After the last picture: the pictures' run must have ended well.
    void finishPictures();
    // After the last frame: the first reading to its end, and the sound of
    // every frame handed back with silence delivered.
    void finishLateSound();
    // Ends both runs at once.
    void end();

private:
    struct Part {
        FfmpegRun* run;
        std::uint8_t* into;
        std::size_t want, got;
        bool wanted() const { return run && run->output().isOpen() && got < want; }
        bool read();  // false at the end of the output
    };
    bool measuring() const { return late_.measure != nullptr; }
    bool lateSoundWanted() const { return !measuring() && sound_ && sound_->output().isOpen() && lateDone_ < lateFrames_; }
    // One wait for any of the pipes: the picture's part when `picture` is
    // given, the sound's for the frames handed back with silence, else this
    // frame's part, the first reading's and every run's messages.
    void readOnce(Part* picture, Part& sound);
    void readMeasure();
    void readLateSound();

    FfmpegRun& picture_;
    FfmpegRun* sound_;
    LateSound late_;
    std::optional<SoundLevels> levels_;  // while measuring
    std::vector<std::uint8_t> lateSound_;  // one frame's, as it comes
    std::size_t lateGot_ = 0;
    std::int64_t frames_ = 0;                   // read so far
    std::int64_t lateFrames_ = 0, lateDone_ = 0;  // handed back with silence; of them, delivered
};

}  // namespace tarvmake
