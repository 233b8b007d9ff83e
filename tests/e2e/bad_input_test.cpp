// Broken and hostile inputs: every run ends in bounded time with status 0
// or 1 and leaves nothing but whole frame records.

#include "converters.h"
#include "support/movie_fixture.h"
#include "support/program_run.h"
#include "support/tarvex_check.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

struct Files {
    ScratchFolder space;
    Files() = default;
    explicit Files(ScratchFolder folder) : space(std::move(folder)) {}
    std::string movie = space.path("movie.avi"), sound = space.path("sound.wav"), out = space.path("out.trv");
};

// Runs each converter on the movie and sound files as they stand.
void expectSoundEnd(const Files& files, const std::string& what)
{
    for (const Converter& converter : converters) {
        ProgramResult result =
            runProgram(converter.program, {files.movie},
                       "y\n" + files.sound + "\n" + files.out + "\n" + converter.lastAnswers, 10);
        EXPECT_TRUE(result.status == 0 || result.status == 1)
            << converter.program << ", " << what << ": status " << result.status << "\n" << result.output;
        Bytes output = readFileBytes(files.out);
        // Revision 1.01 stops on a negative period with the six header bytes before it written.
        bool periodStop = output.size() == 6 && result.output.find("Illegal function call\n") != std::string::npos;
        EXPECT_TRUE(periodStop || holdsWholeRecords(output.data(), output.size()))
            << converter.program << ", " << what << ": " << output.size() << " bytes";
        std::remove(files.out.c_str());
    }
}

Bytes smallMovie()
{
    MovieHeader header;
    header.height = 2;
    header.frames = 3;
    RiffBuilder riff;
    beginMovie(riff, header);
    addChunk(riff, "00dc", frameData(patternPicture(2, 1), 2, false));
    addChunk(riff, "01wb", Bytes(5, 0x80));
    addChunk(riff, "00dc", frameData(patternPicture(2, 2), 2, false));
    addChunk(riff, "idx1", Bytes(16, 0));
    return finishRiff(riff);
}

// Offsets of every chunk header's size field, found by walking the file.
std::vector<std::size_t> sizeFields(const Bytes& riff)
{
    std::vector<std::size_t> fields;
    std::size_t at = 12;
    while (at + 8 <= riff.size()) {
        fields.push_back(at + 4);
        bool list = std::equal(riff.begin() + static_cast<long>(at), riff.begin() + static_cast<long>(at) + 4, "LIST");
        std::uint32_t size = riff[at + 4] | riff[at + 5] << 8 | riff[at + 6] << 16 | static_cast<std::uint32_t>(riff[at + 7]) << 24;
        at += list ? 12 : 8 + size + (size & 1);
    }
    return fields;
}

TEST(BadInput, EveryCutOfASmallMovie)
{
    Files files;
    writeFileBytes(files.sound, wavFile(8000, 1, Bytes(300, 0x80)));
    Bytes movie = smallMovie();
    std::vector<std::size_t> cuts;
    for (std::size_t length = 0; length <= 260; ++length) cuts.push_back(length);  // every header field
    for (std::size_t field : sizeFields(movie))
        for (std::size_t near : {field - 4, field, field + 4}) cuts.push_back(near);
    for (std::size_t length : cuts) {
        length = std::min(length, movie.size());
        writeFileBytes(files.movie, Bytes(movie.begin(), movie.begin() + static_cast<long>(length)));
        expectSoundEnd(files, "cut at " + std::to_string(length));
    }
}

TEST(BadInput, HostileChunkSizesAtEveryChunk)
{
    Files files;
    writeFileBytes(files.sound, wavFile(8000, 1, Bytes(300, 0x80)));
    Bytes movie = smallMovie();
    for (std::size_t field : sizeFields(movie)) {
        for (std::uint32_t size : {0u, 0xFFFFFFFFu, 0x7FFFFFFFu}) {
            Bytes broken = movie;
            for (int i = 0; i < 4; ++i) broken[field + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> 8 * i);
            writeFileBytes(files.movie, broken);
            expectSoundEnd(files, "size " + std::to_string(size) + " at " + std::to_string(field));
        }
    }
}

TEST(BadInput, NestedListsAndAListAtTheEnd)
{
    Files files;
    writeFileBytes(files.sound, wavFile(8000, 1, Bytes(300, 0x80)));
    MovieHeader header;
    header.height = 2;
    header.frames = 5;
    RiffBuilder riff;
    beginMovie(riff, header);
    for (int depth = 0; depth < 50; ++depth) beginList(riff, "rec ");
    addChunk(riff, "00dc", frameData(patternPicture(2, 1), 2, false));
    for (int depth = 0; depth < 50; ++depth) endList(riff);
    addChunkHeader(riff, "LIST", 4);
    writeFileBytes(files.movie, riff.bytes);
    expectSoundEnd(files, "nested lists");
}

TEST(BadInput, ShortWavsAndInputsThatAreNoFiles)
{
    Files files;
    writeFileBytes(files.movie, smallMovie());
    Bytes wav = wavFile(8000, 1, Bytes(300, 0x80));
    for (std::size_t length = 0; length <= 50; ++length) {
        writeFileBytes(files.sound, Bytes(wav.begin(), wav.begin() + static_cast<long>(length)));
        expectSoundEnd(files, "WAV of " + std::to_string(length) + " bytes");
    }
    std::string fifo = files.space.path("fifo.avi");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& notAFile : {fifo, files.space.folder}) {
        Files other;
        other.movie = notAFile;
        writeFileBytes(other.sound, wav);
        expectSoundEnd(other, "movie " + notAFile);
    }
}

// Every folder from the root down to path lets others through, so user
// nobody reaches what lies in it.
bool othersCanReach(const std::string& path)
{
    for (std::size_t end = path.find('/', 1); ; end = path.find('/', end + 1)) {
        struct stat info;
        if (stat(path.substr(0, end).c_str(), &info) != 0 || !(info.st_mode & S_IXOTH)) return false;
        if (end == std::string::npos) return true;
    }
}

// A folder of mode 0755 that nobody reaches: $TMPDIR may be a private
// folder (mode 0700, as mktemp -d makes it), so then one of the system's
// temporary folders.
ScratchFolder folderNobodyReaches()
{
    for (const std::string& below : {temporaryFolder(), std::string("/tmp"), std::string("/var/tmp")}) {
        if (!othersCanReach(below)) continue;
        ScratchFolder folder(below);
        if (!folder.folder.empty() && chmod(folder.folder.c_str(), 0755) == 0) return folder;
    }
    return ScratchFolder();
}

// Each output fault with the line and status of each converter. When the
// tests run as root, the converters run as nobody here, so that a file's
// mode is not overridden: the folder must be one nobody reaches.
TEST(BadInput, OutputFaults)
{
    Files files(folderNobodyReaches());
    if (geteuid() == 0) {
        ASSERT_TRUE(othersCanReach(files.space.folder)) << "no temporary folder that nobody reaches";
    }
    writeFileBytes(files.movie, smallMovie());
    writeFileBytes(files.sound, wavFile(8000, 1, Bytes(300, 0x80)));
    std::string readOnly = files.space.path("read-only.trv"), missing = files.space.path("missing/out.trv");
    writeFileBytes(readOnly, Bytes{1, 2, 3});
    chmod(readOnly.c_str(), 0444);
    struct Fault {
        std::string path;
        std::string lastLines[std::size(converters)];  // the last line each converter prints
    };
    const std::string cannot = "cannot write output file ";
    const Fault faults[] = {
        {"/dev/full", {cannot + "/dev/full: No space left on device", "Disk full"}},
        {readOnly, {cannot + readOnly + ": Permission denied", cannot + readOnly + ": Permission denied"}},
        {files.space.folder,
         {cannot + files.space.folder + ": Is a directory", cannot + files.space.folder + ": Is a directory"}},
        {missing, {cannot + missing + ": No such file or directory", "Path not found"}},
    };
    for (const Fault& fault : faults) {
        for (std::size_t c = 0; c < std::size(converters); ++c) {
            const Converter& converter = converters[c];
            ProgramResult result = runProgramAsUser(converter.program, {files.movie},
                                                    "y\n" + files.sound + "\n" + fault.path + "\n" + converter.lastAnswers);
            EXPECT_EQ(result.status, 1) << converter.program << " " << fault.path;
            EXPECT_NE(result.output.find(fault.lastLines[c] + "\n"), std::string::npos)
                << converter.program << "\n" << result.output;
        }
    }
}

}  // namespace
