// The template format: key order pinned by a golden text, geometry conversions,
// the reader's value checks and clamps, and what a faulty element leaves behind.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <functional>

#include "model_test_support.h"

using nlohmann::ordered_json;
using namespace modeltest;

namespace {

// Each call builds a fresh 210 x 297 mm scene, so a test that reads several texts never sees items
// or page values left over from an earlier read. A TemplateError from the reader is not caught
// here and fails the test, so this helper is only for texts the test expects to be read whole.
std::unique_ptr<TprintScene> Load(const std::string& text) {
  auto s = std::make_unique<TprintScene>(F, 210, 297);
  LoadSceneText(*s, text, F, QString());
  return s;
}

// Reads until the reader refuses; returns the message ("" when it read everything).
QString LoadUntilError(TprintScene& s, const std::string& text) {
  // Only TemplateError is caught. Items read before the throw stay in s, which is how the tests
  // check what a faulty element leaves behind. Any other exception still escapes and fails the
  // test.
  try {
    LoadSceneText(s, text, F, QString());
  } catch (const TemplateError& e) {
    return e.Message();
  }
  return {};
}

// Every written text in these tests uses this one name. Byte comparisons with the golden file, and
// the check of SaveScene's opening bytes, depend on the name staying the same.
std::string Text(const TprintScene& s) { return SceneToTemplateText(s, F, QStringLiteral("模板")); }

// Item type 1 reads as a TptText, as the casts in later tests show. The width and height are
// written as doubles, like the values the writer produces.
ordered_json TextElement(const char* caption) {
  return ordered_json{{"v_itemtype", 1}, {"v_textCaption", caption}, {"v_Width", 20.0}, {"v_Height", 5.0}};
}

// The page width of 100 mm differs from Load's 210, so a test can tell that the page was read
// before a faulty item. ordered_json keeps insertion order, so qalpr_item always follows
// qalpr_scene here.
std::string Template(const ordered_json& items) {
  ordered_json t = {{"v_module", "F"}, {"qalpr_scene", {{"v_PageWidth", 100.0}}}};
  t["qalpr_item"] = items;
  return t.dump();
}

// The captions come in ToolList order, which is reading order. A comparison with them checks both
// which items were kept and their sequence.
QStringList Captions(const TprintScene& s) {
  QStringList out;
  for (auto* t : s.ToolList.List) out << t->Caption();
  return out;
}

}  // namespace

TEST(TemplateFormat, GoldenTextForOneItemOfEachKind) {
  EnsureGui();
  // An empty result means the corpus file could not be read, and the assertion stops the test
  // before comparing against nothing.
  const std::string golden = ReadFile(CorpusFile("golden_all_kinds.json"));
  ASSERT_FALSE(golden.empty());
  auto s = GoldenScene();
  // The scene built in code must write exactly the corpus bytes. This pins every key, the key
  // order and the number formatting.
  EXPECT_EQ(Text(*s), golden);

  // Reading the golden text and writing it again gives the same bytes, twice over.
  auto back = Load(golden);
  ASSERT_EQ(back->ToolList.Count(), 4);
  const std::string once = Text(*back);
  EXPECT_EQ(once, golden);
  // This is a third generation, read from the second write. Matching the golden text shows that
  // read-then-write is a fixed point and not merely close.
  EXPECT_EQ(Text(*Load(once)), golden);
}

TEST(TemplateFormat, GoldenTextReadsBackIntoTheSameItems) {
  EnsureGui();
  auto s = Load(ReadFile(CorpusFile("golden_all_kinds.json")));
  EXPECT_EQ(s->Orientation, TPrinterOrientation::poLandscape);
  EXPECT_DOUBLE_EQ(s->Lbportrait, 3.5);
  EXPECT_DOUBLE_EQ(s->LbLandscape, 2);
  EXPECT_EQ(s->LbRowCount, 2);

  auto* text = dynamic_cast<TptText*>(s->ToolList.Items(0));
  ASSERT_NE(text, nullptr);
  // BoundsRect is in control pixels, while the file stores millimetres. The expected rectangle is
  // therefore what the stored millimetres convert to at this scene's resolution.
  EXPECT_EQ(text->BoundsRect(), QRect(93, 20, 121, 38));
  EXPECT_EQ(text->Caption(), QStringLiteral("客户：%s"));
  EXPECT_EQ(text->TextSource, TTextSource::tsData);
  EXPECT_EQ(text->PageRows, 3);
  EXPECT_TRUE(text->AutoSpace());
  EXPECT_TRUE(text->Font().Bold);
  EXPECT_EQ(text->Font().Color, clRed);

  auto* grid = dynamic_cast<TptGrid*>(s->ToolList.Items(1));
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->ColCount(), 2);
  EXPECT_DOUBLE_EQ(grid->Columns(0).Width, 12.5);
  EXPECT_TRUE(grid->Columns(1).Sum);
  EXPECT_EQ(grid->Pen().Style, TPenStyle::psDash);
  EXPECT_EQ(grid->Pen().Width, 2);

  auto* bar = dynamic_cast<TptBarCode*>(s->ToolList.Items(2));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->Angle(), TRotation::r090);
  // A negative top is kept as read; it is not clamped into the page.
  EXPECT_EQ(bar->BoundsRect(), QRect(360, -50, 120, 240));
  EXPECT_EQ(bar->BarType(), 14);
  EXPECT_EQ(bar->LineColor, clBlack);

  auto* pic = dynamic_cast<TptImage*>(s->ToolList.Items(3));
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->Picture().Image().size(), QSize(12, 8));
  // The comparison is on bytes, so the reader must keep the stored JPEG data instead of decoding
  // the picture and encoding it again.
  EXPECT_EQ(pic->Picture().ToJpeg(), TinyJpeg());  // the picture's bytes, not a re-encoding
}

TEST(TemplateFormat, HundredPixelControlAt96DpiIs22_75AndReadsBack) {
  TprintScene s(F, 210, 297);
  auto* t = s.AddTool(std::make_unique<TptText>());
  t->SetBounds(0, 0, 100, 30);
  const ordered_json j = SceneToJson(s, F, {});
  // dump() gives the number's text, so this pins the two-decimal rounding as well as the value.
  EXPECT_EQ(j["qalpr_item"][0]["v_Width"].dump(), "22.75");
  auto back = Load(j.dump());
  // Reading the rounded millimetres back gives the same whole pixel count, so a save and a load
  // does not shift the control.
  EXPECT_EQ(back->ToolList.Items(0)->Width(), 100);
}

TEST(TemplateFormat, ViewScaleDoesNotChangeWhatIsWritten) {
  TprintScene s(F, 210, 297);
  auto* t = s.AddTool(std::make_unique<TptText>());
  t->SetBounds(93, 40, 121, 30);
  TToolPen pen;
  pen.Width = 3;
  t->SetPen(pen);
  const ordered_json at1 = SceneToJson(s, F, {})["qalpr_item"][0];
  s.SetViewScale(2);
  // The control grows with the view scale, but every stored key below must be unchanged. The
  // writer must therefore take millimetres and the border width from the stored values, not from
  // the scaled control.
  EXPECT_EQ(t->Width(), 228);
  const ordered_json at2 = SceneToJson(s, F, {})["qalpr_item"][0];
  for (const char* key : {"v_Left", "v_Top", "v_Width", "v_Height", "v_BorderWidth"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(at1[key], at2[key]);
  }
}

TEST(TemplateFormat, PageWithoutItemsHasNoItemKey) {
  TprintScene s(F, 210, 297);
  const ordered_json j = SceneToJson(s, F, QStringLiteral("模板"));
  // With no items the key is left out rather than written as an empty array, and v_module is still
  // the first key.
  EXPECT_FALSE(j.contains("qalpr_item"));
  EXPECT_EQ(j.begin().key(), "v_module");
  auto back = Load(j.dump());
  EXPECT_EQ(back->ToolList.Count(), 0);
  EXPECT_DOUBLE_EQ(back->Width, 210);
}

TEST(TemplateFormat, EmptyTextIsTheDefaultPageAndNoError) {
  // The scene is constructed 0 x 0. The 210 x 297 mm values after reading "" show that the empty
  // text resets the page to defaults rather than leaving the constructor's size.
  auto s = std::make_unique<TprintScene>(F, 0, 0);
  EXPECT_EQ(LoadUntilError(*s, ""), QString());
  EXPECT_DOUBLE_EQ(s->Width, 210);
  EXPECT_DOUBLE_EQ(s->Height, 297);
  EXPECT_DOUBLE_EQ(s->LbWidth, 210);
  EXPECT_DOUBLE_EQ(s->LbHeight, 297);
  EXPECT_EQ(s->ToolList.Count(), 0);

  // "{}" is a template: its page reads as 0 x 0 mm, but a page has at least one label cell.
  auto empty = Load("{}");
  // The missing page keys read as 0 mm, while the row and column counts are raised to 1.
  EXPECT_DOUBLE_EQ(empty->Width, 0);
  EXPECT_DOUBLE_EQ(empty->LbHeight, 0);
  EXPECT_EQ(empty->LbRowCount, 1);
  EXPECT_EQ(empty->LbColCount, 1);
}

TEST(TemplateFormat, CountsAreClampedBeforeAnythingIsAllocated) {
  struct Case {
    const char* name;
    ordered_json value;
    int cols, rows, labels;
  } cases[] = {
      {"zero", 0, 0, 0, 1},
      {"negative", -5, 0, 0, 1},
      {"huge", 4000000000LL, kGridMaxCols, kGridMaxRows, kLabelMaxCells},
      {"float", 1e300, kGridMaxCols, kGridMaxRows, kLabelMaxCells},
      {"text", "7", 7, 7, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same value goes into the label row and column counts and the grid column and row counts.
    // Zero and negative give 0 grid columns and rows but 1 label cell. The large integer and 1e300
    // give the maximum constants rather than an overflow. The text "7" is read as the number 7.
    ordered_json t = {{"qalpr_scene", {{"v_LbRowCount", c.value}, {"v_LbColCount", c.value}}},
                      {"qalpr_item",
                       {{{"v_itemtype", 2}, {"v_gridColCount", c.value}, {"v_gridRowCount", c.value}}}}};
    auto s = Load(t.dump());
    EXPECT_EQ(s->LbRowCount, c.labels);
    EXPECT_EQ(s->LbColCount, c.labels);
    auto* g = dynamic_cast<TptGrid*>(s->ToolList.Items(0));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->ColCount(), c.cols);
    EXPECT_EQ(g->RowCount, c.rows);
  }
}

TEST(TemplateFormat, ColumnCountDecidesWhichColumnElementsAreRead) {
  // count and elements are set independently, so a test can give more or fewer column elements
  // than v_gridColCount. Width 20 + i gives column 2 a width of 22.
  auto grid = [](int count, int elements) {
    ordered_json cols = ordered_json::array();
    for (int i = 0; i < elements; ++i)
      cols.push_back({{"v_caption", "c" + std::to_string(i)}, {"v_width", 20.0 + i}, {"v_headAlign", 0},
                      {"v_dataAlign", 2}, {"v_precision", 2}, {"v_sum", 1}});
    return Template(ordered_json::array({{{"v_itemtype", 2}, {"v_gridColCount", count}, {"qalpr_gridcol", cols}}}));
  };
  // Three columns with five elements: the last two elements are ignored.
  auto three = Load(grid(3, 5));
  auto* g3 = dynamic_cast<TptGrid*>(three->ToolList.Items(0));
  ASSERT_EQ(g3->ColCount(), 3);
  EXPECT_EQ(g3->Columns(2).Caption, QStringLiteral("c2"));
  EXPECT_DOUBLE_EQ(g3->Columns(2).Width, 22);

  // Five columns with only two elements: columns 2 to 4 take the defaults checked below, which are
  // width 10, head alignment 4, data alignment 1, precision -1 and no sum.
  auto five = Load(grid(5, 2));
  auto* g5 = dynamic_cast<TptGrid*>(five->ToolList.Items(0));
  ASSERT_EQ(g5->ColCount(), 5);
  EXPECT_EQ(g5->Columns(1).Caption, QStringLiteral("c1"));
  for (int i = 2; i < 5; ++i) {
    const TptGridColumn& c = g5->Columns(i);
    EXPECT_EQ(c.Caption, QString());
    EXPECT_DOUBLE_EQ(c.Width, 10);
    EXPECT_EQ(c.HeadAlign, 4);
    EXPECT_EQ(c.DataAlign, 1);
    EXPECT_EQ(c.Precision, -1);
    EXPECT_FALSE(c.Sum);
  }
  // Written back: exactly ColCount column elements.
  EXPECT_EQ(SceneToJson(*five, F, {})["qalpr_item"][0]["qalpr_gridcol"].size(), 5u);
}

TEST(TemplateFormat, ValuesOutsideTheirRangeKeepTheDefault) {
  // The text item's border style 7, alignment 9, angle 6 and data source 9 each leave the default.
  // Bar type 30 reads as 0, while 22 is accepted. The module is 0 in one bar and 50 in the other
  // and reads as 1 and 9 respectively. The string "$000000FF" reads as clRed.
  const ordered_json items = ordered_json::array(
      {{{"v_itemtype", 1}, {"v_BorderStyle", 7}, {"v_Alignment", 9}, {"v_Angle", 6}, {"v_textDataSource", 9}},
       {{"v_itemtype", 4}, {"v_barType", 30}, {"v_barModul", 0}, {"v_barLineColor", "clBlack"}},
       {{"v_itemtype", 4}, {"v_barType", 22}, {"v_barModul", 50}, {"v_barLineColor", "$000000FF"}},
       {{"v_itemtype", 2}, {"v_gridShowSum", 1}, {"v_gridColCount", 1}}});
  auto s = Load(Template(items));
  ASSERT_EQ(s->ToolList.Count(), 4);
  auto* text = s->ToolList.Items(0);
  EXPECT_EQ(text->Pen().Style, TPenStyle::psSolid);
  EXPECT_EQ(text->Alignment(), 1);
  EXPECT_EQ(text->Angle(), TRotation::rNone);
  EXPECT_EQ(dynamic_cast<TptText*>(text)->TextSource, TTextSource::tsConst);

  auto* bar = dynamic_cast<TptBarCode*>(s->ToolList.Items(1));
  EXPECT_EQ(bar->BarType(), 0);
  EXPECT_EQ(bar->Modul, 1);
  auto* bar2 = dynamic_cast<TptBarCode*>(s->ToolList.Items(2));
  EXPECT_EQ(bar2->BarType(), 22);
  EXPECT_EQ(bar2->Modul, 9);
  EXPECT_EQ(bar2->LineColor, clRed);

  // A table's page subtotal is kept through a read and a write.
  auto* grid = dynamic_cast<TptGrid*>(s->ToolList.Items(3));
  EXPECT_TRUE(grid->ShowSum);
  EXPECT_EQ(SceneToJson(*s, F, {})["qalpr_item"][3]["v_gridShowSum"], 1);
}

TEST(TemplateFormat, ShapesAndUnknownKindsAreSkipped) {
  // Kind 3, kind 0 and kind 99 are skipped without an error, and the text after them is still
  // read.
  const ordered_json items = ordered_json::array(
      {TextElement("a"), {{"v_itemtype", 3}}, {{"v_itemtype", 0}}, {{"v_itemtype", 99}}, TextElement("b")});
  auto s = Load(Template(items));
  EXPECT_EQ(Captions(*s), QStringList({"a", "b"}));
}

// Every delivered item stored "" as its line colour, and a missing key reads as its
// default: black bars on a white ground, with no fault to stop the page.
TEST(TemplateFormat, EmptyOrMissingColoursReadAsTheItemsOwn) {
  // The first bar stores empty strings, the second has no colour keys at all, and the third stores
  // clRed and the number 255. All three read without a fault, and the numeric background reads as
  // a red brush.
  const ordered_json items = ordered_json::array(
      {{{"v_itemtype", 4}, {"v_barLineColor", ""}, {"v_BackColor", ""}, {"v_BorderColor", ""}},
       {{"v_itemtype", 4}},
       {{"v_itemtype", 4}, {"v_barLineColor", "clRed"}, {"v_BackColor", 255}}});
  auto s = Load(Template(items));
  ASSERT_EQ(s->ToolList.Count(), 3);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const auto& b = dynamic_cast<const TptBarCode&>(*s->ToolList.Items(i));
    EXPECT_EQ(ToQColor(b.LineColor), QColor(Qt::black));
    EXPECT_EQ(ToQColor(b.Brush().Color), QColor(Qt::white));
    EXPECT_EQ(ToQColor(b.Pen().Color), QColor(Qt::black));
  }
  const auto& red = dynamic_cast<const TptBarCode&>(*s->ToolList.Items(2));
  EXPECT_EQ(ToQColor(red.LineColor), QColor(Qt::red));
  EXPECT_EQ(ToQColor(red.Brush().Color), QColor(Qt::red));
}

// The designer's reading: an item that cannot be read is left out and counted, and
// the items after it are still read.
TEST(TemplateFormat, SkippingReaderLeavesOutOnlyTheFaultyItems) {
  const ordered_json items = ordered_json::array(
      {TextElement("first"), {{"v_itemtype", 4}, {"v_barLineColor", "clPink"}}, 17, TextElement("after")});
  TprintScene s(F, 210, 297);
  TemplateSkips skips;
  const ordered_json t = ordered_json::parse(Template(items));
  // Passing a TemplateSkips makes the reader skip faulty items instead of throwing. Items counts
  // both skipped items, and FirstError keeps only the colour message, although the bare number
  // comes later.
  LoadScene(s, &t, F, {}, {}, &skips);
  EXPECT_EQ(Captions(s), QStringList({"first", "after"}));
  EXPECT_EQ(skips.Items, 2);
  EXPECT_EQ(skips.FirstError, QStringLiteral("模板格式错误：条码“线条颜色”的值“clPink”不是有效的颜色"));
}

TEST(TemplateFormat, FirstFaultyElementStopsReadingAndKeepsEarlierItems) {
  // This noise is valid Base64 but not a JPEG, so it tests a different check from the "@@@" case.
  std::string jpegNoise = MimeBase64Encode(QByteArray("this is no jpeg picture")).toStdString();
  struct Case {
    const char* name;
    ordered_json bad;
  } cases[] = {
      {"bar line colour not a colour", {{"v_itemtype", 4}, {"v_barLineColor", "clPink"}}},
      {"picture not Base64", {{"v_itemtype", 5}, {"v_image", "@@@not base64@@@"}}},
      {"picture not a JPEG", {{"v_itemtype", 5}, {"v_image", jpegNoise}}},
      {"element not an object", 17},
      {"column not an object", {{"v_itemtype", 2}, {"v_gridColCount", 2}, {"qalpr_gridcol", {1, 2}}}},
      {"number that is no number", {{"v_itemtype", 1}, {"v_Left", "left"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TprintScene s(F, 210, 297);
    // Without skips, the reader throws at the faulty third element. The two items before it stay,
    // and the item after it is never read.
    const QString err =
        LoadUntilError(s, Template(ordered_json::array({TextElement("first"), TextElement("second"), c.bad,
                                                        TextElement("after")})));
    EXPECT_TRUE(err.startsWith(QStringLiteral("模板格式错误"))) << err.toStdString();
    EXPECT_EQ(Captions(s), QStringList({"first", "second"}));
    EXPECT_DOUBLE_EQ(s.Width, 100);  // the page was read before the items
  }
}

// A value of the wrong kind under any key the reader reads, in the page, an item or
// a column, is told by the name the designer shows, never by the key.
TEST(TemplateFormat, MessagesNameValuesAsTheDesignerShowsThem) {
  EnsureGui();
  const ordered_json golden = ordered_json::parse(ReadFile(CorpusFile("golden_all_kinds.json")));
  ASSERT_TRUE(golden.is_object());
  // Any text that looks like a key is caught: v_, qalpr, or a run of three or more ASCII letters.
  // A refusal message may therefore quote no key at all.
  const QRegularExpression key(QStringLiteral("v_|qalpr|[A-Za-z]{3,}"));
  int refused = 0;
  // The selector returns a reference into whichever copy it is given, so the same path edits both
  // probe and each fresh copy t.
  auto sweep = [&](const std::function<ordered_json&(ordered_json&)>& object) {
    ordered_json probe = golden;
    std::vector<std::string> keys;
    // The keys are collected from a separate copy first, because t is replaced with a clean golden
    // copy for every key and bad value.
    for (const auto& [k, v] : object(probe).items()) keys.push_back(k);
    for (const std::string& k : keys) {
      for (const ordered_json& bad : {ordered_json::array({1}), ordered_json{{"x", 1}}}) {
        ordered_json t = golden;
        object(t)[k] = bad;
        TprintScene s(F, 210, 297);
        const QString err = LoadUntilError(s, t.dump());
        // A load that succeeds means the key is not read or the kind is accepted there. Only
        // refusals are counted and checked.
        if (err.isEmpty()) continue;
        ++refused;
        SCOPED_TRACE(k);
        EXPECT_TRUE(err.startsWith(QStringLiteral("模板格式错误："))) << err.toStdString();
        EXPECT_FALSE(err.contains(key)) << err.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("模板中的一个值"))) << err.toStdString();
      }
    }
  };
  sweep([](ordered_json& t) -> ordered_json& { return t; });
  sweep([](ordered_json& t) -> ordered_json& { return t["qalpr_scene"]; });
  for (size_t i = 0; i < golden["qalpr_item"].size(); ++i)
    sweep([i](ordered_json& t) -> ordered_json& { return t["qalpr_item"][i]; });
  sweep([](ordered_json& t) -> ordered_json& { return t["qalpr_item"][1]["qalpr_gridcol"][0]; });
  // The count guards against a sweep that passes because nothing was ever refused.
  EXPECT_GT(refused, 100);

  const struct {
    const char* path;
    const char* message;
  } named[] = {
      {"/qalpr_item/1/v_gridRowCount", "模板格式错误：“表格行数”的值无效"},
      {"/qalpr_scene/v_PageWidth", "模板格式错误：页面设置“纸张宽度”的值无效"},
      {"/qalpr_item/1/qalpr_gridcol/0/v_precision", "模板格式错误：列属性“小数点”的值无效"},
      {"/qalpr_item/0/v_order", "模板格式错误：叠放次序的值无效"},
      {"/qalpr_item/1/qalpr_gridcol/1", "模板格式错误：“列属性”的第 2 个元素无效"},
      {"/qalpr_item/2", "模板格式错误：项目列表的第 3 个元素无效"},
  };
  for (const auto& n : named) {
    ordered_json t = golden;
    // Each path is reached through a JSON pointer and set to [1]. The whole message is compared.
    // Element indices are named counting from one, so index 1 appears as the second element.
    t[ordered_json::json_pointer(n.path)] = ordered_json::array({1});
    TprintScene s(F, 210, 297);
    EXPECT_EQ(LoadUntilError(s, t.dump()), QString::fromUtf8(n.message)) << n.path;
  }
  ordered_json t = golden;
  t["qalpr_item"][2]["v_barLineColor"] = "clPink";
  TprintScene s(F, 210, 297);
  // For an unknown colour name, the message quotes the value itself as well as the designer's name
  // for the field.
  EXPECT_EQ(LoadUntilError(s, t.dump()), QStringLiteral("模板格式错误：条码“线条颜色”的值“clPink”不是有效的颜色"));
}

TEST(TemplateFormat, TemplatesThatAreNoObjectAreRefused) {
  // The inputs are: a non-object top level, a page that is an array, an item list that is an
  // object, and broken JSON. Each must be refused with no item added.
  for (const char* text : {"[1]", "12", "\"x\"", "{\"qalpr_scene\":[]}", "{\"qalpr_item\":{}}", "{unclosed"}) {
    SCOPED_TRACE(text);
    TprintScene s(F, 210, 297);
    EXPECT_FALSE(LoadUntilError(s, text).isEmpty());
    EXPECT_EQ(s.ToolList.Count(), 0);
  }
}

// A text that is no JSON is told in Chinese, with where the fault lies.
TEST(TemplateFormat, TextThatIsNoJsonSaysWhereInChinese) {
  TprintScene s(F, 210, 297);
  EXPECT_EQ(LoadUntilError(s, "{\"v_module\": \"F\",\n \"名称\" 1}"),
            QStringLiteral("模板格式错误：不是有效的 JSON 文本，第 2 行第 7 列：此处不应有数字，应为“:”"));
}

TEST(TemplateFormat, DeepOrOversizedTemplatesAreRefusedWhole) {
  TprintScene deep(F, 210, 297);
  const std::string nested = std::string(60000, '[') + std::string(60000, ']');
  // 60000 nested arrays inside an item must refuse the whole text. Even the text item that holds
  // them is not kept.
  EXPECT_FALSE(LoadUntilError(deep, R"({"qalpr_item":[{"v_itemtype":1,"x":)" + nested + "}]}").isEmpty());
  EXPECT_EQ(deep.ToolList.Count(), 0);

  ordered_json items = ordered_json::array();
  // The limit counts elements, not items kept. kTemplateMaxItems skipped shapes plus one text is
  // over the limit and refused whole. After one element is erased, the list is exactly at the
  // limit and the text is read.
  for (int i = 0; i < kTemplateMaxItems; ++i) items.push_back({{"v_itemtype", 3}});
  items.push_back(TextElement("one too many"));
  TprintScene many(F, 210, 297);
  EXPECT_FALSE(LoadUntilError(many, Template(items)).isEmpty());
  EXPECT_EQ(many.ToolList.Count(), 0);
  items.erase(0);
  EXPECT_EQ(Captions(*Load(Template(items))), QStringList{"one too many"});
}

// A flag is written as 0 or 1; anything else, texts included, reads as false and the
// rest of the template is still read.
TEST(TemplateFormat, FlagsThatAreNoNumberReadAsFalse) {
  const struct {
    const char* name;
    ordered_json value;
    bool visible;
  } cases[] = {
      {"1", 1, true}, {"text 1", "1", true}, {"2", 2, false}, {"text yes", "yes", false},
      {"empty text", "", false}, {"array", ordered_json::array({1}), false}, {"object", {{"a", 1}}, false},
  };
  for (const auto& c : cases) {
    ordered_json first = TextElement("first");
    first["v_itemvisable"] = c.value;
    first["v_ShowBorder"] = c.value;
    first["v_space"] = c.value;
    // The second element being read shows that a bad flag does not stop reading.
    auto s = Load(Template(ordered_json::array({first, TextElement("second")})));
    ASSERT_EQ(Captions(*s), QStringList({"first", "second"})) << c.name;
    const TCustomTool* t = s->ToolList.Items(0);
    EXPECT_EQ(t->ItemVisible, c.visible) << c.name;
    EXPECT_EQ(t->ShowBorder(), c.visible) << c.name;
    EXPECT_EQ(t->AutoSpace(), c.visible) << c.name;
  }
}

TEST(TemplateFormat, NonTableElementsWriteFixedTableValuesWithCaptionFirst) {
  TprintScene s(F, 210, 297);
  s.AddTool(std::make_unique<TptText>());
  s.AddTool(std::make_unique<TptGrid>());
  const ordered_json j = SceneToJson(s, F, {});
  auto keyIndex = [](const ordered_json& o, const char* key) {
    int i = 0;
    for (auto it = o.begin(); it != o.end(); ++it, ++i)
      if (it.key() == key) return i;
    return -1;
  };
  const ordered_json& text = j["qalpr_item"][0];
  // A non-table item writes v_daxieText before v_Showdaxie with the fixed values "" and 0. A table
  // item writes the two keys in the opposite order and puts qalpr_gridcol directly after
  // v_gridHeadheight.
  EXPECT_LT(keyIndex(text, "v_daxieText"), keyIndex(text, "v_Showdaxie"));
  EXPECT_EQ(text["v_daxieText"], "");
  EXPECT_EQ(text["v_Showdaxie"], 0);
  EXPECT_FALSE(text.contains("qalpr_gridcol"));
  EXPECT_FALSE(text.contains("v_image"));
  const ordered_json& grid = j["qalpr_item"][1];
  EXPECT_GT(keyIndex(grid, "v_daxieText"), keyIndex(grid, "v_Showdaxie"));
  EXPECT_EQ(keyIndex(grid, "qalpr_gridcol"), keyIndex(grid, "v_gridHeadheight") + 1);
}

TEST(TemplateFormat, BorderStylesOutsideTheTableAreNotWritten) {
  TprintScene s(F, 210, 297);
  auto* t = s.AddTool(std::make_unique<TptText>());
  TToolPen pen;
  pen.Style = TPenStyle::psClear;
  t->SetPen(pen);
  // psClear writes no v_BorderStyle key at all. The other five styles write codes 0 to 4.
  EXPECT_FALSE(SceneToJson(s, F, {})["qalpr_item"][0].contains("v_BorderStyle"));
  const struct {
    TPenStyle style;
    int code;
  } codes[] = {{TPenStyle::psSolid, 0}, {TPenStyle::psDash, 1}, {TPenStyle::psDashDot, 2},
               {TPenStyle::psDashDotDot, 3}, {TPenStyle::psDot, 4}};
  for (const auto& c : codes) {
    pen.Style = c.style;
    t->SetPen(pen);
    EXPECT_EQ(SceneToJson(s, F, {})["qalpr_item"][0]["v_BorderStyle"], c.code);
  }
}

TEST(TemplateFormat, SaveHandsTheCompactTextToTheCallbackOnce) {
  TprintScene s(F, 210, 297);
  s.AddTool(std::make_unique<TptText>());
  std::vector<std::string> got;
  SaveScene(s, F, QStringLiteral("模板"), [&](const char* t) { got.emplace_back(t); });
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], Text(s));
  // The callback gets a single compact text with no newline, equal to Text(s). rfind with position
  // 0 tests that it starts with v_module, v_name and then qalpr_scene.
  EXPECT_EQ(got[0].find('\n'), std::string::npos);
  EXPECT_EQ(got[0].rfind("{\"v_module\":\"F\",\"v_name\":\"模板\",\"qalpr_scene\":{", 0), 0u);
  SaveScene(s, F, QStringLiteral("模板"), nullptr);  // no callback: nothing to call, no crash
}

TEST(TemplateFormat, MimeBase64BreaksEvery76CharactersAlsoAfterAFullLastLine) {
  // 57 bytes encode to 57 / 3 * 4 = 76 characters, plus CRLF gives 78. 58 bytes give 80
  // characters, broken at 76, and the short last line gets no CRLF.
  const QByteArray full = MimeBase64Encode(QByteArray(57, 'x'));  // exactly 76 characters
  EXPECT_EQ(full.size(), 78);
  EXPECT_TRUE(full.endsWith("\r\n"));
  const QByteArray more = MimeBase64Encode(QByteArray(58, 'x'));
  EXPECT_EQ(more.indexOf("\r\n"), 76);
  EXPECT_FALSE(more.endsWith("\r\n"));
  QByteArray back;
  ASSERT_TRUE(MimeBase64Decode(more, &back));
  EXPECT_EQ(back, QByteArray(58, 'x'));
  // '$' is outside the Base64 alphabet, so decoding fails and reports false.
  EXPECT_FALSE(MimeBase64Decode("ab$d", &back));
}

TEST(TemplateFormat, RoundingToTwoDecimalsTakesHalvesAwayFromZero) {
  // Halves go away from zero: 22.745 gives 22.75 and -0.125 gives -0.13. 0.26458 simply truncates
  // its tail to 0.26.
  EXPECT_DOUBLE_EQ(RoundTo2(22.745), 22.75);
  EXPECT_DOUBLE_EQ(RoundTo2(-0.125), -0.13);
  EXPECT_DOUBLE_EQ(RoundTo2(0.26458), 0.26);
}

TEST(TemplateFormat, CorpusHoldsUnderReadWriteRead) {
  EnsureGui();
  QDir dir(QStringLiteral(TEMPLATE_CORPUS_DIR));
  const QStringList files = dir.entryList(QDir::Files, QDir::Name);
  // At least ten corpus files must exist, so an empty or wrong folder fails instead of passing
  // vacuously. Check returns "" for each file that holds under read, write and read.
  ASSERT_GE(files.size(), 10);
  for (const QString& name : files) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_EQ(template_check::Check(ReadFile(dir.filePath(name))), "");
  }
}
