// The built libBrevald.so, loaded the way the program loads it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "common/print_library.h"
#include "print_test_support.h"
#include "test_tools.h"

namespace {

QString BinDir() { return qEnvironmentVariable("TARVEX_BIN_DIR"); }
QString LibraryPath() { return BinDir() + QStringLiteral("/" BREVALD_LIBRARY_FILE); }

// The library shows its errors in message boxes on the host's application; this
// answers them as a user would and keeps their texts. A preview window it closes and
// counts.
class BoxCloser {
 public:
  BoxCloser() {
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        seen << box->windowTitle() + QLatin1Char('|') + box->text();
        box->accept();
      } else if (auto* preview = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                 preview && preview->objectName() == QLatin1String("TFrmPreview")) {
        ++previews;
        preview->reject();
      }
    });
    timer_.start();
  }
  QStringList seen;
  int previews = 0;

 private:
  QTimer timer_;
};

class SharedLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char arg0[] = "printlib_tests";
    static char* argv[] = {arg0, nullptr};
    app_ = new QApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }
  void SetUp() override {
    if (BinDir().isEmpty()) GTEST_SKIP() << "TARVEX_BIN_DIR is not set (run through CTest)";
    ASSERT_TRUE(QFile::exists(LibraryPath())) << LibraryPath().toStdString();
  }
  static inline QApplication* app_ = nullptr;
};

common::PrintLibraryCall Args(const char* tmpl, const char* master, const char* detail,
                              std::optional<QString> mode) {
  common::PrintLibraryCall c;
  c.templateJson = tmpl;
  c.masterJson = master;
  c.detailJson = detail;
  c.mode = std::move(mode);
  return c;
}

TEST_F(SharedLibrary, ExportsExactlySetInit) {
  QProcess nm;
  nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), LibraryPath()});
  ASSERT_TRUE(nm.waitForFinished(30000));
  ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().toStdString();
  QStringList names;
  for (const QByteArray& line : nm.readAllStandardOutput().split('\n'))
    if (!line.trimmed().isEmpty()) names << QString::fromUtf8(line.split(' ').last());
  EXPECT_EQ(names, QStringList{QStringLiteral("SetInit")});
}

TEST_F(SharedLibrary, RepeatedCallsThroughTheLoader) {
  BoxCloser boxes;
  const QString damaged = QStringLiteral("提示|") + QStringLiteral("文件已被损坏002");
  for (int i = 0; i < 100; ++i) {
    auto r = common::CallPrintLibrary(
        Args("{}", R"([{"单号":"D1","金额":"12.50"}])", R"([{"序号":1,"名称":"螺丝"}])", std::nullopt), LibraryPath());
    ASSERT_EQ(r.status, common::PrintLibraryStatus::Ok) << i << r.detail.toStdString();
    r = common::CallPrintLibrary(Args("", "[]", "[]", QStringLiteral("ShowPreview")), LibraryPath());
    ASSERT_EQ(r.status, common::PrintLibraryStatus::Ok) << i;

    r = common::CallPrintLibrary(Args("[1]", "[]", "[]", QStringLiteral("ShowPreview")), LibraryPath());
    ASSERT_EQ(r.status, common::PrintLibraryStatus::CallFailed) << i;
    r = common::CallPrintLibrary(Args("{}", "{}", "[]", QStringLiteral("ShowDesign")), LibraryPath());
    ASSERT_EQ(r.status, common::PrintLibraryStatus::CallFailed) << i;
    r = common::CallPrintLibrary(Args("{}", "[]", R"([{"a":null}])", std::nullopt), LibraryPath());
    ASSERT_EQ(r.status, common::PrintLibraryStatus::CallFailed) << i;
  }
  EXPECT_EQ(boxes.previews, 100);
  EXPECT_EQ(boxes.seen.size(), 300);
  EXPECT_EQ(boxes.seen.count(damaged), 300);
  EXPECT_NE(QCoreApplication::instance(), nullptr);  // the host's application stays
  EXPECT_EQ(QCoreApplication::instance(), app_);
}

// Before the guard this took the host down with a stack overflow in every mode.
TEST_F(SharedLibrary, DeepJsonIsRefusedAndTheHostLivesOn) {
  BoxCloser boxes;
  const QByteArray deep = QByteArray(60000, '[') + QByteArray(60000, ']');
  const QByteArray deepTemplate = "{\"v_module\":" + deep + "}";
  for (const char* mode : {"ShowPreview", "ShowDesign", "ShowDialog"}) {
    auto call = Args("{}", "[]", "[]", QString::fromLatin1(mode));
    call.templateJson = deepTemplate;
    EXPECT_EQ(common::CallPrintLibrary(call, LibraryPath()).status, common::PrintLibraryStatus::CallFailed) << mode;
    call.templateJson = "{}";
    call.detailJson = deep;
    EXPECT_EQ(common::CallPrintLibrary(call, LibraryPath()).status, common::PrintLibraryStatus::CallFailed) << mode;
  }
  EXPECT_EQ(boxes.seen.count(QStringLiteral("提示|文件已被损坏002")), 6);
}

// The designer of the real library: a save hands the template to the callback, and
// that text reads back into the page the designer was given.
TEST_F(SharedLibrary, DesignModeSavesThroughTheCallback) {
  // A page with one item of each kind, as the template writer writes it.
  QFile golden(qEnvironmentVariable("TARVEX_SOURCE_DIR") +
               QStringLiteral("/fuzz/template_reader/corpus/golden_all_kinds.json"));
  ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
  const std::string tmpl = golden.readAll().toStdString();

  static std::vector<std::string> saved;
  saved.clear();
  auto call = Args(tmpl.c_str(), R"([{"单号":"D1"}])", R"([{"序号":1,"名称":"螺丝"}])", QStringLiteral("ShowDesign"));
  call.saveProc = [](const char* t) { saved.emplace_back(t); };

  BoxCloser boxes;
  bool clicked = false;
  QTimer driver;
  driver.setInterval(5);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || w->objectName() != QLatin1String("TFrmDesignMain")) return;
    if (!clicked) {
      clicked = true;
      if (auto* save = w->findChild<QAbstractButton*>(QStringLiteral("BtnSave"))) save->click();
    }
    if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
  });
  driver.start();
  const auto r = common::CallPrintLibrary(call, LibraryPath());
  EXPECT_EQ(r.status, common::PrintLibraryStatus::Ok);
  ASSERT_EQ(saved.size(), 1u) << boxes.seen.join(QLatin1Char(';')).toStdString() << clicked;
  EXPECT_EQ(boxes.seen, QStringList{QStringLiteral("提示|模板保存成功")});
  // Nobody moved anything: the same text comes back, millimetres included, so the
  // page it reads into is the one the designer was given.
  EXPECT_EQ(saved[0], tmpl);
}

TEST_F(SharedLibrary, LoaderFailures) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString notALibrary = dir.filePath(QStringLiteral("libBrevald.so"));
  QFile f(notALibrary);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a shared library");
  f.close();
  const QString qtCore = QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt6Core.so.6");

  const struct {
    const char* name;
    QString path;
    common::PrintLibraryStatus status;
  } cases[] = {
      {"missing", dir.filePath(QStringLiteral("none/libBrevald.so")), common::PrintLibraryStatus::LoadFailed},
      {"relative", QStringLiteral("libBrevald.so"), common::PrintLibraryStatus::LoadFailed},
      {"folder", dir.path(), common::PrintLibraryStatus::LoadFailed},
      {"not a library", notALibrary, common::PrintLibraryStatus::LoadFailed},
      {"no SetInit", qtCore, common::PrintLibraryStatus::EntryMissing},
  };
  for (const auto& c : cases) {
    const auto r = common::CallPrintLibrary(Args("", "[]", "[]", std::nullopt), c.path);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_FALSE(r.detail.isEmpty()) << c.name;
  }

  using common::PrintAction;
  common::PrintLibraryResult r;
  r.status = common::PrintLibraryStatus::LoadFailed;
  EXPECT_EQ(common::PrintLibraryMessage(r, PrintAction::Print), QStringLiteral("文件损坏，无法加载打印模块"));
  EXPECT_EQ(common::PrintLibraryMessage(r, PrintAction::Design), QStringLiteral("无法加载打印DLL: Brevald.dll"));
  r.status = common::PrintLibraryStatus::EntryMissing;
  EXPECT_EQ(common::PrintLibraryMessage(r, PrintAction::Print), QStringLiteral("文件损坏，无法加载打印模块"));
  EXPECT_EQ(common::PrintLibraryMessage(r, PrintAction::Design), QStringLiteral("无法获取SetInit函数地址"));
  r.status = common::PrintLibraryStatus::CallFailed;  // the library has told the user itself
  EXPECT_EQ(common::PrintLibraryMessage(r, PrintAction::Print), QString());
}

TEST_F(SharedLibrary, DefaultPathIsTheProgramFolder) {
  EXPECT_TRUE(common::PrintLibraryPath().endsWith(QStringLiteral("/libBrevald.so")));
  EXPECT_TRUE(QFileInfo(common::PrintLibraryPath()).isAbsolute());
}

}  // namespace

namespace {

// A 100 x 80 mm page with one framed table over "子表": a header row, three rows of
// lines, the page subtotal and, on the last page, the total.
std::string SubtotalTemplate() {
  nlohmann::ordered_json t = {
      {"v_module", "F"},
      {"v_name", "模板"},
      {"qalpr_scene",
       {{"v_PageWidth", 100}, {"v_PageHeight", 80}, {"v_LbWidth", 100}, {"v_LbHeight", 80},
        {"v_LbRowCount", 1}, {"v_LbColCount", 1}}},
      {"qalpr_item",
       {{{"v_itemtype", 2}, {"v_itemvisable", 1}, {"v_TextFont", "宋体,10,0,134,0,0,0,0,"},
         {"v_ShowBorder", 1}, {"v_BorderWidth", 0.26}, {"v_Left", 5}, {"v_Top", 5}, {"v_Width", 90},
         {"v_Height", 60}, {"v_gridTable", "子表"}, {"v_gridRowCount", 5}, {"v_gridColCount", 2},
         {"v_gridShowHead", 1}, {"v_gridShowSum", 1}, {"v_gridSumText", "本页小计"}, {"v_gridShowTotal", 1},
         {"v_gridTotalText", "合计"}, {"v_gridSumCol", 1}, {"v_gridHeadRow", 1}, {"v_gridHeadheight", 8},
         {"qalpr_gridcol",
          {{{"v_field", "名称"}, {"v_caption", "名称"}, {"v_width", 50}, {"v_precision", -1}},
           {{"v_field", "数量"}, {"v_caption", "数量"}, {"v_width", 30}, {"v_precision", -1}, {"v_sum", 1}}}}}}}};
  return t.dump();
}

// A user who prints to a PDF file: the preview's "打印" is pressed once and the
// preview closed after, the print dialog is sent to the file; message boxes are read
// and closed. Every press is queued, so no answer waits inside another.
class PdfPrintingUser {
 public:
  explicit PdfPrintingUser(QString path) : path_(std::move(path)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* w = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(w)) {
        seen << box->text();
        box->accept();
      } else if (w && w->objectName() == QLatin1String("TFrmPreview")) {
        if (printed_) {
          static_cast<QDialog*>(w)->reject();
          return;
        }
        printed_ = true;
        QMetaObject::invokeMethod(w->findChild<QAbstractButton*>(QStringLiteral("btn7")), "click",
                                  Qt::QueuedConnection);
      } else if (w && w->objectName() == QLatin1String("TFrmPrint") && w != answered_) {
        answered_ = w;
        captions << w->windowTitle();
        wayPanel = w->findChild<QWidget*>(QStringLiteral("PnlWay"))->isVisible();
        w->findChild<QAbstractButton*>(QStringLiteral("ChkToFile"))->setChecked(true);
        w->findChild<QLineEdit*>(QStringLiteral("EdtFile"))->setText(path_);
        QMetaObject::invokeMethod(w->findChild<QAbstractButton*>(QStringLiteral("BtnOk")), "click",
                                  Qt::QueuedConnection);
      }
    });
    timer_.start();
  }
  QStringList seen, captions;
  bool wayPanel = false;

 private:
  QString path_;
  QTimer timer_;
  bool printed_ = false;
  QWidget* answered_ = nullptr;
};

QStringList PdfPages(const QString& path) {
  QProcess text;
  text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
  text.waitForFinished(20000);
  QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\f'));
  if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
  return pages;
}

}  // namespace

// One template with page subtotals and a total, one set of lines: printed from the
// preview's "打印" and in the print-dialog-first mode, the PDF files read the same
// page for page, subtotals included.
TEST_F(SharedLibrary, SubtotalsPrintTheSameFromThePreviewAndTheDialogFirstMode) {
  SKIP_WITHOUT_TOOL("pdftotext");
  const std::string tmpl = SubtotalTemplate();
  nlohmann::ordered_json lines = nlohmann::ordered_json::array();
  for (int i = 1; i <= 7; ++i) lines.push_back({{"序号", i}, {"名称", "货品" + std::to_string(i)}, {"数量", i * 10}});
  const std::string detail = lines.dump();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());

  std::map<QString, QStringList> printed;
  for (const char* mode : {"ShowPreview", "ShowDialog"}) {
    SCOPED_TRACE(mode);
    const QString path = dir.filePath(QString::fromLatin1(mode) + QStringLiteral(".pdf"));
    PdfPrintingUser user(path);
    auto call = Args(tmpl.c_str(), R"([{"单号":"D1"}])", detail.c_str(), QString::fromLatin1(mode));
    EXPECT_EQ(common::CallPrintLibrary(call, LibraryPath()).status, common::PrintLibraryStatus::Ok);
    EXPECT_TRUE(user.seen.isEmpty()) << user.seen.join(QLatin1Char(';')).toStdString();
    ASSERT_EQ(user.captions, QStringList{QStringLiteral("打印F-[]")});
    // The dialog-first mode shows the way panel; the preview's dialog does not.
    EXPECT_EQ(user.wayPanel, QString::fromLatin1(mode) == QLatin1String("ShowDialog"));
    printed[QString::fromLatin1(mode)] = PdfPages(path);
  }
  const QStringList& pages = printed[QStringLiteral("ShowDialog")];
  EXPECT_EQ(printed[QStringLiteral("ShowPreview")], pages);
  ASSERT_EQ(pages.size(), 3);  // 7 lines and the total, 3 places a page
  const int pageSums[] = {60, 150, 70};
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    EXPECT_TRUE(pages[p].contains(QRegularExpression(QStringLiteral("本页小计\\s+%1\\b").arg(pageSums[p]))))
        << pages[p].toStdString();
  }
  EXPECT_TRUE(pages[2].contains(QRegularExpression(QStringLiteral("合计\\s+280\\b")))) << pages[2].toStdString();
}
