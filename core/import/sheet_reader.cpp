#include "core/import/sheet_reader.h"

#include <QFile>
#include <QFileInfo>

#include "core/import/sheet_builder.h"

namespace {

enum class Format { Xlsx, Xls, Unknown };

// By the first bytes, not the extension: files saved as .xlsx under an .xls name (and
// back) are common and read as what they are.
Format DetectFormat(QFile& file) {
  const QByteArray head = file.peek(8);
  if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06")) return Format::Xlsx;
  if (head == QByteArray::fromHex("D0CF11E0A1B11AE1")) return Format::Xls;
  return Format::Unknown;
}

}  // namespace

bool ReadFirstSheet(const QString& path, SheetData& out, QString* error) {
  return ReadFirstSheet(path, out, error, SheetLimits());
}

bool ReadFirstSheet(const QString& path, SheetData& out, QString* error, const SheetLimits& limits) {
  QString local;
  QString* err = error ? error : &local;
  out.rows.clear();
  const QFileInfo fi(path);
  if (path.isEmpty() || !fi.exists() || !fi.isFile()) {
    *err = QStringLiteral("文件不存在：") + path;
    return false;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *err = QStringLiteral("无法打开文件：") + path;
    return false;
  }
  switch (DetectFormat(file)) {
    case Format::Xlsx:
      return ReadFirstSheetXlsx(&file, out, err, limits);
    case Format::Xls:
      file.close();
      return ReadFirstSheetXls(path, out, err, limits);
    case Format::Unknown:
      break;
  }
  *err = QStringLiteral("不是Excel文件（.xlsx或.xls）：") + path;
  return false;
}
