// "取消" in the progress dialog of long work, given as the user gives it: through the
// X server (Xvfb) to the shown dialog, while the work waits for its child, at each
// stage. The child is stopped at the stage, so the stage lasts until the input is
// heard: an input left waiting for the next progress step would never be heard.
#include <gtest/gtest.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "core/export/export_grid.h"
#include "core/export/spreadsheet_writer.h"
#include "core/import/sheet_reader.h"
#include "progress_driver.h"
#include "x_delay.h"
#include "prompt/prompt.h"

namespace {

using xsession::CancelDriver;

// The X server for the whole program, started before the application object.
class XEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    display = xsession::Display::Start(&why);
    if (!display) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's own connection goes through it; the test's input goes direct.
    if (display) delay = xsession::EventDelay::Start(qgetenv("DISPLAY"), &delayWhy);
    static int argc = 1;
    static char arg0[] = "progress_x_tests";
    static char* argv[] = {arg0, nullptr};
    app = new QApplication(argc, argv);
  }
  void TearDown() override {
    delete app;
    delay.reset();
    display.reset();
  }
  std::unique_ptr<xsession::Display> display;
  std::unique_ptr<xsession::EventDelay> delay;
  QString why, delayWhy;
  QApplication* app = nullptr;
};

XEnvironment* const kX = static_cast<XEnvironment*>(::testing::AddGlobalTestEnvironment(new XEnvironment));

// Rows made up when asked for, so a long list costs no memory before it is written.
struct Rows : QAbstractTableModel {
  int rows = 0;
  void Resize(int n) {
    beginResetModel();
    rows = n;
    endResetModel();
  }
  int rowCount(const QModelIndex& = {}) const override { return rows; }
  int columnCount(const QModelIndex& = {}) const override { return 3; }
  QVariant data(const QModelIndex& i, int role) const override {
    if (role != Qt::DisplayRole) return {};
    return QStringLiteral("商品%1-%2").arg(i.row()).arg(i.column() * 7919 + i.row() % 1000);
  }
  QVariant headerData(int s, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return QStringLiteral("列%1").arg(s + 1);
  }
};

// The page the work starts from, with a button of its own the dialog must block.
struct Page {
  QWidget window;
  QPushButton* other = new QPushButton(QStringLiteral("导出Excel"), &window);
  QTableView* grid = new QTableView(&window);
  int otherClicks = 0;
  Page() {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(other);
    layout->addWidget(grid);
    window.setGeometry(0, 0, 900, 700);
    QObject::connect(other, &QPushButton::clicked, [this] { ++otherClicks; });
  }
  bool Show() {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowExposed(&window);
  }
};

struct ProgressCancelThroughX : ::testing::Test {
  void SetUp() override {
    if (!kX->display) GTEST_SKIP() << kX->why.toStdString();
    ASSERT_TRUE(page.Show());
  }
  void TearDown() override {
    if (kX->display) {
      EXPECT_TRUE(xsession::Children(kX->display->Server()).empty()) << "a child was left running";
    }
  }
  QStringList Files() const {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  }
  QTemporaryDir dir;
  Page page;
  xsession::RealProgressPrompt prompt;
};

const char* Name(CancelDriver::Input input) {
  switch (input) {
    case CancelDriver::Input::Click:
      return "取消 clicked";
    case CancelDriver::Input::Escape:
      return "Esc";
    case CancelDriver::Input::Close:
      return "closed";
  }
  return "";
}

// While the rows are written and while the finished sheet is packed (the child sends
// nothing then): each input ends the export, the dialog goes, no file and no
// temporary file is left, an old file of that name stays as it was, the child is
// gone, nothing more is said, and the page under the dialog never took a click.
TEST_F(ProgressCancelThroughX, EveryInputEndsTheExportAtEachStage) {
  Rows model;
  page.grid->setModel(&model);
  const QString file = dir.filePath(QStringLiteral("商品.xlsx"));
  {
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old content");
  }
  struct Stage {
    const char* name;
    CancelDriver::Freeze freeze;
    std::function<bool(const QProgressDialog&)> ready;
  };
  const Stage stages[] = {
      {"writing rows", CancelDriver::Freeze::AtStart, [](const QProgressDialog&) { return true; }},
      // Every row is written: the child packs the file, reporting nothing.
      {"packing", CancelDriver::Freeze::WhenReady,
       [](const QProgressDialog& d) { return d.maximum() > 0 && d.value() >= d.maximum() - 1; }},
  };
  for (const Stage& stage : stages) {
    for (auto input : {CancelDriver::Input::Click, CancelDriver::Input::Escape, CancelDriver::Input::Close}) {
      SCOPED_TRACE(std::string(stage.name) + ", " + Name(input));
      // The child may finish packing before it is stopped: a longer list then.
      bool done = false;
      for (int rows = 100000; !done && rows <= 800000; rows *= 2) {
        model.Resize(rows);
        CancelDriver driver(*kX->display, {input, stage.freeze, stage.ready});
        driver.beforeInput = [&] { kX->display->Click(page.other->mapToGlobal(page.other->rect().center())); };
        prompt.files = {file};
        prompt.shown.clear();
        driver.Start();
        ExportGridToExcel(page.grid, QStringLiteral("商品"));
        if (driver.Missed()) continue;
        done = true;
        EXPECT_FALSE(driver.TimedOut()) << "the input was never heard";
        EXPECT_TRUE(driver.ClosedByCancel());
        EXPECT_GE(driver.InputToClose(), 0);
        EXPECT_TRUE(prompt.Messages().isEmpty()) << prompt.Messages().join(u'|').toStdString();
        EXPECT_EQ(Files(), QStringList{QStringLiteral("商品.xlsx")});
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("old content"));
        // Whatever the dialog blocked stays blocked: it never reaches the page later.
        QCoreApplication::processEvents();
        EXPECT_EQ(page.otherClicks, 0);
      }
      EXPECT_TRUE(done) << "the child always finished before it could be stopped";
    }
  }
}

// Passes every call on to the dialog but its steps once the dialog shows: the reading
// then waits on its child or thread with nothing to report (as while FreeXL opens a
// large workbook), and only that wait itself can hear the click.
class NoStepsOnceShown : public WorkProgress {
 public:
  explicit NoStepsOnceShown(WorkProgress& dialog) : dialog_(dialog) {}
  void Begin(Stage stage, qint64 total) override { dialog_.Begin(stage, total); }
  void Step(qint64 done) override {
    if (!xsession::ShownProgress()) dialog_.Step(done);
  }
  bool Cancelled() override { return dialog_.Cancelled(); }
  bool TakesInput() override { return dialog_.TakesInput(); }
  bool CancelledBeforeCommit() override { return dialog_.CancelledBeforeCommit(); }
  void Finish() override { dialog_.Finish(); }

 private:
  WorkProgress& dialog_;
};

// Reading a file to import, away from the window (an .xls workbook in a child, an
// .xlsx one in a thread of its own): the click ends it with no rows. The child or the
// thread is held as soon as it is seen, and the reading steps no more once the dialog
// shows; a small machine may be through the whole file first, and is then given it
// again.
TEST_F(ProgressCancelThroughX, AClickEndsTheReadingOfAFile) {
  const QStringList headers{QStringLiteral("名称"), QStringLiteral("规格"), QStringLiteral("单位"),
                            QStringLiteral("产地"), QStringLiteral("条码"), QStringLiteral("备注")};
  std::vector<QStringList> rows(65000);
  for (size_t r = 0; r < rows.size(); ++r)
    for (int c = 0; c < headers.size(); ++c) rows[r] << QStringLiteral("文字%1-%2").arg(r).arg(c);
  for (const char* format : {"xls", "xlsx"}) {
    SCOPED_TRACE(format);
    const QString file = dir.filePath(QStringLiteral("导入.") + QLatin1String(format));
    QString error;
    ASSERT_TRUE(WriteSpreadsheet(file, QStringLiteral("s"), headers, rows, &error)) << error.toStdString();
    bool done = false;
    for (int attempt = 0; !done && attempt < 5; ++attempt) {
      CancelDriver::Plan plan{CancelDriver::Input::Click, CancelDriver::Freeze::AtStart};
      plan.inThread = QLatin1String(format) == QLatin1String("xlsx");
      CancelDriver driver(*kX->display, plan);
      driver.Start();
      const auto dialog = prompt.Progress(QStringLiteral("导入数据"));
      NoStepsOnceShown progress(*dialog);
      SheetData sheet;
      error.clear();
      const bool read = ReadFirstSheet(file, sheet, &error, SheetLimits(), &progress);
      progress.Finish();
      // Read before it could be held: the moment was missed.
      if (driver.Missed() || (read && !driver.Sent())) continue;
      done = true;
      EXPECT_FALSE(read);
      EXPECT_FALSE(driver.TimedOut()) << "the click was never heard";
      EXPECT_TRUE(driver.ClosedByCancel());
      EXPECT_TRUE(dialog->Cancelled());
      EXPECT_EQ(error, QString::fromUtf8(kReadCancelledMessage));
      EXPECT_TRUE(sheet.rows.empty());
    }
    EXPECT_TRUE(done) << "the reading always finished before it could be held";
  }
}

// The last moment before a result is made final: a click the window system already
// holds is taken, and the dialog is gone after it, so no later click can be. The
// server's events are held back on their way to the program, so the click is still
// in flight when the commit begins, as on a busy machine: a round trip to the server
// comes back before it, and only a wait for an event sent after it brings it in.
TEST_F(ProgressCancelThroughX, AClickJustBeforeTheEndIsTakenAndNoneAfterIt) {
  if (!kX->delay) GTEST_SKIP() << kX->delayWhy.toStdString();
  constexpr int kHoldMs = 200;
  for (bool click : {true, false}) {
    SCOPED_TRACE(click ? "clicked" : "not clicked");
    const auto progress = prompt.Progress(QStringLiteral("导出Excel"));
    progress->Begin(WorkProgress::Stage::Writing, 10);
    QDeadlineTimer deadline(30000);
    QProgressDialog* dialog = nullptr;
    while (!(dialog = xsession::ShownProgress()) && !deadline.hasExpired()) {
      progress->Step(1);
      QTest::qWait(5);
    }
    ASSERT_NE(dialog, nullptr);
    auto* button = dialog->findChild<QPushButton*>();
    const QPoint at = button->mapToGlobal(button->rect().center());
    // Sent and through the server, not yet handled by the program.
    kX->delay->Hold(kHoldMs);
    if (click) kX->display->Click(at);
    EXPECT_EQ(progress->CancelledBeforeCommit(), click);
    kX->delay->Hold(0);
    EXPECT_FALSE(dialog->isVisible());
  }
}

}  // namespace
