#pragma once
// The console of the dialog: text and numbers out, one answer line in.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

struct Console {
    std::FILE* in;
    std::FILE* out;
    bool inputIsConsole;     // a terminal gets the "? " mark; piped answers do not
    bool outputIsConsole;
    bool blankAfterNumbers;  // revision 1.01 prints " 25 " where 1.03 prints " 25"
    bool redoOnMoreItems;    // revision 1.01 asks again for an answer of several items
    int writeError = 0;      // errno's value for the first print that did not reach out
};

enum class ConsoleStyle { revision103, revision101 };

// At the start of a program: /dev/null stands in for each of the standard
// descriptors 0 to 2 that is closed, so no file the program opens takes
// its number and is read as answers or written as messages.
void openClosedStandardDescriptors();

// Console over standard input and output; terminal detection looks only at
// the two file descriptors.
Console standardConsole(ConsoleStyle style);

void printText(Console& console, std::string_view text);
void printLine(Console& console, std::string_view text);
void printEmptyLine(Console& console);
void printNumber(Console& console, std::int32_t value);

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
Answer readAnswer(Console& console);

// The error stop of the DOS platform: the line, then on a terminal
// "Hit any key to return to system" and a wait, then the end (status 1).
[[noreturn]] void errorStop(Console& console, std::string_view text);

// Revision 1.01's error stops for a path that cannot name a file: "Bad file
// name or number" when it is empty, "Path not found" when its directory is
// missing. Any other path passes.
void stopOnPathProblem(Console& console, const std::string& path);

// A failure end: one line naming the cause, status 1.
[[noreturn]] void failWith(Console& console, std::string_view text);
