// The first worksheet of an Office Open XML workbook. Every part is read as a stream
// through a size cap, so neither a lying nor an honest but huge entry can make the
// reader hold more than the limits allow.
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <QHash>
#include <QIODevice>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cmath>
#include <map>

#include "core/import/excel_format.h"
#include "core/import/sheet_builder.h"
#include "core/import/sheet_reader.h"

using excelfmt::NumberKind;

namespace {

// Bytes asked of the zip on each Feed call. The buffer is allocated at this size and cut down to
// what was actually read.
constexpr qint64 kChunk = 64 * 1024;
// Upper bound on the relationships kept from one .rels part. Past it, ReadRelationships stops
// collecting, but Finish still reads the part to its end.
constexpr size_t kMaxRelationships = 65536;  // far more than any workbook has

// Shared by XmlPart::Open, which checks the size the zip declares, and XmlPart::Feed, which checks
// the bytes actually decompressed.
QString EntryTooLarge(const QString& name, const SheetLimits& limits) {
  return QStringLiteral("Excel文件中的“%1”解压后超过 %2 字节，无法读取").arg(name).arg(limits.maxEntryBytes);
}

// The zip's entries by lower-case name: writers differ in the case of part names.
class Package {
 public:
  explicit Package(QIODevice* device) : zip_(device) {}

  // Must succeed before Find or zip() are used. A failed open leaves the name table empty.
  bool Open() {
    if (!zip_.open(QuaZip::mdUnzip)) return false;
    for (const QString& name : zip_.getFileNameList()) {
      const QString key = name.toLower();
      // When two entries differ only in case, the first one listed keeps the key and later ones
      // cannot be found.
      if (!names_.contains(key)) names_.insert(key, name);
    }
    return true;
  }

  // The stored name of a part, or empty.
  QString Find(const QString& part) const { return names_.value(part.toLower()); }
  // XmlPart opens parts through this QuaZip. Selecting a part changes the zip's current file, so
  // the readers below each finish one part before the next is opened.
  QuaZip& zip() { return zip_; }

 private:
  QuaZip zip_;
  QHash<QString, QString> names_;
};

// An XML part read token by token, its bytes fed to the parser in chunks while they
// stay under the cap. The zip's CRC is checked when the part is read to its end.
class XmlPart {
 public:
  // file_ reads whichever file is current in the package's QuaZip. Open selects that file, so
  // nothing is read before Open.
  XmlPart(Package& pkg, const SheetLimits& limits) : pkg_(pkg), file_(&pkg.zip()), limits_(limits) {}
  // Closes the part on the early-return paths of the readers, which leave without calling Finish.
  ~XmlPart() {
    if (file_.isOpen()) file_.close();
  }

  bool Open(const QString& storedName, QString* error) {
    name_ = storedName;
    // The name comes from Package::Find as stored in the zip, so a case-sensitive match is exact.
    if (!pkg_.zip().setCurrentFile(storedName, QuaZip::csSensitive) || !file_.open(QIODevice::ReadOnly)) {
      *error = sheetmsg::Corrupt(QStringLiteral("无法打开“%1”").arg(storedName));
      return false;
    }
    // The declared uncompressed size is checked before any byte is read. Feed separately counts
    // real bytes, because this header value may not match the data.
    if (file_.usize() < 0 || file_.usize() > limits_.maxEntryBytes) {
      *error = EntryTooLarge(storedName, limits_);
      return false;
    }
    return true;
  }

  // The next token; Invalid at a fault, with the message kept for Finish.
  QXmlStreamReader::TokenType Next() {
    // The parser reports PrematureEndOfDocumentError whenever it has consumed all data fed so far.
    // That is the cue to feed another chunk and retry. Once eof_ is set, the same error means the
    // part really ended early.
    for (;;) {
      const auto t = xml_.readNext();
      // Remembered only to choose ParseFault's wording.
      if (t == QXmlStreamReader::DTD) declaresEntities_ = declaresEntities_ || !xml_.entityDeclarations().isEmpty();
      if (t != QXmlStreamReader::Invalid || xml_.error() != QXmlStreamReader::PrematureEndOfDocumentError || eof_)
        return t;
      // A failed Feed (cancel, zip error or over the cap) leaves its message in fault_, and the
      // caller's loop stops on Invalid.
      if (!Feed()) return QXmlStreamReader::Invalid;
    }
  }

  QXmlStreamReader& xml() { return xml_; }

  // True when the part was well-formed, within the cap and intact.
  bool Finish(QString* error) {
    // fault_ comes first: after a failed Feed the parser also holds a premature-end error, which
    // would hide the real cause.
    if (!fault_.isEmpty()) {
      *error = fault_;
      return false;
    }
    if (xml_.hasError()) {
      *error = sheetmsg::Corrupt(ParseFault());
      return false;
    }
    // Read what is left (trailing blanks) so the zip can check the CRC.
    while (!eof_)
      if (!Feed()) {
        *error = fault_;
        return false;
      }
    // Closing a fully read entry makes QuaZip compare the CRC. getZipError then reports a
    // mismatch.
    file_.close();
    if (file_.getZipError() != UNZ_OK) {
      *error = sheetmsg::Corrupt(QStringLiteral("“%1”校验失败").arg(name_));
      return false;
    }
    return true;
  }

 private:
  // The parser's own text is English: the user is told in Chinese where the part
  // broke and, as far as the parser's error kind tells, why.
  QString ParseFault() const {
    const QString where =
        QStringLiteral("“%1”第 %2 行第 %3 列").arg(name_).arg(xml_.lineNumber()).arg(xml_.columnNumber());
    // Reached when the data ran out mid-document after the whole entry was fed, i.e. the part is
    // truncated.
    if (xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError)
      return where + QStringLiteral("处内容提前结束，文件不完整");
    // A workbook part declares no entities; one that does is refused at its expansion
    // limit, and that is the likely fault.
    if (declaresEntities_) return where + QStringLiteral("处的实体定义无法展开（展开后过长或引用有误）");
    return where + QStringLiteral("处不是格式正确的XML");
  }

  bool Feed() {
    // stop is optional and polled once per chunk, so cancellation takes effect within one chunk of
    // reading.
    if (limits_.stop && limits_.stop->load()) {
      fault_ = QString::fromUtf8(kReadCancelledMessage);
      return false;
    }
    // Qt::Uninitialized skips zero-filling a buffer that read overwrites.
    QByteArray chunk(kChunk, Qt::Uninitialized);
    const qint64 n = file_.read(chunk.data(), kChunk);
    if (n < 0 || file_.getZipError() != UNZ_OK) {
      fault_ = sheetmsg::Corrupt(QStringLiteral("“%1”无法解压").arg(name_));
      return false;
    }
    // A read of zero bytes marks the end of the entry. It is not an error, but Next will now
    // return the parser's premature-end error instead of feeding again.
    if (n == 0) {
      eof_ = true;
      return true;
    }
    // Counts decompressed bytes as they arrive. With maxEntryBytes 100000 the first chunk brings
    // the total to 65536 and passes; the second brings it to 131072 and fails before the parser
    // sees it.
    total_ += n;
    if (total_ > limits_.maxEntryBytes) {
      fault_ = EntryTooLarge(name_, limits_);
      return false;
    }
    // Only the n bytes actually read are handed to the parser.
    chunk.truncate(n);
    xml_.addData(chunk);
    return true;
  }

  Package& pkg_;
  QuaZipFile file_;
  const SheetLimits& limits_;
  QXmlStreamReader xml_;
  QString name_;
  QString fault_;
  qint64 total_ = 0;
  bool eof_ = false;
  bool declaresEntities_ = false;
};

struct Relationship {
  QString type;
  // Already made absolute within the package by ResolvePart, so it can go straight to
  // Package::Find.
  QString target;  // resolved part name
};

// A relationship target resolved against the folder of the part that names it.
QString ResolvePart(const QString& baseFolder, QString target) {
  // Backslashes are turned into forward slashes before splitting.
  target.replace(u'\\', u'/');
  // A leading slash means the package root; otherwise the target is relative. Example: base
  // "xl/worksheets/", target "../media/a.png" becomes "xl/media/a.png".
  QString path = target.startsWith(u'/') ? target.mid(1) : baseFolder + target;
  QStringList out;
  for (const QString& seg : path.split(u'/', Qt::SkipEmptyParts)) {
    if (seg == QLatin1String(".")) continue;
    if (seg == QLatin1String("..")) {
      // A ".." at the root is dropped rather than climbing out, so "/../x" resolves to "x".
      if (!out.isEmpty()) out.removeLast();
      continue;
    }
    out << seg;
  }
  return out.join(u'/');
}

QString FolderOf(const QString& part) {
  const qsizetype slash = part.lastIndexOf(u'/');
  // Keeps the trailing slash so callers can append directly. "xl/workbook.xml" gives "xl/", and a
  // root-level or empty part gives an empty folder.
  return slash < 0 ? QString() : part.left(slash + 1);
}

QString RelsPathOf(const QString& part) {
  // "xl/workbook.xml" maps to "xl/_rels/workbook.xml.rels". The empty part name used for the
  // package itself maps to "_rels/.rels".
  return FolderOf(part) + QStringLiteral("_rels/") + part.mid(FolderOf(part).size()) + QStringLiteral(".rels");
}

bool TypeIs(const QString& type, QLatin1StringView last) {
  // Only the last segment of the type URI is compared, so the namespace before it does not matter.
  return type.endsWith(u'/' + QString(last));
}

// The relationships of a part by id; an absent .rels file is no relationship.
bool ReadRelationships(Package& pkg, const QString& part, const SheetLimits& limits,
                       std::map<QString, Relationship>& rels, QString* error) {
  // Find ignores case, matching Package's table.
  const QString stored = pkg.Find(RelsPathOf(part));
  // rels is left unchanged, and this is no error.
  if (stored.isEmpty()) return true;
  XmlPart xml(pkg, limits);
  if (!xml.Open(stored, error)) return false;
  const QString folder = FolderOf(part);
  for (auto t = xml.Next(); t != QXmlStreamReader::Invalid && t != QXmlStreamReader::EndDocument; t = xml.Next()) {
    // Matched by local name only, so a namespace prefix on the element does not matter.
    if (t != QXmlStreamReader::StartElement || xml.xml().name() != QLatin1String("Relationship")) continue;
    const auto a = xml.xml().attributes();
    // External targets are not parts of the package and are never resolved.
    if (a.value(QLatin1String("TargetMode")).compare(QLatin1String("External"), Qt::CaseInsensitive) == 0) continue;
    const QString id = a.value(QLatin1String("Id")).toString();
    // Relationships with an empty id are skipped, and for a duplicate id the first definition
    // wins.
    if (id.isEmpty() || rels.count(id)) continue;
    if (rels.size() >= kMaxRelationships) break;
    rels[id] = {a.value(QLatin1String("Type")).toString(), ResolvePart(folder, a.value(QLatin1String("Target")).toString())};
  }
  return xml.Finish(error);
}

struct Workbook {
  // Chooses the 1904 date system for the serial-to-date conversion in CellText.
  bool date1904 = false;
  std::vector<QString> sheetIds;  // relationship ids in tab order
};

// Only "1" or "true" in any case count as true; "0", empty and anything else are false.
bool IsTrue(QStringView v) { return v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0; }

bool ReadWorkbook(Package& pkg, const QString& stored, const SheetLimits& limits, Workbook& wb, QString* error) {
  XmlPart xml(pkg, limits);
  if (!xml.Open(stored, error)) return false;
  for (auto t = xml.Next(); t != QXmlStreamReader::Invalid && t != QXmlStreamReader::EndDocument; t = xml.Next()) {
    if (t != QXmlStreamReader::StartElement) continue;
    const auto name = xml.xml().name();
    if (name == QLatin1String("workbookPr")) {
      wb.date1904 = IsTrue(xml.xml().attributes().value(QLatin1String("date1904")));
    } else if (name == QLatin1String("sheet") && wb.sheetIds.size() < 65536) {
      // The relationship id is in the relationships namespace, transitional or strict.
      for (const auto& attr : xml.xml().attributes())
        if (attr.name() == QLatin1String("id") && !attr.namespaceUri().isEmpty()) {
          // The first namespaced attribute whose local name is "id" is taken. A sheet element
          // without one adds no entry.
          wb.sheetIds.push_back(attr.value().toString());
          break;
        }
    }
  }
  return xml.Finish(error);
}

// The number kind of every cell format of the style sheet, by format index.
bool ReadStyles(Package& pkg, const QString& stored, const SheetLimits& limits, std::vector<NumberKind>& kinds,
                QString* error) {
  XmlPart xml(pkg, limits);
  if (!xml.Open(stored, error)) return false;
  // Custom number formats by numFmtId, already classified from their format codes.
  std::map<int, NumberKind> custom;
  std::vector<int> formatIds;
  // Used as flags; an end tag clears them so numFmt and xf are only taken inside their own lists.
  int inNumFmts = 0, inCellXfs = 0;
  for (auto t = xml.Next(); t != QXmlStreamReader::Invalid && t != QXmlStreamReader::EndDocument; t = xml.Next()) {
    const auto name = xml.xml().name();
    if (t == QXmlStreamReader::EndElement) {
      if (name == QLatin1String("numFmts")) inNumFmts = 0;
      if (name == QLatin1String("cellXfs")) inCellXfs = 0;
      continue;
    }
    if (t != QXmlStreamReader::StartElement) continue;
    const auto a = xml.xml().attributes();
    if (name == QLatin1String("numFmts")) {
      inNumFmts = 1;
    } else if (name == QLatin1String("cellXfs")) {
      inCellXfs = 1;
    } else if (inNumFmts && name == QLatin1String("numFmt")) {
      bool ok = false;
      const int id = a.value(QLatin1String("numFmtId")).toInt(&ok);
      // Custom formats beyond maxStyles are not kept, and their ids fall back to
      // BuiltinFormatKind.
      if (ok && static_cast<int>(custom.size()) < limits.maxStyles)
        custom[id] = excelfmt::ClassifyFormatCode(a.value(QLatin1String("formatCode")));
    } else if (inCellXfs && name == QLatin1String("xf")) {
      // Unlike numFmt, too many cell formats fails the whole read.
      if (static_cast<int>(formatIds.size()) >= limits.maxStyles) {
        *error = QStringLiteral("Excel文件的单元格格式超过 %1 个，无法读取").arg(limits.maxStyles);
        return false;
      }
      // A missing or non-numeric numFmtId yields 0 from toInt.
      formatIds.push_back(a.value(QLatin1String("numFmtId")).toInt());
    }
  }
  if (!xml.Finish(error)) return false;
  kinds.clear();
  kinds.reserve(formatIds.size());
  // Entry i of kinds is the kind for a cell whose s attribute is i. Example: custom {164: Date},
  // xf ids [0, 164, 14] gives [BuiltinFormatKind(0), Date, BuiltinFormatKind(14)].
  for (int id : formatIds) {
    const auto it = custom.find(id);
    kinds.push_back(it != custom.end() ? it->second : excelfmt::BuiltinFormatKind(id));
  }
  return true;
}

bool ReadSharedStrings(Package& pkg, const QString& stored, const SheetLimits& limits, SheetBuilder& builder,
                       std::vector<QString>& strings, QString* error) {
  XmlPart xml(pkg, limits);
  if (!xml.Open(stored, error)) return false;
  QString cur;
  bool inSi = false, inT = false;
  int phoneticDepth = 0;  // ruby text of East Asian strings is not part of the value
  // Running total of characters across all strings kept, checked against maxTextChars and handed
  // to builder.Reserve.
  qint64 chars = 0;
  for (auto t = xml.Next(); t != QXmlStreamReader::Invalid && t != QXmlStreamReader::EndDocument; t = xml.Next()) {
    const auto name = xml.xml().name();
    if (t == QXmlStreamReader::StartElement) {
      if (name == QLatin1String("si")) {
        inSi = true;
        cur.clear();
      } else if (name == QLatin1String("rPh")) {
        ++phoneticDepth;
      } else if (name == QLatin1String("t")) {
        // Text counts only inside si and outside rPh. The t elements of rich-text runs within one
        // si append to the same string.
        inT = inSi && phoneticDepth == 0;
      }
    } else if (t == QXmlStreamReader::EndElement) {
      if (name == QLatin1String("si") && inSi) {
        if (static_cast<int>(strings.size()) >= limits.maxSharedStrings) {
          *error = QStringLiteral("Excel文件的共享字符串超过 %1 个，无法读取").arg(limits.maxSharedStrings);
          return false;
        }
        // Escapes are decoded when the string is complete; chars counts the raw, undecoded length.
        strings.push_back(excelfmt::DecodeOoxmlEscapes(cur));
        chars += cur.size();
        cur.clear();
        inSi = inT = false;
      } else if (name == QLatin1String("rPh")) {
        if (phoneticDepth > 0) --phoneticDepth;
      } else if (name == QLatin1String("t")) {
        inT = false;
      }
    } else if (t == QXmlStreamReader::Characters && inT) {
      // The check counts strings already kept, the current string and the incoming text, so the
      // total never passes maxTextChars.
      if (chars + cur.size() + xml.xml().text().size() > limits.maxTextChars) {
        *error = sheetmsg::TooMuchText(limits);
        return false;
      }
      cur += xml.xml().text();
    }
  }
  // Reserve is called only after the whole part read cleanly, with the undecoded character total.
  return xml.Finish(error) && builder.Reserve(chars, error);
}

// "B7" as 0-based row and column; false when it is no cell reference. Positions far
// beyond any sheet come back large so the limits refuse them.
bool ParseCellRef(QStringView ref, qint64& row, qint64& column) {
  // Letters give the column, base 26 starting at A=1, then digits give the row. "B7" gives column
  // 2 and row 7, returned as row 6, column 1; "AA1" gives column 27, returned as 26.
  qsizetype i = 0;
  qint64 col = 0;
  for (; i < ref.size(); ++i) {
    const char16_t c = ref[i].unicode();
    const int letter = c >= u'A' && c <= u'Z' ? c - u'A' : c >= u'a' && c <= u'z' ? c - u'a' : -1;
    if (letter < 0) break;
    // Accumulation stops growing once past 2^40, so a very long reference cannot overflow but
    // still yields a value the limits refuse.
    if (col < (qint64(1) << 40)) col = col * 26 + letter + 1;
  }
  // Fails when there are no letters, or no digits after them.
  if (i == 0 || i == ref.size()) return false;
  qint64 r = 0;
  for (; i < ref.size(); ++i) {
    const char16_t c = ref[i].unicode();
    if (c < u'0' || c > u'9') return false;
    if (r < (qint64(1) << 40)) r = r * 10 + (c - u'0');
  }
  // Row 0, or a row of only zeros, is not a cell reference.
  if (r < 1) return false;
  row = r - 1;
  column = col - 1;
  return true;
}

// One c element collected while it is read, then turned into text by CellText at its end tag.
struct CellState {
  qint64 row = 0, column = 0;
  QString type;
  // Index into the kinds vector from ReadStyles; 0 when absent.
  int style = 0;
  QString value;    // <v>
  QString inline_;  // <is>
};

// The text of a finished cell; false on a shared-string index the table lacks.
bool CellText(const CellState& c, const std::vector<QString>& strings, const std::vector<NumberKind>& kinds,
              bool date1904, QString& text, bool& shared, QString* error) {
  shared = false;
  const QString& t = c.type;
  // For type "s", the value is an index into the shared string table.
  if (t == QLatin1String("s")) {
    const QString v = c.value.trimmed();
    // An empty index gives an empty cell rather than an error.
    if (v.isEmpty()) {
      text.clear();
      return true;
    }
    bool ok = false;
    const qulonglong idx = v.toULongLong(&ok);
    if (!ok || idx >= strings.size()) {
      *error = sheetmsg::Corrupt(QStringLiteral("共享字符串 %1 不存在").arg(v.left(20)));
      return false;
    }
    // shared is set only on this path.
    text = strings[idx];
    shared = true;
    return true;
  }
  if (t == QLatin1String("inlineStr")) {
    text = excelfmt::DecodeOoxmlEscapes(c.inline_);
    return true;
  }
  // A formula's string result or an error value is kept as written, with escapes decoded.
  if (t == QLatin1String("str") || t == QLatin1String("e")) {
    text = excelfmt::DecodeOoxmlEscapes(c.value);
    return true;
  }
  const QString v = c.value.trimmed();
  if (t == QLatin1String("b")) {
    // Boolean cells become TRUE or FALSE. Any other value is kept as written.
    text = v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ? QStringLiteral("TRUE")
           : v == QLatin1String("0") || v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0
               ? QStringLiteral("FALSE")
               : v;
    return true;
  }
  if (t == QLatin1String("d")) {  // ISO 8601 date-time
    static const QRegularExpression isoDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}"));
    // Only the first ten characters are kept when the value begins with a four-two-two digit date,
    // so the time part of a date-time is dropped.
    text = isoDate.match(v).hasMatch() ? v.left(10) : v;
    return true;
  }
  // A value-less cell falls back to its inline text, empty if there is none.
  if (v.isEmpty()) {
    text = c.inline_;  // an inline string without its type
    return true;
  }
  bool ok = false;
  const double d = v.toDouble(&ok);
  // Non-numeric or infinite values pass through unchanged.
  if (!ok || !std::isfinite(d)) {
    text = v;
    return true;
  }
  // A negative style, or one beyond the table (including when no styles part was read), counts as
  // a plain number.
  const NumberKind kind =
      c.style >= 0 && static_cast<size_t>(c.style) < kinds.size() ? kinds[static_cast<size_t>(c.style)] : NumberKind::Number;
  if (kind == NumberKind::Date) text = excelfmt::SerialToDate(d, date1904);
  else if (kind == NumberKind::Time) text = excelfmt::SerialToTime(d);
  else text.clear();
  // The Number kind leaves text empty here too, so it always takes NumberText.
  if (text.isEmpty()) text = excelfmt::NumberText(d);  // out of the calendar: the number itself
  return true;
}

bool ReadSheet(Package& pkg, const QString& stored, const SheetLimits& limits, const std::vector<QString>& strings,
               const std::vector<NumberKind>& kinds, bool date1904, SheetBuilder& builder, QString* error) {
  XmlPart xml(pkg, limits);
  if (!xml.Open(stored, error)) return false;
  // Tracks which element's characters are being read. Elements before sheetData are ignored.
  bool inData = false, inCell = false, inV = false, inIs = false, inT = false;
  int phoneticDepth = 0;
  // Position used for rows and cells that lack an r attribute. -1 means none seen yet.
  qint64 curRow = -1, prevCol = -1;
  CellState cell;
  for (auto t = xml.Next(); t != QXmlStreamReader::Invalid && t != QXmlStreamReader::EndDocument; t = xml.Next()) {
    const auto name = xml.xml().name();
    if (t == QXmlStreamReader::StartElement) {
      if (name == QLatin1String("sheetData")) {
        inData = true;
      } else if (!inData) {
        continue;
      } else if (name == QLatin1String("row")) {
        const auto r = xml.xml().attributes().value(QLatin1String("r"));
        if (r.isEmpty()) {
          // A row without r follows the previous row; the first such row is row 0.
          ++curRow;
        } else {
          bool ok = false;
          const qlonglong n = r.toLongLong(&ok);
          if (!ok || n < 1) {
            *error = sheetmsg::Corrupt(QStringLiteral("行号“%1”无效").arg(r.left(20)));
            return false;
          }
          // Row numbers beyond maxRows fail before any cell of the row is read.
          if (n > limits.maxRows) {
            *error = sheetmsg::TooManyRows(limits);
            return false;
          }
          curRow = n - 1;
        }
        // Column counting for cells without r restarts at 0 in each row.
        prevCol = -1;
      } else if (name == QLatin1String("c")) {
        const auto a = xml.xml().attributes();
        cell = CellState();
        const auto ref = a.value(QLatin1String("r"));
        if (ref.isEmpty()) {
          cell.row = curRow < 0 ? 0 : curRow;
          // A cell without r sits in the current row (0 if no row has been seen) and in the column
          // after the previous cell.
          cell.column = prevCol + 1;
        } else if (!ParseCellRef(ref, cell.row, cell.column)) {
          *error = sheetmsg::Corrupt(QStringLiteral("单元格位置“%1”无效").arg(ref.left(20)));
          return false;
        }
        // Refused here, before anything is kept for a cell far outside the sheet.
        if (cell.row >= limits.maxRows) {
          *error = sheetmsg::TooManyRows(limits);
          return false;
        }
        if (cell.column >= limits.maxColumns) {
          *error = sheetmsg::TooManyColumns(limits);
          return false;
        }
        cell.type = a.value(QLatin1String("t")).toString();
        bool ok = false;
        cell.style = a.value(QLatin1String("s")).toInt(&ok);
        // A missing or non-numeric s attribute means style 0.
        if (!ok) cell.style = 0;
        inCell = true;
        inV = inIs = inT = false;
        // Cleared for each cell so a stray rPh count cannot leak from the previous one.
        phoneticDepth = 0;
      } else if (inCell && name == QLatin1String("v")) {
        inV = true;
      } else if (inCell && name == QLatin1String("is")) {
        inIs = true;
      } else if (inIs && name == QLatin1String("rPh")) {
        ++phoneticDepth;
      } else if (inIs && name == QLatin1String("t")) {
        // Inline text counts only outside phonetic runs, as in the shared string table.
        inT = phoneticDepth == 0;
      }
    } else if (t == QXmlStreamReader::EndElement) {
      if (name == QLatin1String("sheetData")) {
        inData = false;
      } else if (name == QLatin1String("c") && inCell) {
        inCell = inV = inIs = inT = false;
        QString text;
        bool shared = false;
        if (!CellText(cell, strings, kinds, date1904, text, shared, error)) return false;
        // The shared flag tells the builder the text came from the shared string table.
        if (!builder.Add(cell.row, cell.column, std::move(text), error, shared)) return false;
        // Later cells and rows without r count on from this position.
        curRow = cell.row;
        prevCol = cell.column;
      } else if (name == QLatin1String("v")) {
        inV = false;
      } else if (name == QLatin1String("is")) {
        inIs = inT = false;
      } else if (name == QLatin1String("rPh")) {
        if (phoneticDepth > 0) --phoneticDepth;
      } else if (name == QLatin1String("t")) {
        inT = false;
      }
    } else if (t == QXmlStreamReader::Characters && inCell && (inV || inT)) {
      // Text goes to the value or to the inline string. Each is capped separately at maxTextChars
      // for one cell.
      QString& target = inV ? cell.value : cell.inline_;
      if (target.size() + xml.xml().text().size() > limits.maxTextChars) {
        *error = sheetmsg::TooMuchText(limits);
        return false;
      }
      target += xml.xml().text();
    }
  }
  return xml.Finish(error);
}

}  // namespace

// Reads the first worksheet tab into out. The order is: package relationships, workbook, workbook
// relationships, styles, shared strings, the sheet, then builder.Finish. A null error is allowed;
// messages then go to a local string.
bool ReadFirstSheetXlsx(QIODevice* device, SheetData& out, QString* error, const SheetLimits& limits) {
  QString local;
  QString* err = error ? error : &local;
  // Cleared before any check, so no rows from an earlier call survive a failed read.
  out.rows.clear();
  if (!device) {
    *err = sheetmsg::Corrupt(QStringLiteral("没有文件"));
    return false;
  }
  Package pkg(device);
  if (!pkg.Open()) {
    *err = sheetmsg::Corrupt(QStringLiteral("不是有效的xlsx文件"));
    return false;
  }

  // The workbook part: named by the package relationships, else where writers put it.
  std::map<QString, Relationship> rootRels;
  // The empty part name makes ReadRelationships read the package-level _rels/.rels.
  if (!ReadRelationships(pkg, QString(), limits, rootRels, err)) return false;
  QString workbookPart;
  // std::map iterates in id order, so the officeDocument relationship with the smallest id is
  // used.
  for (const auto& [id, rel] : rootRels)
    if (TypeIs(rel.type, QLatin1StringView("officeDocument"))) {
      workbookPart = rel.target;
      break;
    }
  // Also falls back when the named target is not in the zip.
  if (workbookPart.isEmpty() || pkg.Find(workbookPart).isEmpty()) workbookPart = QStringLiteral("xl/workbook.xml");
  const QString workbookStored = pkg.Find(workbookPart);
  if (workbookStored.isEmpty()) {
    *err = QString::fromUtf8(kNoWorksheetMessage);
    return false;
  }

  Workbook wb;
  std::map<QString, Relationship> rels;
  // The workbook's own relationships map the sheet ids to parts and locate the styles and shared
  // strings.
  if (!ReadWorkbook(pkg, workbookStored, limits, wb, err) || !ReadRelationships(pkg, workbookPart, limits, rels, err))
    return false;

  QString sheetStored;
  // Tab order. The first sheet whose relationship is a worksheet with an existing part is read.
  for (const QString& id : wb.sheetIds) {
    const auto it = rels.find(id);
    if (it == rels.end() || !TypeIs(it->second.type, QLatin1StringView("worksheet"))) continue;  // chart sheets
    sheetStored = pkg.Find(it->second.target);
    if (!sheetStored.isEmpty()) break;
  }
  if (sheetStored.isEmpty()) {
    *err = QString::fromUtf8(kNoWorksheetMessage);
    return false;
  }

  QString stylesPart, stringsPart;
  // The first match in id order wins for each part.
  for (const auto& [id, rel] : rels) {
    if (stylesPart.isEmpty() && TypeIs(rel.type, QLatin1StringView("styles"))) stylesPart = rel.target;
    if (stringsPart.isEmpty() && TypeIs(rel.type, QLatin1StringView("sharedStrings"))) stringsPart = rel.target;
  }

  // Where writers put them, when the relationships do not say.
  if (stylesPart.isEmpty()) stylesPart = QStringLiteral("xl/styles.xml");
  if (stringsPart.isEmpty()) stringsPart = QStringLiteral("xl/sharedStrings.xml");

  SheetBuilder builder(limits);
  std::vector<NumberKind> kinds;
  std::vector<QString> strings;
  // Styles and shared strings are optional and their tables stay empty without them. They must be
  // read before the sheet because CellText looks up both.
  if (const QString s = pkg.Find(stylesPart); !s.isEmpty() && !ReadStyles(pkg, s, limits, kinds, err)) return false;
  if (const QString s = pkg.Find(stringsPart); !s.isEmpty() && !ReadSharedStrings(pkg, s, limits, builder, strings, err))
    return false;
  if (!ReadSheet(pkg, sheetStored, limits, strings, kinds, wb.date1904, builder, err)) return false;
  return builder.Finish(out, err);
}
