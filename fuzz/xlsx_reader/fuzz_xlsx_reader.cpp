// libFuzzer entry for the .xlsx reader: any bytes as the workbook file.
#include <QBuffer>
#include <cstddef>
#include <cstdint>

#include "fuzz/xlsx_reader/sheet_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Broken input makes the zip layer warn on every call; the run needs none of it.
  static const bool quiet = (qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {}), true);
  (void)quiet;
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buf(&bytes);
  buf.open(QIODevice::ReadOnly);
  const SheetLimits limits = sheetcheck::FuzzLimits();
  SheetData out;
  QString error;
  const bool ok = ReadFirstSheetXlsx(&buf, out, &error, limits);
  sheetcheck::Check(ok, out, error, limits);
  return 0;
}
