// An export the disk refuses: the user reads the cause in Chinese, with what to do,
// and the folder is left as it was. The disks are real: a small tmpfs mounted in a
// user and mount namespace of a child process (where the system allows one), and a
// file size limit.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractTableModel>
#include <QDir>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <functional>

#include "core/export/export_grid.h"
#include "core/export/spreadsheet_writer.h"
#include "prompt/prompt.h"

namespace {

// Latin letters a message may hold: the formats' own names, and "U盘" (a USB stick).
bool HasEnglish(QString text) {
  text.remove(QStringLiteral(".xlsx")).remove(QStringLiteral(".xls")).remove(QStringLiteral("libxlsxwriter"));
  text.remove(QStringLiteral("U盘"));
  return text.contains(QRegularExpression(QStringLiteral("[A-Za-z]")));
}

TEST(WriteFault, NoSystemErrorIsToldInEnglish) {
  for (int err = 0; err < 140; ++err) {
    const QString text = WriteFaultText(err);
    EXPECT_FALSE(HasEnglish(text)) << err << ": " << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("文件没有保存"))) << err << ": " << text.toStdString();
  }
}

struct Disk {
  qint64 bytes = 0;        // a tmpfs of that size on the folder; 0: the folder as it is
  bool readOnly = false;   // the tmpfs made read-only once the old file is on it
  rlim_t fileLimit = 0;    // the largest file the child may write; 0: no limit
};

bool WriteProc(const char* path, const QByteArray& text) {
  QFile f(QString::fromLatin1(path));
  return f.open(QIODevice::WriteOnly) && f.write(text) == text.size() && f.flush();
}

// Runs f in a child process on dir, set up as disk says, after "old content" was
// written to old there; returns what f returned, or nothing with the reason to skip.
std::optional<QStringList> InChild(const QString& dir, const QString& old, const Disk& disk,
                                   const std::function<QStringList()>& f, std::string* skip) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    auto report = [&](const QByteArray& bytes) {
      ::write(fds[1], bytes.constData(), size_t(bytes.size()));
      ::_exit(0);
    };
    const QByteArray path = QFile::encodeName(dir);
    if (disk.bytes > 0) {
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) report("SKIP no user namespaces here");
      WriteProc("/proc/self/setgroups", "deny");
      if (!WriteProc("/proc/self/uid_map", QByteArray::number(uid) + " " + QByteArray::number(uid) + " 1") ||
          !WriteProc("/proc/self/gid_map", QByteArray::number(gid) + " " + QByteArray::number(gid) + " 1"))
        report("SKIP no id map in the namespace");
      const QByteArray size = "size=" + QByteArray::number(disk.bytes);
      if (::mount("none", path.constData(), "tmpfs", 0, size.constData()) != 0) report("SKIP no tmpfs mount");
    }
    {
      QFile f(old);
      if (!f.open(QIODevice::WriteOnly) || f.write("old content") != 11) report("SKIP old file");
    }
    if (disk.readOnly && ::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
      report("SKIP no read-only remount");
    if (disk.fileLimit > 0) {
      const rlimit limit{disk.fileLimit, disk.fileLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    QStringList out = f();
    QFile back(old);
    out << QString::fromUtf8(back.open(QIODevice::ReadOnly) ? back.readAll() : QByteArray("(gone)"));
    out << QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).join(u'|');
    report(out.join(QChar(0x1f)).toUtf8());
  }
  ::close(fds[1]);
  QByteArray got;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, n);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (got.startsWith("SKIP ")) {
    *skip = got.mid(5).toStdString();
    return std::nullopt;
  }
  if (!WIFEXITED(status)) *skip = "the child crashed";
  return QString::fromUtf8(got).split(QChar(0x1f));
}

struct ProductRows : QAbstractTableModel {
  int rowCount(const QModelIndex& = {}) const override { return 20000; }
  int columnCount(const QModelIndex& = {}) const override { return 3; }
  QVariant data(const QModelIndex& i, int role) const override {
    if (role != Qt::DisplayRole) return {};
    return QStringLiteral("商品%1-%2").arg(i.row() * 7919 % 100003).arg(i.column());
  }
};

TEST(WriteFault, AFullReadOnlyOrLimitedDiskIsToldInChineseAndLeavesTheFolderAsItWas) {
  struct Case {
    const char* name;
    Disk disk;
    const char* ext;
    const char* cause;
  } cases[] = {
      {"full disk", {64 << 10, false, 0}, ".xlsx", "磁盘空间不足"},
      {"full disk", {64 << 10, false, 0}, ".xls", "磁盘空间不足"},
      {"read-only disk", {64 << 10, true, 0}, ".xlsx", "只读"},
      // The .xlsx writer's parts wait in the system's temporary folder, under the same
      // limit, and come out cut short.
      {"file size limit", {0, false, 32 << 10}, ".xlsx", "最大文件大小"},
      {"file size limit", {0, false, 32 << 10}, ".xls", "最大文件大小"},
  };
  ProductRows model;
  QTableView grid;
  grid.setModel(&model);
  std::string skipped;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.ext);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("商品") + QString::fromLatin1(c.ext));
    std::string skip;
    const auto got = InChild(dir.path(), file, c.disk,
                             [&] {
                               ScriptedPrompt prompt;
                               prompt.files = {file};
                               ExportGridToExcel(&grid, QStringLiteral("商品"));
                               return QStringList{prompt.Messages().join(u'|')};
                             },
                             &skip);
    if (!got) {
      skipped += std::string(" ") + c.name + " " + c.ext + " (" + skip + ")";
      continue;
    }
    ASSERT_TRUE(skip.empty()) << skip;
    ASSERT_EQ(got->size(), 3) << got->join(u'#').left(2000).toStdString();
    const QString message = (*got)[0];
    EXPECT_TRUE(message.startsWith(QStringLiteral("导出失败："))) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromUtf8(c.cause))) << message.toStdString();
    EXPECT_FALSE(HasEnglish(message)) << message.toStdString();
    EXPECT_EQ((*got)[1], QStringLiteral("old content"));
    EXPECT_EQ((*got)[2], QFileInfo(file).fileName());
  }
  // The cases the system gave no disk for are listed with the skipped tests.
  if (!skipped.empty()) GTEST_SKIP() << "not tried:" << skipped;
}

// Written in the program's own process (no progress window, no child), a write past
// the file size limit is told as well, and that process goes on: the signal of the
// limit is left as it comes.
TEST(WriteFault, AFileSizeLimitInTheWritersOwnProcessIsToldAndItGoesOn) {
  std::vector<QStringList> rows;
  for (int r = 0; r < 20000; ++r)
    rows.push_back({QStringLiteral("商品%1").arg(r * 7919 % 100003), QString::number(r), QStringLiteral("件")});
  const QStringList headers{QStringLiteral("品名"), QStringLiteral("数量"), QStringLiteral("单位")};
  for (const char* ext : {".xls", ".xlsx"}) {
    SCOPED_TRACE(ext);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("商品") + QString::fromLatin1(ext));
    std::string skip;
    const auto got = InChild(dir.path(), file, {0, false, 32 << 10},
                             [&] {
                               QString error;
                               const SheetWrite w = WriteSheet(file, QStringLiteral("商品"),
                                                               TableOf(headers, rows), SheetWriteOptions{}, &error);
                               return QStringList{w == SheetWrite::Written ? QStringLiteral("written") : error};
                             },
                             &skip);
    ASSERT_TRUE(got.has_value() && skip.empty()) << skip;
    ASSERT_EQ(got->size(), 3) << got->join(u'#').left(2000).toStdString();
    EXPECT_TRUE((*got)[0].contains(QStringLiteral("最大文件大小"))) << (*got)[0].toStdString();
    EXPECT_FALSE(HasEnglish((*got)[0])) << (*got)[0].toStdString();
    EXPECT_EQ((*got)[1], QStringLiteral("old content"));
    EXPECT_EQ((*got)[2], QFileInfo(file).fileName());
  }
}

}  // namespace
