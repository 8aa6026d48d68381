// The first worksheet of an Excel 97 (BIFF) workbook through FreeXL, which reads
// from a file path and decides itself which numbers are dates.
#include <freexl.h>

#include <QFile>

#include "core/import/excel_format.h"
#include "core/import/sheet_builder.h"
#include "core/import/sheet_reader.h"

namespace {

struct FreeXlHandle {
  const void* h = nullptr;
  ~FreeXlHandle() {
    if (h) freexl_close(h);
  }
};

QString FreeXlFault(int rc) {
  switch (rc) {
    case FREEXL_FILE_NOT_FOUND:
      return QStringLiteral("无法打开文件");
    case FREEXL_INSUFFICIENT_MEMORY:
      return QStringLiteral("内存不足");
    case FREEXL_UNSUPPORTED_CHARSET:
    case FREEXL_INVALID_CHARACTER:
      return QStringLiteral("不支持的字符编码");
    case FREEXL_CRAFTED_FILE:
      return QStringLiteral("文件结构异常");
    default:
      return QStringLiteral("不是有效的xls文件，错误 %1").arg(rc);
  }
}

}  // namespace

bool ReadFirstSheetXls(const QString& path, SheetData& out, QString* error, const SheetLimits& limits) {
  QString local;
  QString* err = error ? error : &local;
  out.rows.clear();
  const QByteArray name = QFile::encodeName(path);
  FreeXlHandle book;
  if (const int rc = freexl_open(name.constData(), &book.h); rc != FREEXL_OK) {
    *err = sheetmsg::Corrupt(FreeXlFault(rc));
    return false;
  }
  unsigned int info = 0;
  if (freexl_get_info(book.h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
    *err = QStringLiteral("Excel文件有密码保护，无法读取");
    return false;
  }
  unsigned int sheets = 0;
  if (freexl_get_info(book.h, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0 ||
      freexl_select_active_worksheet(book.h, 0) != FREEXL_OK) {
    *err = QString::fromUtf8(kNoWorksheetMessage);
    return false;
  }
  unsigned int rows = 0;
  unsigned short columns = 0;
  if (freexl_worksheet_dimensions(book.h, &rows, &columns) != FREEXL_OK) {
    *err = QString::fromUtf8(kNoWorksheetMessage);
    return false;
  }

  SheetBuilder builder(limits);
  for (unsigned int r = 0; r < rows; ++r) {
    for (unsigned short c = 0; c < columns; ++c) {
      FreeXL_CellValue v;
      if (freexl_get_cell_value(book.h, r, c, &v) != FREEXL_OK) continue;
      QString text;
      switch (v.type) {
        case FREEXL_CELL_INT:
          text = QString::number(v.value.int_value);
          break;
        case FREEXL_CELL_DOUBLE:
          text = excelfmt::NumberText(v.value.double_value);
          break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_TIME:
          if (v.value.text_value) text = QString::fromUtf8(v.value.text_value);
          break;
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:  // the day alone, as dates read everywhere
          if (v.value.text_value) text = QString::fromUtf8(v.value.text_value).left(10);
          break;
        default:
          break;
      }
      if (!builder.Add(r, c, std::move(text), err)) return false;
    }
  }
  return builder.Finish(out, err);
}
