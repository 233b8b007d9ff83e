#pragma once
// A folder of a test's own under $TMPDIR (or /tmp), removed with
// everything in it when the owner goes, a failed test's too.

#include <string>

namespace testsupport {

class ScratchFolder {
public:
    ScratchFolder();
    // Below another folder than the temporary one.
    explicit ScratchFolder(const std::string& below);
    ScratchFolder(ScratchFolder&& other) noexcept;
    ScratchFolder& operator=(ScratchFolder&& other) noexcept;
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder();

    std::string path(const std::string& name) const { return folder + "/" + name; }

    std::string folder;  // "" when it could not be made
};

// The folder for temporary files: $TMPDIR, or /tmp without it.
std::string temporaryFolder();

// A fresh empty folder below the given one (the temporary folder by default); "" when it cannot be made.
std::string makeScratchFolder(const std::string& below = temporaryFolder());
// Removes a folder and everything in it.
void removeScratchFolder(const std::string& path);

}  // namespace testsupport
