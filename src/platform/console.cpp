#include "platform/console.h"

#include "platform/program_end.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

void openClosedStandardDescriptors()
{
    // open takes the lowest free number: the closed descriptor itself.
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
}

Console standardConsole() { return Console{stdin, stdout, isatty(STDIN_FILENO) == 1, isatty(STDOUT_FILENO) == 1}; }

static void flushOut(Console& console)
{
    errno = 0;
    if (std::fflush(console.out) != 0 && !console.writeError) console.writeError = errno ? errno : EIO;
}

void printText(Console& console, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), console.out);
    flushOut(console);
}

void printLine(Console& console, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), console.out);
    std::fputc('\n', console.out);
    flushOut(console);
}

void printEmptyLine(Console& console) { printLine(console, ""); }

void failWith(Console& console, std::string_view text)
{
    printLine(console, text);
    endProgram(1);
}
