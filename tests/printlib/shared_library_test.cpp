// The built libBrevald.so, loaded the way the program loads it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "common/print_library.h"
#include "print_test_support.h"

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
