// The caption dialog's rows: filling with defaults, moving, the stored entries and
// what a failed store leaves behind.
#include <gtest/gtest.h>
#include "prompt/db_error.h"
#include <sqlite3.h>

#include "core/fieldcfg/field_config_logic.h"
#include "prompt/prompt.h"
#include "fieldcfg_fixture.h"

using namespace fieldcfg;
using namespace fieldcfgtest;

namespace {

// Row builds one grid row in the column order oldname, title, visible, width, isheji, name, kucun,
// passing each text through U; kucun defaults to empty, which is what the header-side rows are
// expected to hold in their seventh cell.
FieldGridRow Row(const char* oldname, const char* title, const char* visible, const char* width,
                 const char* isheji, const char* name, const char* kucun = "") {
  return {U(oldname), U(title), U(visible), U(width), U(isheji), U(name), U(kucun)};
}

}  // namespace

TEST(FieldRows, FillWithTheDefaultsOfTheirSide) {
  const ojson cfg = ojson::parse(R"({
    "stitles": [{"title": "商品名称", "name": "s_spname", "visible": true, "width": 150, "isheji": false,
                 "oldname": "商品名称", "iskucun": true},
                {"oldname": "数量"},
                {"title": "金额", "visible": false, "width": 100, "isheji": true, "oldname": "金额"}],
    "cktitles": [{"oldname": "单号"}, {"oldname": "客户"}]})");
  // On the line side with stock flags on, an entry with only oldname is filled from its 1-based
  // position: the second entry gets title "字段2", visible "1", width "120", isheji "0", name
  // "s_txt2" and stock "0". The third keeps the values it gives but still takes name "s_txt3"
  // because it names none.
  const FieldGridRows line = FieldRowsFromConfig(cfg, "stitles", LineNamePrefix(), true);
  ASSERT_EQ(line.size(), 3u);
  EXPECT_EQ(line[0], Row("商品名称", "商品名称", "1", "150", "0", "s_spname", "1"));
  EXPECT_EQ(line[1], Row("数量", "字段2", "1", "120", "0", "s_txt2", "0"));
  EXPECT_EQ(line[2], Row("金额", "金额", "0", "100", "1", "s_txt3", "0"));

  // The header side takes its names from ModuleNamePrefix, so the second entry becomes "f_txt2",
  // and it leaves the stock cell empty.
  const FieldGridRows header = FieldRowsFromConfig(cfg, "cktitles", ModuleNamePrefix(), false);
  ASSERT_EQ(header.size(), 2u);
  EXPECT_EQ(header[1], Row("客户", "字段2", "1", "120", "0", "f_txt2"));
}

TEST(FieldRows, HowManyRowsAGridGets) {
  struct Case {
    const char* what;
    std::optional<ojson> cfg;
    size_t rows;
    size_t filled;
  };
  // With no configuration at all the grid is empty. A configuration that exists but has no usable
  // array gives kEmptyGridRows blank rows. An empty array gives zero rows. A non-object entry
  // stops the filling but keeps the array's length: three rows, only the first filled.
  const Case cases[] = {
      {"no field configuration", std::nullopt, 0, 0},
      {"key missing", ojson::parse(R"({"cktitles": []})"), kEmptyGridRows, 0},
      {"key not an array", ojson::parse(R"({"stitles": 5})"), kEmptyGridRows, 0},
      {"configuration not an object", ojson::array(), kEmptyGridRows, 0},
      {"empty array", ojson::parse(R"({"stitles": []})"), 0, 0},
      {"entry not an object ends the filling",
       ojson::parse(R"({"stitles": [{"oldname": "a"}, 7, {"oldname": "c"}]})"), 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FieldGridRows rows = FieldRowsFromConfig(c.cfg, "stitles", LineNamePrefix(), true);
    ASSERT_EQ(rows.size(), c.rows);
    size_t filled = 0;
    // A row counts as filled when its title cell is not empty; blank rows leave every cell empty.
    for (const FieldGridRow& r : rows) filled += r[kColTitle].isEmpty() ? 0 : 1;
    EXPECT_EQ(filled, c.filled);
  }
}

TEST(FieldRows, StoredEntriesTakeDefaultsAndKeepTheirKeyOrder) {
  // Each row tests a default. " 品名 " is trimmed. The width "abc" is not a number and becomes 120,
  // while " 90 " becomes 90. A title of spaces becomes "字段2". An empty name comes from the prefix
  // and position. A visible cell of "2" is stored as false. Empty isheji and kucun cells become
  // false.
  const FieldGridRows rows = {
      Row("商品名称", " 品名 ", "1", "abc", "0", "s_spname", "1"),
      Row("数量", "   ", "0", " 90 ", "1", "", "0"),
      Row("", "", "2", "", "", "", ""),
  };
  const ojson line = FieldArrayFromRows(rows, LineNamePrefix(), true);
  // Comparing dumps rather than values also checks that each entry's keys come out in the order
  // title, name, visible, width, isheji, oldname, iskucun.
  EXPECT_EQ(line.dump(), ojson::parse(R"([
    {"title":"品名","name":"s_spname","visible":true,"width":120,"isheji":false,"oldname":"商品名称","iskucun":true},
    {"title":"字段2","name":"s_txt2","visible":false,"width":90,"isheji":true,"oldname":"数量","iskucun":false},
    {"title":"字段3","name":"s_txt3","visible":false,"width":120,"isheji":false,"oldname":"","iskucun":false}
  ])").dump());

  // Without stock flags the header entries carry no iskucun key at all, and names use the module
  // prefix.
  const ojson header = FieldArrayFromRows(rows, ModuleNamePrefix(), false);
  EXPECT_EQ(Keys(header[0]), (std::vector<std::string>{"title", "name", "visible", "width", "isheji", "oldname"}));
  EXPECT_EQ(header[1]["name"], "f_txt2");
}

TEST(FieldRows, MovesStayInsideTheGrid) {
  struct Case {
    int current;
    bool up;
    int expectCurrent;
    const char* expectOrder;
  };
  // Moving the first row up or the last down changes nothing and keeps the current row. A real
  // move swaps two rows and returns the new index, so 1 up gives 0 and 0 down gives 1. A current
  // row of -1 or 3, outside the three rows, is returned unchanged and leaves the order as it was.
  const Case cases[] = {
      {0, true, 0, "abc"},  {1, true, 0, "bac"},   {2, true, 1, "acb"},  {2, false, 2, "abc"},
      {0, false, 1, "bac"}, {-1, true, -1, "abc"}, {-1, false, -1, "abc"}, {3, true, 3, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.current << (c.up ? " up" : " down"));
    FieldGridRows rows = {Row("a", "a", "1", "1", "0", "a"), Row("b", "b", "1", "1", "0", "b"),
                          Row("c", "c", "1", "1", "0", "c")};
    const int now = c.up ? MoveRowUp(rows, c.current) : MoveRowDown(rows, c.current);
    EXPECT_EQ(now, c.expectCurrent);
    QString order;
    for (const FieldGridRow& r : rows) order += r[kColOldname];
    EXPECT_EQ(order, U(c.expectOrder));
  }
}

using FieldConfigStore = DbFixture;

TEST_F(FieldConfigStore, SavingTheDeliveredRowsTwiceWritesTheSameTextAndKeepsStockFlags) {
  // A copy is taken before saving, because the saves rewrite settings.setjson in place.
  const ojson delivered = *settings.setjson;
  const FieldGridRows line = FieldRowsFromConfig(settings.setjson, "stitles", LineNamePrefix(), true);
  const FieldGridRows header = FieldRowsFromConfig(settings.setjson, "cktitles", ModuleNamePrefix(), false);
  ASSERT_TRUE(SaveLineFieldConfig(*db, settings, line));
  ASSERT_TRUE(SaveModuleFieldConfig(*db, settings, QStringLiteral("ck"), header));
  const std::string first = StoredText(*db, "s_setjson");
  EXPECT_EQ(ojson::parse(first)["stitles"], delivered["stitles"]);
  EXPECT_EQ(ojson::parse(first)["cktitles"], delivered["cktitles"]);
  EXPECT_EQ(ojson::parse(first)["stitles"][0]["iskucun"], true);
  // Memory and database hold byte-for-byte the same text after a successful save.
  EXPECT_EQ(settings.setjson->dump(), first);

  // A second round trip starts from the rewritten memory; identical stored text shows that reading
  // and saving are stable.
  const FieldGridRows line2 = FieldRowsFromConfig(settings.setjson, "stitles", LineNamePrefix(), true);
  const FieldGridRows header2 = FieldRowsFromConfig(settings.setjson, "cktitles", ModuleNamePrefix(), false);
  ASSERT_TRUE(SaveLineFieldConfig(*db, settings, line2));
  ASSERT_TRUE(SaveModuleFieldConfig(*db, settings, QStringLiteral("ck"), header2));
  EXPECT_EQ(StoredText(*db, "s_setjson"), first);
  // The other side's fields are left as they were.
  EXPECT_EQ(ojson::parse(first)["rktitles"], delivered["rktitles"]);
}

TEST_F(FieldConfigStore, AFailedStoreLeavesMemoryAsItWas) {
  ScriptedPrompt prompt;
  const std::string before = settings.setjson->dump();
  const std::string stored = StoredText(*db, "s_setjson");
  // From here every update of jy_sys aborts. The reported error is the constraint cause, a
  // newline, then the trigger's message.
  BreakStores(*db);
  const QString kRefused = DbErrorCause(SQLITE_CONSTRAINT) + U("\ndisk I/O error");
  FieldGridRows line = FieldRowsFromConfig(settings.setjson, "stitles", LineNamePrefix(), true);
  // A caption is changed so the failed store has something it would have written.
  line[0][kColTitle] = U("货品");

  QString error;
  EXPECT_FALSE(SaveLineFieldConfig(*db, settings, line, &error));
  EXPECT_EQ(error, kRefused);
  EXPECT_EQ(settings.setjson->dump(), before);

  const FieldGridRows header = FieldRowsFromConfig(settings.setjson, "rktitles", ModuleNamePrefix(), false);
  // Both sides are attempted, and each failure gets its own message, line side first. Neither
  // failure may touch memory or the stored text.
  EXPECT_FALSE(ConfirmAndSaveFieldConfig(*db, settings, QStringLiteral("rk"), line, header));
  EXPECT_EQ(prompt.Messages(), (QStringList{U("保存字段配置失败：") + kRefused, U("保存出库单字段配置失败：") + kRefused}));
  EXPECT_EQ(settings.setjson->dump(), before);
  EXPECT_EQ(StoredText(*db, "s_setjson"), stored);
  // No transaction is left open behind the failure.
  db->Exec("DROP TRIGGER no_store");
  EXPECT_TRUE(SaveLineFieldConfig(*db, settings, line));
}

TEST_F(FieldConfigStore, EmptyCaptionsAreConfirmedBeforeAnythingIsStored) {
  ScriptedPrompt prompt;
  const std::string stored = StoredText(*db, "s_setjson");
  FieldGridRows line = FieldRowsFromConfig(settings.setjson, "stitles", LineNamePrefix(), true);
  const FieldGridRows header = FieldRowsFromConfig(settings.setjson, "cktitles", ModuleNamePrefix(), false);
  // A caption of spaces only counts as empty and triggers the question before any store.
  line[1][kColTitle] = QStringLiteral("  ");

  // Answering no returns false and writes nothing.
  prompt.answers = {false};
  EXPECT_FALSE(ConfirmAndSaveFieldConfig(*db, settings, QStringLiteral("ck"), line, header));
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].kind, QStringLiteral("question"));
  EXPECT_EQ(prompt.shown[0].text, U("存在空的字段标题，系统将自动设置为默认名称，是否继续？"));
  EXPECT_EQ(prompt.shown[0].caption, U("提示"));
  EXPECT_EQ(StoredText(*db, "s_setjson"), stored);

  // Answering yes replaces the blank caption with its positional default, both in memory and in
  // the database.
  prompt.answers = {true};
  EXPECT_TRUE(ConfirmAndSaveFieldConfig(*db, settings, QStringLiteral("ck"), line, header));
  EXPECT_EQ((*settings.setjson)["stitles"][1]["title"], "字段2");
  EXPECT_EQ(ojson::parse(StoredText(*db, "s_setjson"))["stitles"][1]["title"], "字段2");
}

// The delivered configuration has no jzbtitles, so the header grid holds kEmptyGridRows blank
// rows. Their empty titles raise the question, hence the scripted yes. Saving turns each row into
// a default entry: hidden, width 120, empty oldname.
TEST_F(FieldConfigStore, ASideWithoutHeaderFieldsGetsFourteenDefaultEntries) {
  ScriptedPrompt prompt;
  prompt.answers = {true};
  const FieldGridRows line = FieldRowsFromConfig(settings.setjson, "stitles", LineNamePrefix(), true);
  const FieldGridRows header = FieldRowsFromConfig(settings.setjson, "jzbtitles", ModuleNamePrefix(), false);
  ASSERT_TRUE(ConfirmAndSaveFieldConfig(*db, settings, QStringLiteral("jzb"), line, header));
  const ojson stored = ojson::parse(StoredText(*db, "s_setjson"));
  const ojson& jzb = stored["jzbtitles"];
  ASSERT_EQ(jzb.size(), 14u);
  EXPECT_EQ(jzb[13].dump(), ojson::parse(R"({"title":"字段14","name":"f_txt14","visible":false,"width":120,
                                             "isheji":false,"oldname":""})").dump());
}

// With no configuration both grids are empty, so there is no blank caption to ask about. Both keys
// are still written, as empty arrays in the order stitles then cktitles.
TEST_F(FieldConfigStore, WithoutAnyConfigurationBothKeysAreStoredEmpty) {
  ScriptedPrompt prompt;
  settings.setjson.reset();
  const FieldGridRows line = FieldRowsFromConfig(settings.setjson, "stitles", LineNamePrefix(), true);
  const FieldGridRows header = FieldRowsFromConfig(settings.setjson, "cktitles", ModuleNamePrefix(), false);
  EXPECT_TRUE(line.empty());
  EXPECT_TRUE(header.empty());
  EXPECT_TRUE(ConfirmAndSaveFieldConfig(*db, settings, QStringLiteral("ck"), line, header));
  EXPECT_EQ(StoredText(*db, "s_setjson"), R"({"stitles":[],"cktitles":[]})");
  EXPECT_TRUE(prompt.shown.empty());
}
