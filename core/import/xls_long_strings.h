#pragma once
// Long shared strings in an Excel 97 workbook.
//
// A text longer than one record continues in CONTINUE records; Excel and LibreOffice
// write a cell of 20,000 characters over three or more of them. FreeXL follows a
// string over one CONTINUE only: beyond that it refuses the file or, worse, reads
// the rest of the table as garbage. So before FreeXL sees such a workbook, the
// shared-string table is read here in full and the file handed to FreeXL carries a
// short key in place of every shared string; the cells get their texts back by key.
#include <QByteArray>
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace xlslong {

// The "Workbook" stream of a compound file; empty when the file holds none, names
// only the older "Book" stream, keeps it in the mini stream (under 4096 bytes, too
// short for a long string) or is damaged. Reads no more than maxBytes.
QByteArray WorkbookStream(const QByteArray& file, qint64 maxBytes);

struct Rewritten {
  QByteArray stream;                // the workbook stream with keys in the table
  std::vector<std::string> strings;  // the shared strings in full, UTF-8, by index
};

// When the stream's shared-string table holds a string that FreeXL cannot follow (one
// over more than two records, or one holding a NUL, which FreeXL's C strings cut, or
// U+FEFF, U+FFFE or U+FFFF, which a conversion may take for byte order marks),
// the stream with every shared string replaced by its key, and the strings; nothing
// when the table needs no help or cannot be read (FreeXL then reads the file as is).
std::optional<Rewritten> RewriteLongStrings(const QByteArray& stream);

// The index a key stands for, or -1 when text is no key.
long long KeyIndex(const char* text);

}  // namespace xlslong
