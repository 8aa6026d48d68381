// What the product and partner imports make of awkward files: long cells, a table that
// does not start in column A, a file that is no workbook.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/partners/partner_logic.h"
#include "core/products/product_logic.h"
#include "core/test_support.h"
#include "prompt/prompt.h"
#include "import/xls_fixture.h"
#include "import/xlsx_fixture.h"
#include "qt_text.h"

namespace {

using namespace xlsxfixture;


// A sheet of inline strings; row r of cells starts at column firstColumn (0 = A).
QByteArray Workbook(const std::vector<QStringList>& rows, int firstColumn = 0) {
  QByteArray xml;
  for (size_t r = 0; r < rows.size(); ++r) {
    xml += "<row r=\"" + QByteArray::number(qulonglong(r + 1)) + "\">";
    for (int c = 0; c < rows[r].size(); ++c) {
      const QByteArray ref = QByteArray(1, char('A' + firstColumn + c)) + QByteArray::number(qulonglong(r + 1));
      xml += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + rows[r][c].toHtmlEscaped().toUtf8() + "</t></is></c>";
    }
    xml += "</row>";
  }
  Book b;
  b.sheet = SheetXml(xml);
  return BookZip(b);
}

struct ImportFaults : ::testing::Test {
  std::unique_ptr<Db> db = testsupport::MemoryDb();
  QTemporaryDir dir;
  ScriptedPrompt prompt;

  QString Put(const QByteArray& bytes, const QString& name = QStringLiteral("in.xlsx")) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
  }
  std::optional<ojson> Config() {
    return ojson::parse(db->raw().execAndGet("SELECT s_setjson FROM jy_sys WHERE s_id = 1").getString());
  }
  // The message the user is shown.
  QString ImportProducts(const QString& path) {
    products::ProductStore store(*db);
    std::vector<GridColumn> candidates;
    for (const auto& c : products::ListColumns(Config(), store.Columns()))
      if (c.field != "s_id") candidates.push_back(c);
    auto progress = prompt.Progress(QStringLiteral("导入数据"));
    return products::ImportProductsFile(*db, path, candidates, progress.get()).message;
  }
  QString ImportPartners(const QString& path) {
    const ojson cfg = {{"cktitles", ojson::array({{{"title", "客户名称"}, {"name", "f_com"}},
                                                  {{"title", "备注"}, {"name", "f_txt1"}}})}};
    PartnerLogic ck(*db, "ck");
    ck.Import(path, ck.ListColumns(PartnerLogic::SideFields(cfg, "ck")), prompt);
    return prompt.Messages().join(QLatin1Char('\n'));
  }
  // name|length of the other text, of every stored row.
  QStringList Stored(const char* sql) {
    SQLite::Statement q(db->raw(), sql);
    QStringList out;
    while (q.executeStep())
      out << QString::fromStdString(q.getColumn(0).getString()) + "|" +
                 QString::number(QString::fromStdString(q.getColumn(1).getString()).size());
    return out;
  }
};

TEST_F(ImportFaults, AwkwardFilesAreImportedWholeOrRefusedWithAReason) {
  const QString longText(40000, QChar(u'长'));
  const QString tooLong(importer::kMaxCellChars + 1, QChar(u'x'));
  const char* productRows = "SELECT s_spname, s_txt1 FROM jy_spbase ORDER BY s_id";
  const char* partnerRows = "SELECT f_com, f_txt1 FROM jy_company WHERE f_type = 'ck' ORDER BY f_id";
  enum Kind { Product, Partner };
  const struct {
    const char* what;
    Kind kind;
    QByteArray file;
    QString message;
    QStringList stored;
  } cases[] = {
      {"product cell above the sheet's 32,767 characters is kept whole", Product,
       Workbook({{"商品名称", "s_txt1"}, {"长", longText}, {"短", "1"}}),
       U("导入完成！\n成功导入：2 条记录\n失败：0 条记录"), {U("长|40000"), U("短|1")}},
      {"product cell above the cap refuses its row with the reason", Product,
       Workbook({{"商品名称", "s_txt1"}, {"大", tooLong}, {"短", "1"}}),
       U("导入完成！\n成功导入：1 条记录\n失败：1 条记录\n第 1 行：第 2 列的文字超过 1000000 个字符，该行未导入"),
       {U("短|1")}},
      {"product table starting in column B", Product,
       Workbook({{"商品名称", "s_txt1"}, {"甲", "a"}, {"", "only spec"}, {"乙", "bb"}}, 1),
       U("导入完成！\n成功导入：2 条记录\n失败：0 条记录"), {U("甲|1"), U("乙|2")}},
      {"partner cell above the sheet's limit is kept whole", Partner,
       Workbook({{"客户名称", "备注"}, {"长", longText}}), U("数据导入完成！共导入 1 条记录。"), {U("长|40000")}},
      {"partner cell above the cap refuses its row with the reason", Partner,
       Workbook({{"客户名称", "备注"}, {"大", tooLong}, {"短", "1"}}),
       U("导入第 1 行数据时出错：第 2 列的文字超过 1000000 个字符，该行未导入\n数据导入完成！共导入 1 条记录。"),
       {U("短|1")}},
      {"partner table starting in column C", Partner, Workbook({{"客户名称", "备注"}, {"丙", "c"}}, 2),
       U("数据导入完成！共导入 1 条记录。"), {U("丙|1")}},
      {"product workbook without a worksheet", Product, Zip({{"readme.txt", "hello"}}), U("无法读取Excel工作表！"), {}},
      {"partner file that is no workbook", Partner, QByteArray("not a workbook"),
       U("Excel文件中没有找到工作表！"), {}},
      {"partner workbook without a worksheet", Partner, Zip({{"readme.txt", "hello"}}),
       U("Excel文件中没有找到工作表！"), {}},
  };
  for (const auto& c : cases) {
    db->Exec("DELETE FROM jy_spbase; DELETE FROM jy_company;");
    prompt.shown.clear();
    const QString path = Put(c.file);
    if (c.kind == Product) {
      EXPECT_EQ(ImportProducts(path), c.message) << c.what;
      EXPECT_EQ(Stored(productRows), c.stored) << c.what;
    } else {
      EXPECT_EQ(ImportPartners(path), c.message) << c.what;
      EXPECT_EQ(Stored(partnerRows), c.stored) << c.what;
    }
  }
}

TEST_F(ImportFaults, CancelWhileReadingImportsNothingCancelWhileInsertingSaysHowManyLanded) {
  // Read by a child that walks every cell the file claims: long enough to be given up.
  const QString products = Put(xlsfixture::ClaimingWholeSheet({"商品名称", "s_txt1"}, {{"甲", "1"}, {"乙", "2"}, {"丙", "3"}}),
                               QStringLiteral("products.xls"));
  const QString partners = Put(xlsfixture::ClaimingWholeSheet({"客户名称", "备注"}, {{"甲", "1"}, {"乙", "2"}, {"丙", "3"}}),
                               QStringLiteral("partners.xls"));
  const char* productRows = "SELECT s_spname, s_txt1 FROM jy_spbase ORDER BY s_id";
  const char* partnerRows = "SELECT f_com, f_txt1 FROM jy_company WHERE f_type = 'ck' ORDER BY f_id";
  using Stage = WorkProgress::Stage;
  const struct {
    const char* what;
    bool product;
    Stage stage;
    QString message;
    QStringList stored;
  } cases[] = {
      {"product file given up while read", true, Stage::Reading, QString(), {}},
      {"product rows stopped after two", true, Stage::Inserting,
       U("导入已取消！\n成功导入：2 条记录\n失败：0 条记录"), {U("甲|1"), U("乙|1")}},
      {"partner file given up while read", false, Stage::Reading, QString(), {}},
      {"partner rows stopped after two", false, Stage::Inserting, U("数据导入已取消！共导入 2 条记录。"),
       {U("甲|1"), U("乙|1")}},
  };
  for (const auto& c : cases) {
    db->Exec("DELETE FROM jy_spbase; DELETE FROM jy_company;");
    prompt.shown.clear();
    prompt.stages.clear();
    prompt.cancelIn = c.stage;
    prompt.cancelAfter = c.stage == Stage::Reading ? 0 : 2;
    if (c.product) {
      EXPECT_EQ(ImportProducts(products), c.message) << c.what;
      EXPECT_EQ(Stored(productRows), c.stored) << c.what;
    } else {
      EXPECT_EQ(ImportPartners(partners), c.message) << c.what;
      EXPECT_EQ(Stored(partnerRows), c.stored) << c.what;
    }
    EXPECT_EQ(prompt.stages.back(), c.stage) << c.what;
    EXPECT_TRUE(sqlite3_get_autocommit(db->raw().getHandle())) << c.what;
  }
}

}  // namespace
