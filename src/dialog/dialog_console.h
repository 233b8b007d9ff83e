#pragma once
// The console as a revision's dialog speaks through it: the host's console
// and the rules in which revision 1.01 speaks unlike revision 1.03.

#include "platform/console.h"

#include <cstdint>
#include <string>
#include <string_view>

// Revision 1.03 follows none of them.
struct DialogRules {
    bool blankAfterNumbers = false;  // revision 1.01 prints " 25 " where 1.03 prints " 25"
    bool redoOnMoreItems = false;    // revision 1.01 asks again for an answer of several items
    bool errorStops = false;         // revision 1.01 ends in the DOS platform's error stop on a failure
                                     // to read or write, and on a path that cannot name a file
};

struct DialogConsole : Console {
    DialogRules rules;
};

// Non-negative numbers keep a blank where the sign would stand.
void printNumber(DialogConsole& console, std::int32_t value);

inline constexpr std::size_t maxItemLength = 4096;

struct Answer {
    std::string item;
    bool moreItems;   // a comma followed the first item
    bool endOfInput;  // nothing at all could be read
};

// The item rules of one answer line, without the line end.
Answer takeFirstItem(std::string_view line);

// Prints "? " on a terminal, reads one line and keeps its first item. With
// redoOnMoreItems a comma behind the first item gives "Redo from start" and
// the line is read again.
Answer readAnswer(DialogConsole& console);

// The error stop of the DOS platform: the line, then on a terminal
// "Hit any key to return to system" and a wait, then the end (status 1).
[[noreturn]] void errorStop(Console& console, std::string_view text);

// Revision 1.01's error stops for a path that cannot name a file: "Bad file
// name or number" when it is empty, "Path not found" when its directory is
// missing. Any other path passes.
void stopOnPathProblem(Console& console, const std::string& path);
