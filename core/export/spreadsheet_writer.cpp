#include "core/export/spreadsheet_writer.h"

#include <QFile>
#include <algorithm>
#include <QTemporaryDir>

#include "core/export/biff8_writer.h"
#include "core/export/sheet_limits.h"
#include "core/export/xlsx_library.h"
#include "platform/atomic_file.h"

namespace {

constexpr qsizetype kXlsxMaxRows = 1048576;
constexpr qsizetype kXlsxMaxColumns = 16384;

bool Fail(QString* error, const QString& message) {
  if (error) *error = message;
  return false;
}

// libxlsxwriter writes only to a named file: it builds the workbook in a private
// temporary folder, and the finished bytes then replace the target in one rename.
bool BuildXlsx(const QString& sheetName, const QStringList& headers, const std::vector<QStringList>& rows,
               QByteArray* out, QString* error) {
  const qsizetype rowCount = qsizetype(rows.size()) + 1;
  if (rowCount > kXlsxMaxRows)
    return Fail(error, sheetlimits::TooManyRows(rowCount, kXlsxMaxRows, QStringLiteral(".xlsx")));
  qsizetype columns = headers.size();
  for (const auto& r : rows) columns = std::max(columns, r.size());
  if (columns > kXlsxMaxColumns)
    return Fail(error, sheetlimits::TooManyColumns(columns, kXlsxMaxColumns, QStringLiteral(".xlsx")));
  const QString longText = sheetlimits::CheckTextLengths(headers, rows);
  if (!longText.isEmpty()) return Fail(error, longText);

  const XlsxLibrary* lxw = LoadXlsxLibrary(error);
  if (!lxw) return false;

  QTemporaryDir tmp;
  if (!tmp.isValid()) return Fail(error, QStringLiteral("无法创建临时文件夹：") + tmp.errorString());
  const QString file = tmp.filePath(QStringLiteral("book.xlsx"));
  const QByteArray fileName = QFile::encodeName(file);
  QByteArray tmpDir = QFile::encodeName(tmp.path());
  lxw_workbook_options options{};
  options.tmpdir = tmpDir.data();
  lxw_workbook* wb = lxw->newWorkbook(fileName.constData(), &options);
  if (!wb) return Fail(error, QStringLiteral("无法创建工作簿"));

  lxw_error err = LXW_NO_ERROR;
  lxw_worksheet* ws = lxw->addWorksheet(wb, LegalSheetName(sheetName).toUtf8().constData());
  if (!ws) {
    lxw->close(wb);
    return Fail(error, QStringLiteral("工作表名称无效：") + sheetName);
  }
  lxw_format* text = lxw->addFormat(wb);
  lxw->setNumFormat(text, "@");
  auto put = [&](lxw_row_t r, const QStringList& row) {
    for (qsizetype c = 0; c < row.size() && err == LXW_NO_ERROR; ++c)
      if (!row[c].isEmpty()) err = lxw->writeString(ws, r, lxw_col_t(c), row[c].toUtf8().constData(), text);
  };
  put(0, headers);
  for (size_t r = 0; r < rows.size() && err == LXW_NO_ERROR; ++r) put(lxw_row_t(r + 1), rows[r]);
  const lxw_error closed = lxw->close(wb);
  if (err == LXW_NO_ERROR) err = closed;
  if (err != LXW_NO_ERROR) return Fail(error, QString::fromUtf8(lxw->strerror(err)));

  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return Fail(error, f.errorString());
  *out = f.readAll();
  if (f.error() != QFile::NoError) return Fail(error, f.errorString());
  return true;
}

}  // namespace

bool WriteSpreadsheet(const QString& path, const QString& sheetName, const QStringList& headers,
                      const std::vector<QStringList>& rows, QString* error) {
  const bool xls = path.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive);
  QByteArray bytes;
  const bool built = xls ? biff8::BuildXls(LegalSheetName(sheetName), headers, rows, &bytes, error)
                         : BuildXlsx(sheetName, headers, rows, &bytes, error);
  return built && platform::WriteFileAtomic(path, bytes, error);
}

QString LegalSheetName(const QString& name) {
  static const QString kRefused = QStringLiteral(":\\/?*[]");
  QString s;
  s.reserve(name.size());
  for (QChar c : name) s += (c.unicode() < 0x20 || kRefused.contains(c)) ? QChar(u'_') : c;
  auto trimApostrophes = [&s] {
    while (s.startsWith(QLatin1Char('\''))) s.remove(0, 1);
    while (s.endsWith(QLatin1Char('\''))) s.chop(1);
  };
  trimApostrophes();
  if (s.size() > 31) {
    // Never cut a character in half.
    s.truncate(s[30].isHighSurrogate() ? 30 : 31);
    trimApostrophes();
  }
  if (s.isEmpty()) return QStringLiteral("Sheet1");
  if (s.compare(QLatin1String("History"), Qt::CaseInsensitive) == 0) return s + QLatin1Char('1');
  return s;
}
