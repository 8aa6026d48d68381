/*
 * Reads an exported spreadsheet back into a Sheet: the text of each cell stored as a shared
 * string, keyed by zero-based (row, column), a count of cells stored any other way, and the
 * sheet's extent. Read picks the reader by file extension. Expected builds the map a test should
 * get back from the headers and rows it wrote, and SameCells compares the two maps as a gtest
 * assertion. Each reader sets ok only at its very end. On any failure it returns with error set
 * and only the cells it had filled so far.
 */
#pragma once
// Independent readers for what the exporter writes: .xlsx through QuaZip and the
// sheet XML, .xls through FreeXL.
#include <freexl.h>
#include <gtest/gtest.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <map>
#include <ostream>
#include <utility>
#include <vector>
#include "qt_text.h"


namespace readback {

using Cells = std::map<std::pair<int, int>, QString>;  // (row, column) -> text

struct Sheet {
  bool ok = false;
  QString error;
  QString name;
  Cells cells;       // non-empty cells
  int nonText = 0;   // cells stored as anything but a shared string
  int rows = 0;      // extent the file declares (xls) or the last row used (xlsx)
  int columns = 0;
};

// The cells a header row and data rows should give back: empty texts are no cell.
inline Cells Expected(const QStringList& headers, const std::vector<QStringList>& rows) {
  Cells out;
  // Data rows are shifted down by one because row 0 holds the headers; for example rows[0] = {"x",
  // ""} adds only (1,0) -> "x".
  auto add = [&](int r, const QStringList& row) {
    for (int c = 0; c < row.size(); ++c)
      if (!row[c].isEmpty()) out[{r, c}] = row[c];
  };
  add(0, headers);
  for (size_t r = 0; r < rows.size(); ++r) add(int(r) + 1, rows[r]);
  return out;
}

// On any failure this overwrites *error and returns an empty array, so when several entries fail
// only the last message remains.
inline QByteArray ZipEntry(QuaZip& zip, const QString& name, QString* error) {
  if (!zip.setCurrentFile(name)) {
    *error = QStringLiteral("missing entry ") + name;
    return {};
  }
  QuaZipFile f(&zip);
  if (!f.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("cannot open entry ") + name;
    return {};
  }
  constexpr qint64 kCap = 256 << 20;  // never trust a declared size blindly
  if (f.usize() > kCap) {
    *error = QStringLiteral("entry too large ") + name;
    return {};
  }
  // kCap is 256 MiB; reading stops there even if the entry turns out longer than its header said.
  return f.read(kCap);
}

// Excel's escape for characters XML cannot carry: _xHHHH_.
inline QString DecodeOoxmlEscapes(QString s) {
  static const QRegularExpression re(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
  QRegularExpressionMatch m;
  qsizetype from = 0;
  while ((m = re.match(s, from)).hasMatch()) {
    const QChar ch(char16_t(m.captured(1).toUShort(nullptr, 16)));
    s.replace(m.capturedStart(), m.capturedLength(), ch);
    // The search resumes just past the character that was put in, so a decoded character never
    // starts a new escape: "_x005F_x0041_" becomes "_x0041_", not "A".
    from = m.capturedStart() + 1;
  }
  return s;
}

inline std::pair<int, int> CellRef(QStringView ref) {
  int col = 0, row = 0, i = 0;
  // Letters are read as base 26 with A = 1, and the result is made zero-based: "AB12" gives column
  // 1*26+2 = 28 and row 12, returned as {11, 27}.
  for (; i < ref.size() && ref[i].isLetter(); ++i) col = col * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
  row = ref.mid(i).toInt();
  return {row - 1, col - 1};
}

inline Sheet ReadXlsx(const QString& path) {
  Sheet s;
  QuaZip zip(path);
  if (!zip.open(QuaZip::mdUnzip)) {
    s.error = QStringLiteral("not a zip");
    return s;
  }
  QString err;
  const QByteArray book = ZipEntry(zip, QStringLiteral("xl/workbook.xml"), &err);
  // All three entries are read before err is checked, so a failure in an earlier entry does not
  // stop the later ones from being tried.
  const QByteArray sheet = ZipEntry(zip, QStringLiteral("xl/worksheets/sheet1.xml"), &err);
  QByteArray sst;
  // The shared strings part is optional; it is read only when setCurrentFile finds it, so a sheet
  // without text cells is not an error.
  if (zip.setCurrentFile(QStringLiteral("xl/sharedStrings.xml"))) sst = ZipEntry(zip, QStringLiteral("xl/sharedStrings.xml"), &err);
  if (!err.isEmpty()) {
    s.error = err;
    return s;
  }

  // Each sheet element overwrites name, so the name kept is that of the last sheet listed, while
  // the cells come from sheet1.xml.
  for (QXmlStreamReader x(book); !x.atEnd();)
    if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("sheet"))
      s.name = x.attributes().value(QLatin1String("name")).toString();

  std::vector<QString> strings;
  {
    QXmlStreamReader x(sst);
    QString cur;
    bool inSi = false;
    while (!x.atEnd()) {
      const auto t = x.readNext();
      if (t == QXmlStreamReader::StartElement && x.name() == QLatin1String("si")) {
        inSi = true;
        cur.clear();
      } else if (t == QXmlStreamReader::StartElement && inSi && x.name() == QLatin1String("t")) {
        // All t elements inside one si are joined, so rich-text runs give a single string; escapes
        // are decoded only after the runs are joined.
        cur += x.readElementText();
      } else if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("si")) {
        strings.push_back(DecodeOoxmlEscapes(cur));
        inSi = false;
      }
    }
    if (x.hasError()) {
      s.error = QStringLiteral("shared strings: ") + x.errorString();
      return s;
    }
  }

  QXmlStreamReader x(sheet);
  while (!x.atEnd()) {
    if (x.readNext() != QXmlStreamReader::StartElement || x.name() != QLatin1String("c")) continue;
    const auto pos = CellRef(x.attributes().value(QLatin1String("r")));
    const QString type = x.attributes().value(QLatin1String("t")).toString();
    QString value;
    bool hasValue = false;
    // Each child element of the cell (for example f or v) replaces value with its full text, so
    // the last child wins; any child at all marks the cell as having a value.
    while (!(x.readNext() == QXmlStreamReader::EndElement && x.name() == QLatin1String("c")) && !x.atEnd())
      if (x.tokenType() == QXmlStreamReader::StartElement) {
        hasValue = true;
        value = x.readElementText(QXmlStreamReader::IncludeChildElements);
      }
    if (!hasValue) continue;  // a formatted blank cell
    // Numbers, booleans, inline strings and any other non-"s" type are only counted, never stored
    // in cells.
    if (type != QLatin1String("s")) {
      ++s.nonText;
      continue;
    }
    const size_t i = value.toULongLong();
    if (i >= strings.size()) {
      s.error = QStringLiteral("string index out of range");
      return s;
    }
    s.cells[pos] = strings[i];
    // The extent grows only from the shared-string cells that are kept.
    s.rows = std::max(s.rows, pos.first + 1);
    s.columns = std::max(s.columns, pos.second + 1);
  }
  if (x.hasError()) {
    s.error = QStringLiteral("sheet: ") + x.errorString();
    return s;
  }
  s.ok = true;
  return s;
}

inline Sheet ReadXls(const QString& path) {
  Sheet s;
  const void* h = nullptr;
  const QByteArray p = QFile::encodeName(path);
  int rc = freexl_open(p.constData(), &h);
  if (rc != FREEXL_OK) {
    s.error = QStringLiteral("freexl_open: %1").arg(rc);
    // freexl_open may hand back a handle even when it fails, so the handle is closed here as well.
    if (h) freexl_close(h);
    return s;
  }
  const char* name = nullptr;
  unsigned int sheets = 0;
  freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &sheets);
  // The || short-circuits: a name is fetched and the sheet selected only when the file holds
  // exactly one sheet.
  if (sheets != 1 || freexl_get_worksheet_name(h, 0, &name) != FREEXL_OK || freexl_select_active_worksheet(h, 0) != FREEXL_OK) {
    s.error = QStringLiteral("no single worksheet");
    freexl_close(h);
    return s;
  }
  s.name = QString::fromUtf8(name);
  unsigned int rows = 0;
  unsigned short cols = 0;
  freexl_worksheet_dimensions(h, &rows, &cols);
  s.rows = int(rows);
  s.columns = cols;
  // Every position in the declared rectangle is visited; any cell read that fails aborts the whole
  // read.
  for (unsigned int r = 0; r < rows; ++r)
    for (unsigned short c = 0; c < cols; ++c) {
      FreeXL_CellValue v;
      if ((rc = freexl_get_cell_value(h, r, c, &v)) != FREEXL_OK) {
        s.error = QStringLiteral("cell %1,%2: %3").arg(r).arg(c).arg(rc);
        freexl_close(h);
        return s;
      }
      if (v.type == FREEXL_CELL_NULL) continue;
      // Only SST text is kept; every other non-null type, inline text included, is counted in
      // nonText.
      if (v.type != FREEXL_CELL_SST_TEXT) {
        ++s.nonText;
        continue;
      }
      s.cells[{int(r), int(c)}] = QString::fromUtf8(v.value.text_value);
    }
  freexl_close(h);
  s.ok = true;
  return s;
}

// Equal cell maps, or the first difference (never the whole of a long text).
inline ::testing::AssertionResult SameCells(const Cells& got, const Cells& want) {
  // A 32767-character text is shown as its first 40 UTF-16 units, then "...", then " (32767
  // chars)".
  auto brief = [](const QString& t) {
    return (t.size() > 40 ? t.left(40) + QStringLiteral("...") : t).toStdString() + " (" + std::to_string(t.size()) +
           " chars)";
  };
  // Missing or differing cells are reported first, in row-then-column order; extra cells are
  // reported only after every wanted cell has matched.
  for (const auto& [pos, text] : want) {
    auto it = got.find(pos);
    if (it == got.end())
      return ::testing::AssertionFailure() << "missing cell " << pos.first << "," << pos.second;
    if (it->second != text)
      return ::testing::AssertionFailure() << "cell " << pos.first << "," << pos.second << ": got " << brief(it->second)
                                           << ", want " << brief(text);
  }
  for (const auto& [pos, text] : got)
    if (!want.count(pos))
      return ::testing::AssertionFailure() << "unexpected cell " << pos.first << "," << pos.second << ": " << brief(text);
  return ::testing::AssertionSuccess();
}

inline Sheet Read(const QString& path) {
  // The suffix check ignores case, so ".XLS" also goes to FreeXL; every other path, ".xlsx"
  // included, is opened as a zip.
  return path.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive) ? ReadXls(path) : ReadXlsx(path);
}

}  // namespace readback
