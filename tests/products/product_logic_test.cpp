// Products without windows: columns from the configuration, searches, import, editor
// layout and saving, the picker's choice.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

#include "core/export/spreadsheet_writer.h"
#include "core/import/sheet_reader.h"
#include "core/products/product_logic.h"
#include "products_support.h"

using namespace products;
using productstest::AddProduct;
using productstest::CountProducts;
using productstest::Field;

namespace {

// Each test gets a fresh in-memory database, the delivered configuration read from it and a store
// over it; members start in declaration order, so db must stay first because config and store
// dereference it.
struct ProductLogic : ::testing::Test {
  std::unique_ptr<Db> db = testsupport::MemoryDb();
  std::optional<ojson> config = productstest::DeliveredConfig(*db);
  ProductStore store{*db};
};

// Reduces columns to their field names in order, so a whole column list compares as one
// QStringList.
QStringList Fields(const std::vector<GridColumn>& cols) {
  QStringList out;
  for (const auto& c : cols) out << c.field;
  return out;
}

// Steps the statement to its end, collecting s_spname in row order; the statement is used up
// afterwards, so each query can be read once.
QStringList Names(SQLite::Statement& q) {
  QStringList out;
  const int col = q.getColumnIndex("s_spname");
  while (q.executeStep()) out << QString::fromStdString(q.getColumn(col).getString());
  return out;
}

// Both ends are included: Txt(1, 12) gives s_txt1 through s_txt12, twelve names.
QStringList Txt(int from, int to) {
  QStringList out;
  for (int i = from; i <= to; ++i) out << QStringLiteral("s_txt%1").arg(i);
  return out;
}

TEST_F(ProductLogic, ListColumnsFollowTheLineFieldsUnknownNamesIncluded) {
  auto cols = ListColumns(config, store.Columns());
  // Delivered: name, the configured cost price, the twelve texts, then the three prices;
  // a bill line's quantity, price and amount are not product columns.
  QStringList expected{"s_id", "s_spname", "s_cbprice"};
  // s_cbprice is expected twice: once where the configuration lists it after the name, and once
  // among the three prices that always close the list.
  expected << Txt(1, 12) << "s_rkprice" << "s_cbprice" << "s_ckprice";
  EXPECT_EQ(Fields(cols), expected);
  // The key column always leads and is hidden.
  EXPECT_FALSE(cols[0].visible);
  EXPECT_EQ(cols[0].caption, "ID");
  EXPECT_EQ(cols.back().caption, "出库单价");
  EXPECT_EQ(cols.back().width, 110);

  // An entry naming something that is not a column keeps its (empty) column, and the
  // queries refuse it by name; the product name shows even when configured hidden;
  // widths follow the scale.
  const QString bad = QStringLiteral("s_spname\" FROM x --");
  // The first entry's name carries a quote and an SQL comment, so it must survive as a column yet
  // be refused once a query is built from it.
  ojson odd = ojson::object();
  odd["stitles"] = ojson::array();
  odd["stitles"].push_back({{"title", "坏"}, {"name", bad.toStdString()}, {"width", 80}});
  odd["stitles"].push_back({{"title", "品名"}, {"name", "s_spname"}, {"visible", false}, {"width", 100}});
  // With scale 1.5 the name's configured width of 100 becomes 150; the prices are appended even
  // though this configuration lists none.
  cols = ListColumns(odd, store.Columns(), 1.5);
  EXPECT_EQ(Fields(cols), QStringList({"s_id", bad, "s_spname", "s_rkprice", "s_cbprice", "s_ckprice"}));
  EXPECT_TRUE(cols[2].visible);
  EXPECT_EQ(cols[2].width, 150);
  EXPECT_EQ(cols[0].width, 90);
  // The field names are checked before any SQL is run, so the bad name throws instead of being
  // spliced into the query.
  EXPECT_THROW(store.SearchQuery(Fields(cols), "x"), SqlNameRefused);

  // Without "stitles" only the key column.
  EXPECT_EQ(Fields(ListColumns(ojson::object(), store.Columns())), QStringList({"s_id"}));
  // A missing configuration behaves like one without "stitles".
  EXPECT_EQ(Fields(ListColumns(std::nullopt, store.Columns())), QStringList({"s_id"}));
}

// Only module "rk" selects the inbound price; every other value, empty and "jzb" included, falls
// to the outbound price.
TEST_F(ProductLogic, PickerPriceColumnFollowsTheSide) {
  const struct {
    const char* module;
    const char* field;
    const char* caption;
  } cases[] = {{"rk", "s_rkprice", "入库单价"}, {"ck", "s_ckprice", "出库单价"},
               {"", "s_ckprice", "出库单价"},  {"jzb", "s_ckprice", "出库单价"}};
  for (const auto& c : cases) {
    const auto cols = PickerColumns(config, store.Columns(), QString::fromUtf8(c.module));
    ASSERT_FALSE(cols.empty());
    EXPECT_EQ(cols.back().field, c.field) << c.module;
    EXPECT_EQ(cols.back().caption, QString::fromUtf8(c.caption)) << c.module;
    EXPECT_EQ(cols.back().width, 130);
    EXPECT_EQ(cols.front().field, "s_spname");
    EXPECT_EQ(std::count_if(cols.begin(), cols.end(), [](const GridColumn& g) { return g.field == "s_price"; }), 0);
  }
}

TEST_F(ProductLogic, SearchBindsItsTextOverTheShownFields) {
  AddProduct(*db, "50% 折扣");
  AddProduct(*db, "O'Brien");
  AddProduct(*db, "苹果", "3");
  AddProduct(*db, "a_b");
  AddProduct(*db, "axb");
  AddProduct(*db, "back\\slash");
  // The third argument of AddProduct for 苹果 goes into a shown column, which is how the search text
  // "3" finds it.
  const QStringList shown{"s_spname", "s_rkprice"};

  struct Case {
    const char* text;
    QStringList names;
  };
  // Surrounding spaces are trimmed before matching, and text made only of spaces matches every
  // row, in insertion order.
  const Case cases[] = {
      {"O'Brien", {"O'Brien"}},
      {"  苹  ", {"苹果"}},
      {"3", {"苹果"}},  // the price column is searched too
      {"'; DROP TABLE jy_spbase; --", {}},
      // What was typed is found, nothing else: no wildcards, no escape character.
      {"%", {"50% 折扣"}},
      {"a_b", {"a_b"}},
      {"_", {"a_b"}},
      {"\\", {"back\\slash"}},
      {"   ", {"50% 折扣", "O'Brien", "苹果", "a_b", "axb", "back\\slash"}},
  };
  for (const auto& c : cases) {
    auto q = store.SearchQuery(shown, QString::fromUtf8(c.text));
    EXPECT_EQ(Names(*q), c.names) << c.text;
  }
  // Still six rows after the DROP TABLE text: the search text is bound as a value, never spliced
  // into the SQL.
  EXPECT_EQ(CountProducts(*db), 6);
  // Only the key shown: the full list.
  auto q = store.SearchQuery({"s_id"}, "zzz");
  EXPECT_EQ(Names(*q).size(), 6);
  // A shown name that is no column is refused with the search's own words.
  try {
    // The second shown name is no column, so SearchQuery must throw before running anything.
    store.SearchQuery({"s_spname", "x\" OR 1=1 --"}, "zzz");
    ADD_FAILURE() << "a name outside the table reached the search";
  } catch (const SqlNameRefused& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), "无效的查询字段：x\" OR 1=1 --");
  }
}

// Unlike the grid search, the picker keeps a trailing space ("0 " is found inside "500 克"), and
// its expected order is by name in byte order, not insertion order.
TEST_F(ProductLogic, PickerSearchMatchesLiterally) {
  AddProduct(*db, "50% 折扣");
  AddProduct(*db, "500 克");
  AddProduct(*db, "a_b");
  AddProduct(*db, "axb");
  AddProduct(*db, "O'Brien");
  const struct {
    const char* text;
    QStringList names;
  } cases[] = {{"%", {"50% 折扣"}},      {"_", {"a_b"}},       {"'", {"O'Brien"}},
               {"0 ", {"500 克"}},        {"", {"50% 折扣", "500 克", "O'Brien", "a_b", "axb"}}};
  for (const auto& c : cases) {
    auto q = store.PickerQuery(QString::fromUtf8(c.text));
    EXPECT_EQ(Names(*q), c.names) << c.text;
  }
}

// After Delete, FetchRow for the same id gives an empty result rather than a stale row.
TEST_F(ProductLogic, FetchAndDeleteOneRow) {
  const long long id = AddProduct(*db, "梨");
  auto row = store.FetchRow(id);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->getColumn("s_spname").getString(), "梨");
  store.Delete(id);
  EXPECT_FALSE(store.FetchRow(id));
  EXPECT_EQ(CountProducts(*db), 0);
}

// ---- import ----------------------------------------------------------------------

TEST(ProductImportMapping, HeadersMatchCaptionThenFieldNameExactly) {
  // The fourth candidate's caption equals the third field name, to check which match wins when a
  // header fits both a caption and a field name.
  const std::vector<GridColumn> cands = {
      {"s_spname", "商品名称"}, {"s_txt3", "颜色"}, {"s_rkprice", "入库单价"}, {"s_txt1", "s_txt3"}};
  // Headers are trimmed but otherwise matched exactly and case-sensitively ("S_TXT3" and "商品名" map
  // to nothing); a field already taken by an earlier header maps to an empty string.
  const struct {
    QStringList header;
    QStringList mapping;
  } cases[] = {
      {{" 商品名称 ", "入库单价"}, {"s_spname", "s_rkprice"}},
      {{"s_txt3", "s_rkprice"}, {"s_txt3", "s_rkprice"}},  // field names; s_txt3 by its column first
      {{"S_TXT3", "商品名", "", "颜色 "}, {"", "", "", "s_txt3"}},
      {{"商品名称", "s_spname", "颜色"}, {"s_spname", "", "s_txt3"}},  // first column keeps the field
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(MapImportHeaders(c.header, cands), c.mapping) << c.header.join("|").toStdString();
}

// Candidates are the delivered list columns without the key; the trigger aborts any insert named
// 'bad', so one row fails inside the database.
struct ProductImport : ProductLogic {
  QTemporaryDir dir;
  std::vector<GridColumn> candidates;
  void SetUp() override {
    for (const auto& c : ListColumns(config, store.Columns()))
      if (c.field != "s_id") candidates.push_back(c);
    db->Exec(
        "CREATE TRIGGER refuse_bad BEFORE INSERT ON jy_spbase WHEN NEW.s_spname = 'bad' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  }
  // A failed write is reported through EXPECT_TRUE, but the path is still returned.
  QString Write(const QString& name, const QStringList& header, const std::vector<QStringList>& rows) {
    const QString path = dir.filePath(name);
    QString error;
    EXPECT_TRUE(WriteSpreadsheet(path, "Sheet1", header, rows, &error)) << error.toStdString();
    return path;
  }
};

TEST_F(ProductImport, ImportsMatchedColumnsFromXlsxAndXls) {
  for (const char* file : {"products.xlsx", "products.xls"}) {
    // Clears the table so each format starts empty and the expected rows compare exactly.
    db->Exec("DELETE FROM jy_spbase");
    // The second "商品名称" column maps to nothing, so its "ignored" cells are never imported.
    const QString path = Write(file, {"商品名称", "入库单价", "s_txt3", "备注", "商品名称"},
                               {{" 苹果 ", "3.50", "红", "x", "ignored"},
                                {"", "9", "only", "", ""},  // blank first cell: skipped and named
                                {"bad", "1", "", "", ""},   // refused by the database: counted failed
                                {"梨", "", "", "", ""}});
    const ImportOutcome r = ImportProductsFile(*db, path, candidates);
    EXPECT_TRUE(r.ran) << file;
    // 苹果 and 梨 succeed, bad fails and the blank-named row is skipped; "第2行" numbers data rows from
    // 1.
    EXPECT_EQ(r.message, "导入完成！\n成功导入：2 条记录\n失败：1 条记录\n跳过 1 行：第2行 商品名称为空") << file;
    EXPECT_EQ(r.count.ok, 2);
    EXPECT_EQ(r.count.failed, 1);
    SQLite::Statement q(db->raw(), "SELECT s_spname, s_rkprice, s_txt3, s_ckprice FROM jy_spbase ORDER BY s_id");
    std::vector<std::string> got;
    while (q.executeStep())
      got.push_back(q.getColumn(0).getString() + "|" + q.getColumn(1).getString() + "|" +
                    q.getColumn(2).getString() + "|" + (q.getColumn(3).isNull() ? "NULL" : "?"));
    // The name is trimmed on import (" 苹果 " becomes "苹果"), the price text "3.50" is kept as
    // written, and s_ckprice, absent from the file, stays NULL.
    EXPECT_EQ(got, (std::vector<std::string>{"苹果|3.50|红|NULL", "梨|||NULL"})) << file;
  }
}

TEST_F(ProductImport, FilesThatCannotBeImportedSayWhyAndWriteNothing) {
  // None of the three headers matches: "名称" is no caption, "S_SPNAME" differs in case, and a blank
  // never matches.
  const QString unmatched = Write("none.xlsx", {"名称", "S_SPNAME", ""}, {{"苹果", "x", "y"}});
  ImportOutcome r = ImportProductsFile(*db, unmatched, candidates);
  EXPECT_FALSE(r.ran);
  EXPECT_EQ(r.message, "未找到匹配的字段，请检查Excel文件的标题行！");

  const QString missing = dir.filePath("missing.xlsx");
  r = ImportProductsFile(*db, missing, candidates);
  EXPECT_EQ(r.message, "文件不存在：" + missing);

  // Contents that are no workbook must give a non-empty message and write nothing.
  const QString broken = dir.filePath("broken.xlsx");
  QFile f(broken);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a workbook");
  f.close();
  r = ImportProductsFile(*db, broken, candidates);
  EXPECT_FALSE(r.ran);
  EXPECT_FALSE(r.message.isEmpty());
  // Zero rows after all three calls shows that none of them wrote anything.
  EXPECT_EQ(CountProducts(*db), 0);
}

TEST_F(ProductImport, ColumnsOutsideTheTableAreRefusedBeforeAnyRow) {
  SheetData sheet;
  sheet.rows = {{"a", "b"}, {"苹果", "1"}};
  // The second field name is no column, so RunImport throws before inserting even the valid 苹果
  // row.
  EXPECT_THROW(RunImport(*db, sheet, {"s_spname", "s_rkprice\"); DROP TABLE jy_spbase; --"}), SqlNameRefused);
  EXPECT_EQ(CountProducts(*db), 0);
  // With nothing skipped the summary has no "跳过" line.
  EXPECT_EQ(ImportSummary(ImportCount{}), "导入完成！\n成功导入：0 条记录\n失败：0 条记录");
}

// ---- editor ----------------------------------------------------------------------

TEST(ProductEditorSlots, NineRowsPerColumn) {
  // Rows step 50 down (slot 8: 24 + 8 × 50 = 424), columns step 440 across, and the edit sits 104
  // to the right of its label and 3 higher; slot 18 lands where slot 9 does.
  const struct {
    int n;
    QPoint label, edit;
  } cases[] = {{0, {24, 24}, {128, 21}},  {8, {24, 424}, {128, 421}}, {9, {464, 24}, {568, 21}},
               {10, {464, 74}, {568, 71}}, {18, {464, 24}, {568, 21}}};
  for (const auto& c : cases) {
    EXPECT_EQ(EditorSlot(c.n).label, c.label) << c.n;
    EXPECT_EQ(EditorSlot(c.n).edit, c.edit) << c.n;
  }
}

TEST_F(ProductLogic, EditorPlacesShownFieldsThenThePrices) {
  // Delivered: the name, then the prices; the hidden configured cost price and the
  // texts stay hidden until the cost price takes its own price slot.
  EditorLayout plan = PlanEditorLayout(config);
  // Slots are compared as (field, slot) pairs so order and slot numbers are checked together.
  std::vector<std::pair<QString, int>> placed;
  for (const auto& p : plan.placed) placed.emplace_back(p.field, p.slot);
  EXPECT_EQ(placed, (std::vector<std::pair<QString, int>>{
                        {"s_spname", 0}, {"s_rkprice", 1}, {"s_cbprice", 2}, {"s_ckprice", 3}}));
  const QStringList texts = Txt(1, 12);
  EXPECT_EQ(plan.hidden, std::set<QString>(texts.begin(), texts.end()));

  // Every text shown and the cost price shown among them: it takes a slot that stays
  // empty and shows in its price slot under "成本单价".
  for (auto& e : (*config)["stitles"]) e["visible"] = true;
  plan = PlanEditorLayout(config);
  placed.clear();
  for (const auto& p : plan.placed) placed.emplace_back(p.field, p.slot);
  ASSERT_EQ(placed.size(), 17u);
  EXPECT_EQ(placed[1], std::make_pair(QString("s_cbprice"), 1));
  EXPECT_EQ(placed[10], std::make_pair(QString("s_txt9"), 10));
  EXPECT_EQ(placed.back(), std::make_pair(QString("s_ckprice"), 16));
  EXPECT_EQ(plan.placed[15].caption, "成本单价");
  EXPECT_TRUE(plan.hidden.empty());
}

TEST_F(ProductLogic, SaveAddsChangesAndReportsAChangeOfAVanishedRow) {
  std::vector<std::pair<QString, QString>> fields;
  // Every editor field starts blank, so the hidden s_txt1 is written only because it is in this
  // list.
  for (const QString& f : EditorFields()) fields.emplace_back(f, QString());
  // Unlike import, saving keeps the name as typed, spaces included.
  fields[0].second = " 苹果 ";
  fields[1].second = "hidden but written";

  // Mode 0 with id 0 adds a row; the new key is read back from SQLite's last insert rowid.
  SaveResult r = SaveProduct(*db, 0, 0, fields);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.message, "添加成功！");
  const long long id = db->raw().getLastInsertRowid();
  EXPECT_EQ(Field(*db, id, "s_spname"), " 苹果 ");  // as typed
  EXPECT_EQ(Field(*db, id, "s_txt1"), "hidden but written");

  fields[0].second = "梨";
  // Mode 1 updates the row with that id and leaves the hidden text as saved.
  r = SaveProduct(*db, 1, id, fields);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.message, "修改成功！");
  EXPECT_EQ(Field(*db, id, "s_spname"), "梨");
  const auto loaded = LoadProduct(*db, id);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->at("s_txt1"), "hidden but written");

  // Once every row is deleted, updating the old id must fail with the "保存失败：" prefix followed by a
  // reason.
  db->Exec("DELETE FROM jy_spbase");
  r = SaveProduct(*db, 1, id, fields);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.message.startsWith("保存失败：")) << r.message.toStdString();
  EXPECT_GT(r.message.size(), QString("保存失败：").size());
  EXPECT_EQ(CountProducts(*db), 0);
  EXPECT_FALSE(LoadProduct(*db, id));

  // A name that is no column fails the save with its name instead of losing its text.
  r = SaveProduct(*db, 0, 0, {{"s_spname", "桃"}, {"bogus\" = 1 --", "x"}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "保存失败：无效的字段：bogus\" = 1 --");
  EXPECT_EQ(CountProducts(*db), 0);
}

// ---- picker ----------------------------------------------------------------------

TEST_F(ProductLogic, PickerChoiceReadsKeyNameAndPrice) {
  GridModel model;
  // Row 1's name is only spaces, which counts as no name.
  model.SetRows({"s_id", "s_spname", "s_price", "x_id"}, {{"7", "苹果", "2.5", "7"}, {"8", "  ", "1", "8"}});

  PickResult r = ChoosePicked(model, 0, config);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.id, "7");
  EXPECT_EQ(r.name, "苹果");
  EXPECT_DOUBLE_EQ(r.price, 2.5);
  EXPECT_EQ(ChoosePicked(model, 1, config).message, "无法获取商品名称");

  // The delivered table has no s_price: the price stays 0.
  GridModel noPrice;
  noPrice.SetRows({"s_spname", "x_id"}, {{"苹果", "7"}});
  EXPECT_DOUBLE_EQ(ChoosePicked(noPrice, 0, config).price, 0);

  // Without a configured name field no choice gets a name.
  ojson noName = ojson::object();
  // This configuration names no s_spname entry, so even row 0, which has a name, gets no choice.
  noName["stitles"] = ojson::array({{{"title", "价"}, {"name", "s_price"}}});
  EXPECT_EQ(ChoosePicked(model, 0, noName).message, "无法获取商品名称");

  GridModel empty;
  // An empty model refuses row 0 and row -1 with the same message.
  empty.SetRows({"x_id"}, std::vector<std::vector<std::string>>{});
  EXPECT_EQ(ChoosePicked(empty, 0, config).message, "请先选择一个商品");
  EXPECT_EQ(ChoosePicked(empty, -1, config).message, "请先选择一个商品");
}

}  // namespace
