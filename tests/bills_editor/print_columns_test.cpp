// 字段配置 rebuilds the outbound template's table from the shown line fields; the bill
// printed through it keeps its row numbers, its totals and the amount in capitals,
// read back from the PDF the built print library writes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app_support.h"
#include "bills/editor/bill_editor.h"
#include "bills/editor/editor_windows.h"
#include "common/brevald_api.h"
#include "common/print_library.h"
#include "core/fieldcfg/field_config_logic.h"
#include "core/fieldcfg/tf_spbase_field_config.h"
#include "editor_fixture.h"
#include "pdf_user.h"
#include "prompt/prompt.h"
#include "test_tools.h"

using namespace bills;

namespace {

struct PdfWord {
  QString text;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Every word of the PDF's first page with its box (pdftotext -bbox).
std::vector<PdfWord> PdfWords(const QString& pdf) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                        QStringLiteral("1"), QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
  std::vector<PdfWord> out;
  if (!p.waitForFinished(20000)) return out;
  static const QRegularExpression word(QStringLiteral(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
  const QString html = QString::fromUtf8(p.readAllStandardOutput());
  for (auto it = word.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    out.push_back({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                   m.captured(4).toDouble()});
  }
  return out;
}

struct PrintColumnsTest : editortest::EditorDbTest {
  ScriptedPrompt prompt;
  Tsysmain settings;
  void SetUp() override {
    testsupport::EnsureApp("bills_editor_tests");
    settings.setjson = setjson;
    SQLite::Statement q(db->raw(), "SELECT s_mobck FROM jy_sys WHERE s_id = 1");
    ASSERT_TRUE(q.executeStep());
    settings.mobck = ojson::parse(q.getColumn(0).getString());
  }
  void TearDown() override { ResetBillEditorWindows(); }
};

}  // namespace

// A new user on a fresh database: 出库单 → 添加 → 字段配置, 字段1 shown and 单价 hidden
// → 确定, one line 2 x 3.5, 保存并打印 → 打印到文件. The 合计 row holds the quantity
// total and the amount total in their columns and the capitals before them, none
// drawn over another; 序号 heads its column and numbers the line.
TEST_F(PrintColumnsTest, RebuiltTablePrintsItsTotalsAndRowNumbers) {
  const QString bin = qEnvironmentVariable("TARVEX_BIN_DIR");
  if (bin.isEmpty()) GTEST_SKIP() << "TARVEX_BIN_DIR is not set (run through CTest)";
  SKIP_WITHOUT_TOOL("pdftotext");
  const QString library = bin + QStringLiteral("/" BREVALD_LIBRARY_FILE);
  billEditorWindows().printLibrary = [library](const common::PrintLibraryCall& call) {
    return common::CallPrintLibrary(call, library);
  };
  Tf_billedit w(WindowContext{*db, settings, nullptr, nullptr, [] { return QDate(2026, 12, 13); }}, OutboundSide());
  w.FormShow();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

  bool answered = false;
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<TF_spbase_field_config*>(QApplication::activeModalWidget());
    if (!d) return;
    for (const char* name : {"s_txt1", "s_price"}) {
      int row = 0;
      while (row < d->grid_s->rowCount() && d->grid_s->item(row, fieldcfg::kColName)->text() != name) ++row;
      d->grid_s->setFocus();
      d->grid_s->setCurrentCell(row, fieldcfg::kColVisible);
      QTest::keyClick(d->grid_s, Qt::Key_Space);
    }
    QTest::mouseClick(d->btn_ok, Qt::LeftButton);
    answered = true;
  });
  QTest::mouseClick(w.btnSet, Qt::LeftButton);
  ASSERT_TRUE(answered) << "the caption dialog opened";

  w.f_com->edit()->setText(QStringLiteral("甲公司"));
  auto type = [&w](const char* field, const char* text) {
    const int col = w.model->ColumnOf(QString::fromLatin1(field));
    ASSERT_GE(col, 0) << field;
    w.model->setData(w.model->index(0, col), QString::fromUtf8(text), Qt::EditRole);
  };
  type("s_spname", "矿泉水");
  type("s_number", "2");
  type("s_price", "3.5");
  type("s_txt1", "备注一");

  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("bill.pdf"));
  testtools::PdfPrintingUser user(pdf);
  w.btnSavePrintClick();
  EXPECT_TRUE(user.seen.isEmpty()) << user.seen.join(QLatin1Char(';')).toStdString();
  EXPECT_TRUE(prompt.shown.empty());

  const std::vector<PdfWord> words = PdfWords(pdf);
  ASSERT_FALSE(words.empty()) << "nothing printed";
  auto find = [&](const QString& text, double nearY = -1) -> const PdfWord* {
    for (const PdfWord& wd : words)
      if (wd.text == text && (nearY < 0 || std::abs((wd.y0 + wd.y1) / 2 - nearY) < 3)) return &wd;
    return nullptr;
  };
  const PdfWord* head = find(QStringLiteral("序号"));
  ASSERT_NE(head, nullptr) << "序号 is printed";
  const PdfWord* name = find(QStringLiteral("矿泉水"));
  ASSERT_NE(name, nullptr);
  const PdfWord* rowNo = find(QStringLiteral("1"), (name->y0 + name->y1) / 2);
  ASSERT_NE(rowNo, nullptr) << "the line is numbered";
  EXPECT_LT(rowNo->x1, name->x0);

  const PdfWord* capitals = find(QStringLiteral("合计大写:柒元整"));
  ASSERT_NE(capitals, nullptr);
  const double totalY = (capitals->y0 + capitals->y1) / 2;
  const PdfWord* quantity = find(QStringLiteral("2"), totalY);
  const PdfWord* amount = find(QStringLiteral("7.00"), totalY);
  ASSERT_NE(quantity, nullptr) << "the quantity total";
  ASSERT_NE(amount, nullptr) << "the amount total";
  // None under another: capitals, then the quantity, then the amount, apart.
  EXPECT_LT(capitals->x1, quantity->x0);
  EXPECT_LT(quantity->x1, amount->x0);
  // Each total stands in its own column: between the heads beside its own.
  const PdfWord* nameHead = find(QStringLiteral("商品名称"));
  const PdfWord* quantityHead = find(QStringLiteral("数量"));
  const PdfWord* amountHead = find(QStringLiteral("金额"));
  const PdfWord* fieldHead = find(QStringLiteral("字段"));  // 字段1, in two words
  ASSERT_TRUE(nameHead && quantityHead && amountHead && fieldHead) << [&] {
    QStringList all;
    for (const PdfWord& wd : words) all << wd.text;
    return all.join(QLatin1Char(' ')).toStdString();
  }();
  EXPECT_GT(quantity->x0, nameHead->x1);
  EXPECT_LT(quantity->x1, amountHead->x0);
  EXPECT_GT(amount->x0, quantityHead->x1);
  EXPECT_LT(amount->x1, fieldHead->x0);
  EXPECT_EQ(find(QStringLiteral("单价")), nullptr);
  EXPECT_NE(find(QStringLiteral("备注一")), nullptr);
}
