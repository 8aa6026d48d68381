// libFuzzer entry for the .xlsx reader. Input that begins like a zip is the workbook
// file itself; any other input is the XML of the parts, separated by NUL bytes
// (sheet, shared strings, styles, workbook), packed into a fresh zip with the
// parts stored, so mutations reach the XML readers past the zip's checksums.
#include <QBuffer>
#include <cstddef>
#include <cstdint>

#include "fuzz/xlsx_reader/sheet_check.h"
#include "import/xlsx_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Broken input makes the zip layer warn on every call; the run needs none of it.
  static const bool quiet = (qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {}), true);
  (void)quiet;
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (!bytes.startsWith("PK")) {
    const QList<QByteArray> parts = bytes.split('\0');
    xlsxfixture::Book book;
    book.sheet = parts.value(0);
    book.sharedStrings = parts.value(1);
    book.styles = parts.value(2);
    xlsxfixture::Entries entries = xlsxfixture::BookEntries(book);
    if (parts.size() > 3) entries[1].second = parts[3];  // the workbook part
    bytes = xlsxfixture::Zip(entries, 0);
  }
  QBuffer buf(&bytes);
  buf.open(QIODevice::ReadOnly);
  const SheetLimits limits = sheetcheck::FuzzLimits();
  SheetData out;
  QString error;
  const bool ok = ReadFirstSheetXlsx(&buf, out, &error, limits);
  sheetcheck::Check(ok, out, error, limits);
  return 0;
}
