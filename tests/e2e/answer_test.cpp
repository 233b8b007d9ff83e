#include "dialog/dialog_console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

struct ItemCase {
    const char* line;
    const char* item;
    bool moreItems;
};

TEST(TakeFirstItem, ItemRules)
{
    const ItemCase table[] = {
        {"movie.avi", "movie.avi", false},
        {"  \t movie.avi", "movie.avi", false},
        {"n ", "n ", false},                          // a trailing blank belongs to the item
        {"n,more", "n", true},
        {"a \"b\" c", "a \"b\" c", false},            // quotes inside an item are kept
        {"\"my, movie.wav\"", "my, movie.wav", false},
        {"  \"N\"", "N", false},
        {"\"open", "open", false},                    // a quote runs to the line end
        {"\"a\",b", "a", true},
        {"\"a\" , b", "a", true},
        {"\"a\"b", "a", false},                       // what follows the quote is dropped
        {"", "", false},
        {"   ", "", false},
    };
    for (const ItemCase& c : table) {
        Answer answer = takeFirstItem(c.line);
        EXPECT_EQ(answer.item, c.item) << "line [" << c.line << "]";
        EXPECT_EQ(answer.moreItems, c.moreItems) << "line [" << c.line << "]";
    }
}

TEST(TakeFirstItem, CutAfter4096Characters)
{
    EXPECT_EQ(takeFirstItem(std::string(5000, 'x')).item, std::string(4096, 'x'));
    EXPECT_EQ(takeFirstItem("\"" + std::string(5000, 'y') + "\"").item, std::string(4096, 'y'));
}

// A console over bytes in memory, as a pipe gives them.
struct MemoryConsole {
    std::string input;
    char printed[4096] = {};
    DialogConsole console;

    MemoryConsole(const std::string& text, bool terminal, bool revision101) : input(text)
    {
        Console host{fmemopen(input.data(), input.size(), "r"), fmemopen(printed, sizeof printed, "w"), terminal,
                     terminal};
        console = DialogConsole{host, DialogRules{.blankAfterNumbers = revision101, .redoOnMoreItems = revision101}};
    }
    ~MemoryConsole()
    {
        std::fclose(console.in);
        std::fclose(console.out);
    }
    std::string output()
    {
        std::fflush(console.out);
        return printed;
    }
};

TEST(ReadAnswer, PipedAnswersPrintNothing)
{
    MemoryConsole memory("first\r\nsecond", false, false);
    EXPECT_EQ(readAnswer(memory.console).item, "first");
    EXPECT_EQ(readAnswer(memory.console).item, "second");
    Answer last = readAnswer(memory.console);
    EXPECT_TRUE(last.endOfInput);
    EXPECT_EQ(memory.output(), "");
}

TEST(ReadAnswer, TerminalGetsTheMarkAndRevision101RedoesSeveralItems)
{
    MemoryConsole memory("a,b\nc\n", true, true);
    Answer answer = readAnswer(memory.console);
    EXPECT_EQ(answer.item, "c");
    EXPECT_EQ(memory.output(), "? Redo from start\n? ");
}

TEST(PrintNumber, BlankForTheSignAndRevision101BlankBehind)
{
    MemoryConsole plain("", false, false), old("", false, true);
    for (int value : {25, 0, -167}) {
        printNumber(plain.console, value);
        printNumber(old.console, value);
    }
    EXPECT_EQ(plain.output(), " 25 0-167");
    EXPECT_EQ(old.output(), " 25  0 -167 ");
}

}  // namespace
