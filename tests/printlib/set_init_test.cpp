/*
 * Drives RunSetInit with template, master and detail JSON texts and a mode, then checks the
 * globals it leaves behind (PrintDataGrids, PrintTemplateJson, PrintSaveProc, PrintHelpLink,
 * PrintModuleName) and the message texts caught by RecordedMessages. SetPrintWindows swaps in
 * WindowLog's static functions as the design, preview and print entries, so a test can see which
 * entry a mode reached and what page and tables it was given. TearDown clears the window entries,
 * the instance and the parsed template after each test. Grids are left to the library, which frees
 * them on the next call or when a window closes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <optional>
#include <string>
#include <vector>

#include "print_test_support.h"
#include "printlib/helpers/qor_print.h"
#include "printlib/model/template_io.h"

namespace {

// The table as rows of cells, row 0 the captions.
std::vector<QStringList> Rows(const QString& name) {
  std::vector<QStringList> out;
  const StringGrid* g = FindGrid(name);
  // An unknown table name gives no rows, so the size assertions fail cleanly instead of
  // dereferencing null.
  if (!g) return out;
  for (int r = 0; r < g->RowCount(); ++r) {
    QStringList row;
    // Cell takes the column before the row, so this inner loop reads one row across all its
    // columns.
    for (int c = 0; c < g->ColCount(); ++c) row << g->Cell(c, r);
    out.push_back(row);
  }
  return out;
}

// The first argument is 0 and no save callback is passed. A null mode shows no window and keeps
// the tables (see ModeComparison).
bool Call(const char* tmpl, const char* master, const char* detail, const char* mode = nullptr,
          const char* help = "") {
  return RunSetInit(0, tmpl, master, detail, nullptr, mode, help);
}

class SetInitTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetPrintWindows({});
    PrintInstance.reset();
    PrintTemplateJson.reset();
  }
  // A member, so the sink is hooked before each test body runs and unhooked when the fixture is
  // destroyed.
  RecordedMessages messages;
};

TEST_F(SetInitTest, DataTablesFromJsonArrays) {
  ASSERT_TRUE(Call("{}", R"([{"a":1,"A":2,"b":"x"}])",
                   R"([{"序号":1,"名称":"螺丝"},{"序号":2,"名称":"螺母","数量":"5"},{"名称":"垫片"}])"));
  EXPECT_TRUE(messages.texts.isEmpty());
  const auto master = Rows(QStringLiteral("主表"));
  ASSERT_EQ(master.size(), 2u);
  // "A" after "a" adds no column, and the cell keeps the first value, 1, not 2.
  EXPECT_EQ(master[0], (QStringList{"a", "b"}));
  EXPECT_EQ(master[1], (QStringList{"1", "x"}));
  // A later object's extra key is no column; a missing key is an empty cell.
  const auto detail = Rows(QStringLiteral("子表"));
  ASSERT_EQ(detail.size(), 4u);
  EXPECT_EQ(detail[0], (QStringList{"序号", "名称"}));
  EXPECT_EQ(detail[2], (QStringList{"2", "螺母"}));
  EXPECT_EQ(detail[3], (QStringList{"", "垫片"}));
  ASSERT_NE(PrintTemplateJson, nullptr);
  EXPECT_TRUE(PrintTemplateJson->is_object());
  // Even the template "{}" sets the module name to "F", and the template text is kept exactly as
  // passed.
  EXPECT_EQ(PrintModuleName, QStringLiteral("F"));
  EXPECT_EQ(PrintTemplateText, QStringLiteral("{}"));
}

TEST_F(SetInitTest, ValueTexts) {
  ASSERT_TRUE(Call("", R"([{"i":-7,"u":18446744073709551615,"f":1.50,"w":2.0,"s":0.1,"t":true,"n":false,"e":1e21,"x":"\u00e9"}])",
                   ""));
  const auto master = Rows(QStringLiteral("主表"));
  ASSERT_EQ(master.size(), 2u);
  // Numbers are printed in their shortest form: 1.50 reads as "1.5", 2.0 as "2", 1e21 is written
  // out in full, and the largest unsigned 64-bit value stays exact.
  EXPECT_EQ(master[1], (QStringList{"-7", "18446744073709551615", "1.5", "2", "0.1", "true", "false",
                                    "1000000000000000000000", "é"}));
}

TEST_F(SetInitTest, EmptyDataRegistersNothing) {
  const struct {
    const char* master;
    const char* detail;
  } cases[] = {{"", "[]"}, {nullptr, nullptr}, {"[]", ""}};
  for (const auto& c : cases) {
    // Empty text, null and "[]" all register no table, and an empty template leaves
    // PrintTemplateJson null.
    EXPECT_TRUE(Call("", c.master, c.detail));
    EXPECT_TRUE(PrintDataGrids.empty());
    EXPECT_EQ(PrintTemplateJson, nullptr);  // no template is no error
  }
  EXPECT_TRUE(messages.texts.isEmpty());
}

TEST_F(SetInitTest, BadInputEndsTheCallWithTheDamagedFileMessage) {
  const struct {
    const char* name;
    const char* tmpl;
    const char* master;
    const char* detail;
  } cases[] = {
      {"template an array", "[1]", "[]", "[]"},
      {"template a number", "5", "[]", "[]"},
      {"template broken", "{\"v_module\":", "[]", "[]"},
      {"template invalid UTF-8", "\xff", "[]", "[]"},
      {"master an object", "{}", "{}", "[]"},
      {"master null value", "{}", R"([{"a":null}])", "[]"},
      {"master nested array", "{}", R"([{"a":[1]}])", "[]"},
      {"master nested object", "{}", R"([{"a":{"b":1}}])", "[]"},
      {"master first not object", "{}", R"([1,{"a":1}])", "[]"},
      {"detail later not object", "{}", "[]", R"([{"a":1},2])"},
      {"detail broken", "{}", "[]", "[{"},
      {"detail number", "{}", "[]", "3"},
      {"detail whitespace", "{}", "[]", " "},
  };
  // Each case runs in preview mode and must fail with exactly one message, the damaged-file text,
  // whichever of the three inputs is bad.
  for (const auto& c : cases) {
    messages.texts.clear();
    EXPECT_FALSE(Call(c.tmpl, c.master, c.detail, "ShowPreview")) << c.name;
    EXPECT_EQ(messages.texts, QStringList{kDamagedFileMessage}) << c.name;
  }
  // A null value under a key only later objects have is never read.
  messages.texts.clear();
  // Columns come from the first object only, so "b" is never a column and its null is never
  // checked.
  EXPECT_TRUE(Call("{}", R"([{"a":1},{"a":2,"b":null}])", "[]"));
  EXPECT_TRUE(messages.texts.isEmpty());
}

// Nested deeper than the parser's stack can take, or more items than any page holds:
// refused before anything is parsed or built.
TEST_F(SetInitTest, DeepOrOversizedTextsAreRefused) {
  // 60000 levels is far past the 64-level nesting limit that JsonNestingDepth checks.
  const std::string deepArray = std::string(60000, '[') + std::string(60000, ']');
  const std::string deepObject = "[" + std::string(60000, '{');
  std::string manyItems = R"({"qalpr_item":[)";
  // The first item is written without a leading comma, so the array stays valid JSON with 10001
  // items.
  for (int i = 0; i < 10001; ++i) manyItems += i ? R"(,{"v_itemtype":3})" : R"({"v_itemtype":3})";
  manyItems += "]}";
  const struct {
    const char* name;
    std::string tmpl, master, detail;
  } cases[] = {
      {"template", "{\"a\":" + deepArray + "}", "[]", "[]"},
      {"master", "{}", deepObject, "[]"},
      {"detail", "{}", "[]", deepArray},
      {"10001 items", manyItems, "[]", "[]"},
  };
  for (const auto& c : cases) {
    messages.texts.clear();
    EXPECT_FALSE(Call(c.tmpl.c_str(), c.master.c_str(), c.detail.c_str(), "ShowPreview")) << c.name;
    EXPECT_EQ(messages.texts, QStringList{kDamagedFileMessage}) << c.name;
  }
  // Removes the first item and its comma, which are 17 characters, leaving 10000 items. The call
  // that was refused is now accepted, so 10000 is the largest count allowed.
  manyItems.replace(manyItems.find(R"({"v_itemtype":3},)"), 17, "");
  EXPECT_TRUE(Call(manyItems.c_str(), "[]", "[]"));
  // Larger than any template: refused unparsed, saying so.
  const std::string huge = "{\"v_name\":\"" + std::string(kTemplateMaxTextBytes, 'x') + "\"}";
  messages.texts.clear();
  EXPECT_FALSE(Call(huge.c_str(), "[]", "[]", "ShowPreview"));
  EXPECT_EQ(messages.texts, QStringList{kTemplateTooLargeMessage});
}

TEST_F(SetInitTest, TwoCallsLeaveOnlyTheSecondCallsTables) {
  const long before = StringGrid::LiveCount();
  ASSERT_TRUE(Call("{}", R"([{"a":1}])", R"([{"b":1},{"b":2}])"));
  // One grid for each non-empty table: the master and the detail give two.
  EXPECT_EQ(StringGrid::LiveCount(), before + 2);
  ASSERT_TRUE(Call("{}", R"([{"c":3}])", ""));
  ASSERT_EQ(PrintDataGrids.size(), 1u);
  EXPECT_EQ(Rows(QStringLiteral("主表"))[0], QStringList{"c"});
  EXPECT_EQ(FindGrid(QStringLiteral("子表")), nullptr);
  // The second call freed both earlier grids and built one, so no table from the first call
  // survives.
  EXPECT_EQ(StringGrid::LiveCount(), before + 1);
  // A failing call still frees what the one before left.
  EXPECT_FALSE(Call("[1]", "[]", "[]"));
  // The template "[1]" fails, yet the grid left by the previous call is still freed.
  EXPECT_EQ(StringGrid::LiveCount(), before);
  // After 50 more calls only the last call's two grids are alive, so grids do not pile up.
  for (int i = 0; i < 50; ++i) Call("{}", R"([{"a":1},{"a":2}])", R"([{"b":1}])");
  EXPECT_EQ(StringGrid::LiveCount(), before + 2);
}

// Which window entry a call reached, and what it saw.
struct WindowLog {
  // The fields are static so the captureless entries below, which match the window entry pointer
  // types, can record into them.
  static inline std::vector<std::string> calls;
  static inline std::vector<size_t> tables;
  static inline bool hadApplication = false;
  static inline int items = -1;
  static inline double width = 0, height = 0;
  static void Note(const std::string& what, const TprintScene& scene) {
    calls.push_back(what);
    tables.push_back(PrintDataGrids.size());
    // Records whether a full QApplication exists while the window runs, not only a core
    // application.
    hadApplication = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    items = scene.ToolList.Count();
    width = scene.Width;
    height = scene.Height;
  }
  // The comma operator records the call and then returns true, reporting a window that closed
  // normally.
  static bool Design(TprintScene& s) { return Note("design", s), true; }
  static bool Preview(TprintScene& s) { return Note("preview", s), true; }
  static bool Print(TprintScene& s, bool dialog) { return Note(dialog ? "print dialog" : "print", s), true; }
  static bool Fails(TprintScene& s) { return Note("fails", s), false; }
  static bool Throws(TprintScene& s) {
    Note("throws", s);
    throw std::runtime_error("window failed");
  }
};

TEST_F(SetInitTest, ModeComparison) {
  SetPrintWindows({&WindowLog::Design, &WindowLog::Preview, &WindowLog::Print});
  // The mode is matched without regard to letter case. A leading space matches nothing and falls
  // back to preview, like an empty or unknown mode, and SHOWDIALOG reaches the print entry with
  // its dialog.
  const struct {
    const char* mode;
    const char* expected;  // nullptr: nothing shown
  } cases[] = {
      {"showdesign", "design"}, {"ShowDesign", "design"},  {"SHOWDIALOG", "print dialog"},
      {"ShowPreview", "preview"}, {"Preview", "preview"}, {"", "preview"},
      {" ShowDesign", "preview"}, {nullptr, nullptr},
  };
  for (const auto& c : cases) {
    WindowLog::calls.clear();
    WindowLog::tables.clear();
    EXPECT_TRUE(Call("{}", R"([{"a":1}])", R"([{"b":1}])", c.mode)) << (c.mode ? c.mode : "null");
    if (c.expected) {
      ASSERT_EQ(WindowLog::calls, std::vector<std::string>{c.expected});
      EXPECT_EQ(WindowLog::tables[0], 2u);  // the window sees both tables
      EXPECT_TRUE(PrintDataGrids.empty());  // and takes them with it when it closes
      EXPECT_EQ(PrintTemplateJson, nullptr);
    } else {
      EXPECT_TRUE(WindowLog::calls.empty());
      EXPECT_EQ(PrintDataGrids.size(), 2u);  // a null mode keeps them until the next call
    }
  }
  EXPECT_TRUE(messages.texts.isEmpty());
}

TEST_F(SetInitTest, AWindowRunsUnderAnApplicationMadeForTheCall) {
  // Precondition: no application exists yet, so any application the window sees was made by the
  // call.
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  SetPrintWindows({&WindowLog::Design, &WindowLog::Preview, &WindowLog::Print});
  WindowLog::hadApplication = false;
  EXPECT_TRUE(Call("", "[]", "[]", "ShowPreview"));
  EXPECT_TRUE(WindowLog::hadApplication);
  // The call removes the application it made before it returns.
  EXPECT_EQ(QCoreApplication::instance(), nullptr);  // gone again with the call
}

TEST_F(SetInitTest, TheWindowGetsThePageReadFromTheTemplate) {
  SetPrintWindows({&WindowLog::Design, &WindowLog::Preview, &WindowLog::Print});
  // No template: the default page without items, and no complaint.
  for (const char* none : {"", static_cast<const char*>(nullptr)}) {
    WindowLog::items = -1;
    EXPECT_TRUE(Call(none, "[]", "[]", "ShowDesign"));
    // With no template the page has no items and measures 210 by 297.
    EXPECT_EQ(WindowLog::items, 0);
    EXPECT_EQ(WindowLog::width, 210);
    EXPECT_EQ(WindowLog::height, 297);
  }
  EXPECT_TRUE(messages.texts.isEmpty());

  // The page size is read from qalpr_scene and the items from qalpr_item.
  EXPECT_TRUE(Call(R"({"v_module":"F","qalpr_scene":{"v_PageWidth":100.0,"v_PageHeight":50.0},)"
                   R"("qalpr_item":[{"v_itemtype":1,"v_textCaption":"a"}]})",
                   "[]", "[]", "ShowPreview"));
  EXPECT_EQ(WindowLog::items, 1);
  EXPECT_EQ(WindowLog::width, 100);
  EXPECT_TRUE(messages.texts.isEmpty());

  // An empty line colour (as the first delivered templates stored it) is black, not a
  // fault.
  EXPECT_TRUE(Call(R"({"qalpr_item":[{"v_itemtype":4,"v_barLineColor":""},{"v_itemtype":4}]})", "[]", "[]",
                   "ShowPreview"));
  EXPECT_EQ(WindowLog::items, 2);
  EXPECT_TRUE(messages.texts.isEmpty());
}

// An item that cannot be read: the designer opens every other item for repair and
// says how many it left out; a preview or a print stops after the message, with
// nothing shown or printed and the call reporting failure.
TEST_F(SetInitTest, AnUnreadableItemOpensForRepairButIsNeverPrinted) {
  SetPrintWindows({&WindowLog::Design, &WindowLog::Preview, &WindowLog::Print});
  const char* faulty = R"({"qalpr_item":[{"v_itemtype":1,"v_textCaption":"a"},{"v_itemtype":4,"v_barLineColor":"clPink"},)"
                       R"({"v_itemtype":1,"v_textCaption":"b"}]})";
  const QString fault = QStringLiteral("模板格式错误：条码“线条颜色”的值“clPink”不是有效的颜色");
  WindowLog::calls.clear();
  // Design mode still succeeds: the two readable items of three reach the designer, and the
  // message gives the fault and the number left out.
  EXPECT_TRUE(Call(faulty, "[]", "[]", "ShowDesign"));
  EXPECT_EQ(WindowLog::calls, std::vector<std::string>{"design"});
  EXPECT_EQ(WindowLog::items, 2);
  EXPECT_EQ(messages.texts, QStringList{fault + QStringLiteral("\n模板中有 1 个项目无法读取，未显示在设计页面上。")});

  for (const char* mode : {"ShowPreview", "ShowDialog"}) {
    SCOPED_TRACE(mode);
    WindowLog::calls.clear();
    messages.texts.clear();
    // Preview and dialog modes fail before any window entry runs, and the tables are freed.
    EXPECT_FALSE(Call(faulty, "[]", R"([{"a":1}])", mode));
    EXPECT_TRUE(WindowLog::calls.empty());
    EXPECT_EQ(messages.texts, QStringList{fault});
    EXPECT_TRUE(PrintDataGrids.empty());
  }
}

TEST_F(SetInitTest, AFailingWindowIsAnErrorOfTheCall) {
  for (auto entry : {&WindowLog::Fails, &WindowLog::Throws}) {
    // Design and preview both use the failing entry, and the print entry is null. ShowDesign
    // reaches the design entry, and a false return and a throw both end in the damaged-file
    // message.
    SetPrintWindows({entry, entry, nullptr});
    messages.texts.clear();
    EXPECT_FALSE(Call("{}", R"([{"a":1}])", "[]", "ShowDesign"));
    EXPECT_EQ(messages.texts, QStringList{kDamagedFileMessage});
    EXPECT_TRUE(PrintDataGrids.empty());  // released also when the window failed
  }
}

TEST_F(SetInitTest, ArgumentsKeptForTheWindows) {
  // Static, so the captureless lambda can reach it and still convert to the plain
  // TSaveTemplateProc pointer.
  static int saved = 0;
  const TSaveTemplateProc proc = [](const char*) { ++saved; };
  ASSERT_TRUE(RunSetInit(0, "{\"v_module\":\"F\"}", "", "", proc, nullptr, "https://help.example/设计"));
  EXPECT_EQ(PrintSaveProc, proc);
  EXPECT_EQ(PrintHelpLink, QStringLiteral("https://help.example/设计"));
  EXPECT_EQ(PrintTemplateJson->value("v_module", ""), "F");
  // A call with every argument null clears the save callback and the help link that the previous
  // call stored.
  ASSERT_TRUE(RunSetInit(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(PrintSaveProc, nullptr);
  EXPECT_EQ(PrintHelpLink, QString());
  EXPECT_EQ(saved, 0);  // only a save in the designer calls it
}

}  // namespace
