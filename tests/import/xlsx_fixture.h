/*
 * Builds in-memory zip packages shaped like .xlsx workbooks. A Book holds the worksheet XML,
 * optional shared-string and style XML, and the 1904-date flag. BookEntries turns it into the
 * package parts and their relationship files, and Zip writes those parts through QuaZip into a
 * QByteArray. BookZip chains the two. SheetXml, SharedStringsXml and StylesXml wrap the caller's
 * XML fragments in the root elements, so a test only writes the cells, string items or formats it
 * cares about.
 */
#pragma once
// Hand-made .xlsx packages for the reader's tests and the fuzz seed corpus: only the
// parts the reader looks at, each given as XML text.
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QBuffer>
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <utility>
#include <vector>

namespace xlsxfixture {

using Entries = std::vector<std::pair<QString, QByteArray>>;

// method: Z_DEFLATED, or 0 to store the parts as they are (seeds a fuzzer can mutate).
inline QByteArray Zip(const Entries& entries, int method = Z_DEFLATED) {
  // The archive is written through a QBuffer straight into bytes. If the zip or any entry fails to
  // open, an empty array is returned, so a caller can test isEmpty() rather than get part of a
  // package.
  QByteArray bytes;
  QBuffer buf(&bytes);
  QuaZip zip(&buf);
  if (!zip.open(QuaZip::mdCreate)) return {};
  for (const auto& [name, data] : entries) {
    QuaZipFile f(&zip);
    QuaZipNewInfo info(name);
    info.dateTime = QDateTime(QDate(2024, 1, 1), QTime(0, 0));  // the same bytes on every run
    if (!f.open(QIODevice::WriteOnly, info, nullptr, 0, method)) return {};
    f.write(data);
    f.close();
  }
  // Closing the zip writes its central directory, so bytes holds a complete archive only after
  // this call.
  zip.close();
  return bytes;
}

// The fragment goes inside <sheetData> as it is; SheetXml({}) gives a sheet with no rows, which is
// the Book default.
inline QByteArray SheetXml(const QByteArray& sheetData) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<sheetData>" +
         sheetData + "</sheetData></worksheet>";
}

inline QByteArray SharedStringsXml(const QByteArray& items) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
         items + "</sst>";
}

// numFmts: <numFmt .../> elements; xfs: the numFmtId of each cell format in order.
inline QByteArray StylesXml(const QByteArray& numFmts, const std::vector<int>& xfs) {
  // The caller's numFmts sit between fixed text, so an empty argument leaves an empty <numFmts>
  // element.
  QByteArray out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<numFmts>" +
      numFmts +
      "</numFmts>"
      "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs><cellXfs>";
  // Each id becomes one cellXfs entry, in order, so a cell with s="1" refers to xfs[1]; for
  // example, xfs {14, 164} yields two xf elements.
  for (int id : xfs) out += "<xf numFmtId=\"" + QByteArray::number(id) + "\" applyNumberFormat=\"1\"/>";
  // The closing dxfs entry is the same on every call, whatever numFmts and xfs hold.
  return out + "</cellXfs><dxfs><dxf><numFmt numFmtId=\"0\" formatCode=\"yyyy\"/></dxf></dxfs></styleSheet>";
}

struct Book {
  QByteArray sheet = SheetXml({});
  QByteArray sharedStrings;  // none when empty
  QByteArray styles;         // none when empty
  bool date1904 = false;
};

// The worksheet is always rId1. Styles (rId2) and shared strings (rId3) are linked only when their
// text is non-empty, and the same checks add the parts themselves, so each relationship names a
// part that exists.
inline Entries BookEntries(const Book& b) {
  const QByteArray ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  QByteArray rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"" + ns + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>";
  if (!b.styles.isEmpty()) rels += "<Relationship Id=\"rId2\" Type=\"" + ns + "/styles\" Target=\"styles.xml\"/>";
  if (!b.sharedStrings.isEmpty())
    rels += "<Relationship Id=\"rId3\" Type=\"" + ns + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
  rels += "</Relationships>";
  Entries e = {
      {QStringLiteral("_rels/.rels"),
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"" + ns + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {QStringLiteral("xl/workbook.xml"),
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
       "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" + ns + "\">" +
           (b.date1904 ? QByteArray("<workbookPr date1904=\"1\"/>") : QByteArray()) +
           "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {QStringLiteral("xl/_rels/workbook.xml.rels"), rels},
      {QStringLiteral("xl/worksheets/sheet1.xml"), b.sheet},
  };
  if (!b.styles.isEmpty()) e.push_back({QStringLiteral("xl/styles.xml"), b.styles});
  if (!b.sharedStrings.isEmpty()) e.push_back({QStringLiteral("xl/sharedStrings.xml"), b.sharedStrings});
  return e;
}

// method is passed on unchanged, so 0 gives stored parts and the default gives deflated ones.
inline QByteArray BookZip(const Book& b, int method = Z_DEFLATED) { return Zip(BookEntries(b), method); }

}  // namespace xlsxfixture
