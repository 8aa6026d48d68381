#include "core/import/sheet_reader.h"

#include <QFile>
#include <QFileInfo>
#include <thread>

#include "core/export/biff8_format.h"
#include "core/import/event_wait.h"
#include "core/import/sheet_builder.h"
#include "prompt/work_progress.h"

namespace {

enum class Format { Xlsx, Xls, Unknown };

// By the first bytes, not the extension: files saved as .xlsx under an .xls name (and
// back) are common and read as what they are.
Format DetectFormat(QFile& file) {
  const QByteArray head = file.peek(8);
  if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06")) return Format::Xlsx;
  if (head == biff8::kCompoundSignature) return Format::Xls;
  return Format::Unknown;
}

// The .xlsx reader in a worker thread while this one runs the program's events; the
// worker opens the file itself and is stopped through the limits' flag.
bool ReadXlsxBeside(const QString& path, SheetData& out, QString* err, const SheetLimits& limits,
                    WorkProgress& progress) {
  std::atomic<bool> stop{false}, finished{false};
  SheetLimits mine = limits;
  mine.stop = &stop;
  SheetData read;
  QString why;
  bool ok = false;
  EventWait events;
  std::thread worker([&] {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
      ok = ReadFirstSheetXlsx(&file, read, &why, mine);
    else
      why = QStringLiteral("无法打开文件：") + path;
    finished = true;
    events.Wake();
  });
  // Asked at least once: a small book may be read before this thread looks, and a
  // "取消" given by then still counts.
  do {
    progress.Step(0);
    if (progress.Cancelled()) stop = true;
    if (!finished) events.Once(progress.TakesInput());
  } while (!finished);
  worker.join();
  if (stop) {
    *err = QString::fromUtf8(kReadCancelledMessage);
    return false;
  }
  if (!ok) {
    *err = why;
    return false;
  }
  out = std::move(read);
  return true;
}

}  // namespace

bool ReadFirstSheet(const QString& path, SheetData& out, QString* error) {
  return ReadFirstSheet(path, out, error, SheetLimits());
}

bool ReadFirstSheet(const QString& path, SheetData& out, QString* error, const SheetLimits& limits,
                    WorkProgress* progress) {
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
      if (progress) {
        file.close();
        progress->Begin(WorkProgress::Stage::Reading, 0);
        return ReadXlsxBeside(path, out, err, limits, *progress);
      }
      return ReadFirstSheetXlsx(&file, out, err, limits);
    case Format::Xls:
      file.close();
      if (progress) progress->Begin(WorkProgress::Stage::Reading, 0);
      return ReadFirstSheetXls(path, out, err, limits, progress);
    case Format::Unknown:
      break;
  }
  *err = QStringLiteral("不是Excel文件（.xlsx或.xls）：") + path;
  return false;
}
