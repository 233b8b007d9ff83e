#pragma once
// A file that tarvplay exports (a PNG, a WAV), written under a hidden name
// beside its own (platform/hidden_temporary.h) and renamed to it once
// whole: no end leaves a cut PNG or a WAV whose header claims more than it
// holds, and a link or FIFO that stands at the name is replaced, never
// written through. A stop signal removes the hidden file; so does the
// owner, unless committed.

#include <string>

namespace tarvplay {

class ExportFile {
public:
    ExportFile() = default;
    ~ExportFile() { discard(); }
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    // Creates the hidden file for path: its descriptor, or -1 with errno.
    // (platform/hidden_temporary.h: a run removes the abandoned ones first.)
    int create(const std::string& path);
    // Renames the hidden file to the path; false with errno.
    bool commit();

private:
    void discard();
    std::string path_, temporary_;
};

}  // namespace tarvplay
