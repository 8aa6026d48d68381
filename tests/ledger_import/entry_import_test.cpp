// Entries from a spreadsheet written at test time: exactly the good rows land, each
// refused row says why, dates are stored "yyyy-mm-dd" and the type signs the amount.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "../ledger_entries/ledger_support.h"
#include "core/export/spreadsheet_writer.h"
#include "core/import/import_helper.h"
#include "core/import/sheet_reader.h"
#include "import/fail_as.h"
#include "ledger/entries/entry_logic.h"
#include "ledger/import/entry_import.h"

using namespace ledger;
using namespace ledgertest;

namespace {

// Import puts the header in front of the data rows and runs ImportEntrySheet with the set's list
// columns; each refused row's message is appended to messages.
class EntryImport : public ::testing::Test {
 protected:
  void SetUp() override {
    db = testsupport::MemoryDb();
    AddSet(*db, "家庭");
    OpenSet(*db, s, "家庭");
  }
  EntryImportResult Import(const QStringList& header, const std::vector<QStringList>& rows) {
    SheetData sheet;
    sheet.rows.push_back(header);
    for (const auto& r : rows) sheet.rows.push_back(r);
    return ImportEntrySheet(*db, s, sheet, EntryColumns(s), [this](const QString& m) { messages << m; });
  }
  std::string Stored(const char* sql) { return db->raw().execAndGet(sql).getString(); }

  std::unique_ptr<Db> db;
  Tsysmain s;
  QStringList messages;
  const QStringList header{"名称", "类型", "日期", "金额", "单号"};
};

TEST_F(EntryImport, AFileWithGoodAndBadRowsLandsExactlyTheGoodOnes) {
  QTemporaryDir dir;
  const QString path = dir.filePath("entries.xlsx");
  QString error;
  ASSERT_TRUE(WriteSpreadsheet(path, "记账", header,
                               {{"工资", "收入", "2024-1-5", "-30", "A1"},
                                {"房租", "支出", "2024-02-30", "500", "A2"},
                                {"水费", "支出", "2024-03-01", "abc", "A3"},
                                {"", "收入", "2024-03-01", "1", "A4"},
                                {"借出", "借款", "2024-03-02", "5", "A5"},
                                {"买菜", "支出", "2024-03-09", "30", "A6"}},
                               &error))
      << error.toStdString();
  SheetData sheet;
  ASSERT_TRUE(ReadFirstSheet(path, sheet, &error));
  const auto r = ImportEntrySheet(*db, s, sheet, EntryColumns(s), [this](const QString& m) { messages << m; });
  EXPECT_TRUE(r.matched);
  EXPECT_EQ(r.ok, 2);
  EXPECT_EQ(r.failed, 3);
  EXPECT_EQ(messages, (QStringList{"第3行：日期格式错误，请使用yyyy-mm-dd格式；", "第4行：金额格式错误，请输入有效数字；",
                                   "第6行：收支类型只能是\"收入\"或\"支出\"；"}));
  EXPECT_EQ(Stored("SELECT group_concat(f_com || '|' || f_date || '|' || f_money || '|' || f_zhangtao, ';') "
                   "FROM (SELECT * FROM jy_jzb ORDER BY f_id)"),
            "工资|2024-01-05|30|家庭;买菜|2024-03-09|-30|家庭");
  EXPECT_EQ(ImportSummary(r.ok, r.failed), QStringLiteral("导入完成！\n\r成功导入：2 条记录\n\r失败：3 条记录"));
}

TEST_F(EntryImport, OneRowCollectsEveryReason) {
  // Row index 4 is reported as 第5行, and every failed check adds its own reason: name, type, date
  // and amount, in that order.
  EXPECT_EQ(ValidateImportRow(4, "", "x", "", "1e"),
            QStringLiteral("第5行：公司/备注不能为空；第5行：收支类型只能是\"收入\"或\"支出\"；第5行：日期不能为空；"
                           "第5行：金额格式错误，请输入有效数字；"));
}

TEST_F(EntryImport, AmountsThatAreNoFiniteNumberBelowTheLimitAreRefused) {
  for (const char* money : {"nan", "inf", "-inf", "1e999", "1e308", "10000000000000"})
    EXPECT_EQ(ValidateImportRow(1, "甲", "收入", "2024-06-01", money), QStringLiteral("第2行：金额格式错误，请输入有效数字；"))
        << money;
  // 1e308 and 10000000000000 are finite but refused, while 9999999999999.99 is accepted and stored
  // negative under 支出.
  const auto r = Import({"名称", "类型", "日期", "金额"},
                        {{"甲", "支出", "2024-06-01", "9999999999999.99"}, {"乙", "收入", "2024-06-01", "nan"}});
  EXPECT_EQ(r.ok, 1);
  EXPECT_EQ(r.failed, 1);
  EXPECT_EQ(Stored("SELECT group_concat(f_com || '|' || f_money, ';') FROM jy_jzb"), "甲|-9999999999999.99");
}

TEST_F(EntryImport, HeadersMapByListCaptionAndTheFirstRepeatWins) {
  // Captions are trimmed before matching; the repeated 名称 and the unknown caption map to "".
  const QStringList fields = MatchImportHeader({" 名称 ", "金额", "名称", "不认识", "字段1"}, EntryColumns(s));
  // 字段1 is hidden in the list, so it is not imported.
  EXPECT_EQ(fields, (QStringList{"f_com", "f_money", "", "", ""}));

  // With two 名称 columns, the first one's 甲 is stored.
  const auto r = Import({"名称", "类型", "日期", "金额", "名称"}, {{"甲", "收入", "2024-06-01", "5", "乙"}});
  EXPECT_EQ(r.ok, 1);
  EXPECT_EQ(Stored("SELECT f_com FROM jy_jzb"), "甲");
}

TEST_F(EntryImport, NoMatchingTitleOrNoTypeColumn) {
  // When no caption matches, matched is false and nothing is written.
  EXPECT_FALSE(Import({"甲", "乙"}, {{"1", "2"}}).matched);
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_jzb"), 0);

  // Without a 类型 column, each row fails as having no type.
  const auto r = Import({"名称", "日期", "金额"}, {{"甲", "2024-06-01", "5"}});
  EXPECT_EQ(r.failed, 1);
  EXPECT_EQ(messages, QStringList{"第2行：收支类型不能为空；"});
}

TEST_F(EntryImport, DatesAreReadStrictly) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"2024-1-5", "2024-01-05"}, {"2024-12-31", "2024-12-31"}, {"2024-02-29", "2024-02-29"},
               {"2023-02-29", nullptr},    {"2024/01/05", nullptr},     {"24-1-5", nullptr},
               {"2024-1-5-1", nullptr},    {"2024-+1-5", nullptr},      {"2024-001-05", nullptr}};
  for (const Case& c : cases) {
    const auto d = NormalizeImportDate(QString::fromUtf8(c.in));
    if (c.out)
      EXPECT_EQ(d.value_or("none"), QString::fromUtf8(c.out)) << c.in;
    else
      EXPECT_FALSE(d) << c.in;
  }
}

}  // namespace

namespace {

TEST_F(EntryImport, AColumnNameFromSettingsThatIsNoColumnNeverReachesTheStatement) {
  (*s.jzbset)["jzbtitles"][0]["name"] = "f_com\" TEXT); DROP TABLE jy_jzb; --";
  // The configured name is no column of jy_jzb, so the import throws before any row is written,
  // and the table is still there to count.
  EXPECT_THROW(Import({"名称", "类型", "日期", "金额"}, {{"甲", "收入", "2024-06-01", "5"}}), std::exception);
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_jzb"), 0);
}

}  // namespace

namespace {

TEST_F(EntryImport, AFileTheDatabaseRefusesStopsWithItsCauseAndKeepsNothing) {
  // From the second good row on the disk is full; the bad row before it is still told.
  failas::Install(*db);
  // The trigger fails every insert whose f_com starts with f as SQLITE_FULL. 甲 is written, 乙 is
  // refused for its type, and f0 stops the import. The message gives the cause, the database's own
  // text and the count of undone rows, and the table ends empty.
  db->Exec("CREATE TRIGGER full_disk BEFORE INSERT ON jy_jzb WHEN NEW.f_com LIKE 'f%' "
           "BEGIN SELECT fail_as(" + std::to_string(SQLITE_FULL) + "); END");
  std::vector<QStringList> rows = {{"甲", "收入", "2024-06-01", "5", "A1"}, {"乙", "借款", "2024-06-01", "5", "A2"}};
  for (int i = 0; i < 300; ++i) rows.push_back({QStringLiteral("f%1").arg(i), "支出", "2024-06-02", "1", "B"});
  try {
    Import(header, rows);
    ADD_FAILURE() << "the import went on";
  } catch (const importer::ImportStopped& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()),
              QStringLiteral("磁盘空间不足，数据未保存\nrefused\n导入已停止：此前写入的 1 条记录已全部撤销，没有导入任何记录。"));
  }
  EXPECT_EQ(messages, QStringList{"第3行：收支类型只能是\"收入\"或\"支出\"；"});
  EXPECT_EQ(db->raw().execAndGet("SELECT COUNT(*) FROM jy_jzb").getInt(), 0);
}

}  // namespace

namespace {

// A database file another program holds refuses the whole file before the first row:
// the import stops with the words every whole-file failure has.
TEST_F(EntryImport, AFileAnotherProgramHoldsStopsTheImportWithTheSameWordsAsEveryStop) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("mysys.dll"));
  testsupport::DatabaseFile(path);
  db = std::make_unique<Db>();
  ASSERT_TRUE(db->Open(path.toStdString()));
  AddSet(*db, "家庭");
  OpenSet(*db, s, "家庭");
  // A short busy timeout makes the locked file fail soon instead of waiting.
  db->SetBusyTimeout(20);
  SQLite::Database holder(path.toStdString(), SQLite::OPEN_READWRITE);
  // holder keeps an exclusive lock on the file, so the import cannot write at all.
  holder.exec("BEGIN EXCLUSIVE");
  try {
    Import(header, {{"甲", "收入", "2024-06-01", "5", "A1"}});
    ADD_FAILURE() << "the import went on";
  } catch (const importer::ImportStopped& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()),
              QStringLiteral("数据库文件正在被其他程序使用\ndatabase is locked\n导入已停止，没有导入任何记录。"));
  }
  // Releasing the lock lets the final count run.
  holder.exec("ROLLBACK");
  EXPECT_EQ(db->raw().execAndGet("SELECT COUNT(*) FROM jy_jzb").getInt(), 0);
}

}  // namespace
