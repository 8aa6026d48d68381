// The preview window: counting, paging through, zoom, copy and save, reload.
#include <gtest/gtest.h>

#include <cmath>

#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "printlib/helpers/lib_message.h"
#include "printlib/helpers/qor_print.h"
#include "printlib/model/template_io.h"
#include "printlib/windows/preview.h"
#include "printlib/windows/print_dialog.h"
#include "printlib/windows/print_job.h"
#include "pdf_answer.h"
#include "render_support.h"
#include "size_limit.h"
#include "platform/file_size_limit.h"

using namespace rendertest;

namespace {

struct PreviewFixture : ::testing::Test {
  DataTables data;
  TprintScene scene{QStringLiteral("F"), 210, 297};
  QStringList messages;

  void SetUp() override {
    EnsureGui();
    SetLibMessageSink([this](const QString& t) { messages << t; });
    data.Numbered(QStringLiteral("子表"), 10);
    scene.LbRowCount = scene.LbColCount = 2;
    scene.LbWidth = 100;
    scene.LbHeight = 140;
    PlaceDataText(scene, QRectF(5, 5, 60, 10), QStringLiteral("品名"));
  }
  void TearDown() override { SetLibMessageSink({}); }

  static void Click(TFrmPreview& w, const char* name) {
    QTest::mouseClick(w.findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
  }
  QSize PageAt(const TFrmPreview& w, double across, double down, double scale) const {
    return QSize(int(std::trunc(across * w.PixelPerMmX() * scale)), int(std::trunc(down * w.PixelPerMmY() * scale)));
  }
};

}  // namespace

TEST_F(PreviewFixture, PagesThroughTheDocument) {
  TFrmPreview w;
  w.SetInit(scene);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("打印预览-[]"));
  EXPECT_EQ(w.PageStatusText(), QStringLiteral("共3页，当前第1页"));
  Click(w, "btn8");
  EXPECT_EQ(w.PageIndex(), 1);
  for (int i = 0; i < 3; ++i) Click(w, "btn9");
  EXPECT_EQ(w.PageStatusText(), QStringLiteral("共3页，当前第3页"));
  Click(w, "btn8");
  EXPECT_EQ(w.PageIndex(), 2);

  TprintScene plain(QStringLiteral("F"), 210, 297);
  w.SetInit(plain);
  Click(w, "btn9");
  EXPECT_EQ(w.PageStatusText(), QStringLiteral("共1页，当前第1页"));
}

TEST_F(PreviewFixture, ZoomResizesAndCentresThePage) {
  TFrmPreview w;
  w.SetInit(scene);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const int band100 = int(std::trunc(w.PixelPerMmY() * 5));
  EXPECT_EQ(w.PagePanel()->size(), PageAt(w, 210, 297, 1) + QSize(0, 2 * band100));
  // Centred as soon as it opens, not only after a zoom change.
  EXPECT_GT(w.ScrollBox()->viewport()->width(), w.PagePanel()->width());
  EXPECT_EQ(w.PagePanel()->x(), (w.ScrollBox()->viewport()->width() - w.PagePanel()->width()) / 2);
  w.ZoomList()->setCurrentIndex(6);
  EXPECT_EQ(w.ScaleStatusText(), QStringLiteral("当前显示比例:25.00%"));
  const QSize quarter = PageAt(w, 210, 297, 0.25);
  EXPECT_EQ(w.PagePanel()->size(), quarter + QSize(0, 2 * int(std::trunc(w.PixelPerMmY() * 5 * 0.25))));
  EXPECT_EQ(w.PagePanel()->x(), (w.ScrollBox()->viewport()->width() - quarter.width()) / 2);

  TprintScene wide(QStringLiteral("F"), 210, 297);
  wide.Orientation = TPrinterOrientation::poLandscape;
  w.SetInit(wide);
  w.ZoomList()->setCurrentIndex(3);
  EXPECT_EQ(w.PagePanel()->size(), PageAt(w, 297, 210, 1) + QSize(0, 2 * band100));
}

TEST_F(PreviewFixture, CopyAndSaveTakeThePageAtItsOwnSizeWhateverTheZoom) {
  TFrmPreview w;
  w.SetInit(scene);
  w.ZoomList()->setCurrentIndex(1);  // 200 %
  Click(w, "btn9");
  Click(w, "btn1");
  const QImage copied = QApplication::clipboard()->image();
  EXPECT_EQ(copied.size(), PageAt(w, 210, 297, 1));
  EXPECT_EQ(messages, QStringList{QStringLiteral("复制成功，可粘贴到需要的地方，比如QQ、微信、world")});
  EXPECT_EQ(w.ScaleStatusText(), QStringLiteral("当前显示比例:200.00%"));
  EXPECT_EQ(w.PrintScale(), 2);
  // The copy shows page 2: row 5 in the first cell, as page 2 drawn directly does.
  EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), w.PageImage(2));
  EXPECT_NE(w.PageImage(1), w.PageImage(2));

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("page.bmp"));
  ASSERT_TRUE(w.SavePageImage(path));
  EXPECT_EQ(QImage(path).size(), PageAt(w, 210, 297, 1));

  // Past the file size limit the saved picture stays as it was and the cause is given;
  // the host is not ended by the signal.
  const QByteArray before = [&] {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  const testsupport::LimitedRun run = testsupport::UnderFileSizeLimit(4096, [&] {
    QString error;
    return w.SavePageImage(path, &error) ? QStringLiteral("saved") : error;
  });
  EXPECT_TRUE(run.ended) << "signal " << run.signal;
  EXPECT_EQ(run.result, platform::FileTooLargeText());
  QFile after(path);
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), before);
}

TEST_F(PreviewFixture, ReloadReadsTheTemplateLikeTheDesigner) {
  TprintScene designed(QStringLiteral("F"), 150, 100);
  TptBarCode* bc = Place<TptBarCode>(designed, QRectF(5, 5, 40, 15));
  bc->SetCaption(QStringLiteral("12345"));
  bc->LineColor = clRed;
  PlaceDataText(designed, QRectF(5, 30, 40, 8), QStringLiteral("品名"));
  nlohmann::ordered_json t = SceneToJson(designed, QStringLiteral("F"), QStringLiteral("方案一"));
  t["qalpr_item"].insert(t["qalpr_item"].begin() + 1, nlohmann::ordered_json{{"v_itemtype", 3}});
  t["qalpr_item"].push_back(nlohmann::ordered_json{{"v_itemtype", 9}});

  TFrmPreview w;
  w.SetInit(scene);
  w.LoadPreviewScene(QString::fromStdString(t.dump()), QStringLiteral("F"), QStringLiteral("方案一"));
  ASSERT_NE(w.CurScene(), &scene);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("打印预览-[方案一]"));
  ASSERT_EQ(w.CurScene()->ToolList.Count(), 2);
  const auto* loaded = static_cast<const TptBarCode*>(w.CurScene()->ToolList.Items(0));
  EXPECT_EQ(loaded->LineColor, clRed);
  EXPECT_EQ(w.PageStatusText(), QStringLiteral("共10页，当前第1页"));

  EXPECT_THROW(w.LoadPreviewScene(QStringLiteral("[1"), QStringLiteral("F"), QString()), TemplateError);
  EXPECT_EQ(w.CurScene()->ToolList.Count(), 2);  // the shown page stays
}


// A table with no room for its lines says so when the preview opens and prints
// nothing, not even the print dialog.
TEST_F(PreviewFixture, TableWithoutRoomForLinesIsRefusedInPreviewAndPrint) {
  TprintScene s(QStringLiteral("F"), 210, 297);
  PlaceTable(s, QRectF(5, 5, 80, 60), 1);
  QTemporaryDir dir;
  PdfAnswer answer(dir.filePath(QStringLiteral("none.pdf")));
  TFrmPreview w;
  w.SetInit(s);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, 10000));
  // Anything else already posted would be told now.
  QCoreApplication::processEvents();
  EXPECT_EQ(messages, QStringList{kTableTooShortMessage});
  EXPECT_FALSE(BeginPrint(w, false, true));
  EXPECT_EQ(messages, QStringList({kTableTooShortMessage, kTableTooShortMessage}));
  EXPECT_EQ(answer.dialogs, 0);
  EXPECT_FALSE(QFile::exists(answer.path));
}

// Printing with the dialog first reads the page again from the template text; a table
// there with no room for its lines is said before any dialog too, whether the page
// shown before was printable or not, and nothing is printed.
TEST_F(PreviewFixture, ReloadedTableWithoutRoomForLinesIsRefusedBeforeTheDialog) {
  TprintScene shortTable(QStringLiteral("F"), 210, 297);
  PlaceTable(shortTable, QRectF(5, 5, 80, 60), 1);
  const QString kept = PrintTemplateText;
  PrintTemplateText =
      QString::fromStdString(SceneToJson(shortTable, QStringLiteral("F"), QString()).dump());
  QTemporaryDir dir;
  PdfAnswer answer(dir.filePath(QStringLiteral("none.pdf")));
  for (TprintScene* shown : {&scene, &shortTable}) {
    messages.clear();
    TFrmPreview w;
    w.SetInit(*shown);
    EXPECT_FALSE(BeginPrint(w, true, true));
    EXPECT_EQ(messages, QStringList{kTableTooShortMessage});
    EXPECT_EQ(w.CurScene(), shown);  // nothing was chosen, so nothing replaced
  }
  messages.clear();
  EXPECT_TRUE(ShowPrintWindow(scene, true));
  EXPECT_EQ(messages, QStringList{kTableTooShortMessage});
  EXPECT_EQ(answer.dialogs, 0);
  EXPECT_FALSE(QFile::exists(answer.path));
  PrintTemplateText = kept;
}

// A sheet of 40,000 labels: the window shows at once with its page count, draws only
// the labels in view, a part at a time while its events run, and again what comes
// into view at another zoom.
TEST_F(PreviewFixture, ASheetOfManyLabelsIsDrawnInViewAndInSteps) {
  data.Numbered(QStringLiteral("标签"), 50000);
  TprintScene s(QStringLiteral("F"), 210, 297);
  s.LbRowCount = s.LbColCount = 200;
  s.LbWidth = 1.05;
  s.LbHeight = 1.485;
  TptText* label = PlaceDataText(s, QRectF(0.05, 0.05, 0.9, 1.2), QStringLiteral("品名"));
  label->Grid = QStringLiteral("标签");
  label->SetShowBorder(true);
  TFrmPreview w;
  w.SetInit(s);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_EQ(w.PageCount(), 2);
  EXPECT_EQ(w.PageStatusText(), QStringLiteral("共2页，当前第1页"));
  auto* page = w.findChild<QWidget*>(QStringLiteral("PntBx"));
  ASSERT_NE(page, nullptr);
  page->repaint();
  EXPECT_GT(w.ItemsDrawn(), 0) << "the first part shows with the window";
  EXPECT_FALSE(w.PageDrawn()) << "the rest is drawn while the window runs";
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.PageDrawn(); }, 60000));
  // The labels in view, and those a pixel's rounding away at its edges.
  auto inView = [&] {
    const QRect view = page->visibleRegion().boundingRect();
    const double cellX = 1.05 * w.PixelPerMmX() * w.PrintScale(), cellY = 1.485 * w.PixelPerMmY() * w.PrintScale();
    return (std::ceil(view.width() / cellX) + 4) * (std::ceil(view.height() / cellY) + 4);
  };
  EXPECT_LE(w.ItemsDrawn(), inView());
  EXPECT_LT(w.ItemsDrawn(), 40000);

  // Scrolled, the page keeps what it shows while the new view is drawn aside.
  auto white = [](const QImage& img) {
    QImage w(img.size(), img.format());
    w.fill(Qt::white);
    return img == w;
  };
  w.ScrollBox()->verticalScrollBar()->setValue(w.ScrollBox()->verticalScrollBar()->value() + 40);
  page->repaint();
  EXPECT_FALSE(w.PageDrawn());
  const QRect moved = page->visibleRegion().boundingRect();
  EXPECT_FALSE(white(page->grab(QRect(moved.topLeft() + QPoint(0, 100), QSize(200, 20))).toImage()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.PageDrawn(); }, 60000));
  EXPECT_FALSE(white(page->grab(QRect(moved.bottomLeft() - QPoint(0, 20), QSize(200, 20))).toImage()));

  w.ZoomList()->setCurrentIndex(0);  // 300 %
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.PageDrawn(); }, 60000));
  EXPECT_LE(w.ItemsDrawn(), inView());
  EXPECT_LT(w.ItemsDrawn(), 40000 / 4);
  Click(w, "btn9");
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.PageDrawn(); }, 60000));
  EXPECT_EQ(w.PageStatusText(), QStringLiteral("共2页，当前第2页"));
  EXPECT_GT(w.ItemsDrawn(), 0);
}

// A barcode text its symbology cannot encode is told in a message box naming the
// symbology and the value, once for the preview however often its labels are painted,
// and once more for a print job.
TEST_F(PreviewFixture, BadBarcodeDataIsToldOncePerPreviewAndPerPrint) {
  TprintScene s(QStringLiteral("F"), 100, 60);
  s.LbRowCount = s.LbColCount = 2;
  s.LbWidth = 50;
  s.LbHeight = 30;
  TptBarCode* bc = Place<TptBarCode>(s, QRectF(5, 5, 40, 20));
  bc->SetBarType(8);  // Code 93
  bc->SetCaption(QStringLiteral("é中文"));
  const QString told = QStringLiteral("条码无法生成：Code 93 不能编码字符“é”，输入为 é中文");
  QTemporaryDir dir;
  PdfAnswer answer(dir.filePath(QStringLiteral("bad.pdf")));
  TFrmPreview w;
  w.SetInit(s);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  for (int i = 0; i < 3; ++i) w.PagePanel()->repaint();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, 10000));
  for (int i = 0; i < 3; ++i) {
    w.PagePanel()->repaint();
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(messages, QStringList{told});
  messages.clear();
  EXPECT_TRUE(BeginPrint(w, false, true));
  EXPECT_EQ(answer.dialogs, 1);
  EXPECT_TRUE(QFile::exists(answer.path));
  EXPECT_EQ(messages, QStringList{told});
  EXPECT_TRUE(answer.others.isEmpty()) << answer.others.join(QLatin1Char(',')).toStdString();
}
