#pragma once
// An open Tarvex file: its header checked, its records counted, any record
// read by its number. The checks end the run (status 1) with one line;
// a cut last record is only warned about, and the run ends with status 1
// once the whole records are done.

#include "platform/byte_file.h"
#include "platform/console.h"
#include "format/tarvex_decoder.h"

#include <string>

namespace tarvplay {

struct TarvexFile {
    ByteFile file;
    std::string path;
    std::int64_t bytes;
    TarvexHeader header;
    RecordLayout layout;
};

struct RecordBytes {
    std::uint8_t bytes[maxRecordBytes];
};

// "PATH: TEXT" on the error console, then the end (status 1).
[[noreturn]] void failOnFile(Console& errors, const std::string& path, const std::string& text);
void warnOnFile(Console& errors, const std::string& path, const std::string& text);

void openTarvexFile(TarvexFile& tarvex, const std::string& path, Console& errors);
void closeTarvexFile(TarvexFile& tarvex);

// Prints the warning for a cut last record; true when there is one.
bool warnOfCutRecord(const TarvexFile& tarvex, Console& errors);

// The text of a cut record: where it stands and how much of it there is.
std::string cutRecordText(const RecordLayout& layout);

// Ends the run when the file has no whole record to show or export.
void requireWholeRecords(const TarvexFile& tarvex, Console& errors);

// Ends the run when the records hold no picture rows (a height of 0 or less).
void requirePictureRows(const TarvexFile& tarvex, Console& errors);

// Reads record `frame` (0 = first) whole, or only its sound.
void readRecord(TarvexFile& tarvex, std::int64_t frame, RecordBytes& record, Console& errors);
void readRecordSound(TarvexFile& tarvex, std::int64_t frame, RecordBytes& record, Console& errors);

}  // namespace tarvplay
