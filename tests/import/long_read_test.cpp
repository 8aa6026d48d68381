// Reading a workbook away from the window: the child that parses an .xls is killed and
// reaped when the user gives up, the program's events run while it waits, and a
// cancel ends the reading with no rows.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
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

// Watches a folder from a thread of its own and counts the files made there; once
// this process has a child, ends it (Kill, as a user's kill or the system short of
// memory does) or stops it (Stop, which a user's cancel then ends).
class AtChild {
 public:
  enum class Act { Nothing, Kill, Stop };
  AtChild(const QString& folder, Act act) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), act_(act) {
    ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO);
    watcher_ = std::thread([this] { Watch(); });
  }
  ~AtChild() {
    over_ = true;
    watcher_.join();
    ::close(fd_);
  }
  bool Acted() const { return acted_; }
  bool Stopped() const { return acted_ && act_ == Act::Stop; }
  int Made() const { return made_; }

 private:
  void Count() {
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
      for (char* at = buffer; at < buffer + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(at);
        if (e->len > 0) ++made_;
        at += sizeof(inotify_event) + e->len;
      }
  }
  void Watch() {
    while (!over_) {
      pollfd p{fd_, POLLIN, 0};
      ::poll(&p, 1, 5);
      Count();
      if (acted_ || act_ == Act::Nothing) continue;
      for (pid_t c : childproc::Children()) {
        if (act_ == Act::Kill) ::kill(c, SIGKILL);
        if (act_ == Act::Stop) childproc::Stop(c);
        acted_ = true;
      }
    }
    Count();
  }
  int fd_;
  Act act_;
  std::atomic<bool> over_{false}, acted_{false};
  std::atomic<int> made_{0};
  std::thread watcher_;
};

// Gives up once the watcher stopped the child.
struct CancelWhenStopped : WorkProgress {
  const AtChild* watch = nullptr;
  void Begin(Stage, qint64) override {}
  void Step(qint64) override {}
  bool Cancelled() override { return watch && watch->Stopped(); }
};

// A workbook whose long shared strings FreeXL cannot follow is read from a copy.
struct LongTextBook : LongRead {
  QTemporaryDir temp;
  QByteArray oldTemp;
  QString book;
  void SetUp() override {
    LongRead::SetUp();
    std::vector<QStringList> rows(20000);
    for (size_t r = 0; r < rows.size(); ++r)
      for (int c = 0; c < 6; ++c) rows[r] << QStringLiteral("文字%1-%2").arg(r).arg(c);
    rows[0][1] = QString(sheetlimits::kMaxCellText, QChar(u'长'));
    book = dir.filePath(QStringLiteral("长文本.xls"));
    QString error;
    ASSERT_TRUE(WriteSpreadsheet(book, QStringLiteral("s"), {"1", "2", "3", "4", "5", "6"}, rows, &error))
        << error.toStdString();
    oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
  }
  void TearDown() override {
    if (oldTemp.isNull())
      qunsetenv("TMPDIR");
    else
      qputenv("TMPDIR", oldTemp);
  }
  QStringList TempFiles() const { return QDir(temp.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
};

// The copy has no name in the temporary folder at any moment, whether the child reads
// to the end, is killed from outside or is given up by the user. A child killed from
// outside is no fault of the file: the message says the reading stopped, and the same
// file then reads.
TEST_F(LongTextBook, NoCopyOfTheWorkbookIsNamedAndAKilledChildDoesNotBlameTheFile) {
  const struct {
    const char* how;
    AtChild::Act act;
    const char* message;
  } cases[] = {
      {"read to the end", AtChild::Act::Nothing, nullptr},
      {"killed", AtChild::Act::Kill, "读取xls文件时意外中断，文件本身可能完好，请重试"},
      {"cancelled", AtChild::Act::Stop, kReadCancelledMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    bool read = false;
    QString error;
    int made = 0;
    {
      AtChild watch(temp.path(), c.act);
      CancelWhenStopped progress;
      progress.watch = &watch;
      SheetData out;
      read = ReadFirstSheet(book, out, &error, SheetLimits(), &progress);
      EXPECT_EQ(watch.Acted(), c.act != AtChild::Act::Nothing);
      made = watch.Made();
    }
    if (c.message) {
      EXPECT_FALSE(read);
      EXPECT_EQ(error, QString::fromUtf8(c.message));
    } else {
      EXPECT_TRUE(read) << error.toStdString();
    }
    EXPECT_TRUE(NoChildLeft());
    EXPECT_EQ(made, 0) << "files named in the temporary folder during the reading";
    EXPECT_EQ(TempFiles(), QStringList());
  }
  SheetData again;
  QString error;
  EXPECT_TRUE(ReadFirstSheet(book, again, &error, SheetLimits(), nullptr)) << error.toStdString();
}

// The program itself killed while its child reads the workbook (the system short of
// memory, a user's kill): nothing of the workbook stays in the temporary folder.
TEST_F(LongTextBook, NothingStaysWhenTheProgramDiesDuringTheReading) {
  const pid_t program = ::fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    SheetData out;
    QString error;
    ReadFirstSheet(book, out, &error, SheetLimits(), nullptr);
    ::_exit(0);
  }
  // The reading child of that program: a process whose parent it is.
  pid_t reader = 0;
  QDeadlineTimer deadline(20000);
  while (!reader && !deadline.hasExpired()) {
    for (const QString& e : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      bool number = false;
      const pid_t pid = pid_t(e.toInt(&number));
      if (!number) continue;
      QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
      if (!stat.open(QIODevice::ReadOnly)) continue;
      const QByteArray line = stat.readAll();
      const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
      if (rest.size() > 1 && rest[1].toInt() == program) reader = pid;
    }
  }
  ASSERT_NE(reader, 0) << "the program started no reading child";
  ::kill(program, SIGKILL);
  int status = 0;
  ::waitpid(program, &status, 0);
  // The reading child goes too once its reader is gone (its writes meet a closed pipe),
  // or at its own alarm; the copy goes with the last process that holds it.
  ::kill(reader, SIGKILL);
  while (childproc::StateOf(reader) != 0 && !deadline.hasExpired()) QThread::msleep(5);
  EXPECT_EQ(TempFiles(), QStringList());
}

// Copies an earlier version left behind are removed at start; other files stay.
TEST_F(LongTextBook, CopiesAnEarlierRunLeftAreRemovedAtStart) {
  for (const char* name : {"tarvex-xls-a1B2c3", "tarvex-xls-Zz9900", "other.xls"}) {
    QFile f(temp.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("copy");
  }
  RemoveStaleXlsCopies();
  EXPECT_EQ(TempFiles(), QStringList{QStringLiteral("other.xls")});
}

}  // namespace
