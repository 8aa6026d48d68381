// "保存并打印" and "打印模板" of the entry editor: the data handed to the print
// library, the templates of the entry types and the callback that keeps a designed one.
#include <gtest/gtest.h>
#include "prompt/db_error.h"
#include <sqlite3.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "app_support.h"
#include "bills/editor/bill_editor.h"
#include "core/data/tf_data.h"
#include "core/settings/delivered_settings.h"
#include "prompt/prompt.h"
#include "ledger/entries/entry_print.h"
#include "ledger/entries/tf_jzbdan.h"
#include "ledger/sets/account_sets.h"
#include "ledger_entries/ledger_support.h"
#include "pdf_user.h"
#include "test_tools.h"

using namespace ledgertest;

namespace {

const char* const kTemplate = R"({"v_module":"F","qalpr_scene":{"v_width":100}})";
const char* const kExpenseTemplate = R"({"v_module":"F","v_name":"支出"})";

class EntryPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::EnsureApp("ledger_print_tests");
    db = testsupport::MemoryDb();
    AddSet(*db, "家庭");
    OpenSet(*db, settings, "家庭");
    // An entry that names no column of jy_jzb; the print data leaves it out.
    (*settings.jzbset)["jzbtitles"].push_back(
        ojson{{"title", "余额"}, {"name", "f_balance"}, {"visible", true}, {"oldname", "余额"}});
    cache = ReadAccountSets(*db);
  }
  WindowContext Ctx() { return WindowContext{*db, settings, nullptr, nullptr, [] { return Today(); }, &cache}; }
  // An editor of the type with a number, a name and an amount typed in, and the hidden
  // first text field holding a value.
  std::unique_ptr<Tf_jzbdan> Open(const char* type, const char* amount = "12.5") {
    auto w = std::make_unique<Tf_jzbdan>(Ctx());
    w->xs2z = QString::fromUtf8(type);
    w->FormShow();
    w->f_no->setText(QStringLiteral("N7"));
    w->f_com->setText(QStringLiteral("甲公司"));
    w->f_money->setText(QString::fromUtf8(amount));
    w->f_txt[0]->setText(QStringLiteral("备注"));
    w->printLibrary = [this](const common::PrintLibraryCall& call) {
      calls.push_back(call);
      for (const std::string& t : savedInDesigner) call.saveProc(t.c_str());
      common::PrintLibraryResult r;
      r.status = status;
      return r;
    };
    return w;
  }
  std::string Row(const char* column) {
    SQLite::Statement q(db->raw(), std::string("SELECT ") + column + " FROM jy_fenlei WHERE fname = '家庭'");
    return q.executeStep() && !q.getColumn(0).isNull() ? q.getColumn(0).getString() : std::string("<null>");
  }
  static std::vector<std::string> Keys(const ojson& o) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : o.items()) keys.push_back(k);
    return keys;
  }

  std::unique_ptr<Db> db;
  Tsysmain settings;
  std::vector<TZhangtaoConfig> cache;
  ScriptedPrompt prompt;
  std::vector<common::PrintLibraryCall> calls;
  std::vector<std::string> savedInDesigner;  // what the designer saves while it is open
  common::PrintLibraryStatus status = common::PrintLibraryStatus::Ok;
};

TEST_F(EntryPrint, PreviewDataIsTheStoredRowAndDesignDataTheVisibleFields) {
  struct Case {
    const char* type;
    const char* stored;
  };
  // The stored expense carries its sign; the slip shows the amount as the editor does.
  for (const Case& c : {Case{"支出", "12.5"}, Case{"收入", "12.5"}}) {
    SCOPED_TRACE(c.type);
    calls.clear();
    prompt.shown.clear();
    auto design = Open(c.type);
    design->btnMobDesClick();
    auto print = Open(c.type);
    print->btnSavePrintClick();
    ASSERT_EQ(calls.size(), 2u);

    // Design: the visible fields in the fixed order under their label captions, the
    // amount as typed; the set has no template of its own (it was made before templates
    // were delivered), so the delivered one of the type.
    const std::string delivered = DeliveredSettingsText(c.type == std::string("收入") ? "s_mobsr" : "s_mobzc");
    ASSERT_FALSE(delivered.empty());
    const common::PrintLibraryCall& d = calls[0];
    EXPECT_EQ(d.mode, QStringLiteral("ShowDesign"));
    EXPECT_EQ(d.templateJson.toStdString(), delivered);
    EXPECT_EQ(d.detailJson, "[]");
    EXPECT_NE(d.saveProc, nullptr);
    const ojson dm = ojson::parse(d.masterJson.toStdString());
    ASSERT_EQ(dm.size(), 1u);
    EXPECT_EQ(Keys(dm[0]), (std::vector<std::string>{"单号", "日期", "名称", "金额"}));
    EXPECT_EQ(dm[0]["金额"], "12.5");
    EXPECT_EQ(dm[0]["日期"], "2024-06-30");
    EXPECT_EQ(dm[0]["名称"], "甲公司");

    // Preview: the saved row through "jzbtitles" in their order, hidden entries too,
    // "f_number" left out; the amount as the editor shows it.
    const common::PrintLibraryCall& p = calls[1];
    EXPECT_EQ(p.mode, QStringLiteral("ShowPreview"));
    EXPECT_EQ(p.templateJson.toStdString(), delivered);
    EXPECT_EQ(p.detailJson, "[]");
    EXPECT_NE(p.saveProc, nullptr);
    const ojson pm = ojson::parse(p.masterJson.toStdString());
    ASSERT_EQ(pm.size(), 1u);
    const std::vector<std::string> keys = Keys(pm[0]);
    ASSERT_EQ(keys.size(), 19u);
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 5),
              (std::vector<std::string>{"名称", "单号", "日期", "金额", "字段1"}));
    EXPECT_EQ(pm[0]["金额"], c.stored);
    EXPECT_EQ(pm[0]["字段1"], "备注");
    EXPECT_EQ(pm[0]["单号"], "N7");
    EXPECT_FALSE(pm[0].contains("余额"));
    EXPECT_EQ(print->result(), QDialog::Accepted);
    EXPECT_EQ(prompt.Messages(), QStringList{QStringLiteral("保存成功")});
  }
}

TEST_F(EntryPrint, PrintDataOfARowReadDirectly) {
  AddEntry(*db, "家庭", "收入", "2024-06-01", "8");  // f_txt2 stays NULL
  const QString id = QString::number(db->raw().getLastInsertRowid());
  const ojson m = ojson::parse(*ledger::EntryPrintMasterJson(*db, settings, id));
  EXPECT_EQ(m[0]["字段2"], "");
  EXPECT_EQ(m[0]["金额"], "8");
  EXPECT_FALSE(ledger::EntryPrintMasterJson(*db, settings, QStringLiteral("999")).has_value());
  // Without settings the object is empty; a title twice cannot be one object.
  Tsysmain none;
  EXPECT_EQ(*ledger::EntryPrintMasterJson(*db, none, id), "[{}]");
  (*settings.jzbset)["jzbtitles"][1]["title"] = "名称";
  EXPECT_THROW(ledger::EntryPrintMasterJson(*db, settings, id), std::exception);
}

TEST_F(EntryPrint, EditingPrintsTheEditedRowNotAnotherWithTheSameNumber) {
  AddEntry(*db, "家庭", "支出", "2024-06-01", "-3", "旧客户");
  const QString first = QString::number(db->raw().getLastInsertRowid());
  AddEntry(*db, "家庭", "支出", "2024-06-02", "-4", "新客户");
  auto w = Open("支出");
  w->editmode = 1;
  w->editid = first;
  w->FormShow();
  w->f_money->setText(QStringLiteral("5"));
  w->btnSavePrintClick();
  ASSERT_EQ(calls.size(), 1u);
  const ojson m = ojson::parse(calls[0].masterJson.toStdString());
  EXPECT_EQ(m[0]["名称"], "旧客户");
  EXPECT_EQ(m[0]["金额"], "5");
  EXPECT_EQ(db->raw().execAndGet("SELECT f_money FROM jy_jzb WHERE f_id = " + first.toStdString()).getString(), "-5")
      << "stored with its sign";
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_jzb"), 2);
}

TEST_F(EntryPrint, AFailedSavePrintsNothing) {
  AddEntry(*db, "家庭", "支出", "2024-06-01", "-3");  // an older entry the print must not take
  SQLite::Statement(db->raw(),
                    "CREATE TRIGGER refuse BEFORE INSERT ON jy_jzb BEGIN SELECT RAISE(ABORT, '磁盘已满'); END")
      .exec();
  auto w = Open("支出");
  w->btnSavePrintClick();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(prompt.Messages(),
            (QStringList{QStringLiteral("保存失败: ") + DbErrorCause(SQLITE_CONSTRAINT) + QStringLiteral("\n磁盘已满"),
                         QStringLiteral("保存失败，无法进行打印")}));
  EXPECT_NE(w->result(), QDialog::Accepted);
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_jzb"), 1);

  // A failed check neither saves nor prints.
  prompt.shown.clear();
  w->f_com->clear();
  w->btnSavePrintClick();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(prompt.Messages(), QStringList{QStringLiteral("名称 不能为空！")});
}

TEST_F(EntryPrint, LibraryFailures) {
  struct Case {
    common::PrintLibraryStatus status;
    QString print, design;
  };
  const Case cases[] = {
      {common::PrintLibraryStatus::LoadFailed, QStringLiteral("文件损坏，无法加载打印模块"),
       QStringLiteral("无法加载打印DLL: Brevald.dll")},
      {common::PrintLibraryStatus::EntryMissing, QStringLiteral("文件损坏，无法加载打印模块"),
       QStringLiteral("无法获取SetInit函数地址")},
      {common::PrintLibraryStatus::CallFailed, QString(), QString()},  // the library told the user
  };
  int saved = 0;
  for (const Case& c : cases) {
    status = c.status;
    prompt.shown.clear();
    auto w = Open("收入");
    w->btnMobDesClick();
    EXPECT_EQ(prompt.Messages(), c.design.isEmpty() ? QStringList{} : QStringList{c.design});
    prompt.shown.clear();
    w->btnSavePrintClick();
    // The entry is stored and the editor closes whatever the library gave.
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_jzb"), ++saved);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    QStringList expected{QStringLiteral("保存成功")};
    if (!c.print.isEmpty()) expected << c.print;
    EXPECT_EQ(prompt.Messages(), expected);
  }
  // A library call that throws is reported, and the editor still closes.
  prompt.shown.clear();
  auto w = Open("收入");
  w->printLibrary = [](const common::PrintLibraryCall&) -> common::PrintLibraryResult {
    throw std::runtime_error("坏了");
  };
  w->btnSavePrintClick();
  EXPECT_EQ(prompt.Messages(), (QStringList{QStringLiteral("保存成功"), QStringLiteral("打印异常: 坏了")}));
  EXPECT_EQ(w->result(), QDialog::Accepted);
}

TEST_F(EntryPrint, DesignRefusals) {
  auto w = Open("收入");
  settings.zhangtao = QStringLiteral("没有的账套");
  w->btnMobDesClick();
  EXPECT_EQ(prompt.Messages(),
            QStringList{QStringLiteral("请先【添加-选择】账套后，再自定义打印模板\r\n一个账套一套打印模板")});
  settings.zhangtao = QStringLiteral("家庭");
  prompt.shown.clear();
  for (auto& e : (*settings.jzbset)["jzbtitles"]) e["visible"] = false;
  w->LayoutEntryFields();
  w->btnMobDesClick();
  EXPECT_EQ(prompt.Messages(), QStringList{QStringLiteral("请填写记账本数据后再进行模板设计")});
  EXPECT_TRUE(calls.empty());
}

// ---- the template callback ----------------------------------------------------------

TEST_F(EntryPrint, DesignedTemplateReplacesOnlyItsTypesTemplate) {
  SQLite::Statement(db->raw(), std::string("UPDATE jy_fenlei SET f_mobzc = '") + kExpenseTemplate + "'").exec();
  cache = ReadAccountSets(*db);
  settings.mobzc = ojson::parse(kExpenseTemplate);

  auto w = Open("收入");
  savedInDesigner = {"[]", R"({"qalpr_scene":{}})", "不是JSON", ""};
  w->btnMobDesClick();
  EXPECT_FALSE(settings.mobsr.has_value());
  EXPECT_EQ(Row("f_mobsr"), "<null>");
  EXPECT_TRUE(cache[0].mobsr.isEmpty());

  savedInDesigner = {kTemplate};
  w->btnMobDesClick();
  const std::string dumped = ojson::parse(kTemplate).dump();
  ASSERT_TRUE(settings.mobsr.has_value());
  EXPECT_EQ(settings.mobsr->dump(), dumped);
  EXPECT_EQ(cache[0].mobsr.toStdString(), dumped);
  EXPECT_EQ(Row("f_mobsr"), dumped);
  EXPECT_EQ(Row("f_mobzc"), kExpenseTemplate) << "rewritten unchanged";
  EXPECT_TRUE(prompt.shown.empty());

  // Design starts from the stored template, preview from the held one; both agree.
  savedInDesigner.clear();
  w->btnMobDesClick();
  EXPECT_EQ(calls.back().templateJson.toStdString(), dumped);
  w->btnSavePrintClick();
  EXPECT_EQ(calls.back().templateJson.toStdString(), dumped);

  // After the call the callback has no editor and changes nothing.
  calls.back().saveProc(R"({"v_module":"F","v_name":"晚到"})");
  EXPECT_EQ(Row("f_mobsr"), dumped);
}

TEST_F(EntryPrint, ARowThatCannotBeWrittenIsReportedAndTheTemplateKept) {
  SQLite::Statement(db->raw(),
                    "CREATE TRIGGER refuse BEFORE UPDATE ON jy_fenlei BEGIN SELECT RAISE(ABORT, '只读'); END")
      .exec();
  auto w = Open("支出");
  savedInDesigner = {kTemplate};
  w->btnMobDesClick();
  EXPECT_EQ(prompt.Messages(), QStringList{QStringLiteral("保存模板失败：只读")});
  ASSERT_TRUE(settings.mobzc.has_value());
  EXPECT_EQ(settings.mobzc->dump(), ojson::parse(kTemplate).dump());
  EXPECT_EQ(cache[0].mobzc.toStdString(), ojson::parse(kTemplate).dump());
  EXPECT_EQ(Row("f_mobzc"), "<null>");
}

TEST_F(EntryPrint, ASetGoneWhileDesigningIsReportedAndTheTemplateKept) {
  // The write finds no row, as when the set was removed while the designer was open.
  SQLite::Statement(db->raw(), "CREATE TRIGGER gone BEFORE UPDATE ON jy_fenlei BEGIN SELECT RAISE(IGNORE); END")
      .exec();
  auto w = Open("支出");
  savedInDesigner = {kTemplate};
  w->btnMobDesClick();
  EXPECT_EQ(prompt.Messages(), QStringList{QStringLiteral("保存模板失败：账套 \"") + settings.zhangtao +
                                           QStringLiteral("\" 不存在")});
  ASSERT_TRUE(settings.mobzc.has_value());
  EXPECT_EQ(settings.mobzc->dump(), ojson::parse(kTemplate).dump());
}

// ---- through the built library ---------------------------------------------------

// Answers the library's windows as a user would: message boxes are read and closed,
// the designer saves once and closes, the preview is counted and closed. Boxes have a
// timer of their own: the designer's save shows one while the other timer's slot runs.
class LibraryUser {
 public:
  LibraryUser() {
    boxes_.setInterval(5);
    QObject::connect(&boxes_, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        seen << box->windowTitle() + QLatin1Char('|') + box->text();
        box->accept();
      }
    });
    windows_.setInterval(5);
    QObject::connect(&windows_, &QTimer::timeout, [this] {
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!d) return;
      if (d->objectName() == QLatin1String("TFrmDesignMain")) {
        if (auto* save = d->findChild<QAbstractButton*>(QStringLiteral("BtnSave")); save && !saved++) save->click();
        d->reject();
      } else if (d->objectName() == QLatin1String("TFrmPreview")) {
        ++previews;
        d->reject();
      }
    });
    boxes_.start();
    windows_.start();
  }
  QStringList seen;
  int saved = 0;
  int previews = 0;

 private:
  QTimer boxes_, windows_;
};

TEST_F(EntryPrint, DesignedTemplatePrintsThroughTheBuiltLibrary) {
  const QString bin = qEnvironmentVariable("TARVEX_BIN_DIR");
  if (bin.isEmpty()) GTEST_SKIP() << "TARVEX_BIN_DIR is not set (run through CTest)";
  const QString library = bin + QStringLiteral("/" BREVALD_LIBRARY_FILE);
  ASSERT_TRUE(QFile::exists(library)) << library.toStdString();
  // A page with one item of each kind, as the template writer writes it.
  QFile golden(qEnvironmentVariable("TARVEX_SOURCE_DIR") +
               QStringLiteral("/fuzz/template_reader/corpus/golden_all_kinds.json"));
  ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
  const std::string tmpl = golden.readAll().toStdString();
  SQLite::Statement st(db->raw(), "UPDATE jy_fenlei SET f_mobsr = ? WHERE fname = '家庭'");
  st.bind(1, tmpl);
  st.exec();

  LibraryUser user;
  auto w = Open("收入");
  w->printLibrary = [library](const common::PrintLibraryCall& call) {
    return common::CallPrintLibrary(call, library);
  };
  w->btnMobDesClick();
  ASSERT_EQ(user.saved, 1);
  EXPECT_EQ(user.seen, QStringList{QStringLiteral("提示|模板保存成功")});
  ASSERT_TRUE(settings.mobsr.has_value());
  EXPECT_EQ(settings.mobsr->dump(), ojson::parse(tmpl).dump());
  EXPECT_EQ(Row("f_mobsr"), ojson::parse(tmpl).dump());
  EXPECT_EQ(Row("f_mobzc"), "");
  EXPECT_TRUE(prompt.shown.empty());

  user.seen.clear();
  w->btnSavePrintClick();
  EXPECT_EQ(user.previews, 1);
  EXPECT_TRUE(user.seen.isEmpty()) << user.seen.join(QLatin1Char(';')).toStdString();
  EXPECT_EQ(prompt.Messages(), QStringList{QStringLiteral("保存成功")});
  EXPECT_EQ(w->result(), QDialog::Accepted);
}

// An entry template as the designer makes it: the title and the entry's fields.
std::string EntryTemplate(const char* title) {
  auto text = [](const char* caption, int source, const char* field, double top) {
    return ojson{{"v_itemtype", 1},  {"v_itemvisable", 1},     {"v_TextFont", "宋体,12,0,134,0,0,0,0,"},
                 {"v_Left", 10},     {"v_Top", top},           {"v_Width", 80},
                 {"v_Height", 8},    {"v_textDataSource", source}, {"v_textCaption", caption},
                 {"v_textTable", source == 1 ? "主表" : ""}, {"v_textField", field}};
  };
  return ojson{{"v_module", "F"},
               {"v_name", "模板"},
               {"qalpr_scene",
                {{"v_PageWidth", 120}, {"v_PageHeight", 80}, {"v_LbWidth", 120}, {"v_LbHeight", 80},
                 {"v_LbRowCount", 1}, {"v_LbColCount", 1}}},
               {"qalpr_item",
                {text(title, 0, "", 5), text("单号", 1, "单号", 15), text("名称", 1, "名称", 25),
                 text("金额", 1, "金额", 35), text("字段1", 1, "字段1", 45)}}}
      .dump();
}

// The whole road of entry printing: a template with the entry's fields is saved from
// the designer and reopened in it, then "保存并打印" prints the stored entry through it
// to a PDF file; an expense shows its amount as the editor does, without the stored sign.
TEST_F(EntryPrint, EntriesPrintToPdfThroughTheirDesignedTemplates) {
  const QString bin = qEnvironmentVariable("TARVEX_BIN_DIR");
  if (bin.isEmpty()) GTEST_SKIP() << "TARVEX_BIN_DIR is not set (run through CTest)";
  SKIP_WITHOUT_TOOL("pdftotext");
  const QString library = bin + QStringLiteral("/" BREVALD_LIBRARY_FILE);
  struct Case {
    const char* type;
    const char* column;
    const char* title;
    const char* amount;
  };
  const Case cases[] = {{"收入", "f_mobsr", "收入单", "12.5"}, {"支出", "f_mobzc", "支出单", "12.5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("entry.pdf"));
    SQLite::Statement st(db->raw(), std::string("UPDATE jy_fenlei SET ") + c.column + " = ? WHERE fname = '家庭'");
    st.bind(1, EntryTemplate(c.title));
    st.exec();

    testtools::PdfPrintingUser user(pdf, true);
    auto w = Open(c.type);
    w->printLibrary = [library](const common::PrintLibraryCall& call) {
      return common::CallPrintLibrary(call, library);
    };
    w->btnMobDesClick();
    const std::string designed = Row(c.column);
    ASSERT_NE(designed, EntryTemplate(c.title));  // written back by the designer
    w->btnMobDesClick();                           // reopened and saved as it stands
    EXPECT_EQ(Row(c.column), designed);
    EXPECT_EQ(user.seen, QStringList({QStringLiteral("模板保存成功"), QStringLiteral("模板保存成功")}));

    user.seen.clear();
    w->btnSavePrintClick();
    EXPECT_TRUE(user.seen.isEmpty()) << user.seen.join(QLatin1Char(';')).toStdString();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(20000));
    QStringList printed;
    for (const QString& line : QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\n')))
      if (!line.trimmed().isEmpty()) printed << line.trimmed();
    EXPECT_EQ(printed, QStringList({QString::fromUtf8(c.title), QStringLiteral("N7"), QStringLiteral("甲公司"),
                                    QString::fromUtf8(c.amount), QStringLiteral("备注")}));
    prompt.shown.clear();
  }
}

// Printed text of a PDF file, one trimmed line per printed line.
QStringList PdfLines(const QString& pdf) {
  QProcess text;
  text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  if (!text.waitForFinished(20000)) return {QStringLiteral("<pdftotext did not finish>")};
  QStringList printed;
  for (const QString& line : QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\n')))
    if (!line.trimmed().isEmpty()) printed << line.simplified();
  return printed;
}

// A new user's first entries: a fresh database, a new set, one income and one expense
// typed and "保存并打印" through the built library to a PDF file. The delivered
// templates print each entry's number, date, name, amount and the amount in capitals.
TEST(FreshDatabase, TheFirstEntriesPrintTheirFiguresOnTheDeliveredTemplates) {
  const QString bin = qEnvironmentVariable("TARVEX_BIN_DIR");
  if (bin.isEmpty()) GTEST_SKIP() << "TARVEX_BIN_DIR is not set (run through CTest)";
  SKIP_WITHOUT_TOOL("pdftotext");
  testsupport::EnsureApp("ledger_print_tests");
  const QString library = bin + QStringLiteral("/" BREVALD_LIBRARY_FILE);
  std::unique_ptr<Db> db = testsupport::MemoryDb();
  CreateAccountSet(*db, QStringLiteral("日常"));  // as "新建账套" makes it
  std::vector<TZhangtaoConfig> cache = ReadAccountSets(*db);
  Tsysmain settings;
  OpenAccountSet(settings, cache, QStringLiteral("日常"));
  ScriptedPrompt prompt;
  const WindowContext ctx{*db, settings, nullptr, nullptr, [] { return Today(); }, &cache};

  struct Case {
    const char* type;
    const char* title;
    const char* amount;   // typed
    const char* printed;  // as the editor shows it: an expense slip names no sign
    const char* capitals;
  };
  const Case cases[] = {{"收入", "收入单", "1234.5", "1234.5", "壹仟贰佰叁拾肆元伍角整"},
                        {"支出", "支出单", "12.5", "12.5", "壹拾贰元伍角整"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("entry.pdf"));
    testtools::PdfPrintingUser user(pdf);
    Tf_jzbdan w(ctx);
    w.xs2z = QString::fromUtf8(c.type);
    w.printLibrary = [library](const common::PrintLibraryCall& call) {
      return common::CallPrintLibrary(call, library);
    };
    w.FormShow();
    const QString number = w.f_no->text();
    ASSERT_TRUE(number.startsWith(QStringLiteral("JZ"))) << number.toStdString();
    w.f_com->setText(QStringLiteral("三月房租"));
    w.f_money->setText(QString::fromUtf8(c.amount));
    w.btnSavePrintClick();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(prompt.Messages(), QStringList{QStringLiteral("保存成功")});
    EXPECT_TRUE(user.seen.isEmpty()) << user.seen.join(QLatin1Char(';')).toStdString();
    prompt.shown.clear();
    const QStringList printed = PdfLines(pdf);
    // Caption and value are items of their own: the spaces between them are the layout's.
    const QString all = printed.join(QLatin1Char('\n')).remove(QLatin1Char(' '));
    EXPECT_EQ(printed.value(0), QString::fromUtf8(c.title)) << all.toStdString();
    for (const QString& want :
         {QStringLiteral("单号：") + number, QStringLiteral("日期：2024-06-30"), QStringLiteral("名称：三月房租"),
          QStringLiteral("金额：") + QString::fromUtf8(c.printed),
          QStringLiteral("金额大写：") + QString::fromUtf8(c.capitals)})
      EXPECT_TRUE(all.contains(want)) << want.toStdString() << " not in:\n" << all.toStdString();
  }
}

}  // namespace

// The designer opened from an entry editor is a child of that window, whose style
// sheet would hand the program's larger font to the designer's controls. Opened twice,
// every caption shows in the designer's own font both times.
TEST_F(EntryPrint, TheDesignerShowsItsOwnFontEachTimeItOpensFromTheEditor) {
  const QString bin = qEnvironmentVariable("TARVEX_BIN_DIR");
  if (bin.isEmpty()) GTEST_SKIP() << "TARVEX_BIN_DIR is not set (run through CTest)";
  const QString library = bin + QStringLiteral("/" BREVALD_LIBRARY_FILE);
  // The program's font, as the start-up sets it: larger than the designer's.
  const QFont before = QApplication::font();
  QFont program = before;
  program.setPixelSize(26);
  QApplication::setFont(program);

  std::vector<QStringList> openings;  // per opening: each caption whose font is not the window's
  QStringList windowFonts;
  QTimer answer;
  answer.setInterval(5);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!d || d->objectName() != QLatin1String("TFrmDesignMain")) return;
    windowFonts << d->font().toString();
    QStringList odd;
    for (QWidget* w : d->findChildren<QWidget*>()) {
      if (!w->isVisibleTo(d) || !(qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w))) continue;
      if (w->font() != d->font()) odd << w->objectName() + QLatin1Char(' ') + w->font().toString();
    }
    openings.push_back(odd);
    d->reject();
  });
  answer.start();
  auto w = Open("收入");
  w->show();
  QApplication::setActiveWindow(w.get());
  w->printLibrary = [library](const common::PrintLibraryCall& call) {
    return common::CallPrintLibrary(call, library);
  };
  w->btnMobDesClick();
  w->btnMobDesClick();
  QApplication::setFont(before);
  ASSERT_EQ(openings.size(), 2u);
  EXPECT_EQ(windowFonts[0], windowFonts[1]);
  EXPECT_NE(windowFonts[0], program.toString());
  for (const QStringList& odd : openings) EXPECT_TRUE(odd.isEmpty()) << odd.join(QStringLiteral("; ")).toStdString();
}
