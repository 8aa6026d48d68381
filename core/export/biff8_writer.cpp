#include "core/export/biff8_writer.h"

#include <QHash>
#include <algorithm>
#include <cstdint>

#include "core/export/biff8_format.h"
#include "core/export/sheet_limits.h"

namespace biff8 {

namespace {

// The cell format every cell uses: style "Normal" with number format "@" (text), so
// a value typed later into an exported cell stays text too.
constexpr uint16_t kTextXf = 16;
constexpr uint16_t kBuiltInTextFormat = 49;

void U8(QByteArray& b, uint8_t v) { b.append(char(v)); }

void Record(QByteArray& out, uint16_t type, const QByteArray& body = {}) {
  AppendU16(out, type);
  AppendU16(out, uint16_t(body.size()));
  out.append(body);
}

bool NeedsHighByte(const QString& s) {
  return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() > 0xFF; });
}

// Characters of s from `from`, count of them, one byte each (Latin-1) or UTF-16LE.
void AppendChars(QByteArray& b, const QString& s, qsizetype from, qsizetype count, bool high) {
  for (qsizetype i = from; i < from + count; ++i) {
    const char16_t u = s[i].unicode();
    if (high)
      AppendU16(b, u);
    else
      U8(b, uint8_t(u));
  }
}

// ShortXLUnicodeString: 8-bit length, flags, characters.
QByteArray ShortString(const QString& s) {
  QByteArray b;
  const bool high = NeedsHighByte(s);
  U8(b, uint8_t(s.size()));
  U8(b, high ? 1 : 0);
  AppendChars(b, s, 0, s.size(), high);
  return b;
}

QByteArray Bof(uint16_t kind) {
  QByteArray b;
  AppendU16(b, 0x0600);  // BIFF8
  AppendU16(b, kind);
  AppendU16(b, 0x0DBB);  // build
  AppendU16(b, 0x07CC);  // year
  AppendU32(b, 0);       // file history
  AppendU32(b, 0x06);    // lowest version that can read the file
  return b;
}

QByteArray U16Body(uint16_t v) {
  QByteArray b;
  AppendU16(b, v);
  return b;
}

QByteArray Font() {
  QByteArray b;
  AppendU16(b, 200);     // height in twips: 10 pt
  AppendU16(b, 0);       // attributes
  AppendU16(b, 0x7FFF);  // automatic colour
  AppendU16(b, 400);     // normal weight
  AppendU16(b, 0);       // no super/subscript
  U8(b, 0);        // no underline
  U8(b, 0);        // family
  U8(b, 0);        // character set
  U8(b, 0);
  b.append(ShortString(QStringLiteral("Arial")));
  return b;
}

QByteArray Xf(uint16_t font, uint16_t format, bool style, uint8_t usedAttributes) {
  QByteArray b;
  AppendU16(b, font);
  AppendU16(b, format);
  // locked; a style record points to no parent (0xFFF), a cell record to style 0
  AppendU16(b, style ? 0xFFF5 : 0x0001);
  U8(b, 0x20);  // general alignment, bottom
  U8(b, 0);     // rotation
  U8(b, 0);     // indent, shrink, reading order
  U8(b, usedAttributes);
  AppendU32(b, 0);       // borders
  AppendU32(b, 0);       // border colours, fill pattern
  AppendU16(b, 0x20C0);  // fill colours: system foreground / background
  return b;
}

QByteArray Window1() {
  QByteArray b;
  AppendU16(b, 0);       // left
  AppendU16(b, 0);       // top
  AppendU16(b, 0x4000);  // width
  AppendU16(b, 0x2000);  // height
  AppendU16(b, 0x0038);  // horizontal and vertical scroll bars, sheet tabs
  AppendU16(b, 0);       // active sheet
  AppendU16(b, 0);       // first visible tab
  AppendU16(b, 1);       // selected sheets
  AppendU16(b, 600);     // tab bar width ratio
  return b;
}

QByteArray WriteAccess() {
  QByteArray b;
  const QString user = QStringLiteral("Tarvex");
  AppendU16(b, uint16_t(user.size()));
  U8(b, 0);
  b.append(user.toLatin1());
  b.append(QByteArray(112 - b.size(), ' '));
  return b;
}

QByteArray Window2() {
  QByteArray b;
  // grid lines, headers, zeros, automatic grid colour, outline, selected, paged
  AppendU16(b, 0x06B6);
  AppendU16(b, 0);     // top row
  AppendU16(b, 0);     // left column
  AppendU32(b, 0x40);  // grid line colour: automatic
  AppendU16(b, 0);     // page-break preview zoom (default)
  AppendU16(b, 0);     // normal zoom (default)
  AppendU32(b, 0);
  return b;
}

// The shared-string table with its CONTINUE records. A string's 3-byte header never
// splits; its characters may, and each CONTINUE that goes on with characters starts
// with the flags byte again. Returns the bucket table of EXTSST.
struct SstBucket {
  uint32_t streamPos;
  uint16_t recordOffset;
};

std::vector<SstBucket> WriteSst(QByteArray& out, const std::vector<QString>& strings, uint32_t total,
                                int perBucket) {
  std::vector<SstBucket> buckets;
  qsizetype recStart = out.size();
  int recLen = 0;
  auto begin = [&](uint16_t type) {
    recStart = out.size();
    AppendU16(out, type);
    AppendU16(out, 0);
    recLen = 0;
  };
  auto finish = [&] { PutU16(out, recStart + 2, uint16_t(recLen)); };

  begin(kSst);
  AppendU32(out, total);
  AppendU32(out, uint32_t(strings.size()));
  recLen = 8;
  for (size_t i = 0; i < strings.size(); ++i) {
    const QString& s = strings[i];
    const bool high = NeedsHighByte(s);
    const int unit = high ? 2 : 1;
    // The header plus at least the first character must fit where the string starts.
    if (recLen + 3 + (s.isEmpty() ? 0 : unit) > kMaxRecordData) {
      finish();
      begin(kContinue);
    }
    if (i % perBucket == 0) buckets.push_back({uint32_t(out.size()), uint16_t(out.size() - recStart)});
    AppendU16(out, uint16_t(s.size()));
    U8(out, high ? 1 : 0);
    recLen += 3;
    qsizetype done = 0;
    while (done < s.size()) {
      const qsizetype room = (kMaxRecordData - recLen) / unit;
      if (room == 0) {
        finish();
        begin(kContinue);
        U8(out, high ? 1 : 0);
        recLen = 1;
        continue;
      }
      const qsizetype n = std::min(room, s.size() - done);
      AppendChars(out, s, done, n, high);
      recLen += int(n * unit);
      done += n;
    }
  }
  finish();
  return buckets;
}

}  // namespace

QByteArray BuildWorkbookStream(const QString& sheetNameIn, const QStringList& headers,
                               const std::vector<QStringList>& rows) {
  // A name longer than a sheet name may be would not fit its 8-bit length.
  const QString sheetName = sheetNameIn.left(31);

  // Shared strings in order of first use; one index per cell, row by row (~0u: empty).
  std::vector<QString> strings;
  QHash<QString, uint32_t> index;
  std::vector<uint32_t> cellIndex;
  uint32_t total = 0;
  qsizetype columns = headers.size();
  auto collect = [&](const QStringList& row) {
    columns = std::max(columns, row.size());
    for (const QString& text : row) {
      if (text.isEmpty()) {
        cellIndex.push_back(~0u);
        continue;
      }
      auto it = index.constFind(text);
      if (it == index.constEnd()) {
        it = index.insert(text, uint32_t(strings.size()));
        strings.push_back(text);
      }
      cellIndex.push_back(*it);
      ++total;
    }
  };
  collect(headers);
  for (const QStringList& r : rows) collect(r);

  QByteArray out;
  Record(out, kBof, Bof(0x0005));
  Record(out, kInterfaceHdr, U16Body(1200));
  Record(out, kMms, U16Body(0));
  Record(out, kInterfaceEnd);
  Record(out, kWriteAccess, WriteAccess());
  Record(out, kCodePage, U16Body(1200));  // UTF-16
  Record(out, kDsf, U16Body(0));
  Record(out, kTabId, U16Body(1));
  Record(out, kFnGroupCount, U16Body(0x0E));
  Record(out, kWindowProtect, U16Body(0));
  Record(out, kProtect, U16Body(0));
  Record(out, kPassword, U16Body(0));
  Record(out, kProt4Rev, U16Body(0));
  Record(out, kProt4RevPass, U16Body(0));
  Record(out, kWindow1, Window1());
  Record(out, kBackup, U16Body(0));
  Record(out, kHideObj, U16Body(0));
  Record(out, kDate1904, U16Body(0));
  Record(out, kPrecision, U16Body(1));
  Record(out, kRefreshAll, U16Body(0));
  Record(out, kBookBool, U16Body(0));
  // Readers skip font index 4, so there are five.
  for (int i = 0; i < 5; ++i) Record(out, kFont, Font());
  // Fifteen style formats, the default cell format 15, then our text cell format.
  Record(out, kXf, Xf(0, 0, true, 0));
  for (int i = 1; i < 15; ++i) Record(out, kXf, Xf(0, 0, true, 0xF4));
  Record(out, kXf, Xf(0, 0, false, 0));
  Record(out, kXf, Xf(0, kBuiltInTextFormat, false, 0x04));
  {
    QByteArray b;
    AppendU16(b, 0x8000);  // built-in style on format 0
    U8(b, 0);        // "Normal"
    U8(b, 0xFF);
    Record(out, kStyle, b);
  }
  Record(out, kUsesElfs, U16Body(1));
  const qsizetype sheetPosAt = out.size() + 4;
  {
    QByteArray b;
    AppendU32(b, 0);  // stream position of the sheet's BOF, filled in below
    U8(b, 0);   // visible
    U8(b, 0);   // worksheet
    b.append(ShortString(sheetName));
    Record(out, kBoundSheet, b);
  }
  const int perBucket = std::max<int>(8, int(strings.size() / 128 + 1));
  const auto buckets = WriteSst(out, strings, total, perBucket);
  {
    QByteArray b;
    AppendU16(b, uint16_t(perBucket));
    for (const auto& k : buckets) {
      AppendU32(b, k.streamPos);
      AppendU16(b, k.recordOffset);
      AppendU16(b, 0);
    }
    Record(out, kExtSst, b);
  }
  Record(out, kEof);

  PutU32(out, sheetPosAt, uint32_t(out.size()));
  Record(out, kBof, Bof(0x0010));
  {
    const qsizetype rowCount = qsizetype(rows.size()) + 1;
    QByteArray b;
    AppendU32(b, 0);
    AppendU32(b, columns > 0 ? uint32_t(rowCount) : 0);  // one past the last row
    AppendU16(b, 0);
    AppendU16(b, uint16_t(columns));  // one past the last column
    AppendU16(b, 0);
    Record(out, kDimensions, b);
  }
  size_t k = 0;
  auto cells = [&](const QStringList& row, uint16_t r) {
    for (qsizetype c = 0; c < row.size(); ++c, ++k) {
      if (cellIndex[k] == ~0u) continue;
      QByteArray b;
      AppendU16(b, r);
      AppendU16(b, uint16_t(c));
      AppendU16(b, kTextXf);
      AppendU32(b, cellIndex[k]);
      Record(out, kLabelSst, b);
    }
  };
  cells(headers, 0);
  for (size_t r = 0; r < rows.size(); ++r) cells(rows[r], uint16_t(r + 1));
  Record(out, kWindow2, Window2());
  Record(out, kEof);
  return out;
}

QByteArray BuildCompoundFile(const QByteArray& streamIn, const QString& streamName) {
  constexpr uint32_t kNoStream = 0xFFFFFFFF;
  constexpr uint32_t kMiniCutoff = 4096;
  constexpr uint32_t kIdsPerSector = kSectorSize / 4;

  QByteArray stream = streamIn;
  if (uint32_t(stream.size()) < kMiniCutoff) stream.append(QByteArray(kMiniCutoff - stream.size(), '\0'));
  const uint32_t streamSectors = uint32_t((stream.size() + kSectorSize - 1) / kSectorSize);
  const uint32_t dirSector = streamSectors;

  // FAT sectors must also map themselves and the DIFAT sectors: settle the counts.
  uint32_t fatSectors = 1, difatSectors = 0;
  for (;;) {
    const uint32_t all = streamSectors + 1 + fatSectors + difatSectors;
    const uint32_t f = (all + kIdsPerSector - 1) / kIdsPerSector;
    const uint32_t d = f > kHeaderDifat ? (f - kHeaderDifat + kIdsPerSector - 2) / (kIdsPerSector - 1) : 0;
    if (f == fatSectors && d == difatSectors) break;
    fatSectors = std::max(f, fatSectors);
    difatSectors = std::max(d, difatSectors);
  }
  const uint32_t firstFat = dirSector + 1;
  const uint32_t firstDifat = firstFat + fatSectors;

  std::vector<uint32_t> fat(size_t(fatSectors) * kIdsPerSector, kFreeSector);
  for (uint32_t i = 0; i < streamSectors; ++i) fat[i] = i + 1 < streamSectors ? i + 1 : kEndOfChain;
  fat[dirSector] = kEndOfChain;
  for (uint32_t i = 0; i < fatSectors; ++i) fat[firstFat + i] = kFatSector;
  for (uint32_t i = 0; i < difatSectors; ++i) fat[firstDifat + i] = kDifatSector;

  QByteArray out;
  out.reserve(qsizetype(kSectorSize) * (1 + firstDifat + difatSectors));
  // Header.
  out.append(kCompoundSignature);
  out.append(QByteArray(16, '\0'));  // class id
  AppendU16(out, 0x003E);                   // minor version
  AppendU16(out, 0x0003);                   // major version 3
  AppendU16(out, 0xFFFE);                   // little-endian
  AppendU16(out, 9);                        // 512-byte sectors
  AppendU16(out, 6);                        // 64-byte mini sectors
  out.append(QByteArray(6, '\0'));
  AppendU32(out, 0);  // directory sectors (always 0 in version 3)
  AppendU32(out, fatSectors);
  AppendU32(out, dirSector);
  AppendU32(out, 0);  // transactions
  AppendU32(out, kMiniCutoff);
  AppendU32(out, kEndOfChain);  // no mini FAT
  AppendU32(out, 0);
  AppendU32(out, difatSectors ? firstDifat : kEndOfChain);
  AppendU32(out, difatSectors);
  for (uint32_t i = 0; i < kHeaderDifat; ++i) AppendU32(out, i < fatSectors ? firstFat + i : kFreeSector);

  // Stream sectors.
  out.append(stream);
  out.append(QByteArray(qsizetype(streamSectors) * kSectorSize - stream.size(), '\0'));

  // Directory: root, the stream, two unused entries.
  auto entry = [&](const QString& name, uint8_t type, uint32_t child, uint32_t start, uint32_t size) {
    QByteArray e;
    for (QChar c : name) AppendU16(e, c.unicode());
    e.append(QByteArray(64 - e.size(), '\0'));
    AppendU16(e, name.isEmpty() ? 0 : uint16_t((name.size() + 1) * 2));
    U8(e, type);
    U8(e, type ? 1 : 0);  // black
    AppendU32(e, kNoStream);    // left sibling
    AppendU32(e, kNoStream);    // right sibling
    AppendU32(e, child);
    e.append(QByteArray(16 + 4 + 8 + 8, '\0'));  // class id, state, times
    AppendU32(e, type ? start : 0);
    AppendU32(e, size);
    AppendU32(e, 0);
    out.append(e);
  };
  entry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
  entry(streamName.left(31), 2, kNoStream, 0, uint32_t(stream.size()));
  entry({}, 0, kNoStream, 0, 0);
  entry({}, 0, kNoStream, 0, 0);

  for (uint32_t v : fat) AppendU32(out, v);
  for (uint32_t d = 0; d < difatSectors; ++d) {
    for (uint32_t i = 0; i < kIdsPerSector - 1; ++i) {
      const uint32_t n = kHeaderDifat + d * (kIdsPerSector - 1) + i;
      AppendU32(out, n < fatSectors ? firstFat + n : kFreeSector);
    }
    AppendU32(out, d + 1 < difatSectors ? firstDifat + d + 1 : kEndOfChain);
  }
  return out;
}

bool BuildXls(const QString& sheetName, const QStringList& headers, const std::vector<QStringList>& rows,
              QByteArray* out, QString* error) {
  auto fail = [&](const QString& m) {
    if (error) *error = m;
    return false;
  };
  const qsizetype rowCount = qsizetype(rows.size()) + 1;
  if (rowCount > kMaxRows) return fail(sheetlimits::TooManyRows(rowCount, kMaxRows, QStringLiteral(".xls")));
  qsizetype columns = headers.size();
  for (const auto& r : rows) columns = std::max(columns, r.size());
  if (columns > kMaxColumns)
    return fail(sheetlimits::TooManyColumns(columns, kMaxColumns, QStringLiteral(".xls")));
  const QString longText = sheetlimits::CheckTextLengths(headers, rows);
  if (!longText.isEmpty()) return fail(longText);
  *out = BuildCompoundFile(BuildWorkbookStream(sheetName, headers, rows));
  return true;
}

}  // namespace biff8
