// A stored field configuration that cannot be used: the login runs on the delivered one,
// so the outbound list shows its bills under the delivered columns, the editor takes a
// line and opens the designer, and the stored text waits, as it was, until the caption
// dialog saves the delivered fields as the user edited them.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app_support.h"
#include "bills/editor/bill_editor.h"
#include "bills/editor/editor_windows.h"
#include "bills/lists/bill_list_page.h"
#include "core/fieldcfg/field_config_logic.h"
#include "core/grid/grid_layout.h"
#include "core/grid/list_grid.h"
#include "core/login/login_logic.h"
#include "core/settings/delivered_settings.h"
#include "editor_fixture.h"
#include "prompt/prompt.h"

using namespace bills;
using namespace fieldcfg;

namespace {

struct DamagedFieldConfigTest : ::testing::Test {
  QTemporaryDir dir;
  ScriptedPrompt prompt;
  std::vector<common::PrintLibraryCall> calls;

  void SetUp() override {
    testsupport::EnsureApp("bills_editor_tests");
    SetGridLayoutFile(dir.filePath(QStringLiteral("gridset.ini")));
    billEditorWindows().printLibrary = [this](const common::PrintLibraryCall& call) {
      calls.push_back(call);
      return common::PrintLibraryResult{};
    };
  }
  void TearDown() override {
    ResetBillEditorWindows();
    SetGridLayoutFile(QString());
  }
  static std::string Stored(Db& db) {
    return db.raw().execAndGet("SELECT s_setjson FROM jy_sys WHERE s_id = 1").getString();
  }
};

}  // namespace

TEST_F(DamagedFieldConfigTest, ListsEditorAndDesignerWorkAsOnAFreshDatabase) {
  const std::string delivered = DeliveredSettingsText("s_setjson");
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"truncated", delivered.substr(0, delivered.size() / 2)},
      {"too deep", std::string(70, '[') + std::string(70, ']')},
      {"a number", "5"},
      {"fields that are no list", R"({"stitles":{"title":"商品名称"},"cktitles":[],"rktitles":[]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    prompt.shown.clear();
    auto db = testsupport::MemoryDb();
    SQLite::Statement up(db->raw(), "UPDATE jy_sys SET s_setjson = ?");
    up.bind(1, c.text);
    up.exec();
    db->Exec("INSERT INTO jy_kuf (f_no, f_number, f_type, f_com, f_date, f_money) "
             "VALUES ('K1', 'N1', 'ck', '甲公司', '2024-06-15', '3')");
    db->Exec("INSERT INTO jy_kus (s_fno, s_ftype, s_spname, s_number) VALUES ('K1', 'ck', '螺丝', '3')");

    Tsysmain settings;
    settings.xsort = QStringLiteral("asc");
    IniFile ini(dir.filePath(QStringLiteral("Tarvexset.ini")));
    const login::Outcome o =
        login::LoginService(*db, settings, ini, platform::SecretStore(dir.filePath(QStringLiteral("k"))))
            .Attempt(QStringLiteral("726"), false);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.message, login::DamagedSettingsNotice({QStringLiteral("字段配置（s_setjson）")}));
    const WindowContext ctx{*db, settings, &ini, nullptr, [] { return QDate(2024, 6, 30); }};

    // The list: its bill under every delivered header column.
    Tf_cklistf list(nullptr, ctx);
    list.FormShow();
    EXPECT_EQ(list.grid->RowCount(), 1);
    int shown = 0;
    for (const TFieldConfig& f : ReadFieldConfig(ojson::parse(delivered), "cktitles", ModuleNamePrefix())) {
      const int col = list.grid->ColumnOfField(f.name);
      if (!f.visible || col < 0) continue;
      EXPECT_EQ(list.grid->Caption(col), f.title);
      ++shown;
    }
    EXPECT_GE(shown, 3);
    EXPECT_EQ(list.grid->Text(0, QStringLiteral("f_com")), QStringLiteral("甲公司"));

    // The editor: a line goes in and "打印模板" reaches the designer.
    Tf_billedit editor(ctx, OutboundSide());
    editor.FormShow();
    ASSERT_GT(editor.model->columnCount(), 0);
    editor.model->setData(editor.model->index(0, editor.model->ColumnOf(QStringLiteral("s_spname"))),
                          QStringLiteral("垫片"), Qt::EditRole);
    editor.model->setData(editor.model->index(0, editor.model->ColumnOf(QStringLiteral("s_number"))),
                          QStringLiteral("2"), Qt::EditRole);
    editor.btnMobDesClick();
    ASSERT_EQ(calls.size(), 1u) << prompt.Messages().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(ojson::parse(calls[0].detailJson.toStdString()).size(), 1u);
    EXPECT_EQ(Stored(*db), c.text) << "nothing has saved the setting yet";

    // The caption dialog saves what it showed: the delivered fields, edited.
    FieldGridRows rows = FieldRowsFromConfig(settings.setjson, "stitles", LineNamePrefix(), true);
    rows[0][kColTitle] = QStringLiteral("货品");
    QString error;
    ASSERT_TRUE(SaveLineFieldConfig(*db, settings, rows, &error)) << error.toStdString();
    ojson expected = ojson::parse(delivered);
    expected["stitles"][0]["title"] = "货品";
    const ojson saved = ojson::parse(Stored(*db));
    for (const char* key : {"stitles", "cktitles", "rktitles"}) EXPECT_EQ(saved[key], expected[key]) << key;
  }
}
