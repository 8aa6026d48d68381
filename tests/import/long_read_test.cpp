// Reading a workbook away from the window: the child that parses an .xls is killed and
// reaped when the user gives up, the program's events run while it waits, and a
// cancel ends the reading with no rows.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>

#include "app_support.h"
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

}  // namespace
