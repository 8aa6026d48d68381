// Reading a workbook away from the window: the child that parses an .xls is killed and
// reaped when the user gives up, the program's events run while it waits, and a
// cancel ends the reading with no rows.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <string_view>
#include <thread>

#include "app_support.h"
#include "child_processes.h"
#include "core/export/sheet_limits.h"
#include "core/export/spreadsheet_writer.h"
#include "core/import/child_stream.h"
#include "core/import/sheet_reader.h"
#include "import/xls_fixture.h"
#include "import/xlsx_fixture.h"
#include "prompt/prompt.h"

namespace {

// True when this process has no child left, running or dead and unreaped.
bool NoChildLeft() {
  int status = 0;
  return ::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

// Gives up as soon as anything has arrived from the child.
struct CancelOnData : WorkProgress {
  bool cancelled = false;
  void Begin(Stage, qint64) override {}
  void Step(qint64 done) override { cancelled = cancelled || done > 0; }
  bool Cancelled() override { return cancelled; }
};

constexpr int kSeconds = 30;  // a child left running would end the run as timed out

TEST(ChildStream, CancelKillsAndReapsTheChildAtOnce) {
  CancelOnData progress;
  const childstream::Options o{.cap = 1024, .seconds = kSeconds, .progress = &progress};
  QByteArray out;
  // The child announces itself and then never ends by itself.
  const auto end = childstream::Run(
      [](int fd) {
        (void)!::write(fd, "x", 1);
        for (;;) ::pause();
      },
      o, out, nullptr);
  EXPECT_EQ(end, childstream::End::Cancelled);
  EXPECT_EQ(out, "x");
  EXPECT_TRUE(NoChildLeft());
}

TEST(ChildStream, TheProgramsEventsRunWhileTheChildWorks) {
  // The child waits for a byte that only a zero-timer of this process sends: the
  // child can finish only if the events run during the wait.
  testsupport::EnsureApp("import_tests");
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  bool fired = false;
  QTimer::singleShot(0, [&] {
    fired = true;
    (void)!::write(gate[1], "g", 1);
  });
  NoProgress progress;
  const childstream::Options o{.cap = 1024, .seconds = kSeconds, .progress = &progress};
  QByteArray out;
  const auto end = childstream::Run(
      [&](int fd) {
        char c = 0;
        if (::read(gate[0], &c, 1) == 1) (void)!::write(fd, "done", 4);
      },
      o, out, nullptr);
  ::close(gate[0]);
  ::close(gate[1]);
  EXPECT_TRUE(fired);
  EXPECT_EQ(end, childstream::End::Finished);
  EXPECT_EQ(out, "done");
  EXPECT_TRUE(NoChildLeft());
}

struct LongRead : ::testing::Test {
  void SetUp() override { testsupport::EnsureApp("import_tests"); }
  QTemporaryDir dir;
  ScriptedPrompt prompt;

  QString Put(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
  }
};

TEST_F(LongRead, SheetClaimingEveryCellIsReadWithTheWindowAlive) {
  const QString path = Put(QStringLiteral("claims.xls"),
                           xlsfixture::ClaimingWholeSheet({"名称", "规格"}, {{"螺丝", "M3"}, {"螺母", "M4"}}));
  auto progress = prompt.Progress(QStringLiteral("导入数据"));
  SheetData out;
  QString error;
  ASSERT_TRUE(ReadFirstSheet(path, out, &error, SheetLimits(), progress.get())) << error.toStdString();
  EXPECT_EQ(out.rows, (std::vector<QStringList>{{"名称", "规格"}, {"螺丝", "M3"}, {"螺母", "M4"}}));
  EXPECT_EQ(prompt.stages, std::vector<WorkProgress::Stage>{WorkProgress::Stage::Reading});
  EXPECT_TRUE(NoChildLeft());
}

TEST_F(LongRead, CancelEndsTheReadingWithNoRows) {
  const struct {
    const char* what;
    QString name;
    QByteArray bytes;
  } cases[] = {
      {"xls read by a child", QStringLiteral("claims.xls"),
       xlsfixture::ClaimingWholeSheet({"名称"}, {{"螺丝"}})},
      {"xlsx read by a worker thread", QStringLiteral("book.xlsx"),
       xlsxfixture::BookZip(xlsxfixture::Book())},
  };
  for (const auto& c : cases) {
    prompt.cancelIn = WorkProgress::Stage::Reading;
    prompt.cancelAfter = 0;
    auto progress = prompt.Progress(QStringLiteral("导入数据"));
    SheetData out;
    out.rows = {{"left over"}};
    QString error;
    EXPECT_FALSE(ReadFirstSheet(Put(c.name, c.bytes), out, &error, SheetLimits(), progress.get())) << c.what;
    EXPECT_EQ(error, QString::fromUtf8(kReadCancelledMessage)) << c.what;
    EXPECT_TRUE(out.rows.empty()) << c.what;
    EXPECT_TRUE(NoChildLeft()) << c.what;
  }
}

// Watches a folder from a thread of its own; when a file whose name begins with prefix
// appears there, ends (Kill) or stops (Stop) this process's child at once, as a crash
// or a user's cancel would at that moment.
class AtFileInFolder {
 public:
  enum class Act { Nothing, Kill, Stop };
  AtFileInFolder(const QString& folder, const char* prefix, Act act)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), prefix_(prefix), act_(act) {
    ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_CREATE);
    watcher_ = std::thread([this] { Watch(); });
  }
  ~AtFileInFolder() {
    over_ = true;
    watcher_.join();
    ::close(fd_);
  }
  bool Acted() const { return acted_; }
  bool Stopped() const { return acted_ && act_ == Act::Stop; }

 private:
  void Watch() {
    bool seen = false;
    while (!over_ && !acted_) {
      pollfd p{fd_, POLLIN, 0};
      if (!seen) ::poll(&p, 1, 10);
      alignas(inotify_event) char buffer[4096];
      for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
        for (char* at = buffer; at < buffer + n;) {
          const auto* e = reinterpret_cast<const inotify_event*>(at);
          seen = seen || (e->len > 0 && std::string_view(e->name).starts_with(prefix_));
          at += sizeof(inotify_event) + e->len;
        }
      if (!seen || act_ == Act::Nothing) continue;
      // The file may be made before the child is started.
      for (pid_t c : childproc::Children()) {
        if (act_ == Act::Kill) ::kill(c, SIGKILL);
        if (act_ == Act::Stop) childproc::Stop(c);
        acted_ = true;
      }
    }
  }
  int fd_;
  const char* prefix_;
  Act act_;
  std::atomic<bool> over_{false}, acted_{false};
  std::thread watcher_;
};

// Gives up once the watcher stopped the child.
struct CancelWhenStopped : WorkProgress {
  const AtFileInFolder* watch = nullptr;
  void Begin(Stage, qint64) override {}
  void Step(qint64) override {}
  bool Cancelled() override { return watch && watch->Stopped(); }
};

// A workbook whose long shared string FreeXL could not follow is read from a copy the
// reading makes in the temporary folder: whether the child reads to the end, is
// killed (as when FreeXL crashes on the file) or is given up by the user while the
// copy is written or read, no copy is left.
TEST_F(LongRead, NoCopyOfTheWorkbookIsLeftHoweverTheChildEnds) {
  std::vector<QStringList> rows(20000);
  for (size_t r = 0; r < rows.size(); ++r)
    for (int c = 0; c < 6; ++c) rows[r] << QStringLiteral("文字%1-%2").arg(r).arg(c);
  rows[0][1] = QString(sheetlimits::kMaxCellText, QChar(u'长'));
  const QString book = dir.filePath(QStringLiteral("长文本.xls"));
  QString error;
  ASSERT_TRUE(WriteSpreadsheet(book, QStringLiteral("s"), {"1", "2", "3", "4", "5", "6"}, rows, &error))
      << error.toStdString();
  QTemporaryDir temp;
  const QByteArray oldTemp = qgetenv("TMPDIR");
  qputenv("TMPDIR", QFile::encodeName(temp.path()));
  const struct {
    const char* how;
    AtFileInFolder::Act act;
    const char* message;
  } cases[] = {
      {"read to the end", AtFileInFolder::Act::Nothing, nullptr},
      {"killed", AtFileInFolder::Act::Kill, "读取xls文件时出错"},
      {"cancelled", AtFileInFolder::Act::Stop, kReadCancelledMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    bool read = false;
    {
      AtFileInFolder watch(temp.path(), "tarvex-xls-", c.act);
      CancelWhenStopped progress;
      progress.watch = &watch;
      SheetData out;
      error.clear();
      read = ReadFirstSheet(book, out, &error, SheetLimits(), &progress);
      EXPECT_EQ(watch.Acted(), c.act != AtFileInFolder::Act::Nothing);
    }
    if (c.message) {
      EXPECT_FALSE(read);
      EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << error.toStdString();
    } else {
      EXPECT_TRUE(read) << error.toStdString();
    }
    EXPECT_TRUE(NoChildLeft());
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
  }
  if (oldTemp.isNull())
    qunsetenv("TMPDIR");
  else
    qputenv("TMPDIR", oldTemp);
}

}  // namespace
