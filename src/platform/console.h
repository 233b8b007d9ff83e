#pragma once
// The console the host gives a program: text out, answers in, and whether
// each side is a terminal.

#include <cstdio>
#include <string_view>

struct Console {
    std::FILE* in;
    std::FILE* out;
    bool inputIsConsole;  // a terminal: it gets prompts, and keys can be waited for
    bool outputIsConsole;
    int writeError = 0;   // errno's value for the first print that did not reach out
};

// At the start of a program: /dev/null stands in for each of the standard
// descriptors 0 to 2 that is closed, so no file the program opens takes
// its number and is read as answers or written as messages.
void openClosedStandardDescriptors();

// Console over standard input and output; terminal detection looks only at
// the two file descriptors.
Console standardConsole();

void printText(Console& console, std::string_view text);
void printLine(Console& console, std::string_view text);
void printEmptyLine(Console& console);

// A failure end: one line naming the cause, status 1.
[[noreturn]] void failWith(Console& console, std::string_view text);
