// Partner queries, columns, import and export without windows.
#include <QFile>

#include "core/export/spreadsheet_writer.h"
#include "core/import/sheet_reader.h"
#include "partner_fixture.h"

using namespace partnertest;

namespace {

// Collects each column's field name in order, so that a whole column list can be compared with one
// expected QStringList.
QStringList Fields(const std::vector<GridColumn>& cols) {
  QStringList out;
  for (const auto& c : cols) out << c.field;
  return out;
}

}  // namespace

// Four partners on three sides. "jzb2" matches none of the sides, so its logic object shows what
// an unknown side gets back.
TEST_F(PartnerDb, EachSideSeesOnlyItsOwnPartners) {
  Add("ck", "华东客户", "021-1");
  Add("rk", "华东供应商", "021-2");
  Add("ck", "北方客户", "010-1");
  Add("jzb", "华东账目");
  PartnerLogic ck(*db, "ck"), rk(*db, "rk"), other(*db, "jzb2");

  // The list keeps insertion order, 华东客户 before 北方客户, and leaves out the supplier and the "jzb"
  // entry.
  EXPECT_EQ(Names(*ck.ListQuery()), QStringList({U("华东客户"), U("北方客户")}));
  EXPECT_EQ(Names(*rk.ListQuery()), QStringList({U("华东供应商")}));
  // A search through any shown column stays on its side.
  const QStringList cols{"f_id", "f_com", "f_txt1"};
  EXPECT_EQ(Names(*ck.SearchQuery(U("华东"), cols)), QStringList({U("华东客户")}));
  // "021" is the third Add argument of both 华东 partners, yet each side finds only its own. 北方客户,
  // with "010", matches on neither side.
  EXPECT_EQ(Names(*ck.SearchQuery("021", cols)), QStringList({U("华东客户")}));
  EXPECT_EQ(Names(*rk.SearchQuery("021", cols)), QStringList({U("华东供应商")}));
  // The picker lists by name, only its side; an unknown side lists nothing.
  EXPECT_EQ(Names(*ck.PickerQuery({})), QStringList({U("北方客户"), U("华东客户")}));
  // The picker filters by name text within its side, so the customer 华东客户 is not returned here.
  EXPECT_EQ(Names(*rk.PickerQuery(U("华东"))), QStringList({U("华东供应商")}));
  // The list is empty even though a "jzb" partner exists: the side text must match as a whole.
  EXPECT_TRUE(Names(*other.PickerQuery({})).isEmpty());
  // Record 2 is the supplier, the second row added. Loading it through the customer side gives no
  // value.
  EXPECT_FALSE(ck.LoadRecord(2).has_value()) << "a supplier is not loaded as a customer";
}

TEST_F(PartnerDb, PickerAndListSearchMatchTheirTextLiterally) {
  // Each name has a neighbour that a wildcard reading would also catch: "axb" for "_", "100元" for
  // "100%", "backslash" for "\\".
  for (const char* n : {"100%纯", "100元", "a_b", "axb", "O'Brien", "back\\slash", "backslash"}) Add("ck", U(n));
  PartnerLogic ck(*db, "ck");
  const QStringList cols{"f_id", "f_com"};
  // The text searched and the names expected, in the order both queries return them.
  struct Case {
    const char* text;
    QStringList found;
  } cases[] = {
      {"%", {U("100%纯")}},
      {"_", {"a_b"}},
      {"'", {"O'Brien"}},
      {"\\", {"back\\slash"}},
      {"100", {U("100%纯"), U("100元")}},
      {"a_b", {"a_b"}},
  };
  // For example, "_" must return only "a_b" and never "axb", and "%" only "100%纯". For "100",
  // ordering by name and ordering by key both give 100%纯 first.
  for (const auto& c : cases) {
    EXPECT_EQ(Names(*ck.PickerQuery(U(c.text))), c.found) << c.text;
    // The list's search lists by key, which is the order they were added in.
    EXPECT_EQ(Names(*ck.SearchQuery(U(c.text), cols)), c.found) << c.text;
  }
}

TEST_F(PartnerDb, UnknownNamesKeepTheirColumnsAndEveryQueryRefusesThem) {
  // The entries are a hidden name with width 300, a name carrying a quote and SQL text, f_type,
  // f_number, an entry with an empty caption, and a hidden f_txt4 with width 90.
  const ojson cfg = {{"cktitles", ojson::array({
                                      {{"title", "名称"}, {"name", "f_com"}, {"visible", false}, {"width", 300}},
                                      {{"title", "坏"}, {"name", "f_txt1\" FROM x; --"}},
                                      {{"title", "种类"}, {"name", "f_type"}},
                                      {{"title", "单号"}, {"name", "f_number"}},
                                      {{"title", ""}, {"name", "f_txt3"}},
                                      {{"title", "电话"}, {"name", "f_txt4"}, {"visible", false}, {"width", 90}},
                                  })}};
  PartnerLogic ck(*db, "ck");
  // Takes the "cktitles" array out of cfg for side "ck", without touching the fixture's settings.
  const auto fields = PartnerLogic::SideFields(cfg, "ck");
  const QString bad = QStringLiteral("f_txt1\" FROM x; --");
  const auto list = ck.ListColumns(fields);
  // f_id leads and f_com follows, then the entries in configuration order. The quoted name and
  // f_type are kept as they stand. f_number is dropped, and so is f_txt3, whose caption is empty.
  ASSERT_EQ(Fields(list), QStringList({"f_id", "f_com", bad, "f_type", "f_txt4"}));
  // f_id is listed but hidden. The hidden f_txt4 keeps its entry's visibility.
  EXPECT_FALSE(list[0].visible);
  EXPECT_TRUE(list[1].visible) << "the name is always shown";
  EXPECT_FALSE(list[4].visible);
  // The list ignores the configured 300 for the name and uses 145.
  EXPECT_EQ(list[1].width, 145);
  // The picker keeps entries without a caption and uses the configured widths.
  const auto pick = ck.PickerColumns(fields);
  ASSERT_EQ(Fields(pick), QStringList({"f_id", "f_com", bad, "f_type", "f_txt3", "f_txt4"}));
  // In the picker, f_id gets zero width and f_txt4 gets its configured 90. f_number is missing
  // here too.
  EXPECT_EQ(pick[0].width, 0);
  EXPECT_EQ(pick[5].width, 90);
  // An import whose header names such a column stores nothing and says which name.
  SheetData sheet;
  // The header captions map to f_com and to the quoted field. One unknown field refuses the whole
  // sheet before any row is written.
  sheet.rows = {{U("名称"), U("坏")}, {"a", "b"}};
  // -1 means the import was refused as a whole. The message names the field exactly as configured.
  EXPECT_EQ(ck.Import(sheet, list, prompt), -1);
  EXPECT_EQ(prompt.Messages(), QStringList({U("导入数据时出错：无效的导入字段：") + bad}));
  EXPECT_TRUE(Names(*ck.ListQuery()).isEmpty());
  // A search handed a column that is not a partner column refuses it with its words.
  Add("ck", "x");
  // Two plain partner columns search normally, which shows that the refusals below come from the
  // column name alone.
  EXPECT_EQ(Names(*ck.SearchQuery("x", {"f_id", "f_com"})), QStringList({"x"}));
  // f_type is refused as a search column even though it appeared among the list columns.
  for (const QString& name : {bad, QString("f_type")}) {
    // Reaching ADD_FAILURE means no SqlNameRefused was thrown. The exception text must carry the
    // refused name verbatim.
    try {
      ck.SearchQuery("x", {"f_com", name});
      ADD_FAILURE() << name.toStdString();
    } catch (const SqlNameRefused& e) {
      EXPECT_EQ(QString::fromUtf8(e.what()), U("无效的查询字段：") + name);
    }
  }
}

TEST_F(PartnerDb, UpdateOfAVanishedRowFailsAndSaveStampsTheSide) {
  PartnerLogic rk(*db, "rk");
  // Mode 0 with id 0 adds a row. Its id is read from the connection's last insert rowid.
  rk.Save(0, 0, {{"f_com", U("新供应商")}, {"f_txt1", " 8 "}});
  const long long id = db->raw().getLastInsertRowid();
  // The side is written as f_type even though the fields passed hold only f_com and f_txt1.
  EXPECT_EQ(Row(id)["f_type"], "rk");
  EXPECT_EQ(Row(id)["f_txt1"], " 8 ") << "the editor writes text as typed";

  rk.Delete(id);
  // An update (mode 1) of a deleted id throws instead of affecting zero rows quietly, and it does
  // not bring the row back.
  EXPECT_THROW(rk.Save(1, id, {{"f_com", "x"}}), std::runtime_error);
  EXPECT_TRUE(Row(id).empty());
  // No field at all is no statement the database accepts.
  EXPECT_THROW(rk.Save(0, 0, {}), std::exception);
}

TEST_F(PartnerDb, ExportNeverReplacesAFile) {
  // An existing file at the export path must survive byte for byte. Export reports Failed and
  // fills in the error text.
  const QString path = Path("out.xlsx");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
  }
  QString error;
  // TableOf builds a table with header "A" and one row "1". Any data at all is refused when the
  // target file exists.
  EXPECT_EQ(PartnerLogic::Export(path, TableOf({"A"}, {{"1"}}), nullptr, &error), SheetWrite::Failed);
  EXPECT_FALSE(error.isEmpty());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("old"));
}

TEST(AsciiCase, OnlyAsciiLettersFold) {
  // Only A-Z and a-z fold, and the lengths must match. Chinese text compares as is, so 客户Name
  // equals 客户NAME.
  EXPECT_TRUE(SameIgnoringAsciiCase("F_COM", "f_com"));
  EXPECT_TRUE(SameIgnoringAsciiCase(U("客户Name"), U("客户NAME")));
  // The full-width Ｆ and the accented É/é are different characters and never fold.
  EXPECT_FALSE(SameIgnoringAsciiCase(U("Ｆ_com"), "f_com")) << "full-width letters are other letters";
  EXPECT_FALSE(SameIgnoringAsciiCase(U("É"), U("é")));
  EXPECT_FALSE(SameIgnoringAsciiCase("f_co", "f_com"));
}

// Imports from files written the way a user's spreadsheet program would hand them
// over, in both formats.
struct PartnerImport : PartnerDb, ::testing::WithParamInterface<const char*> {
  QString Write(const QStringList& headers, const std::vector<QStringList>& rows) {
    // The file is named "in" plus the format suffix, so the same rows are written once as .xlsx
    // and once as .xls.
    const QString path = Path(QStringLiteral("in") + QString::fromLatin1(GetParam()));
    QString error;
    // A failed write fails the test through EXPECT, but the path is still returned.
    EXPECT_TRUE(WriteSpreadsheet(path, "Sheet1", headers, rows, &error)) << error.toStdString();
    return path;
  }
  // Builds the list columns from the fixture's setjson for the logic's own side, the same set the
  // page would hand to Import.
  std::vector<GridColumn> Columns(PartnerLogic& l) { return l.ListColumns(PartnerLogic::SideFields(setjson, l.Module())); }
};

TEST_P(PartnerImport, HeadersMatchIgnoringCaseRowsGoOnPastFailures) {
  // The trigger aborts any insert whose name is 'bad', giving one failing row among good ones.
  db->Exec("CREATE TRIGGER no_bad BEFORE INSERT ON jy_company WHEN NEW.f_com = 'bad' "
           "BEGIN SELECT RAISE(ABORT, 'bad partner'); END");
  PartnerLogic rk(*db, "rk");
  // caption any case / field name any case / a second column for a taken field / unknown
  const QString path = Write({U("供应商名称"), "PHONE", "F_TXT2", "phone", "Remarks"},
                             {
                                 {U("甲公司"), " 111 ", U("上海"), "999", "x"},
                                 {"", "", "", "", ""},      // empty row: skipped, not counted
                                 {"", "222", "", "", ""},   // no name: skipped and named, not stored
                                 {"bad", "333", "", "", ""},
                                 {U("乙公司"), "444", "", "", ""},
                             });
  // The result is 2, for 甲公司 and 乙公司. The blank row is skipped silently, the row with no name is
  // skipped and named in the summary, and the 'bad' row fails with its own message while the
  // import goes on.
  EXPECT_EQ(rk.Import(path, Columns(rk), prompt), 2);
  const QStringList msgs = prompt.Messages();
  ASSERT_EQ(msgs.size(), 2) << msgs.join("\n").toStdString();
  // Sheet rows count the header as row 1, so 'bad' is row 4 and the nameless row is row 3.
  EXPECT_TRUE(msgs[0].startsWith(U("导入第 4 行数据时出错：")));
  EXPECT_TRUE(msgs[0].contains("bad partner"));
  EXPECT_EQ(msgs[1], U("数据导入完成！共导入 2 条记录。\n跳过 1 行：第3行 供应商名称为空"));

  SQLite::Statement q(db->raw(), "SELECT f_type, f_com, f_txt1, f_txt2 FROM jy_company ORDER BY f_id");
  std::vector<std::vector<std::string>> got;
  while (q.executeStep())
    got.push_back({q.getColumn(0).getString(), q.getColumn(1).getString(), q.getColumn(2).getString(),
                   q.getColumn(3).getString()});
  // " 111 " from PHONE is trimmed into f_txt1, and the later "phone" column with 999 is ignored.
  // F_TXT2 maps by field name. Remarks matches nothing and is dropped.
  const std::vector<std::vector<std::string>> want = {
      {"rk", "甲公司", "111", "上海"}, {"rk", "乙公司", "444", ""}};
  EXPECT_EQ(got, want) << "trimmed texts, the first of two phone columns, all as suppliers";
  // Every imported row took the logic's side, so the customer list stays empty.
  EXPECT_TRUE(Names(*PartnerLogic(*db, "ck").ListQuery()).isEmpty());
}

TEST_P(PartnerImport, UnmatchedHeaderStoresNothing) {
  PartnerLogic ck(*db, "ck");
  // Neither "Name" nor 电话号码 matches a caption or a field name, so no header maps at all.
  const QString path = Write({"Name", U("电话号码")}, {{"a", "1"}});
  EXPECT_EQ(ck.Import(path, Columns(ck), prompt), -1);
  EXPECT_EQ(prompt.Messages(), QStringList({U("Excel文件的标题行与系统字段不匹配！")}));
  EXPECT_TRUE(Names(*ck.ListQuery()).isEmpty());
}

// Names each instance after its suffix without the dot: xlsx and xls.
INSTANTIATE_TEST_SUITE_P(Formats, PartnerImport, ::testing::Values(".xlsx", ".xls"),
                         [](const auto& info) { return std::string(info.param + 1); });

TEST_F(PartnerDb, UnreadableImportFileIsReported) {
  PartnerLogic ck(*db, "ck");
  const QString path = Path("broken.xlsx");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Text that is not a workbook, saved under an .xlsx name, so the reader has to look at the
  // content.
  f.write("not a workbook");
  f.close();
  EXPECT_EQ(ck.Import(path, ck.ListColumns(PartnerLogic::SideFields(setjson, "ck")), prompt), -1);
  // The reader's own reason, as an error.
  EXPECT_EQ(prompt.Messages(), QStringList({U("导入数据时出错：不是Excel文件（.xlsx或.xls）：") + path}));
  EXPECT_EQ(prompt.shown.back().icon, Prompt::Icon::Error);
}
