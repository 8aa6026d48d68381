// The print template's table columns follow the visible line fields; nothing else of
// the template moves or changes.
#include <gtest/gtest.h>

#include <functional>

#include "common/json_guard.h"
#include "core/fieldcfg/mob_publisher.h"
#include "fieldcfg_fixture.h"

using namespace fieldcfgtest;

namespace {

// A template as the designer writes it: a text item, a table item of five columns
// and a second table item, with the top-level keys in writer order.
ojson Template() {
  return ojson::parse(R"({
    "v_module": "F", "v_name": "模板",
    "qalpr_scene": {"v_Orientation": 0, "v_PageWidth": 210.0, "v_PageHeight": 297.0},
    "qalpr_item": [
      {"v_no": 0, "v_index": 0, "v_order": 0, "v_itemtype": 1, "v_textCaption": "出库单", "v_gridColCount": 1},
      {"v_no": 0, "v_index": 1, "v_order": 1, "v_itemtype": 2, "v_Left": 10.5,
       "v_gridTable": "子表", "v_gridRowCount": 12, "v_gridColCount": 5, "v_gridShowHead": 1,
       "v_gridHeadFont": "宋体,10,0,134,1,0,0,0,", "v_gridFullnull": 1, "v_gridShowSum": 0,
       "v_gridSumText": "小计", "v_gridShowTotal": 1, "v_gridTotalText": "总计",
       "v_Showdaxie": 1, "v_daxieText": "金额", "v_gridSumCol": 2, "v_gridHeadRow": 1, "v_gridHeadheight": 9,
       "qalpr_gridcol": [{"v_caption": "a"}, {"v_caption": "b"}, {"v_caption": "c"}, {"v_caption": "d"},
                         {"v_caption": "e"}],
       "v_barType": 0, "v_shapeType": 0, "v_sceneNo": 0},
      {"v_no": 0, "v_index": 2, "v_itemtype": 2, "v_gridTable": "子表", "v_gridColCount": 1,
       "qalpr_gridcol": [{"v_caption": "x"}]}
    ],
    "v_extra": "kept"})");
}

// Line fields 商品名称 150, 数量 80 (not summed), 金额 100, and a hidden one.
ojson LineFields() {
  return ojson::parse(R"({"stitles": [
    {"title": "商品名称", "name": "s_spname", "visible": true, "width": 150, "isheji": false, "oldname": "商品名称"},
    {"title": "数量", "name": "s_number", "visible": true, "width": 80, "isheji": false, "oldname": "数量"},
    {"title": "成本", "name": "s_cbprice", "visible": false, "width": 100, "isheji": true, "oldname": "成本"},
    {"title": "金额", "name": "s_money", "visible": true, "width": 100, "isheji": false, "oldname": "金额"}]})");
}

struct PublisherTest : DbFixture {
  void SetUp() override {
    settings.setjson = LineFields();
    settings.mobck = Template();
    Store(*db, "s_mobck", settings.mobck->dump());
    Store(*db, "s_mobrk", "");
  }
  bool Sync(const char* module = "ck") { return TMobPublisher(*db, settings, QString::fromLatin1(module)).SyncTemplateGridColumns(); }
};

}  // namespace

TEST_F(PublisherTest, VisibleLineFieldsBecomeTheFirstTablesColumns) {
  ASSERT_TRUE(Sync());
  const ojson& table = (*settings.mobck)["qalpr_item"][1];
  EXPECT_EQ(table["v_gridColCount"], 3);
  EXPECT_EQ(table["qalpr_gridcol"].dump(), ojson::parse(R"([
    {"v_no":0,"v_index":1,"v_xh":0,"v_field":"商品名称","v_caption":"商品名称","v_width":18,"v_headAlign":4,
     "v_dataAlign":1,"v_precision":-1,"v_sum":0},
    {"v_no":0,"v_index":1,"v_xh":1,"v_field":"数量","v_caption":"数量","v_width":10,"v_headAlign":4,
     "v_dataAlign":1,"v_precision":-1,"v_sum":1},
    {"v_no":0,"v_index":1,"v_xh":2,"v_field":"金额","v_caption":"金额","v_width":12,"v_headAlign":4,
     "v_dataAlign":1,"v_precision":-1,"v_sum":1}])").dump());
  // Stored as held, in the outbound column only.
  EXPECT_EQ(StoredText(*db, "s_mobck"), settings.mobck->dump());
  EXPECT_EQ(StoredText(*db, "s_mobrk"), "");
}

TEST_F(PublisherTest, EveryOtherKeyKeepsItsValueAndPlace) {
  const ojson before = *settings.mobck;
  ASSERT_TRUE(Sync());
  const ojson& after = *settings.mobck;
  EXPECT_EQ(Keys(after), Keys(before));
  EXPECT_EQ(after["qalpr_scene"], before["qalpr_scene"]);
  EXPECT_EQ(after["v_extra"], "kept");
  EXPECT_EQ(after["qalpr_item"][0], before["qalpr_item"][0]);
  // Only the first table item changes.
  EXPECT_EQ(after["qalpr_item"][2], before["qalpr_item"][2]);

  // The table's own settings keep their values and places; the column array is
  // written anew after them.
  ojson expected = before["qalpr_item"][1];
  expected.erase("qalpr_gridcol");
  expected["v_gridColCount"] = 3;
  // The sum rows' caption named column "b", which no line field shows: it goes to the
  // last column before the first summed one.
  expected["v_gridSumCol"] = 1;
  expected["qalpr_gridcol"] = after["qalpr_item"][1]["qalpr_gridcol"];
  EXPECT_EQ(after["qalpr_item"][1].dump(), expected.dump());
}

TEST_F(PublisherTest, MissingTableSettingsAreWrittenWithTheirDefaults) {
  settings.mobck = ojson::parse(R"({"v_module":"F","qalpr_item":[{"v_itemtype":2,"qalpr_gridcol":[]}]})");
  ASSERT_TRUE(Sync());
  ojson table = (*settings.mobck)["qalpr_item"][0];
  EXPECT_EQ(table["qalpr_gridcol"].size(), 3u);
  table.erase("qalpr_gridcol");
  EXPECT_EQ(table.dump(), ojson::parse(R"({"v_itemtype":2,
    "v_gridTable":"","v_gridRowCount":10,"v_gridColCount":3,"v_gridShowHead":1,
    "v_gridHeadFont":"宋体,9,-16777208,134,0,0,0,0,","v_gridFullnull":0,"v_gridShowSum":0,
    "v_gridSumText":"本页小计","v_gridShowTotal":0,"v_gridTotalText":"合计","v_gridSumCol":1,
    "v_gridHeadRow":1,"v_gridHeadheight":8})").dump());
}

TEST_F(PublisherTest, ColumnCountFollowsTheFieldsEachTime) {
  ASSERT_TRUE(Sync());
  EXPECT_EQ((*settings.mobck)["qalpr_item"][1]["v_gridColCount"], 3);
  for (int i = 1; i <= 5; ++i)
    (*settings.setjson)["stitles"].push_back(
        {{"title", "备注" + std::to_string(i)}, {"visible", true}, {"width", 40}});
  ASSERT_TRUE(Sync());
  const ojson& table = (*settings.mobck)["qalpr_item"][1];
  EXPECT_EQ(table["v_gridColCount"], 8);
  EXPECT_EQ(table["qalpr_gridcol"].size(), 8u);
  EXPECT_EQ(table["qalpr_gridcol"][7]["v_width"], 10);  // 40 / 8 is raised to the least width
  EXPECT_EQ(table["qalpr_gridcol"][7]["v_xh"], 7);
}

TEST_F(PublisherTest, TheInboundSideUsesItsOwnTemplate) {
  settings.mobrk = Template();
  ASSERT_TRUE(Sync("rk"));
  EXPECT_EQ(ojson::parse(StoredText(*db, "s_mobrk")), *settings.mobrk);
  EXPECT_EQ(ojson::parse(StoredText(*db, "s_mobck")), Template());
}

TEST_F(PublisherTest, NothingIsStoredWhenThereIsNothingToRebuild) {
  struct Case {
    const char* what;
    const char* module;
    std::function<void(Tsysmain&)> change;
  };
  const Case cases[] = {
      {"account book", "jzb", [](Tsysmain&) {}},
      {"no module", "", [](Tsysmain&) {}},
      {"no template", "ck", [](Tsysmain& s) { s.mobck.reset(); }},
      {"no table item", "ck",
       [](Tsysmain& s) { s.mobck = ojson::parse(R"({"v_module":"F","qalpr_item":[{"v_itemtype":1}]})"); }},
      {"no item array", "ck", [](Tsysmain& s) { s.mobck = ojson::parse(R"({"v_module":"F"})"); }},
      {"no field configuration", "ck", [](Tsysmain& s) { s.setjson.reset(); }},
      {"no visible line field", "ck",
       [](Tsysmain& s) {
         for (auto& e : (*s.setjson)["stitles"]) e["visible"] = false;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    c.change(settings);
    const std::optional<ojson> held = settings.mobck;
    EXPECT_FALSE(Sync(c.module));
    EXPECT_EQ(settings.mobck, held);
    EXPECT_EQ(ojson::parse(StoredText(*db, "s_mobck")), Template());
  }
}

TEST_F(PublisherTest, AFailedWriteRaisesAndLeavesTheHeldTemplate) {
  BreakStores(*db);
  EXPECT_THROW(Sync(), std::exception);
  EXPECT_EQ(*settings.mobck, Template());
}

TEST(PublisherReading, TemplatesAndFieldsReadWithTheirDefaults) {
  TSubTableConfig cfg;
  TMobPublisher::ReadTemplateGrid(R"({"qalpr_item":[{"v_itemtype":1},{"v_itemtype":2,"v_gridColCount":2,
      "qalpr_gridcol":[{"v_caption":"甲","v_width":25.7},{}]}]})",
                                  cfg);
  EXPECT_EQ(cfg.v_gridColCount, 2);
  ASSERT_EQ(cfg.columns.size(), 2u);
  EXPECT_EQ(cfg.columns[0].v_caption, "甲");
  EXPECT_EQ(cfg.columns[0].v_width, 25);
  EXPECT_EQ(cfg.columns[1].v_xh, 1);
  EXPECT_EQ(cfg.columns[1].v_width, 10);
  EXPECT_EQ(cfg.columns[1].v_headAlign, 4);
  EXPECT_EQ(cfg.columns[1].v_precision, -1);

  TMobPublisher::ReadTemplateGrid(R"({"qalpr_item":[{"v_itemtype":5}]})", cfg);
  EXPECT_EQ(cfg.v_gridRowCount, 0);
  EXPECT_TRUE(cfg.columns.empty());
  try {
    TMobPublisher::ReadTemplateGrid(R"({"qalpr_item":[{"v_itemtype":2}]})", cfg);
    ADD_FAILURE() << "a table without columns was read";
  } catch (const std::exception& e) {
    // Named as the designer names the columns, never by the template's key.
    EXPECT_STREQ(e.what(), "打印模板的表格没有“列属性”");
  }
  EXPECT_THROW(TMobPublisher::ReadTemplateGrid("{not json", cfg), std::exception);
  EXPECT_THROW(TMobPublisher::ReadTemplateGrid(std::string(60000, '['), cfg), common::JsonTooDeep);

  const TFieldConfigArray f =
      TMobPublisher::LoadFieldConfigs(ojson::parse(R"({"stitles":[{"title":"甲","width":"abc"}]})"));
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].width, 180);
  EXPECT_FALSE(f[0].visible);
  EXPECT_TRUE(TMobPublisher::LoadFieldConfigs(std::nullopt).empty());
  EXPECT_THROW(TMobPublisher::LoadFieldConfigs(ojson::parse(R"({"cktitles":[]})")), std::exception);
}

// The delivered outbound template rebuilt as the caption dialog does it: 序号 stays in
// front, the total row's caption and the capitals stay with the fields they named,
// a kept column keeps its decimals, and the columns fill the table with 商品名称 the
// widest text column.
TEST(PublisherDelivered, RebuildKeepsRowNumbersTotalsAndFitsTheTable) {
  std::unique_ptr<Db> db = testsupport::MemoryDb();
  Tsysmain settings;
  settings.setjson = ojson::parse(StoredText(*db, "s_setjson"));
  settings.mobck = ojson::parse(StoredText(*db, "s_mobck"));
  auto field = [&](const char* name) -> ojson& {
    for (ojson& e : (*settings.setjson)["stitles"])
      if (e["name"] == name) return e;
    throw std::runtime_error(name);
  };
  auto table = [&]() -> const ojson& {
    for (const ojson& item : (*settings.mobck)["qalpr_item"])
      if (item["v_itemtype"] == 2) return item;
    throw std::runtime_error("no table");
  };
  auto columns = [&] {
    std::vector<std::string> out;
    for (const ojson& c : table()["qalpr_gridcol"])
      out.push_back(c["v_caption"].get<std::string>() + ":" + std::to_string(c["v_width"].get<int>()));
    return out;
  };
  auto sync = [&](const TFieldConfigArray& previous = {}) {
    return TMobPublisher(*db, settings, QStringLiteral("ck")).SyncTemplateGridColumns(previous);
  };

  // One field more: 字段1 (width 120, 15 mm) joins; 177 mm of columns fill the 162 mm table.
  field("s_txt1")["visible"] = true;
  ASSERT_TRUE(sync());
  EXPECT_EQ(columns(), (std::vector<std::string>{"序号:11", "商品名称:55", "数量:23", "单价:27", "金额:32", "字段1:14"}));
  EXPECT_EQ(table()["v_gridSumCol"], 4);  // still 单价
  EXPECT_EQ(table()["v_daxieText"], "金额");
  EXPECT_EQ(table()["qalpr_gridcol"][4]["v_precision"], 2);
  EXPECT_EQ(ojson::parse(StoredText(*db, "s_mobck")), *settings.mobck);

  // 金额 renamed: the capitals follow it, the column keeps its decimals.
  const TFieldConfigArray before = TMobPublisher::LoadFieldConfigs(settings.setjson);
  field("s_money")["title"] = "货款";
  ASSERT_TRUE(sync(before));
  EXPECT_EQ(table()["v_daxieText"], "货款");
  EXPECT_EQ(table()["qalpr_gridcol"][4]["v_caption"], "货款");
  EXPECT_EQ(table()["qalpr_gridcol"][4]["v_precision"], 2);
  EXPECT_EQ(table()["qalpr_gridcol"][4]["v_sum"], 1);  // marked for sums

  // One field fewer: 单价, which held the caption, is hidden; the caption goes before
  // the first sum, to 商品名称.
  field("s_price")["visible"] = false;
  ASSERT_TRUE(sync());
  EXPECT_EQ(table()["qalpr_gridcol"][0]["v_caption"], "序号");
  EXPECT_EQ(table()["v_gridColCount"], 5);
  EXPECT_EQ(table()["v_gridSumCol"], 2);
  int total = 0;
  for (const ojson& c : table()["qalpr_gridcol"]) total += c["v_width"].get<int>();
  EXPECT_EQ(total, 162);

  // A new text column configured wider than 商品名称: the name still gets the most room.
  field("s_txt2")["visible"] = true;
  field("s_txt2")["width"] = 1200;
  ASSERT_TRUE(sync());
  const ojson& cols = table()["qalpr_gridcol"];
  EXPECT_EQ(cols[1]["v_caption"], "商品名称");
  for (const ojson& c : cols) EXPECT_LE(c["v_width"].get<int>(), cols[1]["v_width"].get<int>()) << c.dump();
}
