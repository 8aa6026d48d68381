#include "core/export/spreadsheet_writer.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <algorithm>
#include <cerrno>

#include "core/export/biff8_writer.h"
#include "core/export/sheet_limits.h"
#include "core/export/xlsx_library.h"
#include "core/import/child_stream.h"
#include "platform/file_size_limit.h"
#include "prompt/work_progress.h"

namespace {

constexpr qsizetype kXlsxMaxRows = 1048576;
constexpr qsizetype kXlsxMaxColumns = 16384;
// Rows between two signs of life from the writing child.
constexpr qsizetype kRowsPerTick = 2048;
// An export is our own code over our own data: it may take long, but not forever.
constexpr int kChildSeconds = 6 * 3600;

bool Fail(QString* error, const QString& message) {
  if (error) *error = message;
  return false;
}

bool IsXls(const QString& path) { return path.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive); }

const QString kCancelled = QStringLiteral("已取消导出");

bool FailErrno(QString* error, int err) { return Fail(error, WriteFaultText(err)); }

// Why a folder takes no new file, as an errno value; 0 when nothing is seen wrong.
int FolderFault(const QString& folder) {
  const QByteArray name = QFile::encodeName(folder);
  if (::access(name.constData(), W_OK | X_OK) != 0) return errno;
  struct statvfs fs {};
  if (::statvfs(name.constData(), &fs) == 0 && (fs.f_bavail == 0 || fs.f_favail == 0)) return ENOSPC;
  return 0;
}

// The library's failure in words the user can act on. err: the system's error of the
// write that failed, where the library's zip layer left one (it often leaves none);
// seen: what is wrong with the target's folder now (a full disk), if anything.
QString XlsxFault(lxw_error e, int err, int seen) {
  if (seen != 0) return WriteFaultText(seen);
  switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO:
    case EROFS:
    case EACCES:
    case EPERM:
    case ENOMEM:
      return WriteFaultText(err);
    default:
      break;
  }
  switch (e) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
      return WriteFaultText(ENOMEM);
    case LXW_ERROR_CREATING_TMPFILE:
      return QStringLiteral("无法在系统的临时文件夹中创建文件，文件没有保存。请检查系统磁盘的剩余空间后重试。");
    default:
      return QStringLiteral("生成 .xlsx 文件时出错，文件没有保存。请检查磁盘的剩余空间后重试，或改存为 .xls 文件。");
  }
}

// libxlsxwriter keeps each part of the book in a temporary file of the system's
// temporary folder until it packs it, and never looks whether a write there failed (a
// full system disk, a file size limit): the part is packed cut short, and the book
// reported written. A part is whole when its XML ends with the end of its first element.
bool PartsWhole(const QString& file) {
  QuaZip zip(file);
  if (!zip.open(QuaZip::mdUnzip)) return false;
  QByteArray buf(1 << 16, Qt::Uninitialized);
  for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
    QuaZipFile part(&zip);
    if (!part.open(QIODevice::ReadOnly)) return false;
    QByteArray head, tail;
    for (qint64 n; (n = part.read(buf.data(), buf.size())) > 0;) {
      if (head.size() < 512) head.append(buf.constData(), std::min<qint64>(n, 512 - head.size()));
      tail.append(buf.constData(), n);
      if (tail.size() > 64) tail.remove(0, tail.size() - 64);
    }
    if (part.getZipError() != UNZ_OK) return false;
    qsizetype at = head.indexOf('<');
    while (at >= 0 && at + 1 < head.size() && (head[at + 1] == '?' || head[at + 1] == '!')) at = head.indexOf('<', at + 1);
    if (at < 0) return false;
    qsizetype end = at + 1;
    while (end < head.size() && !QByteArrayView(" \t\r\n/>").contains(head[end])) ++end;
    if (!tail.trimmed().endsWith("</" + head.mid(at + 1, end - at - 1) + ">")) return false;
  }
  return zip.getZipError() == UNZ_OK;
}

bool IsHex(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

void AppendEscape(QString& out, char16_t code) {
  out += QStringLiteral("_x%1_").arg(QString::number(uint(code), 16).toUpper(), 4, QLatin1Char('0'));
}

using Tick = std::function<void(qsizetype rowsDone)>;

// Asks the table for its rows, checking every text against the cell limit.
class RowSource {
 public:
  explicit RowSource(const SheetTable& t) : t_(t) {}
  // Row 0 is the header row.
  bool Get(qsizetype r, const QStringList*& cells, QString* error) {
    if (r == 0) {
      cells = &t_.headers;
    } else {
      buf_.clear();
      t_.row(r - 1, buf_);
      cells = &buf_;
    }
    for (qsizetype c = 0; c < cells->size(); ++c)
      if ((*cells)[c].size() > sheetlimits::kMaxCellText) return Fail(error, sheetlimits::TooLongText(r, c));
    return true;
  }

 private:
  const SheetTable& t_;
  QStringList buf_;
};

bool WriteXlsx(const QString& file, const QString& sheetName, const SheetTable& t, const Tick& tick,
               QString* error) {
  const XlsxLibrary* lxw = LoadXlsxLibrary(error);
  if (!lxw) return false;
  const QByteArray fileName = QFile::encodeName(file);
  // Every text a shared string, as Excel writes them: readers that decode no escapes in
  // inline strings (openpyxl) still undo the _x005F_ of a literal "_xHHHH_" there.
  lxw_workbook_options options{};
  lxw_workbook* wb = lxw->newWorkbook(fileName.constData(), &options);
  if (!wb) return Fail(error, WriteFaultText(ENOMEM));
  lxw_worksheet* ws = lxw->addWorksheet(wb, LegalSheetName(sheetName).toUtf8().constData());
  if (!ws) {
    lxw->freeWorkbook(wb);
    return Fail(error, QStringLiteral("工作表名称无效：") + sheetName);
  }
  lxw_format* text = lxw->addFormat(wb);
  lxw->setNumFormat(text, "@");

  RowSource source(t);
  QString why;
  for (qsizetype r = 0; r <= t.rows && why.isEmpty(); ++r) {
    const QStringList* cells = nullptr;
    if (!source.Get(r, cells, &why)) break;
    for (qsizetype c = 0; c < cells->size() && why.isEmpty(); ++c) {
      if ((*cells)[c].isEmpty()) continue;
      const QByteArray utf8 = EscapeForXlsx((*cells)[c]).toUtf8();
      const lxw_error err = lxw->writeString(ws, lxw_row_t(r), lxw_col_t(c), utf8.constData(), text);
      if (err == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
        why = QStringLiteral("第%1行第%2列的文字含有 .xlsx 文件须转写的字符，转写后超过%3个字符，请改存为 .xls 文件")
                  .arg(r + 1)
                  .arg(c + 1)
                  .arg(sheetlimits::kMaxCellText);
      else if (err != LXW_NO_ERROR)
        why = XlsxFault(err, 0, 0);
    }
    if (r % kRowsPerTick == 0) tick(r);
  }
  if (!why.isEmpty()) {
    lxw->freeWorkbook(wb);
    return Fail(error, why);
  }
  errno = 0;
  const lxw_error closed = lxw->close(wb);
  // The library's own text names its zip layer, not the cause: the system's error of
  // the write that failed (a full disk) says what the user can do about it.
  if (closed != LXW_NO_ERROR) return Fail(error, XlsxFault(closed, errno, FolderFault(QFileInfo(file).absolutePath())));
  if (!PartsWhole(file)) {
    const int seen = FolderFault(QDir::tempPath());
    return Fail(error, seen ? WriteFaultText(seen)
                            : QStringLiteral("生成 .xlsx 文件时，系统临时文件夹中的数据没有写完整（磁盘空间不足或文件过大），"
                                             "文件没有保存。请清理系统磁盘后重试，或改存为 .xls 文件。"));
  }
  return true;
}

bool WriteXls(const QString& file, const QString& sheetName, const SheetTable& t, const Tick& tick,
              QString* error) {
  // An .xls sheet holds at most 65536 rows: they are collected and built at once.
  std::vector<QStringList> rows;
  rows.reserve(size_t(t.rows));
  for (qsizetype r = 0; r < t.rows; ++r) {
    QStringList cells;
    t.row(r, cells);
    rows.push_back(std::move(cells));
    if (r % kRowsPerTick == 0) tick(r);
  }
  QByteArray bytes;
  if (!biff8::BuildXls(LegalSheetName(sheetName), t.headers, rows, &bytes, error)) return false;
  const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return FailErrno(error, errno);
  for (qsizetype at = 0; at < bytes.size();) {
    const ssize_t w = ::write(fd, bytes.constData() + at, size_t(bytes.size() - at));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      const int err = w < 0 ? errno : ENOSPC;
      ::close(fd);
      return FailErrno(error, err);
    }
    at += w;
  }
  if (::close(fd) != 0) return FailErrno(error, errno);
  return true;
}

bool Sync(const QString& file, QString* error);

bool WriteFile(const QString& file, bool xls, const QString& sheetName, const SheetTable& t, const Tick& tick,
               QString* error) {
  // Past a file size limit a write fails and is told like a full disk; the signal
  // would end the process without a word. The .xlsx writer's parts in the temporary
  // folder fall under the same limit.
  platform::FileSizeLimitGuard limit;
  const bool ok =
      (xls ? WriteXls(file, sheetName, t, tick, error) : WriteXlsx(file, sheetName, t, tick, error)) &&
      Sync(file, error);
  if (!ok && limit.LimitReached()) FailErrno(error, EFBIG);
  return ok;
}

// The child's report: a '.' per kRowsPerTick rows, then 'K', or 'E' and the message.
void WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    data += w;
    n -= size_t(w);
  }
}

// Gives the finished temporary file its final name: over an existing file, or only
// where none exists.
bool Place(const QString& from, const QString& to, bool replace, QString* error) {
  const QByteArray src = QFile::encodeName(from), dst = QFile::encodeName(to);
  if (replace) {
    if (::rename(src.constData(), dst.constData()) == 0) return true;
    return FailErrno(error, errno);
  }
  const QString exists = QStringLiteral("文件已存在，不会覆盖：") + to;
  // Never over a file, also not over one that appeared since it was looked for.
  if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return Fail(error, exists);
  if (errno != EINVAL && errno != ENOSYS) return FailErrno(error, errno);
  // A file system without that rename: a hard link, which never replaces either.
  if (::link(src.constData(), dst.constData()) == 0) {
    ::unlink(src.constData());
    return true;
  }
  if (errno == EEXIST) return Fail(error, exists);
  if (errno != EPERM && errno != EOPNOTSUPP) return FailErrno(error, errno);
  // Nor hard links (a FAT stick): look, then rename.
  if (QFileInfo::exists(to)) return Fail(error, exists);
  if (::rename(src.constData(), dst.constData()) == 0) return true;
  return FailErrno(error, errno);
}

// The permissions a file created here would get (the temporary file has 0600).
void UsualPermissions(int fd) {
  mode_t mask = 022;
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly))
    for (QByteArray line; !(line = status.readLine()).isEmpty();)
      if (line.startsWith("Umask:")) {
        bool ok = false;
        const uint m = line.mid(6).trimmed().toUInt(&ok, 8);
        if (ok) mask = mode_t(m);
        break;
      }
  ::fchmod(fd, 0666 & ~mask);
}

// The written file on disk before it gets its name, so a crash right after the rename
// never leaves an empty file under it.
bool Sync(const QString& file, QString* error) {
  const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
  const bool ok = fd >= 0 && ::fsync(fd) == 0;
  if (!ok) FailErrno(error, errno);
  if (fd >= 0) ::close(fd);
  return ok;
}

}  // namespace

QString WriteFaultText(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
      return QStringLiteral("磁盘空间不足，文件没有保存。请清理磁盘，或换一个空间足够的位置保存。");
    case EFBIG:
      return QStringLiteral("文件超过了系统或目标磁盘允许的最大文件大小，文件没有保存。请分几次导出，或换一个磁盘保存。");
    case EROFS:
      return QStringLiteral("目标位置是只读的（例如写保护的U盘或光盘），文件没有保存。请换一个位置保存。");
    case EACCES:
    case EPERM:
      return QStringLiteral("没有在目标文件夹中保存文件的权限，文件没有保存。请换一个文件夹保存。");
    case ENOENT:
    case ENOTDIR:
      return QStringLiteral("目标文件夹不存在（可能已被删除，或U盘已拔出），文件没有保存。请重新选择保存位置。");
    case ENAMETOOLONG:
      return QStringLiteral("文件名或文件夹路径太长，文件没有保存。请换一个短一些的文件名或文件夹。");
    case EISDIR:
      return QStringLiteral("目标位置已有一个同名的文件夹，文件没有保存。请换一个文件名。");
    case EBUSY:
    case ETXTBSY:
      return QStringLiteral("目标文件正被其他程序使用，文件没有保存。请关闭那个程序后重试。");
    case EIO:
      return QStringLiteral("读写磁盘时出错（磁盘可能已损坏或已拔出），文件没有保存。请检查磁盘后重试。");
    case ENOMEM:
    case EAGAIN:
    case EMFILE:
    case ENFILE:
      return QStringLiteral("系统资源（内存）不足，文件没有保存。请关闭一些程序后重试。");
    default:
      return QStringLiteral("写入文件时出错（系统错误代码 %1），文件没有保存。请换一个位置保存后重试。").arg(err);
  }
}

QString EscapeForXlsx(const QString& text) {
  bool plain = true;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u == 0 || u == u'_' || u >= 0xD800) {
      plain = false;
      break;
    }
  }
  if (plain) return text;
  QString out;
  out.reserve(text.size() + 16);
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = text[i].unicode();
    if (u == u'_') {
      // A literal "_xHHHH_" would read back as the character it names.
      const bool looksEscaped = i + 6 < n && text[i + 1] == u'x' && IsHex(text[i + 2]) && IsHex(text[i + 3]) &&
                                IsHex(text[i + 4]) && IsHex(text[i + 5]) && text[i + 6] == u'_';
      if (looksEscaped)
        out += QStringLiteral("_x005F_");
      else
        out += text[i];
    } else if (u == 0 || u == 0xFFFE || u == 0xFFFF) {
      AppendEscape(out, u);
    } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
      out += text[i];
      out += text[++i];
    } else if (QChar::isSurrogate(u)) {
      AppendEscape(out, u);
    } else {
      out += text[i];
    }
  }
  return out;
}

SheetTable TableOf(const QStringList& headers, const std::vector<QStringList>& rows) {
  SheetTable t;
  t.headers = headers;
  t.rows = qsizetype(rows.size());
  t.columns = headers.size();
  for (const auto& r : rows) t.columns = std::max(t.columns, r.size());
  t.row = [&rows](qsizetype r, QStringList& cells) { cells = rows[size_t(r)]; };
  return t;
}

QString CheckSheetSize(const QString& path, qsizetype dataRows, qsizetype columns) {
  const bool xls = IsXls(path);
  const QString format = xls ? QStringLiteral(".xls") : QStringLiteral(".xlsx");
  const qsizetype maxRows = xls ? biff8::kMaxRows : kXlsxMaxRows;
  const qsizetype maxColumns = xls ? biff8::kMaxColumns : kXlsxMaxColumns;
  if (dataRows + 1 > maxRows) return sheetlimits::TooManyRows(dataRows + 1, maxRows, format);
  if (columns > maxColumns) return sheetlimits::TooManyColumns(columns, maxColumns, format);
  return {};
}

SheetWrite WriteSheet(const QString& path, const QString& sheetName, const SheetTable& table,
                      const SheetWriteOptions& options, QString* error) {
  QString local;
  QString* err = error ? error : &local;
  const bool xls = IsXls(path);
  const QString tooBig = CheckSheetSize(path, table.rows, std::max(table.columns, table.headers.size()));
  if (!tooBig.isEmpty()) {
    *err = tooBig;
    return SheetWrite::Failed;
  }
  const QFileInfo target(path);
  if (!options.replace && (target.exists() || target.isSymLink())) {
    *err = QStringLiteral("文件已存在，不会覆盖：") + path;
    return SheetWrite::Failed;
  }
  if (!xls && !LoadXlsxLibrary(err)) return SheetWrite::Failed;  // loaded here, never in the child

  // The temporary file goes when this scope is left without the rename, whatever
  // stopped the write.
  QTemporaryFile tmp(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
  errno = 0;
  if (!tmp.open()) {
    const int failed = errno;
    const int seen = FolderFault(target.absolutePath());
    *err = QStringLiteral("无法在目标文件夹中创建文件：") + WriteFaultText(seen ? seen : failed);
    return SheetWrite::Failed;
  }
  const QString tmpName = tmp.fileName();

  if (!options.progress) {
    if (!WriteFile(tmpName, xls, sheetName, table, [](qsizetype) {}, err)) return SheetWrite::Failed;
  } else {
    WorkProgress& progress = *options.progress;
    progress.Begin(WorkProgress::Stage::Writing, table.rows / kRowsPerTick + 2);
    const auto work = [&](int fd) {
      QString why;
      const bool ok = WriteFile(
          tmpName, xls, sheetName, table, [fd](qsizetype) { WriteAll(fd, ".", 1); }, &why);
      const QByteArray end = ok ? QByteArray("K") : QByteArray("E") + why.toUtf8();
      WriteAll(fd, end.constData(), size_t(end.size()));
    };
    childstream::Options o;
    o.cap = table.rows / kRowsPerTick + (qint64(1) << 20);
    o.seconds = kChildSeconds;
    o.limitMemory = false;  // our own writer, and it may need what the program holds
    o.progress = &progress;
    QByteArray out;
    QString startError;
    const childstream::End end = childstream::Run(work, o, out, &startError);
    if (end == childstream::End::Cancelled) {
      *err = kCancelled;
      return SheetWrite::Cancelled;
    }
    qsizetype at = 0;
    while (at < out.size() && out[at] == '.') ++at;
    const char tag = at < out.size() ? out[at] : '\0';
    if (end != childstream::End::Finished || tag != 'K') {
      // A child that could not start says why in the system's words: the user is
      // told what helps instead.
      *err = tag == 'E' ? QString::fromUtf8(out.mid(at + 1))
             : !startError.isEmpty() ? WriteFaultText(ENOMEM)
                                     : QStringLiteral("写入文件时意外中断，文件没有保存，请重试");
      return SheetWrite::Failed;
    }
  }
  // A "取消" heard up to here wins, however close to the end it came.
  if (options.progress && options.progress->CancelledBeforeCommit()) {
    *err = kCancelled;
    return SheetWrite::Cancelled;
  }

  UsualPermissions(tmp.handle());
  if (!Place(tmpName, path, options.replace, err)) return SheetWrite::Failed;
  tmp.setAutoRemove(false);
  return SheetWrite::Written;
}

bool WriteSpreadsheet(const QString& path, const QString& sheetName, const QStringList& headers,
                      const std::vector<QStringList>& rows, QString* error) {
  return WriteSheet(path, sheetName, TableOf(headers, rows), SheetWriteOptions{}, error) == SheetWrite::Written;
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
