// "打印模板" in the bill editors: the design data taken from the open editor, the call
// of the print library in design mode, and the save callback that keeps the template.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include "app_support.h"
#include "bills/editor/bill_editor.h"
#include "bills/editor/editor_windows.h"
#include "core/data/db.h"
#include "prompt/prompt.h"
#include "editor_fixture.h"

using namespace bills;

namespace {

// Fixture that puts a recorder in place of the print library. Each call is kept in calls, then
// every text in savedInDesigner is passed to that call's saveProc in turn, as if the designer had
// saved it, and the call returns status. The database and setjson come from EditorDbTest.
struct PrintTemplateTest : editortest::EditorDbTest {
  ScriptedPrompt prompt;
  Tsysmain settings;
  // Every PrintLibraryCall the editors made, in order. The tests read mode, templateJson,
  // detailJson and masterJson from it, and keep a call's saveProc so they can invoke it after the
  // call has ended.
  std::vector<common::PrintLibraryCall> calls;
  // What the library does while its designer is open: saves these texts in turn.
  std::vector<std::string> savedInDesigner;
  // Returned by each faked call. Tests set it to LoadFailed, EntryMissing or CallFailed to reach
  // the editor's failure paths.
  common::PrintLibraryStatus status = common::PrintLibraryStatus::Ok;

  void SetUp() override {
    testsupport::EnsureApp("bills_editor_tests");
    settings.setjson = setjson;
    // Installed before any editor opens, so every print from this test's editors reaches the stub;
    // TearDown's ResetBillEditorWindows takes it away again. saveProc runs inside the call, so the
    // editor must accept a template while btnMobDesClick is still on the stack.
    billEditorWindows().printLibrary = [this](const common::PrintLibraryCall& call) {
      calls.push_back(call);
      // Preview calls carry a null saveProc. In those tests savedInDesigner stays empty, so this
      // loop never invokes it.
      for (const std::string& t : savedInDesigner) call.saveProc(t.c_str());
      common::PrintLibraryResult r;
      r.status = status;
      return r;
    };
  }
  void TearDown() override { ResetBillEditorWindows(); }
  // The context fields follow the order used by the line query pages: database, settings, then
  // null where those pages pass an ini file and a navigator, and an empty date function.
  WindowContext Ctx() { return WindowContext{*db, settings, nullptr, nullptr, {}}; }
  // FormShow runs before the editor is returned, so the model already has its columns when Type
  // looks one up by field.
  std::unique_ptr<Tf_billedit> Open(const BillSide& side) {
    auto w = std::make_unique<Tf_billedit>(Ctx(), side);
    w->FormShow();
    return w;
  }
  // Writes one cell through the model's setData with EditRole, the role a grid edit uses,
  // addressing the column by field name rather than position.
  static void Type(Tf_billedit& w, int row, const char* field, const char* text) {
    w.model->setData(w.model->index(row, w.model->ColumnOf(QString::fromLatin1(field))), QString::fromUtf8(text),
                     Qt::EditRole);
  }
  // Reads jy_sys directly rather than settings, so a test can tell what reached the database from
  // what is only held in memory. "<null>" stands for both a missing row and a NULL value. column
  // is spliced into the SQL and only ever receives literals from these tests.
  std::string Stored(const char* column) {
    SQLite::Statement q(db->raw(), std::string("SELECT ") + column + " FROM jy_sys WHERE s_id = 1");
    return q.executeStep() && !q.getColumn(0).isNull() ? q.getColumn(0).getString() : std::string("<null>");
  }
};

// Checked in two ways: as parsed JSON against settings, and as the exact text in jy_sys. So it
// must be stored byte for byte as the designer sent it.
const char* kTemplate = R"({"v_module":"F","qalpr_scene":{"v_width":100}})";

}  // namespace

// Grid row 1 has a product but no quantity and is left out. Rows 0 and 2 become detail items 1 and
// 2, so 序号 counts the lines that are sent, not the grid rows.
TEST_F(PrintTemplateTest, DesignGetsTheEditorsLinesAndTheCallbackKeepsTheTemplate) {
  auto w = Open(OutboundSide());
  Type(*w, 0, "s_spname", "螺丝");
  Type(*w, 0, "s_number", "2");
  Type(*w, 1, "s_spname", "没有数量");  // no quantity: not sample data
  Type(*w, 2, "s_spname", "垫片");
  Type(*w, 2, "s_number", "5");
  const std::string storedBefore = Stored("s_mobck");
  // The designer saves three texts in turn. The checks below show that only the last one ends up
  // in settings and in s_mobck.
  savedInDesigner = {"[]", R"({"qalpr_scene":{}})", kTemplate};
  w->btnMobDesClick();

  ASSERT_EQ(calls.size(), 1u);
  const common::PrintLibraryCall& call = calls[0];
  EXPECT_EQ(call.mode, QStringLiteral("ShowDesign"));
  EXPECT_EQ(call.templateJson, "{}");  // nothing held yet
  EXPECT_TRUE(call.helpLink.startsWith("https://"));
  const ojson detail = ojson::parse(call.detailJson.toStdString());
  ASSERT_EQ(detail.size(), 2u);
  EXPECT_EQ(detail[0].begin().key(), "序号");
  EXPECT_EQ(detail[0]["序号"], 1);
  EXPECT_EQ(detail[1]["序号"], 2);
  // Detail keys are column titles, not field names. The product title is read from the model's own
  // s_spname column, so the check holds whatever title the settings give.
  const std::string product = w->model->Columns()[size_t(w->model->ColumnOf(QStringLiteral("s_spname")))].title.toStdString();
  EXPECT_EQ(detail[1][product], "垫片");
  const ojson master = ojson::parse(call.masterJson.toStdString());
  ASSERT_EQ(master.size(), 1u);
  // The master is one object keyed by the header labels' texts; the key taken from the f_number
  // label must hold the bill number shown in its edit box.
  EXPECT_EQ(master[0][w->labels.at(QStringLiteral("f_number"))->text().toStdString()],
            w->f_number->text().toStdString());

  // Only the last text was a template: it is held and stored as received.
  ASSERT_TRUE(settings.mobck.has_value());
  // Compared as dumps because the held value is parsed JSON; the stored text is compared raw just
  // below.
  EXPECT_EQ(settings.mobck->dump(), ojson::parse(kTemplate).dump());
  EXPECT_EQ(Stored("s_mobck"), kTemplate);
  EXPECT_NE(Stored("s_mobck"), storedBefore);
  // An outbound design touches only mobck.
  EXPECT_FALSE(settings.mobrk.has_value());
  EXPECT_TRUE(prompt.shown.empty());

  // The next design starts from the kept template.
  savedInDesigner.clear();
  // savedInDesigner is now empty, so this call saves nothing; its templateJson must be the
  // template held from the previous design.
  w->btnMobDesClick();
  EXPECT_EQ(calls.back().templateJson.toStdString(), ojson::parse(kTemplate).dump());
}

// The inbound side writes s_mobrk and settings.mobrk, and leaves the outbound s_mobck as it was.
TEST_F(PrintTemplateTest, InboundKeepsItsOwnTemplate) {
  auto w = Open(InboundSide());
  Type(*w, 0, "s_spname", "螺丝");
  Type(*w, 0, "s_number", "2");
  const std::string outbound = Stored("s_mobck");
  savedInDesigner = {kTemplate};
  w->btnMobDesClick();
  EXPECT_EQ(Stored("s_mobrk"), kTemplate);
  EXPECT_EQ(Stored("s_mobck"), outbound);
  EXPECT_TRUE(settings.mobrk.has_value());
}

TEST_F(PrintTemplateTest, RefusalsAndLibraryFailures) {
  auto w = Open(OutboundSide());
  // An empty editor is refused before the library is called, with one prompt.
  w->btnMobDesClick();  // no line with product and quantity
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(prompt.Messages(), QStringList{QStringLiteral("至少填写一行明细数据，商品名称和数量不能为空的。")});

  Type(*w, 0, "s_spname", "螺丝");
  Type(*w, 0, "s_number", "2");
  struct Case {
    common::PrintLibraryStatus status;
    QString message;
  };
  // Each failure status shows its own prompt. CallFailed shows none, because the library reports
  // that error itself.
  const Case cases[] = {
      {common::PrintLibraryStatus::LoadFailed, QStringLiteral("无法加载打印DLL: Brevald.dll")},
      {common::PrintLibraryStatus::EntryMissing, QStringLiteral("无法获取SetInit函数地址")},
      {common::PrintLibraryStatus::CallFailed, QString()},  // the library has shown its own
  };
  for (const Case& c : cases) {
    // Cleared each round, so each case sees only its own prompt.
    prompt.shown.clear();
    status = c.status;
    w->btnMobDesClick();
    EXPECT_EQ(prompt.Messages(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
  }
  // A callback after the call has ended finds no editor and stores nothing.
  const std::string before = Stored("s_mobck");
  // The saveProc kept from the last round's call is invoked by the test itself, after
  // btnMobDesClick has returned.
  calls.back().saveProc(kTemplate);
  EXPECT_EQ(Stored("s_mobck"), before);
}

// A JSON object cannot hold one key twice, so a repeated master title makes DesignMasterJson throw
// rather than drop a value.
TEST(DesignData, ATitleTwiceFailsTheData) {
  EXPECT_THROW(DesignMasterJson({{QStringLiteral("单号"), QStringLiteral("1")},
                                 {QStringLiteral("单号"), QStringLiteral("2")}}),
               std::exception);
  // The exact text shows 序号 first, starting at 1, then the given pairs in their order, with no
  // spaces.
  EXPECT_EQ(DesignDetailJson({{{QStringLiteral("名称"), QStringLiteral("螺丝")}}}), R"([{"序号":1,"名称":"螺丝"}])");
}

// ---- "保存并打印" -------------------------------------------------------------------

TEST_F(PrintTemplateTest, PrintDataIsReadBackFromTheSavedBill) {
  // f_txt1 is hidden in cktitles, yet the master below still carries it.
  editortest::SetVisible(setjson, "cktitles", "f_txt1", false);  // hidden still prints
  settings.setjson = setjson;
  // Saved in this order. The detail keeps that order, 乙件 then 甲件, and does not sort by name.
  BillLines lines = editortest::MakeLines(Stitles(), {{"乙件", "2", "3"}, {"甲件", "1", "5"}});
  HeaderValues h = Header("CK-9", "甲公司");
  h[QStringLiteral("f_txt1")] = QStringLiteral("备注");
  // The key function fixes the new bill's key, and r.key is then used to read the bill back.
  const SaveResult r = SaveBill(*db, OutboundSide(), 0, {}, h, lines, [] { return QStringLiteral("K9"); });
  ASSERT_TRUE(r.ok);
  // Nulling the price after saving proves the print data is read from jy_kus, not from the lines
  // held in memory.
  SQLite::Statement(db->raw(), "UPDATE jy_kus SET s_price = NULL WHERE s_spname = '甲件'").exec();

  const BillPrintData data = BuildBillPrintData(*db, settings, OutboundSide(), r.key);
  const ojson master = ojson::parse(data.master);
  ASSERT_EQ(master.size(), 1u);
  const TFieldConfigArray heads = ReadFieldConfig(setjson, "cktitles", QStringLiteral("f_txt"));
  std::vector<std::string> keys;
  for (const auto& [k, v] : master[0].items()) keys.push_back(k);
  ASSERT_FALSE(keys.empty());
  // Checks entry order: master[0] must iterate its keys in insertion order, led by the first
  // configured header title.
  EXPECT_EQ(keys.front(), heads.front().title.toStdString()) << "entry order";
  auto titleOf = [](const TFieldConfigArray& a, const char* name) {
    for (const TFieldConfig& f : a)
      if (f.name == QLatin1String(name)) return f.title.toStdString();
    return std::string();
  };
  EXPECT_EQ(master[0][titleOf(heads, "f_txt1")], "备注");
  EXPECT_EQ(master[0][titleOf(heads, "f_com")], "甲公司");

  const ojson detail = ojson::parse(data.detail);
  ASSERT_EQ(detail.size(), 2u);
  const std::string name = titleOf(Stitles(), "s_spname"), price = titleOf(Stitles(), "s_price");
  EXPECT_EQ(detail[0].begin().key(), "序号");
  EXPECT_EQ(detail[0]["序号"], 1);
  EXPECT_EQ(detail[0][name], "乙件");
  EXPECT_EQ(detail[1]["序号"], 2);
  EXPECT_EQ(detail[1][name], "甲件");
  EXPECT_EQ(detail[1][price], "") << "NULL prints empty";

  // An unknown key gives an empty detail array, not an error.
  EXPECT_EQ(BuildBillPrintData(*db, settings, OutboundSide(), QStringLiteral("none")).detail, "[]");
}

// Save and print previews the saved bill, passing no save callback and no held template. The
// editor then closes as accepted, with one bill row in jy_kuf.
TEST_F(PrintTemplateTest, SaveAndPrintPreviewsTheStoredBillAndCloses) {
  auto w = Open(OutboundSide());
  w->f_com->setText(QStringLiteral("甲公司"));
  Type(*w, 0, "s_spname", "螺丝");
  Type(*w, 0, "s_number", "2");
  w->btnSavePrintClick();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].mode, QStringLiteral("ShowPreview"));
  EXPECT_EQ(calls[0].saveProc, nullptr);
  EXPECT_EQ(calls[0].templateJson, "{}");
  EXPECT_EQ(ojson::parse(calls[0].detailJson.toStdString()).size(), 1u);
  EXPECT_EQ(w->result(), QDialog::Accepted);
  EXPECT_EQ(editortest::Count(*db, "SELECT COUNT(*) FROM jy_kuf"), 1);
  EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(PrintTemplateTest, SaveAndPrintFailures) {
  struct Case {
    const char* what;
    common::PrintLibraryStatus status;
    bool duplicateTitle;
    QString message;  // prefix
    bool closes;
  };
  // Library load and entry failures keep the editor open with one prompt. CallFailed closes it
  // silently. A duplicate line title fails after the save, with a "保存并打印失败: " prefix.
  const Case cases[] = {
      {"no library", common::PrintLibraryStatus::LoadFailed, false, QStringLiteral("文件损坏，无法加载打印模块"), false},
      {"no entry", common::PrintLibraryStatus::EntryMissing, false, QStringLiteral("文件损坏，无法加载打印模块"), false},
      {"library's own error", common::PrintLibraryStatus::CallFailed, false, QString(), true},
      {"title twice", common::PrintLibraryStatus::Ok, true, QStringLiteral("保存并打印失败: "), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ojson sj = setjson;
    // The setjson copy gets stitles[1] renamed to stitles[0]'s title, which leaves the fixture's
    // setjson intact for the following cases.
    if (c.duplicateTitle) sj["stitles"][1]["title"] = sj["stitles"][0]["title"];
    settings.setjson = sj;
    prompt.shown.clear();
    status = c.status;
    const int before = editortest::Count(*db, "SELECT COUNT(*) FROM jy_kuf");
    // Each case opens a fresh editor, so no saved state carries over between cases.
    auto w = Open(OutboundSide());
    w->f_com->setText(QStringLiteral("甲公司"));
    Type(*w, 0, "s_spname", "螺丝");
    Type(*w, 0, "s_number", "2");
    w->btnSavePrintClick();
    // Every case saves the bill, whether or not printing succeeds.
    EXPECT_EQ(editortest::Count(*db, "SELECT COUNT(*) FROM jy_kuf"), before + 1) << "the bill is saved";
    EXPECT_EQ(w->result() == QDialog::Accepted, c.closes);
    if (!c.closes) {
      // The editor now holds the stored bill: saving again changes it, adds none.
      w->btnSaveClick();
      EXPECT_EQ(editortest::Count(*db, "SELECT COUNT(*) FROM jy_kuf"), before + 1);
      // Drops the prompt from btnSaveClick, so the check below sees only the print prompt.
      prompt.shown.pop_back();  // "保存成功"
    }
    if (c.message.isEmpty()) {
      EXPECT_TRUE(prompt.shown.empty());
    } else {
      ASSERT_EQ(prompt.Messages().size(), 1);
      EXPECT_TRUE(prompt.Messages()[0].startsWith(c.message)) << prompt.Messages()[0].toStdString();
    }
  }
  // A bill that does not pass the checks is neither saved nor printed.
  prompt.shown.clear();
  // The empty editor fails the checks: no library call, one prompt, and the dialog is not
  // accepted.
  auto w = Open(OutboundSide());
  const size_t calledBefore = calls.size();
  w->btnSavePrintClick();
  EXPECT_EQ(calls.size(), calledBefore);
  EXPECT_EQ(prompt.Messages().size(), 1);
  EXPECT_NE(w->result(), QDialog::Accepted);
}
