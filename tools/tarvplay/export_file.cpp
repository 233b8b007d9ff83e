#include "tarvplay/export_file.h"

#include "platform/byte_file.h"
#include "platform/hidden_temporary.h"
#include "platform/stop_signals.h"

#include <cstdio>
#include <unistd.h>

namespace tarvplay {

int ExportFile::create(const std::string& path)
{
    discard();
    path_ = path;
    StopSignalsHeld held;  // the file is made and named to the handler in one step
    int fd = createHiddenTemporary(path, "tarvplay", temporary_);
    if (fd >= 0) setUnfinishedOutput(temporary_.c_str(), identityOf(fd));
    return fd;
}

bool ExportFile::commit()
{
    StopSignalsHeld held;
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) return false;
    setUnfinishedOutput(nullptr, FileIdentity{});
    temporary_.clear();
    return true;
}

void ExportFile::discard()
{
    if (temporary_.empty()) return;
    StopSignalsHeld held;
    setUnfinishedOutput(nullptr, FileIdentity{});
    unlink(temporary_.c_str());
    temporary_.clear();
}

}  // namespace tarvplay
