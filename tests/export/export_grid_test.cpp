// Exporting a list grid: which columns and texts reach the file, and what the user
// is told when there is nothing to export or the write fails.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include "app_support.h"
#include "core/export/export_grid.h"
#include "prompt/prompt.h"
#include "export/readers.h"

namespace {

// Registers a global environment that gtest sets up before the first test in this binary; the
// pointer is kept only so the registration runs at static initialisation.
const auto* const kQtApp = ::testing::AddGlobalTestEnvironment(new testsupport::AppEnvironment<>("export_tests"));

// The exact text that NothingToExportAsksForNoFile expects to be shown once for each of its three
// calls.
const QString kNoData = QStringLiteral("没有数据可以导出");

// The model has four columns, and the tests hide column 1 ("隐藏"). The "open" property is set to
// true because the export treats a model with "open" false as having nothing to export.
struct ExportGrid : ::testing::Test {
  QTemporaryDir dir;
  ScriptedPrompt prompt;
  QStandardItemModel model{0, 4};
  QTableView grid;

  void SetUp() override {
    model.setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("隐藏"), QStringLiteral("名称"),
                                     QStringLiteral("金额")});
    model.setProperty("open", true);
    grid.setModel(&model);
  }
  // Values go in as DisplayRole, so the export sees what the grid shows. A double such as 1e20
  // stays a number in the model.
  void AddRow(const QList<QVariant>& values) {
    QList<QStandardItem*> items;
    for (const auto& v : values) {
      auto* it = new QStandardItem;
      it->setData(v, Qt::DisplayRole);
      items << it;
    }
    model.appendRow(items);
  }
  // Collects the caption of each "save" prompt in order; the caption is the proposed file name.
  QStringList Saves() const {
    QStringList out;
    for (const auto& s : prompt.shown)
      if (s.kind == QLatin1String("save")) out << s.caption;  // the proposed file name
    return out;
  }
};

// Hiding column 1 and moving section 3 to the front gives the expected order 金额, 编号, 名称. The
// export follows the shown order, not the model's.
TEST_F(ExportGrid, VisibleColumnsInShownOrderWithDisplayedTexts) {
  AddRow({QStringLiteral("A001"), QStringLiteral("secret"), QStringLiteral("螺丝"), 12.5});
  AddRow({QStringLiteral("A002"), QStringLiteral("secret"), QString(), 1e20});
  AddRow({QStringLiteral("00123"), QStringLiteral("secret"), QStringLiteral("垫片"), 0.1});
  grid.setColumnHidden(1, true);
  grid.horizontalHeader()->moveSection(3, 0);  // 金额 shown first

  // Each format is exported once, and the save prompt is answered with the next queued file.
  for (const char* ext : {".xlsx", ".xls"}) {
    SCOPED_TRACE(ext);
    const QString file = dir.filePath(QStringLiteral("grid") + QString::fromLatin1(ext));
    prompt.files.push_back(file);
    ExportGridToExcel(&grid, QStringLiteral("商品列表"));
    EXPECT_TRUE(prompt.Messages().isEmpty()) << prompt.Messages().join(u'|').toStdString();

    const auto sheet = readback::Read(file);
    ASSERT_TRUE(sheet.ok) << sheet.error.toStdString();
    EXPECT_EQ(sheet.name, QStringLiteral("商品列表"));
    // nonText 0 means every cell is written as text. So 1e20 reads back as "100000000000000000000"
    // rather than in exponent form, and "00123" keeps its leading zeros.
    EXPECT_EQ(sheet.nonText, 0);
    const QStringList headers = {QStringLiteral("金额"), QStringLiteral("编号"), QStringLiteral("名称")};
    const std::vector<QStringList> rows = {
        {QStringLiteral("12.5"), QStringLiteral("A001"), QStringLiteral("螺丝")},
        {QStringLiteral("100000000000000000000"), QStringLiteral("A002"), QString()},
        {QStringLiteral("0.1"), QStringLiteral("00123"), QStringLiteral("垫片")},
    };
    EXPECT_TRUE(readback::SameCells(sheet.cells, readback::Expected(headers, rows)));
  }
  // The first prompt is the save dialog, titled 表格另存为, and it proposes the sheet title followed by
  // 14 digits.
  ASSERT_EQ(prompt.shown.front().kind, QStringLiteral("save"));
  EXPECT_EQ(prompt.shown.front().text, QStringLiteral("表格另存为"));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^商品列表\\d{14}$")).match(Saves().front()).hasMatch())
      << Saves().front().toStdString();
}

// A model that is open but has no rows still gives a file: one row holding the three visible
// headers, with the hidden column left out.
TEST_F(ExportGrid, OpenButEmptyWritesTheHeaderRowAlone) {
  grid.setColumnHidden(1, true);
  const QString file = dir.filePath(QStringLiteral("empty.xls"));
  prompt.files.push_back(file);
  ExportGridToExcel(&grid, QStringLiteral("出库单"));
  const auto sheet = readback::Read(file);
  ASSERT_TRUE(sheet.ok) << sheet.error.toStdString();
  EXPECT_EQ(sheet.rows, 1);
  EXPECT_TRUE(readback::SameCells(
      sheet.cells, readback::Expected({QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("金额")}, {})));
}

// Three ways to have nothing to export are tried: a model marked not open, a null grid and a view
// without a model. Each shows kNoData and none opens a save dialog, so Count is 3 and Saves stays
// empty.
TEST_F(ExportGrid, NothingToExportAsksForNoFile) {
  model.setProperty("open", false);
  ExportGridToExcel(&grid, QStringLiteral("t"));
  ExportGridToExcel(nullptr, QStringLiteral("t"));
  QTableView noModel;
  ExportGridToExcel(&noModel, QStringLiteral("t"));
  EXPECT_EQ(prompt.Count(kNoData), 3);
  EXPECT_TRUE(Saves().isEmpty());
}

TEST_F(ExportGrid, CancelDoesNothingAndAFailedWriteIsShown) {
  AddRow({QStringLiteral("A001"), QString(), QStringLiteral("螺丝"), 1});
  // With no file queued, the save dialog counts as cancelled: no message appears and the folder
  // stays empty. The "/" in the title becomes "_" in the proposed name.
  ExportGridToExcel(&grid, QStringLiteral("入库/出库"));  // no answer queued: cancelled
  EXPECT_TRUE(prompt.Messages().isEmpty());
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
  // A title is never a path in the proposed name.
  EXPECT_TRUE(Saves().front().startsWith(QStringLiteral("入库_出库")));

  // The folder "missing" does not exist, so the write fails. Exactly one message starting with
  // 导出失败： is shown, no file appears, and the grid's updates are enabled again afterwards.
  const QString file = dir.filePath(QStringLiteral("missing/out.xlsx"));
  prompt.files.push_back(file);
  ExportGridToExcel(&grid, QStringLiteral("t"));
  ASSERT_EQ(prompt.Messages().size(), 1);
  EXPECT_TRUE(prompt.Messages().front().startsWith(QStringLiteral("导出失败："))) << prompt.Messages().front().toStdString();
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_TRUE(grid.updatesEnabled());
}

// "取消" in the progress ends the export with no file and no half a file, also when one
// of that name was there before (it stays as it was), and says nothing more: pressed
// while the rows are written, and at the last moment, as the finished file is about to
// get its name.
TEST_F(ExportGrid, CancelLeavesNoFileAndAnOldOneAsItWas) {
  // The 5000 rows give the writing stage rows to be cancelled in.
  for (int r = 0; r < 5000; ++r) AddRow({QString::number(r), QString(), QStringLiteral("名称%1").arg(r), r});
  for (bool atCommit : {false, true}) {
    SCOPED_TRACE(atCommit ? "at the end" : "while writing");
    // While writing, the cancel comes at the first progress report of the Writing stage
    // (cancelAfter 0). At the end, no stage is cancelled, and cancelAtCommit cancels just before
    // the finished file takes its name.
    prompt.cancelIn = atCommit ? std::nullopt : std::optional(WorkProgress::Stage::Writing);
    prompt.cancelAfter = 0;
    prompt.cancelAtCommit = atCommit;
    prompt.stages.clear();
    for (const char* ext : {".xlsx", ".xls"}) {
      SCOPED_TRACE(ext);
      const QString fresh = dir.filePath(QStringLiteral("fresh") + QString::fromLatin1(ext));
      const QString old = dir.filePath(QStringLiteral("old") + QString::fromLatin1(ext));
      {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old content");
      }
      // Two exports are done per format: the first goes to a new name, the second over an existing
      // file that must keep "old content".
      prompt.files = {fresh, old};
      ExportGridToExcel(&grid, QStringLiteral("t"));
      ExportGridToExcel(&grid, QStringLiteral("t"));
      EXPECT_FALSE(QFile::exists(fresh));
      QFile f(old);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_EQ(f.readAll(), QByteArray("old content"));
      f.close();
      EXPECT_TRUE(f.remove());
    }
    EXPECT_TRUE(prompt.Messages().isEmpty()) << prompt.Messages().join(u'|').toStdString();
    // Stages are cleared each round. Two formats times two exports record four Writing stages, and
    // no stage after Writing appears.
    EXPECT_EQ(prompt.stages, std::vector<WorkProgress::Stage>(4, WorkProgress::Stage::Writing));
    // Once the old file is removed the folder must be empty, hidden files included, so no
    // temporary file is left behind.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
  }
}

// Rows as many as the format holds (with the header row) go; one more is refused
// before a single cell is read, and nothing is written.
TEST(ExportGridSize, AListLongerThanTheFormatIsRefusedBeforeAnyRowIsRead) {
  // The model counts every data() call, so the test can show that the row limit is checked before
  // any cell is read.
  struct Rows : QAbstractTableModel {
    int rows = 0;
    mutable int reads = 0;
    int rowCount(const QModelIndex& = {}) const override { return rows; }
    int columnCount(const QModelIndex& = {}) const override { return 2; }
    QVariant data(const QModelIndex&, int) const override {
      ++reads;
      return QStringLiteral("x");
    }
  };
  struct Case {
    const char* ext;
    int rows;
    const char* message;
  } cases[] = {
      {".xls", 65536, "导出失败：表格共65537行（含标题行），.xls 文件最多只能保存65536行，请改存为 .xlsx 文件"},
      {".xlsx", 1048576, "导出失败：表格共1048577行（含标题行），.xlsx 文件最多只能保存1048576行"},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ext);
    ScriptedPrompt prompt;
    Rows model;
    model.rows = c.rows;
    QTableView grid;
    grid.setModel(&model);
    const QString file = dir.filePath(QStringLiteral("big") + QString::fromLatin1(c.ext));
    prompt.files.push_back(file);
    ExportGridToExcel(&grid, QStringLiteral("t"));
    EXPECT_EQ(prompt.Messages(), QStringList{QString::fromUtf8(c.message)});
    // A refused export reads no cell, reports no progress stage and creates no file.
    EXPECT_EQ(model.reads, 0);
    EXPECT_TRUE(prompt.stages.empty());
    EXPECT_FALSE(QFile::exists(file));
  }
}

}  // namespace
