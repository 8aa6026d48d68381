// libFuzzer entry for the .xls reader: any bytes as the workbook file. FreeXL reads
// from a path, so each input goes through one scratch file of this process: a file
// in memory, named by its descriptor, so that nothing is left in any folder however
// the process ends (a fork of the fuzzer that crashes or is stopped included). The
// parse runs in this process, not in the child the program forks for it: a forked
// child runs at a few inputs a second and its coverage never reaches the fuzzer.
#include <sys/mman.h>
#include <unistd.h>

#include <QString>
#include <cstddef>
#include <cstdint>

#include "fuzz/xlsx_reader/sheet_check.h"

// Beside ReadFirstSheetXls: the parse and decode the child runs, without the child.
bool ReadFirstSheetXlsInProcess(const QString& path, SheetData& out, QString* error, const SheetLimits& limits);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Broken input makes the zip layer warn on every call; the run needs none of it.
  static const bool quiet = (qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {}), true);
  (void)quiet;
  static const int fd = memfd_create("fuzz_xls_reader", 0);
  if (fd < 0) return 0;
  static const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);
  if (ftruncate(fd, 0) != 0) return 0;
  for (size_t done = 0; done < size;) {
    const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) return 0;
    done += static_cast<size_t>(n);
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
