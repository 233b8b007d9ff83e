#include "tarvplay/tarvex_file.h"

#include <cerrno>
#include <cstring>

namespace tarvplay {

void failOnFile(Console& errors, const std::string& path, const std::string& text)
{
    failWith(errors, path + ": " + text);
}

void warnOnFile(Console& errors, const std::string& path, const std::string& text)
{
    printLine(errors, path + ": warning: " + text);
}

static std::int64_t regularFileSize(const TarvexFile& tarvex, Console& errors)
{
    if (tarvex.file.size < 0) failOnFile(errors, tarvex.path, "not a regular file");
    return tarvex.file.size;
}

void openTarvexFile(TarvexFile& tarvex, const std::string& path, Console& errors)
{
    tarvex.path = path;
    if (!openForReading(tarvex.file, path)) failOnFile(errors, path, std::string("cannot open: ") + std::strerror(errno));
    tarvex.bytes = regularFileSize(tarvex, errors);
    std::uint8_t header[fileHeaderBytes];
    auto got = static_cast<std::int64_t>(readBytes(tarvex.file, header, sizeof header));
    HeaderProblem problem = decodeTarvexHeader(header, got, tarvex.header);
    if (problem != HeaderProblem::none) failOnFile(errors, path, headerProblemText(problem, tarvex.header, got));
    tarvex.layout = recordLayout(tarvex.header, tarvex.bytes);
}

void closeTarvexFile(TarvexFile& tarvex) { closeFile(tarvex.file); }

std::string cutRecordText(const RecordLayout& layout)
{
    return "record " + std::to_string(layout.wholeRecords + 1) + " at offset " + std::to_string(layout.cutOffset) +
           " is cut: " + std::to_string(layout.cutBytes) + " of " + std::to_string(layout.recordBytes) + " bytes";
}

bool warnOfCutRecord(const TarvexFile& tarvex, Console& errors)
{
    if (tarvex.layout.cutBytes == 0) return false;
    warnOnFile(errors, tarvex.path,
               cutRecordText(tarvex.layout) + "; only the " + std::to_string(tarvex.layout.wholeRecords) +
                   " whole records are used");
    return true;
}

void requireWholeRecords(const TarvexFile& tarvex, Console& errors)
{
    if (tarvex.layout.wholeRecords == 0) failOnFile(errors, tarvex.path, "no whole frame record");
}

void requirePictureRows(const TarvexFile& tarvex, Console& errors)
{
    if (pictureRows(tarvex.header) == 0)
        failOnFile(errors, tarvex.path,
                   "height " + std::to_string(tarvex.header.height) + ": the records hold no pictures");
}

static void readAt(TarvexFile& tarvex, std::int64_t offset, std::uint8_t* dst, std::int64_t n, Console& errors)
{
    auto wanted = static_cast<std::size_t>(n);
    if (!seekTo(tarvex.file, offset) || readBytes(tarvex.file, dst, wanted) != wanted)
        failOnFile(errors, tarvex.path, "cannot read at offset " + std::to_string(offset));
}

void readRecord(TarvexFile& tarvex, std::int64_t frame, RecordBytes& record, Console& errors)
{
    readAt(tarvex, recordOffset(tarvex.layout, frame), record.bytes, tarvex.layout.recordBytes, errors);
}

void readRecordSound(TarvexFile& tarvex, std::int64_t frame, RecordBytes& record, Console& errors)
{
    std::int64_t picture = pictureBytes(tarvex.header);
    readAt(tarvex, recordOffset(tarvex.layout, frame) + picture, record.bytes + picture, tarvex.layout.recordBytes - picture,
           errors);
}

}  // namespace tarvplay
