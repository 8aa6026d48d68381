#include "core/import/xls_long_strings.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/export/biff8_format.h"

namespace xlslong {

namespace {

using namespace biff8;

// Little-endian reads that yield 0 past the end: every length read from the file is
// checked against what is there before it is used.
uint32_t U16(QByteArrayView b, qsizetype at) {
  if (at < 0 || at + 2 > b.size()) return 0;
  return uint8_t(b[at]) | uint32_t(uint8_t(b[at + 1])) << 8;
}
uint32_t U32(QByteArrayView b, qsizetype at) {
  if (at < 0 || at + 4 > b.size()) return 0;
  return U16(b, at) | U16(b, at + 2) << 16;
}

// One record of the workbook stream.
struct Record {
  qsizetype at;  // offset of its header
  uint16_t type;
  QByteArrayView body;
  qsizetype end() const { return at + 4 + body.size(); }
};

bool ReadRecord(QByteArrayView s, qsizetype at, Record& r) {
  if (at + 4 > s.size()) return false;
  const qsizetype len = U16(s, at + 2);
  if (at + 4 + len > s.size()) return false;
  r = {at, uint16_t(U16(s, at)), s.sliced(at + 4, len)};
  return true;
}

// Reads the shared strings of the table made of parts (the SST body, then the
// bodies of its CONTINUE records). needsHelp tells whether any string's characters
// run over more than one record boundary.
bool ReadSharedStrings(const std::vector<QByteArrayView>& parts, std::vector<std::string>& strings,
                       bool& needsHelp) {
  needsHelp = false;
  size_t p = 0;
  qsizetype pos = 8;
  const uint32_t count = U32(parts[0], 4);
  auto nextPart = [&] {
    if (++p >= parts.size()) return false;
    pos = 0;
    return true;
  };
  std::u16string chars;
  strings.clear();
  for (uint32_t i = 0; i < count; ++i) {
    if (pos >= parts[p].size() && !nextPart()) return false;
    QByteArrayView part = parts[p];
    if (pos + 3 > part.size()) return false;
    uint32_t left = U16(part, pos);
    const uint8_t flags = uint8_t(part[pos + 2]);
    pos += 3;
    bool high = flags & 0x01;
    qint64 skip = 0;
    if (flags & 0x08) {  // formatting runs, 4 bytes each, after the characters
      if (pos + 2 > part.size()) return false;
      skip += qint64(U16(part, pos)) * 4;
      pos += 2;
    }
    if (flags & 0x04) {  // phonetic data after the runs
      if (pos + 4 > part.size()) return false;
      skip += U32(part, pos);
      pos += 4;
    }
    chars.clear();
    int boundaries = 0;
    while (left > 0) {
      if (pos >= parts[p].size()) {
        // Characters go on in the next record, which starts with their flags again.
        if (!nextPart() || parts[p].isEmpty()) return false;
        high = uint8_t(parts[p][0]) & 0x01;
        pos = 1;
        ++boundaries;
      }
      part = parts[p];
      const qsizetype unit = high ? 2 : 1;
      const qsizetype take = std::min<qsizetype>(left, (part.size() - pos) / unit);
      if (take == 0) return false;  // half a character before the boundary
      for (qsizetype k = 0; k < take; ++k)
        chars.push_back(high ? char16_t(U16(part, pos + 2 * k)) : char16_t(uint8_t(part[pos + k])));
      pos += take * unit;
      left -= uint32_t(take);
    }
    while (skip > 0) {  // runs and phonetic data carry on without a flags byte
      if (pos >= parts[p].size() && !nextPart()) return false;
      const qsizetype n = std::min<qint64>(skip, parts[p].size() - pos);
      pos += n;
      skip -= n;
    }
    // FreeXL hands texts out as C strings, which end at a NUL; U+FEFF, which a
    // conversion may take for a byte order mark, and the noncharacters U+FFFE and
    // U+FFFF are not left to its conversion either.
    const auto lost = [](char16_t c) { return c == 0 || c == 0xFEFF || c == 0xFFFE || c == 0xFFFF; };
    if (boundaries > 1 || std::any_of(chars.begin(), chars.end(), lost)) needsHelp = true;
    // Not fromUtf16: that takes a leading U+FEFF or U+FFFE for a byte order mark.
    strings.push_back(QString(reinterpret_cast<const QChar*>(chars.data()), qsizetype(chars.size())).toStdString());
  }
  return true;
}

QByteArray Key(size_t index) { return '\x01' + QByteArray::number(qulonglong(index)); }

// The table again, every string its key: short, never split over records.
void WriteKeyedTable(QByteArray& out, uint32_t total, size_t count) {
  qsizetype start = out.size();
  auto begin = [&](uint16_t type) {
    start = out.size();
    AppendU16(out, type);
    AppendU16(out, 0);
  };
  auto finish = [&] { PutU16(out, start + 2, uint16_t(out.size() - start - 4)); };
  begin(kSst);
  AppendU32(out, total);
  AppendU32(out, uint32_t(count));
  for (size_t i = 0; i < count; ++i) {
    const QByteArray key = Key(i);
    if (out.size() - start - 4 + 3 + key.size() > kMaxRecordData) {
      finish();
      begin(kContinue);
    }
    AppendU16(out, uint32_t(key.size()));
    out.append('\0');  // one byte a character
    out.append(key);
  }
  finish();
}

}  // namespace

QByteArray WorkbookStream(const QByteArray& file, qint64 maxBytes) {
  const QByteArrayView f(file);
  if (f.size() < qsizetype(kSectorSize) || !f.startsWith(kCompoundSignature)) return {};
  const uint32_t shift = U16(f, 30);
  if (shift != 9 && shift != 12) return {};
  const qsizetype sector = qsizetype(1) << shift;
  const qsizetype sectors = (f.size() + sector - 1) / sector - 1;  // after the header block
  auto sectorData = [&](uint32_t s) -> QByteArrayView {
    if (qsizetype(s) >= sectors) return {};
    const qsizetype at = (qsizetype(s) + 1) * sector;
    return f.sliced(at, std::min(sector, f.size() - at));
  };

  // The FAT: its sectors are named in the header, then in the DIFAT chain.
  std::vector<uint32_t> fatSectors;
  for (qsizetype i = 0; i < qsizetype(kHeaderDifat); ++i) {
    const uint32_t s = U32(f, 76 + 4 * i);
    if (s != kFreeSector) fatSectors.push_back(s);
  }
  uint32_t difat = U32(f, 68);
  qsizetype steps = 0;  // a chain that loops ends here
  for (uint32_t n = U32(f, 72); n > 0 && difat != kEndOfChain && difat != kFreeSector; --n) {
    const QByteArrayView d = sectorData(difat);
    if (++steps > sectors || d.size() != sector || qsizetype(fatSectors.size()) > sectors) return {};
    for (qsizetype k = 0; k + 1 < sector / 4; ++k) {
      const uint32_t s = U32(d, 4 * k);
      if (s != kFreeSector) fatSectors.push_back(s);
    }
    difat = U32(d, sector - 4);
  }
  if (qsizetype(fatSectors.size()) > sectors) return {};
  std::vector<uint32_t> fat;
  fat.reserve(fatSectors.size() * size_t(sector / 4));
  for (uint32_t s : fatSectors) {
    const QByteArrayView d = sectorData(s);
    if (d.size() != sector) return {};
    for (qsizetype k = 0; k < sector / 4; ++k) fat.push_back(U32(d, 4 * k));
  }
  // A chain read in full, or empty when it loops, leaves the file or exceeds cap.
  auto chain = [&](uint32_t s, qint64 cap) {
    QByteArray out;
    qsizetype steps = 0;
    while (s != kEndOfChain) {
      if (s >= fat.size() || ++steps > sectors || out.size() > cap) return QByteArray();
      const QByteArrayView d = sectorData(s);
      if (d.isEmpty()) return QByteArray();
      out.append(d);
      s = fat[s];
    }
    return out;
  };

  const QByteArray dir = chain(U32(f, 48), maxBytes);
  const uint32_t miniCutoff = U32(f, 56);
  for (qsizetype at = 0; at + 128 <= dir.size(); at += 128) {
    const QByteArrayView e = QByteArrayView(dir).sliced(at, 128);
    if (e[66] != 2) continue;  // not a stream
    const qsizetype nameBytes = std::min<qsizetype>(U16(e, 64), 64);
    QString name;
    for (qsizetype k = 0; k + 1 < nameBytes; k += 2)
      if (const uint32_t c = U16(e, k)) name.append(QChar(char16_t(c)));
    if (name.compare(QLatin1String("Workbook"), Qt::CaseInsensitive) != 0) continue;
    const uint32_t size = U32(e, 120);
    if (size < miniCutoff || qint64(size) > maxBytes) return {};
    QByteArray stream = chain(U32(e, 116), size);
    if (stream.size() < qsizetype(size)) return {};
    stream.truncate(size);
    return stream;
  }
  return {};
}

std::optional<Rewritten> RewriteLongStrings(const QByteArray& streamIn) {
  const QByteArrayView s(streamIn);
  Record r;
  if (!ReadRecord(s, 0, r) || r.type != kBof || U16(r.body, 0) != 0x0600) return std::nullopt;  // BIFF8 only

  // The globals up to their end, and the table with its CONTINUE records.
  qsizetype at = r.end(), globalsEnd = -1, sstBegin = -1, sstEnd = -1;
  std::vector<QByteArrayView> parts;
  while (ReadRecord(s, at, r)) {
    if (r.type == kSst && sstBegin < 0) {
      sstBegin = r.at;
      parts.push_back(r.body);
      Record c;
      qsizetype next = r.end();
      while (ReadRecord(s, next, c) && c.type == kContinue) {
        parts.push_back(c.body);
        next = c.end();
      }
      sstEnd = next;
      at = next;
      continue;
    }
    at = r.end();
    if (r.type == kEof) {
      globalsEnd = at;
      break;
    }
  }
  if (globalsEnd < 0 || sstBegin < 0 || parts.front().size() < 8) return std::nullopt;

  Rewritten out;
  bool needsHelp = false;
  if (!ReadSharedStrings(parts, out.strings, needsHelp) || !needsHelp) return std::nullopt;

  // The new globals: the same records with the keyed table, without the table's
  // index (EXTSST), whose offsets no longer hold; the sheets follow unchanged.
  QByteArray& n = out.stream;
  n.reserve(streamIn.size());
  std::vector<qsizetype> sheetOffsets;  // where each BOUNDSHEET's position sits in n
  at = 0;
  while (at < globalsEnd && ReadRecord(s, at, r)) {
    if (r.at == sstBegin) {
      WriteKeyedTable(n, U32(r.body, 0), out.strings.size());
      at = sstEnd;
      continue;
    }
    if (r.type != kExtSst) {
      if (r.type == kBoundSheet && r.body.size() >= 4) sheetOffsets.push_back(n.size() + 4);
      n.append(s.sliced(r.at, r.end() - r.at));
    }
    at = r.end();
  }
  const qsizetype newGlobalsEnd = n.size();
  n.append(s.sliced(globalsEnd));
  // A sheet's position counts from the stream's start: it moved with the globals.
  for (qsizetype p : sheetOffsets) {
    const qint64 old = U32(QByteArrayView(n), p);
    if (old >= globalsEnd) PutU32(n, p, uint32_t(old - globalsEnd + newGlobalsEnd));
  }
  return out;
}

long long KeyIndex(const char* text) {
  if (!text || text[0] != '\x01' || !text[1]) return -1;
  long long v = 0;
  for (const char* p = text + 1; *p; ++p) {
    if (*p < '0' || *p > '9' || v > (1LL << 40)) return -1;
    v = v * 10 + (*p - '0');
  }
  return v;
}

}  // namespace xlslong
