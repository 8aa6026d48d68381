// What the product and partner imports make of awkward files: long cells, a table that
// does not start in column A, a file that is no workbook.
#include <gtest/gtest.h>
#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/partners/partner_logic.h"
#include "core/products/product_logic.h"
#include "core/test_support.h"
#include "import/fail_as.h"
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
    // Rows are numbered from 1, as spreadsheet references are.
    xml += "<row r=\"" + QByteArray::number(qulonglong(r + 1)) + "\">";
    for (int c = 0; c < rows[r].size(); ++c) {
      // The column is a single character 'A' + firstColumn + c, so only columns A to Z can be
      // produced. For example, firstColumn 1, c 1 and r 0 give the reference C1.
      const QByteArray ref = QByteArray(1, char('A' + firstColumn + c)) + QByteArray::number(qulonglong(r + 1));
      // toHtmlEscaped keeps <, > and & in cell text from breaking the XML. An empty string still
      // yields a cell, with an empty <t></t>, which the skipped-name cases rely on.
      xml += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + rows[r][c].toHtmlEscaped().toUtf8() + "</t></is></c>";
    }
    xml += "</row>";
  }
  // Only the sheet of the Book is filled in before it is zipped.
  Book b;
  b.sheet = SheetXml(xml);
  return BookZip(b);
}

// Notes, for every message, whether a progress dialog was still up when it showed.
class WatchingPrompt : public ScriptedPrompt {
 public:
  // One entry per Message call. An entry is true when at least one wrapped progress was still
  // unfinished at that moment.
  std::vector<bool> progressUp;  // one per message
  void Message(const QString& text, const QString& caption, Icon icon) override {
    // The state is recorded before forwarding, so it reflects the dialog at the moment the message
    // is raised.
    progressUp.push_back(open_ > 0);
    ScriptedPrompt::Message(text, caption, icon);
  }
  std::unique_ptr<WorkProgress> Progress(const QString& title) override {
    // Every progress handed out is wrapped, so open_ counts the live ones.
    return std::make_unique<Watched>(*this, ScriptedPrompt::Progress(title));
  }

 private:
  struct Watched : WorkProgress {
    Watched(WatchingPrompt& p, std::unique_ptr<WorkProgress> inner) : p(p), inner(std::move(inner)) { ++p.open_; }
    // A progress dropped at scope end without Finish still closes, so open_ falls when the import
    // lets its progress go.
    ~Watched() override { Finish(); }
    void Begin(Stage s, qint64 total) override { inner->Begin(s, total); }
    void Step(qint64 done) override { inner->Step(done); }
    bool Cancelled() override { return inner->Cancelled(); }
    void Finish() override {
      // The finished flag keeps an explicit Finish followed by the destructor's Finish from
      // counting down twice.
      if (!finished) --p.open_;
      finished = true;
    }
    WatchingPrompt& p;
    std::unique_ptr<WorkProgress> inner;
    bool finished = false;
  };
  // The number of wrapped progresses created and not yet finished.
  int open_ = 0;
};

// Each test gets a fresh in-memory database, a temporary folder and one prompt that serves every
// import in the test. Loops therefore reset the tables and the prompt's lists between cases.
struct ImportFaults : ::testing::Test {
  std::unique_ptr<Db> db = testsupport::MemoryDb();
  QTemporaryDir dir;
  WatchingPrompt prompt;

  // Writes bytes to name in the temporary folder, replacing any earlier file of that name, and
  // returns the path. The cases of one loop all reuse the same default name.
  QString Put(const QByteArray& bytes, const QString& name = QStringLiteral("in.xlsx")) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
  }
  std::optional<ojson> Config() {
    // The settings are the JSON stored in row 1 of jy_sys. They choose which product columns are
    // listed.
    return ojson::parse(db->raw().execAndGet("SELECT s_setjson FROM jy_sys WHERE s_id = 1").getString());
  }
  // The message the user is shown.
  QString ImportProducts(const QString& path) {
    products::ProductStore store(*db);
    std::vector<GridColumn> candidates;
    // Every listed product column except the key s_id is offered as an import target.
    for (const auto& c : products::ListColumns(Config(), store.Columns()))
      if (c.field != "s_id") candidates.push_back(c);
    auto progress = prompt.Progress(QStringLiteral("导入数据"));
    return products::ImportProductsFile(*db, path, candidates, progress.get()).message;
  }
  QString ImportPartners(const QString& path) {
    // A minimal configuration mapping the titles 客户名称 and 备注 to f_com and f_txt1. Partner sheets
    // must use exactly these headers to map.
    const ojson cfg = {{"cktitles", ojson::array({{{"title", "客户名称"}, {"name", "f_com"}},
                                                  {{"title", "备注"}, {"name", "f_txt1"}}})}};
    PartnerLogic ck(*db, "ck");
    // The partner import reports through the prompt rather than returning text. The result is
    // therefore every message shown so far, joined by newlines, which is why callers clear
    // prompt.shown first.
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
  // Longer than the sheet's 32,767 that the first case names, but below the cap, which the
  // expected messages give as 1000000.
  const QString longText(40000, QChar(u'长'));
  // One character past the cap, the shortest text that must be refused.
  const QString tooLong(importer::kMaxCellChars + 1, QChar(u'x'));
  const char* productRows = "SELECT s_spname, s_txt1 FROM jy_spbase ORDER BY s_id";
  const char* partnerRows = "SELECT f_com, f_txt1 FROM jy_company WHERE f_type = 'ck' ORDER BY f_id";
  enum Kind { Product, Partner };
  // Row numbers in the expected messages count data rows below the header from 1. In the partner
  // skip case, '' is row 2 and ' ' is row 4, so a name of only spaces counts as empty, while the
  // wholly empty last row is dropped without mention.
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
      {"product table starting in column B, a row without its name is skipped and named", Product,
       Workbook({{"商品名称", "s_txt1"}, {"甲", "a"}, {"", "only spec"}, {"乙", "bb"}, {"", ""}}, 1),
       U("导入完成！\n成功导入：2 条记录\n失败：0 条记录\n跳过 1 行：第2行 商品名称为空"), {U("甲|1"), U("乙|2")}},
      {"partner rows without a name are skipped and named, not stored nameless", Partner,
       Workbook({{"客户名称", "备注"}, {"甲", "a"}, {"", "no name"}, {"乙", "bb"}, {" ", "x"}, {"", ""}}),
       U("数据导入完成！共导入 2 条记录。\n跳过 2 行：第2行 客户名称为空；第4行 客户名称为空"), {U("甲|1"), U("乙|2")}},
      {"partner cell above the sheet's limit is kept whole", Partner,
       Workbook({{"客户名称", "备注"}, {"长", longText}}), U("数据导入完成！共导入 1 条记录。"), {U("长|40000")}},
      {"partner cell above the cap refuses its row with the reason", Partner,
       Workbook({{"客户名称", "备注"}, {"大", tooLong}, {"短", "1"}}),
       U("导入第 1 行数据时出错：第 2 列的文字超过 1000000 个字符，该行未导入\n数据导入完成！共导入 1 条记录。"),
       {U("短|1")}},
      {"partner table starting in column C", Partner, Workbook({{"客户名称", "备注"}, {"丙", "c"}}, 2),
       U("数据导入完成！共导入 1 条记录。"), {U("丙|1")}},
      {"product workbook without a worksheet", Product, Zip({{"readme.txt", "hello"}}), U("无法读取Excel工作表！"), {}},
      {"partner workbook without a worksheet", Partner, Zip({{"readme.txt", "hello"}}),
       U("Excel文件中没有找到工作表！"), {}},
  };
  for (const auto& c : cases) {
    // The tables and messages outlive each case, so both are reset before each one.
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

TEST_F(ImportFaults, CancelWhileReadingOrWhileRowsAreWrittenImportsNothing) {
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
      {"product rows stopped after two", true, Stage::Inserting, U("导入已取消，没有导入任何记录"), {}},
      {"partner file given up while read", false, Stage::Reading, QString(), {}},
      {"partner rows stopped after two", false, Stage::Inserting, U("导入已取消，没有导入任何记录"), {}},
  };
  for (const auto& c : cases) {
    // The tables hold records of their own: a cancel leaves them as they were.
    db->Exec("DELETE FROM jy_spbase; DELETE FROM jy_company;");
    db->Exec("INSERT INTO jy_spbase (s_spname, s_txt1) VALUES ('旧', 'old')");
    db->Exec("INSERT INTO jy_company (f_type, f_com, f_txt1) VALUES ('ck', '旧', 'old')");
    // The single seeded row is read back first; every case expects it unchanged with nothing
    // added, since stored is empty throughout.
    const QStringList before = Stored(c.product ? productRows : partnerRows);
    prompt.shown.clear();
    prompt.stages.clear();
    prompt.cancelIn = c.stage;
    // Reading is cancelled with a count of 0 and Inserting with 2, which the case names describe
    // as being given up while read and stopped after two rows.
    prompt.cancelAfter = c.stage == Stage::Reading ? 0 : 2;
    if (c.product) {
      EXPECT_EQ(ImportProducts(products), c.message) << c.what;
      EXPECT_EQ(Stored(productRows), before + c.stored) << c.what;
    } else {
      EXPECT_EQ(ImportPartners(partners), c.message) << c.what;
      EXPECT_EQ(Stored(partnerRows), before + c.stored) << c.what;
    }
    // The last stage begun must be the one cancelled in, so nothing went on to a later stage after
    // the cancel.
    EXPECT_EQ(prompt.stages.back(), c.stage) << c.what;
    // Autocommit is on again only when no transaction is left open, whether the stop came while
    // reading or after rows were inserted.
    EXPECT_TRUE(sqlite3_get_autocommit(db->raw().getHandle())) << c.what;
  }
}

TEST_F(ImportFaults, AFileTheReaderRefusesGivesItsReasonWithTheErrorIcon) {
  // Row two million lies past the sheet's last row.
  Book beyond;
  beyond.sheet = SheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>客户名称</t></is></c></row>"
                          "<row r=\"2000000\"><c r=\"A2000000\" t=\"inlineStr\"><is><t>x</t></is></c></row>");
  // A valid two-row .xls built in memory. Only its first half is used, as the truncated file.
  const QByteArray xls = biff8::BuildCompoundFile(
      biff8::BuildWorkbookStream(QStringLiteral("Sheet1"), {U("客户名称")}, {{U("甲")}, {U("乙")}}));
  // Entities nested until their expansion passes the parser's limit.
  Book nested;
  // Four levels of tenfold entities: a is 20 characters, b 200, c 2,000 and d 20,000 in one cell.
  nested.sheet = "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaa\">"
                 "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                 "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
                 "<worksheet><sheetData><row r=\"1\"><c t=\"inlineStr\"><is><t>&d;</t></is></c></row>"
                 "</sheetData></worksheet>";
  const struct {
    const char* what;
    QByteArray file;
    const char* name;
  } cases[] = {
      {"no workbook at all", QByteArray("not a workbook"), "bad.xlsx"},
      {"a sheet past the row limit", BookZip(beyond), "big.xlsx"},
      {"a truncated .xls", xls.left(xls.size() / 2), "cut.xls"},
      {"entities nested past the expansion limit", BookZip(nested), "nested.xlsx"},
  };
  // Every word of it reaches the user: Chinese, whatever the parser said.
  const QRegularExpression english(QStringLiteral("[A-Za-z]{2,} +[A-Za-z]{2,}"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = Put(c.file, QString::fromLatin1(c.name));
    const QString product = ImportProducts(path);
    ASSERT_TRUE(product.startsWith(U("导入失败："))) << product.toStdString();
    // The prefix 导入失败： is five characters, so mid(5) leaves only the reason.
    const QString reason = product.mid(5);
    EXPECT_FALSE(reason.isEmpty());
    // Two Latin words of two or more letters joined by spaces count as untranslated parser text,
    // while a single token such as an extension does not match.
    EXPECT_FALSE(reason.contains(english)) << reason.toStdString();
    prompt.shown.clear();
    prompt.progressUp.clear();
    // The partner import must show the identical reason behind its own prefix 导入数据时出错：.
    EXPECT_EQ(ImportPartners(path), U("导入数据时出错：") + reason) << "the same reason as the product import";
    ASSERT_EQ(prompt.progressUp.size(), 1u);
    // Exactly one message was shown, and it came after the wrapped progress had finished.
    EXPECT_FALSE(prompt.progressUp[0]) << "the progress dialog is gone before the message";
    EXPECT_EQ(prompt.shown.back().icon, Prompt::Icon::Error);
    EXPECT_EQ(db->raw().execAndGet("SELECT COUNT(*) FROM jy_company").getInt(), 0);
  }
  // A header that maps nothing is said with the progress dialog already gone.
  prompt.shown.clear();
  prompt.progressUp.clear();
  // Neither 别的 nor 列 is a title in the partner configuration, so no column maps.
  EXPECT_EQ(ImportPartners(Put(Workbook({{"别的", "列"}, {"a", "b"}}))), U("Excel文件的标题行与系统字段不匹配！"));
  EXPECT_EQ(prompt.progressUp, std::vector<bool>{false});
}

TEST_F(ImportFaults, ADatabaseThatRefusesEveryRowStopsTheImportWithItsCause) {
  // fail_as must be registered on this connection before any insert fires the ro_ triggers that
  // call it.
  failas::Install(*db);
  // After the first row the file is read-only, as a program folder made read-only would
  // be; a row of its own fault ("bad") is still only counted.
  for (const char* table : {"jy_spbase", "jy_company"}) {
    const std::string name = std::string(table) == "jy_spbase" ? "s_spname" : "f_com";
    // RAISE(ABORT) fails only the insert of the row named bad, as a constraint error, which the
    // partner import names and then continues past.
    db->Exec(std::string("CREATE TRIGGER bad_") + table + " BEFORE INSERT ON " + table + " WHEN NEW." + name +
             " = 'bad' BEGIN SELECT RAISE(ABORT, 'no'); END");
    // Any name starting with r fails through fail_as with SQLITE_READONLY, carrying the text
    // 'refused' that appears in the stop message.
    db->Exec(std::string("CREATE TRIGGER ro_") + table + " BEFORE INSERT ON " + table + " WHEN NEW." + name +
             " LIKE 'r%' BEGIN SELECT fail_as(" + std::to_string(SQLITE_READONLY) + "); END");
  }
  std::vector<QStringList> rows = {{"商品名称", "s_txt1"}, {"甲", "1"}, {"bad", "2"}};
  // After 甲 and bad come 500 rows r0 to r499, each refused as read-only, so the import meets the
  // read-only failure right after one stored row.
  for (int i = 0; i < 500; ++i) rows.push_back({QStringLiteral("r%1").arg(i), "x"});
  // The stop reason is followed by the database's own text, then by the count of rows written and
  // undone: only 甲, since bad never got in.
  const QString stop = U("数据库文件为只读，数据未保存\nrefused\n导入已停止：此前写入的 1 条记录已全部撤销，没有导入任何记录。");

  products::ProductStore store(*db);
  std::vector<GridColumn> candidates;
  for (const auto& c : products::ListColumns(Config(), store.Columns()))
    if (c.field != "s_id") candidates.push_back(c);
  // No progress is passed here, so no dialog is involved.
  const products::ImportOutcome out = products::ImportProductsFile(*db, Put(Workbook(rows)), candidates);
  EXPECT_EQ(out.message, U("导入失败：") + stop);
  EXPECT_FALSE(out.ran) << "shown with the error icon, the list not reloaded";

  // The same rows under partner headers. Here bad is reported on its own as row 2, and the first
  // read-only row then stops the import.
  rows[0] = {"客户名称", "备注"};
  prompt.shown.clear();
  prompt.progressUp.clear();
  EXPECT_EQ(ImportPartners(Put(Workbook(rows))), U("导入第 2 行数据时出错：数据与已有记录冲突或不符合数据库的要求（如编号重复），数据未保存。\nno\n"
                                          "导入数据时出错：") + stop)
      << "one message for the stop, not one per remaining row";
  EXPECT_EQ(prompt.shown.back().icon, Prompt::Icon::Error);
  EXPECT_FALSE(prompt.progressUp.back());
  // Both imports undid 甲, so neither table holds a row.
  EXPECT_EQ(db->raw().execAndGet("SELECT (SELECT COUNT(*) FROM jy_spbase) + (SELECT COUNT(*) FROM jy_company)").getInt(),
            0);
}

}  // namespace

namespace {

// A database file another program holds refuses the whole file before the first row:
// the import says so and that nothing was imported, as every whole-file failure does.
TEST_F(ImportFaults, AFileAnotherProgramHoldsStopsTheImportWithTheSameWordsAsEveryStop) {
  const QString path = dir.filePath(QStringLiteral("mysys.dll"));
  // Builds a database file at path. The fixture's in-memory database is then swapped for a
  // connection to it.
  testsupport::DatabaseFile(path);
  db = std::make_unique<Db>();
  ASSERT_TRUE(db->Open(path.toStdString()));
  const std::optional<ojson> config = Config();  // read while the file is free
  products::ProductStore store(*db);
  std::vector<GridColumn> candidates;
  for (const auto& c : products::ListColumns(config, store.Columns()))
    if (c.field != "s_id") candidates.push_back(c);
  // The short busy timeout lets the locked attempts give up quickly instead of waiting for the
  // holder.
  db->SetBusyTimeout(20);
  // The header carries both 商品名称 and 客户名称, so one file maps for both imports.
  const QString sheet = Put(Workbook({{"商品名称", "客户名称"}, {"甲", "乙"}}));

  SQLite::Database holder(path.toStdString(), SQLite::OPEN_READWRITE);
  // A second connection takes an exclusive lock, so the fixture's connection cannot write until
  // ROLLBACK.
  holder.exec("BEGIN EXCLUSIVE");
  // No row was written, so the stop says nothing was imported without the undo clause. database is
  // locked is SQLite's own message.
  const QString stop = U("数据库文件正在被其他程序使用\ndatabase is locked\n导入已停止，没有导入任何记录。");
  EXPECT_EQ(products::ImportProductsFile(*db, sheet, candidates).message, U("导入失败：") + stop);
  EXPECT_EQ(ImportPartners(sheet), U("导入数据时出错：") + stop);
  // The lock is released before the count, so the count can read the file.
  holder.exec("ROLLBACK");
  EXPECT_EQ(db->raw().execAndGet("SELECT (SELECT COUNT(*) FROM jy_spbase) + (SELECT COUNT(*) FROM jy_company)").getInt(),
            0);
}

}  // namespace
