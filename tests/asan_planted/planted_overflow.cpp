// Reads a small workbook through the .xls child of a reader built with an overflow
// planted in the child's parse. The child's sanitizer report must end this program
// with the report passed on; returning from the read means the finding was taken for
// a damaged file and lost.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

#include "core/export/spreadsheet_writer.h"
#include "core/import/sheet_reader.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("planted.xls"));
  QString error;
  if (!WriteSpreadsheet(path, QStringLiteral("s"), {QStringLiteral("名称")}, {{QStringLiteral("螺丝")}}, &error)) {
    std::fprintf(stderr, "cannot write the workbook: %s\n", qPrintable(error));
    return 2;
  }
  SheetData out;
  const bool read = ReadFirstSheetXls(path, out, &error, SheetLimits());
  std::fprintf(stderr, "the child's finding was lost: the read %s (%s)\n", read ? "succeeded" : "failed",
               qPrintable(error));
  return 1;
}
