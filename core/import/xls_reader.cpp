// The first worksheet of an Excel 97 (BIFF) workbook through FreeXL, which reads
// from a file path and decides itself which numbers are dates.
//
// FreeXL trusts lengths inside the file: a crafted string record makes it read far
// past its own stack buffers. So on POSIX systems it runs in a forked child that
// only parses and streams the cells back through a pipe; a crash, a hang or a
// memory blow-up there ends the child, never the program, and the reader reports
// the file as unreadable. The parent applies every limit to what it receives.
#include <freexl.h>

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/export/biff8_writer.h"
#include "core/import/excel_format.h"
#include "core/import/sheet_builder.h"
#include "core/import/sheet_reader.h"
#include "core/import/xls_long_strings.h"
#include "prompt/work_progress.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/import/child_stream.h"
#endif

namespace {

// The stream from the parser to the reader: one byte of kind, then its payload.
enum Kind : char {
  kCellInt = 'I',     // row u32, column u16, value i32
  kCellDouble = 'F',  // row u32, column u16, value f64
  kCellText = 'T',    // row u32, column u16, length u32, UTF-8 bytes
  kCellDate = 'A',    // as kCellText; the day alone is kept
  kOpenFailed = 'E',  // FreeXL's code i32
  kPassword = 'P',
  kNoSheet = 'N',
  kDone = 'D',
};

template <typename T>
void Append(std::string& out, T v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

struct FreeXlHandle {
  const void* h = nullptr;
  ~FreeXlHandle() {
    if (h) freexl_close(h);
  }
};

// Parses the file and hands the stream to sink in pieces; the sink returns false to
// stop. shared, when given, holds the texts of the keys the file's shared strings
// were replaced by.
template <typename Sink>
void ParseXlsWith(const char* path, Sink&& sink, const std::vector<std::string>* shared) {
  std::string out;
  FreeXlHandle book;
  int rc = freexl_open(path, &book.h);
  // FreeXL can give up on a damaged file with success and no workbook.
  if (rc == FREEXL_OK && !book.h) rc = FREEXL_CRAFTED_FILE;
  if (rc != FREEXL_OK) {
    out += kOpenFailed;
    Append<qint32>(out, rc);
    sink(out);
    return;
  }
  unsigned int info = 0;
  if (freexl_get_info(book.h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
    sink(std::string(1, kPassword));
    return;
  }
  unsigned int sheets = 0, rows = 0;
  unsigned short columns = 0;
  if (freexl_get_info(book.h, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0 ||
      freexl_select_active_worksheet(book.h, 0) != FREEXL_OK ||
      freexl_worksheet_dimensions(book.h, &rows, &columns) != FREEXL_OK) {
    sink(std::string(1, kNoSheet));
    return;
  }
  for (unsigned int r = 0; r < rows; ++r) {
    for (unsigned short c = 0; c < columns; ++c) {
      FreeXL_CellValue v;
      if (freexl_get_cell_value(book.h, r, c, &v) != FREEXL_OK) continue;
      auto head = [&](Kind k) {
        out += k;
        Append<quint32>(out, r);
        Append<quint16>(out, c);
      };
      auto text = [&](Kind k, std::string_view s) {
        if (s.empty()) return;
        head(k);
        Append<quint32>(out, static_cast<quint32>(s.size()));
        out.append(s.data(), s.size());
      };
      auto cText = [](const char* s) { return s ? std::string_view(s) : std::string_view(); };
      switch (v.type) {
        case FREEXL_CELL_INT:
          head(kCellInt);
          Append<qint32>(out, v.value.int_value);
          break;
        case FREEXL_CELL_DOUBLE:
          head(kCellDouble);
          Append<double>(out, v.value.double_value);
          break;
        case FREEXL_CELL_SST_TEXT:
          if (shared) {
            const long long k = xlslong::KeyIndex(v.value.text_value);
            // Whole, NULs included: a C string would end at the first.
            text(kCellText, k >= 0 && size_t(k) < shared->size() ? std::string_view((*shared)[size_t(k)])
                                                                 : std::string_view());
            break;
          }
          text(kCellText, cText(v.value.text_value));
          break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_TIME:
          text(kCellText, cText(v.value.text_value));
          break;
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
          text(kCellDate, cText(v.value.text_value));
          break;
        default:
          break;
      }
      if (out.size() >= 65536) {
        if (!sink(out)) return;
        out.clear();
      }
    }
  }
  out += kDone;
  sink(out);
}

// The file as FreeXL can read it: as it is, or, when its shared strings run longer
// than FreeXL follows, a copy with keys in their place (see xls_long_strings.h),
// written to copyPath. The copy is the caller's: it made the file and removes it
// however the parse ends, a parse that crashed or was killed included. Without a
// copyPath the file is read as it is.
template <typename Sink>
void ParseXls(const char* path, const char* copyPath, const SheetLimits& limits, Sink&& sink) {
#ifdef TARVEX_PLANTED_CHILD_OVERFLOW
  // Compiled into the address mode's proofs alone (tests/asan_planted): a write one
  // byte past a block, or (TARVEX_PLANTED=freexl-reads-freed) a freed block of ours
  // that FreeXL is given to read as a file name. Either must fail the program that
  // had the child read a file; the second is found inside FreeXL, on our memory.
  if (qgetenv("TARVEX_PLANTED") == "freexl-reads-freed") {
    char* const name = ::strdup(path);
    const char* volatile freed = name;
    std::free(name);
    FreeXlHandle planted;
    freexl_open(freed, &planted.h);
  } else {
    volatile char* planted = new char[16];
    planted[16] = 1;
    delete[] planted;
  }
#endif
  QFile file(QFile::decodeName(path));
  if (copyPath && *copyPath && file.open(QIODevice::ReadOnly) && file.size() <= limits.maxEntryBytes * 2) {
    const QByteArray stream = xlslong::WorkbookStream(file.readAll(), limits.maxEntryBytes);
    file.close();
    if (!stream.isEmpty()) {
      if (const auto keyed = xlslong::RewriteLongStrings(stream)) {
        const QByteArray copy = biff8::BuildCompoundFile(keyed->stream);
        QFile out(QFile::decodeName(copyPath));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
          const bool written = out.write(copy) == copy.size() && out.flush();
          out.close();
          if (written) return ParseXlsWith(copyPath, sink, &keyed->strings);
        }
      }
    }
  }
  ParseXlsWith(path, sink, nullptr);
}

#ifdef Q_OS_LINUX
// A file for ParseXls's copy that has no name in any folder: the system frees it when
// the last process that holds it ends, however the program or its child ends. It is
// reached through its descriptor's name under /proc, which FreeXL opens like any
// path, and is inherited by the child. Empty when none could be made (the workbook is
// then read as it is).
class CopyFile {
 public:
  CopyFile() {
    fd_ = ::open(QFile::encodeName(QDir::tempPath()).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0) fd_ = ::memfd_create("tarvex-xls", MFD_CLOEXEC);  // a temporary folder without unnamed files
    if (fd_ >= 0) name_ = "/proc/self/fd/" + QByteArray::number(fd_);
  }
  ~CopyFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  CopyFile(const CopyFile&) = delete;
  CopyFile& operator=(const CopyFile&) = delete;
  const char* Path() const { return name_.constData(); }

 private:
  int fd_ = -1;
  QByteArray name_;
};
#else
// A file of its own in the temporary folder for ParseXls's copy, removed with this
// object; empty when none could be made (the workbook is then read as it is).
class CopyFile {
 public:
  CopyFile() : file_(QDir::tempPath() + QStringLiteral("/tarvex-xls-XXXXXX")) {
    if (file_.open()) name_ = QFile::encodeName(file_.fileName());
    file_.close();
  }
  const char* Path() const { return name_.constData(); }

 private:
  QTemporaryFile file_;
  QByteArray name_;
};
#endif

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
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_READ_ERROR:
    case FREEXL_CFBF_SEEK_ERROR:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_CFBF_INVALID_SECTOR_SIZE:
    case FREEXL_CFBF_EMPTY_FAT_CHAIN:
    case FREEXL_CFBF_ILLEGAL_FAT_ENTRY:
    case FREEXL_INVALID_MINI_STREAM:
    case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY:
      return QStringLiteral("文件的存储结构已损坏");
    case FREEXL_BIFF_INVALID_BOF:
    case FREEXL_BIFF_INVALID_SST:
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
      return QStringLiteral("工作簿的记录已损坏");
    default:
      return QStringLiteral("不是有效的xls文件，错误 %1").arg(rc);
  }
}

// Most a stream may carry within the limits: every text once (UTF-8, up to three
// bytes a UTF-16 unit) and every cell's head.
qint64 StreamCap(const SheetLimits& limits) {
  return limits.maxTextChars * 3 + limits.maxCells * 16 + 1024;
}

// Turns the stream into rows; every limit applies here, in the program itself. A
// large sheet takes a while: progress keeps hearing of it and may stop it.
bool Decode(const QByteArray& s, const SheetLimits& limits, SheetData& out, QString* err,
            WorkProgress* progress = nullptr) {
  SheetBuilder builder(limits);
  qint64 cells = 0;
  qsizetype at = 0;
  auto take = [&](void* dst, qsizetype n) {
    if (s.size() - at < n) return false;
    std::memcpy(dst, s.constData() + at, static_cast<size_t>(n));
    at += n;
    return true;
  };
  const QString broken = sheetmsg::Corrupt(QStringLiteral("读取xls文件时出错"));
  while (at < s.size()) {
    const char kind = s[at++];
    if (kind == kDone) return at == s.size() ? builder.Finish(out, err) : (*err = broken, false);
    if (kind == kOpenFailed) {
      qint32 rc = 0;
      take(&rc, sizeof rc);
      *err = sheetmsg::Corrupt(FreeXlFault(rc));
      return false;
    }
    if (kind == kPassword) {
      *err = QStringLiteral("Excel文件有密码保护，无法读取");
      return false;
    }
    if (kind == kNoSheet) {
      *err = QString::fromUtf8(kNoWorksheetMessage);
      return false;
    }
    quint32 row = 0;
    quint16 column = 0;
    if (!take(&row, sizeof row) || !take(&column, sizeof column)) break;
    QString text;
    if (kind == kCellInt) {
      qint32 v = 0;
      if (!take(&v, sizeof v)) break;
      text = QString::number(v);
    } else if (kind == kCellDouble) {
      double v = 0;
      if (!take(&v, sizeof v)) break;
      text = excelfmt::NumberText(v);
    } else if (kind == kCellText || kind == kCellDate) {
      quint32 len = 0;
      if (!take(&len, sizeof len) || s.size() - at < qsizetype(len)) break;
      // Not fromUtf8, which drops a leading U+FEFF as a byte order mark.
      QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
      text = utf8(QByteArrayView(s.constData() + at, qsizetype(len)));
      at += len;
      if (kind == kCellDate) text.truncate(10);  // a date-time's day, as dates read everywhere
    } else {
      break;
    }
    if (!builder.Add(row, column, std::move(text), err)) return false;
    if (progress && ++cells % 4096 == 0) {
      progress->Step(0);
      if (progress->Cancelled()) {
        *err = QString::fromUtf8(kReadCancelledMessage);
        return false;
      }
    }
  }
  *err = broken;  // the parser stopped before the end
  return false;
}

#ifdef Q_OS_UNIX

constexpr int kParseSeconds = 60;  // FreeXL reads the largest honest file in far less

bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool SanitizerBuild() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  return true;
#endif
#endif
  return false;
}

// The stream of the file, parsed in a child process; false with a message when the
// child could not run, failed, was given up, or sent more than the limits allow.
bool ParseInChild(const QByteArray& path, const SheetLimits& limits, WorkProgress* progress, QByteArray& stream,
                  QString* err) {
  childstream::Options o;
  o.cap = StreamCap(limits);
  o.seconds = kParseSeconds;
  o.limitMemory = !SanitizerBuild();  // the sanitizers reserve address space far beyond the cap
  o.faultsOf = "libfreexl.";  // a crafted file makes FreeXL read past its own buffers
  o.progress = progress;
  // Made here, not in the child: the child may die before it could remove it.
  const CopyFile copy;
  QString why;
  const childstream::End end = childstream::Run(
      [&](int fd) {
        ParseXls(path.constData(), copy.Path(), limits, [&](const std::string& piece) { return WriteAll(fd, piece); });
      },
      o, stream, &why);
  switch (end) {
    case childstream::End::Finished:
      return true;
    case childstream::End::Overrun:
      *err = sheetmsg::TooMuchText(limits);
      return false;
    case childstream::End::Cancelled:
      *err = QString::fromUtf8(kReadCancelledMessage);
      return false;
    case childstream::End::Failed:
      // The system's own reason (why) is English; only that the reading process
      // could not be started is the user's to know.
      if (!why.isEmpty()) {
        *err = QStringLiteral("无法读取xls文件：系统无法启动读取进程，请关闭其他程序后重试");
        return false;
      }
      break;
    case childstream::End::Killed:
      // Ended from outside (a kill, the system short of memory): the file may well be
      // sound, and reading it again may succeed.
      *err = QStringLiteral("读取xls文件时意外中断，文件本身可能完好，请重试");
      return false;
    case childstream::End::TimedOut:
      break;
  }
  *err = sheetmsg::Corrupt(QStringLiteral("读取xls文件时出错"));
  return false;
}

#endif

}  // namespace

// What the child runs, run here and unprotected, for the fuzzer: a fault in FreeXL is
// then its finding, and its coverage is seen. The program itself never calls this.
bool ReadFirstSheetXlsInProcess(const QString& path, SheetData& out, QString* error, const SheetLimits& limits) {
  QString local;
  QString* err = error ? error : &local;
  out.rows.clear();
  QByteArray stream;
  const CopyFile copy;
  ParseXls(QFile::encodeName(path).constData(), copy.Path(), limits, [&](const std::string& piece) {
    stream.append(piece.data(), static_cast<qsizetype>(piece.size()));
    return stream.size() <= StreamCap(limits);
  });
  if (!Decode(stream, limits, out, err)) {
    out.rows.clear();
    return false;
  }
  return true;
}

bool ReadFirstSheetXls(const QString& path, SheetData& out, QString* error, const SheetLimits& limits,
                       WorkProgress* progress) {
  QString local;
  QString* err = error ? error : &local;
  out.rows.clear();
  const QByteArray name = QFile::encodeName(path);
  QByteArray stream;
#ifdef Q_OS_UNIX
  if (!ParseInChild(name, limits, progress, stream, err)) return false;
#else
  const CopyFile copy;
  ParseXls(name.constData(), copy.Path(), limits, [&](const std::string& piece) {
    stream.append(piece.data(), static_cast<qsizetype>(piece.size()));
    return stream.size() <= StreamCap(limits);
  });
#endif
  if (!Decode(stream, limits, out, err, progress)) {
    out.rows.clear();
    return false;
  }
  return true;
}

void RemoveStaleXlsCopies() {
#ifdef Q_OS_UNIX
  // Copies an earlier version left in the temporary folder when it ended during a
  // read (this one names none). Only the one running instance gets here, so none of
  // this user's copies has an owner any more.
  const QDir temp(QDir::tempPath());
  for (const QString& name : temp.entryList({QStringLiteral("tarvex-xls-*")}, QDir::Files | QDir::Hidden | QDir::System)) {
    const QByteArray path = QFile::encodeName(temp.filePath(name));
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid()) ::unlink(path.constData());
  }
#endif
}
