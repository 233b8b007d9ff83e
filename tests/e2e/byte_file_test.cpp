// The file owners in-process. Reads that fail: a stream that gives n bytes
// and then fails (a fopencookie reader), read through ByteFile's calls. The
// bytes before the failure come; the failure ends the read with the file's
// path and the reason; reads past a real end still give zeros. Then what a
// move and a close leave of a file read or written.

#include "output/output_file.h"
#include "platform/byte_file.h"
#include "support/program_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <vector>

using namespace testsupport;

namespace {

struct FailingSource {
    std::size_t left;  // bytes given before every read fails
    std::uint8_t next = 0;
};

ssize_t readOrFail(void* cookie, char* buffer, std::size_t size)
{
    auto& source = *static_cast<FailingSource*>(cookie);
    if (source.left == 0) {
        errno = EIO;
        return -1;
    }
    std::size_t n = std::min(size, source.left);
    for (std::size_t i = 0; i < n; ++i) buffer[i] = static_cast<char>(source.next++);
    source.left -= n;
    return static_cast<ssize_t>(n);
}

void openFailing(ByteFile& file, FailingSource& source)
{
    cookie_io_functions_t io{readOrFail, nullptr, nullptr, nullptr};
    adoptStream(file, fopencookie(&source, "rb", io), "failing.avi");
}

struct Call {
    const char* name;
    void (*make)(ByteFile& file);
};

const Call calls[] = {
    {"readBytes", [](ByteFile& file) {
         std::uint8_t bytes[100];
         readBytes(file, bytes, sizeof bytes);
     }},
    {"skipBytes", [](ByteFile& file) { skipBytes(file, 100); }},
    {"atEndOfFile", [](ByteFile& file) { atEndOfFile(file); }},
};

TEST(ByteFileFailure, EveryCallEndsWithThePathAndTheReason)
{
    for (const Call& call : calls) {
        for (std::size_t given : {0u, 1u, 99u}) {
            FailingSource source{given};
            ByteFile file;
            openFailing(file, source);
            std::vector<std::uint8_t> before(given);
            EXPECT_EQ(readBytes(file, before.data(), given), given) << call.name;
            try {
                call.make(file);
                ADD_FAILURE() << call.name << " after " << given << " bytes did not fail";
            } catch (const ReadFailure& failure) {
                EXPECT_EQ(failure.path, "failing.avi");
                EXPECT_EQ(failure.error, EIO) << std::strerror(failure.error);
            }
        }
    }
}

TEST(ByteFileFailure, ReadsPastTheEndAreNoFailure)
{
    std::uint8_t bytes[4] = {1, 2, 3, 4};
    ByteFile file;
    adoptStream(file, fmemopen(bytes, sizeof bytes, "rb"), "short.avi");
    std::uint8_t read[8];
    std::memset(read, 0xFF, sizeof read);
    EXPECT_EQ(readBytes(file, read, sizeof read), 4u);
    EXPECT_EQ(std::vector<std::uint8_t>(read, read + 8), (std::vector<std::uint8_t>{1, 2, 3, 4, 0, 0, 0, 0}));
    skipBytes(file, 1000);
    EXPECT_TRUE(atEndOfFile(file));
}

}  // namespace

namespace {

// A moved file reads on where it stood, with its own stream and buffer; the
// one it came from is closed.
TEST(ByteFileOwner, MovingHandsTheStreamOn)
{
    ScratchFolder space;
    std::string path = space.path("bytes");
    writeFileBytes(path, Bytes{10, 11, 12, 13});
    ByteFile first;
    ASSERT_TRUE(openForReading(first, path));
    std::uint8_t byte[1];
    readBytes(first, byte, 1);
    ByteFile second = std::move(first);
    EXPECT_FALSE(first.file);
    EXPECT_EQ(readBytes(second, byte, 1), 1u);
    EXPECT_EQ(byte[0], 11);
    EXPECT_EQ(readBytes(first, byte, 1), 0u);
}

// An output that goes without its last record finished keeps its whole
// records only; one that never got its header is removed, but never a file
// the program did not make (here /dev/null).
TEST(OutputFileOwner, ClosingKeepsWholeRecordsOnly)
{
    ScratchFolder space;
    std::string headerless = space.path("headerless.trv"), cut = space.path("cut.trv");
    const std::uint8_t bytes[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    {
        OutputFile output;
        openOutputFile(output, headerless);
        writeOutputBytes(output, bytes, 5);
        OutputFile device;
        openOutputFile(device, "/dev/null");
        writeOutputBytes(device, bytes, 5);
    }
    EXPECT_FALSE(fileExists(headerless));
    EXPECT_TRUE(fileExists("/dev/null"));
    {
        OutputFile output;
        openOutputFile(output, cut);
        writeOutputBytes(output, bytes, 14);
        finishRecord(output);
        writeOutputBytes(output, bytes, 20);
        OutputFile moved = std::move(output);
    }
    EXPECT_EQ(readFileBytes(cut), Bytes(bytes, bytes + 14));
}

// A failure of the output comes back as its path and the system's reason,
// from the open or from the record that did not reach the file; the words
// are the programs' own.
TEST(OutputFileOwner, FailuresComeAsPathAndReason)
{
    ScratchFolder space;
    std::string fifo = space.path("fifo"), missing = space.path("missing/out.trv");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        int error;
        const char* reason;
    };
    const Case table[] = {{fifo, ENXIO, "nothing reads from the FIFO"},
                          {missing, ENOENT, "No such file or directory"},
                          {"/dev/full", ENOSPC, "No space left on device"}};
    const std::uint8_t header[14] = {};
    for (const Case& c : table) {
        try {
            OutputFile output;
            openOutputFile(output, c.path);
            writeOutputBytes(output, header, sizeof header);
            finishRecord(output);
            ADD_FAILURE() << c.path << " took the record";
        } catch (const WriteFailure& failure) {
            EXPECT_EQ(failure.path, c.path);
            EXPECT_EQ(failure.error, c.error) << c.path;
            EXPECT_EQ(writeFailureReason(failure), c.reason);
            EXPECT_FALSE(stoppedBySignal(failure));
        }
    }
}

}  // namespace
