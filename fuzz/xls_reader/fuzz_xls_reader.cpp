// libFuzzer entry for the .xls reader: any bytes as the workbook file. FreeXL reads
// from a path, so each input goes through one scratch file of this process. The
// parse runs in this process, not in the child the program forks for it: a forked
// child runs at a few inputs a second and its coverage never reaches the fuzzer.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cstddef>
#include <cstdint>

#include "fuzz/xlsx_reader/sheet_check.h"

// Beside ReadFirstSheetXls: the parse and decode the child runs, without the child.
bool ReadFirstSheetXlsInProcess(const QString& path, SheetData& out, QString* error, const SheetLimits& limits);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Broken input makes the zip layer warn on every call; the run needs none of it.
  static const bool quiet = (qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {}), true);
  (void)quiet;
  static const QString path = QDir::temp().filePath(QStringLiteral("fuzz_xls_reader_%1.xls").arg(getpid()));
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  }
  const SheetLimits limits = sheetcheck::FuzzLimits();
  SheetData out;
  QString error;
#ifdef XLS_FUZZ_THROUGH_CHILD
  const bool ok = ReadFirstSheetXls(path, out, &error, limits);
#else
  const bool ok = ReadFirstSheetXlsInProcess(path, out, &error, limits);
#endif
  sheetcheck::Check(ok, out, error, limits);
  return 0;
}
