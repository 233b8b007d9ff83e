#include "support/scratch_folder.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <utility>

namespace testsupport {

std::string temporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

std::string makeScratchFolder(const std::string& below)
{
    std::string path = below + "/tarv-test-XXXXXX";
    return mkdtemp(path.data()) ? path : std::string();
}

void removeScratchFolder(const std::string& path)
{
    if (path.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

ScratchFolder::ScratchFolder() : folder(makeScratchFolder()) {}

ScratchFolder::ScratchFolder(const std::string& below) : folder(makeScratchFolder(below)) {}

ScratchFolder::ScratchFolder(ScratchFolder&& other) noexcept : folder(std::exchange(other.folder, std::string())) {}

ScratchFolder& ScratchFolder::operator=(ScratchFolder&& other) noexcept
{
    if (this != &other) {
        removeScratchFolder(folder);
        folder = std::exchange(other.folder, std::string());
    }
    return *this;
}

ScratchFolder::~ScratchFolder() { removeScratchFolder(folder); }

}  // namespace testsupport
