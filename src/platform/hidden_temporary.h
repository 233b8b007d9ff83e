#pragma once
// Files written whole under a hidden name beside their own and renamed to
// it when complete, so that the name never shows a cut file. The hidden
// name is ".NAME.PROGRAM-PID-XXXXXX" (NAME cut short where the whole would
// pass the longest name a folder holds), made new: never a link, FIFO or
// file that stands there. A process killed outright leaves its hidden file
// behind; a later run removes those whose process has gone.

#include <string>

// The folder part of a path: "" for a name in the current folder.
std::string folderOf(const std::string& path);

// Removes the program's hidden files in the folder ("" for the current one)
// that are this user's and whose process no longer exists.
void removeAbandonedTemporaries(const std::string& folder, const std::string& program);

// Creates the hidden file for path: its descriptor (closed on exec), with
// the mode of the file it is to replace, or an ordinary new file's; -1 with
// errno when it cannot. temporary receives its name.
int createHiddenTemporary(const std::string& path, const std::string& program, std::string& temporary);
