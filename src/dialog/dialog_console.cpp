#include "dialog/dialog_console.h"

#include "platform/byte_file.h"
#include "platform/key_poll.h"
#include "platform/program_end.h"

#include <cstdio>

void printNumber(DialogConsole& console, std::int32_t value)
{
    char text[16];
    int n = std::snprintf(text, sizeof text, value < 0 ? "%ld" : " %ld", static_cast<long>(value));
    if (console.rules.blankAfterNumbers) text[n++] = ' ';
    printText(console, std::string_view(text, static_cast<std::size_t>(n)));
}

Answer takeFirstItem(std::string_view line)
{
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string_view::npos) return Answer{"", false, false};

    std::size_t end;
    bool moreItems;
    if (line[at] == '"') {
        ++at;
        end = line.find('"', at);
        if (end == std::string_view::npos) end = line.size();
        std::size_t behind = line.find_first_not_of(" \t", end + 1 < line.size() ? end + 1 : line.size());
        moreItems = end < line.size() && behind != std::string_view::npos && line[behind] == ',';
    } else {
        end = line.find(',', at);
        moreItems = end != std::string_view::npos;
        if (!moreItems) end = line.size();
    }
    std::string_view item = line.substr(at, end - at);
    if (item.size() > maxItemLength) item = item.substr(0, maxItemLength);
    return Answer{std::string(item), moreItems, false};
}

// Reads one line without its line end; a CR before the LF belongs to the
// line end, as answer files written on DOS and Windows have them. Only the
// first bytes that can make an item (a quote and 4096 characters) are kept,
// and the rest of a longer line is dropped as it comes, so an endless line
// costs no memory.
static bool readLine(std::FILE* in, std::string& line)
{
    constexpr std::size_t keptBytes = maxItemLength + 1;
    line.clear();
    int c = getc_unlocked(in);
    if (c == EOF) return false;
    for (; c != EOF && c != '\n'; c = getc_unlocked(in))
        if (line.size() < keptBytes) line.push_back(static_cast<char>(c));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

Answer readAnswer(DialogConsole& console)
{
    std::string line;
    for (;;) {
        if (console.inputIsConsole) printText(console, "? ");
        if (!readLine(console.in, line)) return Answer{"", false, true};
        Answer answer = takeFirstItem(line);
        if (!(console.rules.redoOnMoreItems && answer.moreItems)) return answer;
        printLine(console, "Redo from start");
    }
}

void errorStop(Console& console, std::string_view text)
{
    printLine(console, text);
    if (console.inputIsConsole && console.outputIsConsole) {
        printLine(console, "Hit any key to return to system");
        waitForTerminalKey(fileno(console.in));
    }
    endProgram(1);
}

void stopOnPathProblem(Console& console, const std::string& path)
{
    PathProblem problem = pathProblem(path);
    if (problem == PathProblem::empty) errorStop(console, "Bad file name or number");
    if (problem == PathProblem::missingDirectory) errorStop(console, "Path not found");
}
