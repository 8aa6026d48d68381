// The page and label setup: paper list, label sizes following the paper, the automatic
// page size, refused label counts, and what OK and Cancel leave behind.
#include "printlib/windows/design_main.h"
#include "printlib/windows/page_setup.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "print_fixture.h"
#include "printlib/helpers/print_helpers.h"
#include "printlib/model/print_scene.h"
#include "printlib/model/template_io.h"
#include "printlib/print_test_support.h"

using printtest::PrintWindowTest;

namespace {

struct PageSetupTest : PrintWindowTest {
  TprintScene scene{QStringLiteral("F"), 210, 297};
  TFrmPageSetup w;
  void Open() {
    w.SetInit(scene, true, false);
    w.FormShow();
  }
  QString DefaultPrint() {
    return ReadIniSetting(QStringLiteral("print"), QStringLiteral("defaultPrint"), QStringLiteral("<none>"));
  }
};

TEST_F(PageSetupTest, PaperListFollowsTheSize) {
  Open();
  EXPECT_EQ(w.CmbPaper->currentText(), QStringLiteral("A4 210×297 mm"));
  EXPECT_EQ(w.FindPaper(210, 296), 0);
  EXPECT_EQ(w.FindPaper(130, 184), 6);
  w.CmbPaper->setCurrentIndex(w.CmbPaper->findText(QStringLiteral("B5 182×257 mm")));
  EXPECT_EQ(w.EdtPaperWidth->text(), QStringLiteral("182.00"));
  EXPECT_EQ(w.EdtPaperHeight->text(), QStringLiteral("257.00"));
  EXPECT_EQ(w.EdtWidth->text(), QStringLiteral("182.00")) << "labels follow the paper";
  EXPECT_EQ(w.EdtHeight->text(), QStringLiteral("257.00"));
  EXPECT_EQ(w.CmbPaper->currentText(), QStringLiteral("B5 182×257 mm"));
  w.EdtPaperWidth->setText(QStringLiteral("181"));
  EXPECT_EQ(w.CmbPaper->currentIndex(), 0);
}

TEST_F(PageSetupTest, AutomaticPageSizeAndWhatOkStores) {
  WriteIniSetting(QStringLiteral("print"), QStringLiteral("defaultPrint"), QStringLiteral("标签机"));
  Open();
  EXPECT_EQ(w.CmbPrintName->currentText(), QStringLiteral("标签机"));
  w.chkAuto->setChecked(true);
  w.EdtWidth->setText(QStringLiteral("50"));
  w.EdtHeight->setText(QStringLiteral("30"));
  w.EdtColCount->setText(QStringLiteral("3"));
  w.EdtRowCount->setText(QStringLiteral("8"));
  w.Edth->setText(QStringLiteral("2"));
  w.Edtz->setText(QStringLiteral("1"));
  w.EdtLeftMargin->setText(QStringLiteral("5"));
  w.EdtRightMargin->setText(QStringLiteral("5"));
  w.EdtTopMargin->setText(QStringLiteral("10"));
  w.EdtBottomMargin->setText(QStringLiteral("x"));  // not a number: 0
  w.RadLandscape->setChecked(true);
  w.ChkDefaultWay->setChecked(true);
  w.CmbPrintName->setCurrentIndex(0);
  w.BtnOkClick();
  ASSERT_EQ(w.ReturnState, 1);
  EXPECT_TRUE(w.DefaultWay);
  EXPECT_DOUBLE_EQ(scene.Width, 164);
  EXPECT_DOUBLE_EQ(scene.Height, 257);  // 30 × 8 + 7 × 1 + 10 + 0
  EXPECT_DOUBLE_EQ(scene.LbWidth, 50);
  EXPECT_EQ(scene.LbColCount, 3);
  EXPECT_EQ(scene.LbRowCount, 8);
  EXPECT_DOUBLE_EQ(scene.LbLandscape, 2);
  EXPECT_DOUBLE_EQ(scene.Lbportrait, 1);
  EXPECT_DOUBLE_EQ(scene.BottomMargin, 0);
  EXPECT_EQ(scene.Orientation, TPrinterOrientation::poLandscape);
  EXPECT_EQ(scene.DefaultPrint(), QStringLiteral("前台打印机"));
  EXPECT_EQ(DefaultPrint(), QStringLiteral("前台打印机"));
}

TEST_F(PageSetupTest, LabelCountsBelowOneAreRefused) {
  Open();
  for (const char* counts : {"0,2", "2,0", "-1,1", "a,1"}) {
    const QStringList c = QString::fromLatin1(counts).split(QLatin1Char(','));
    messages.clear();
    w.EdtColCount->setText(c[0]);
    w.EdtRowCount->setText(c[1]);
    w.BtnOkClick();
    EXPECT_EQ(w.ReturnState, 0) << counts;
    EXPECT_EQ(messages.size(), 1) << counts;
  }
  EXPECT_EQ(scene.LbColCount, 1);
  EXPECT_EQ(scene.LbRowCount, 1);
  EXPECT_EQ(DefaultPrint(), QStringLiteral("<none>")) << "nothing was written";
}

TEST_F(PageSetupTest, CancelAndEscapeChangeNothing) {
  Open();
  w.EdtPaperWidth->setText(QStringLiteral("100"));
  w.EdtColCount->setText(QStringLiteral("4"));
  w.BtnCancelClick();
  EXPECT_DOUBLE_EQ(scene.Width, 210);
  EXPECT_EQ(scene.LbColCount, 1);
  EXPECT_FALSE(QFile::exists(VkrSetIniPath()));

  w.show();
  w.EdtLeftMargin->setFocus();
  QTest::keyClick(w.EdtLeftMargin, Qt::Key_Return);
  EXPECT_NE(w.focusWidget(), w.EdtLeftMargin) << "Enter moves on";
  QTest::keyClick(w.EdtLeftMargin, Qt::Key_Escape);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.ReturnState, 0);
}

// A template message names a page value by the caption this window shows it under.
TEST_F(PageSetupTest, TemplateMessagesNameThePageAsThisWindowShowsIt) {
  const QSet<QString> shown = ShownCaptions(w);
  int page = 0;
  for (const TemplateKeyName& n : TemplateKeyNames()) {
    if (QString::fromUtf8(n.Window) != QStringLiteral("页面设置")) continue;
    ++page;
    EXPECT_TRUE(n.Shown && shown.contains(QString::fromUtf8(n.Caption))) << n.Key << " " << n.Caption;
  }
  EXPECT_EQ(page, 13);
}

}  // namespace

namespace {

TEST_F(PrintWindowTest, TheDesignersPageSetupResizesItsSurface) {
  TprintScene scene{QStringLiteral("F"), 210, 297};
  TFrmDesignMain designer(scene);
  const int width0 = designer.PanPrint()->width();
  QTimer::singleShot(0, [] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* setup = qobject_cast<TFrmPageSetup*>(top); setup && setup->isVisible()) {
        setup->EdtWidth->setText(QStringLiteral("105"));
        setup->ChkDefaultWay->setChecked(true);
        setup->findChild<QPushButton*>(QStringLiteral("BtnOk"))->click();
      }
  });
  designer.findChild<QAbstractButton*>(QStringLiteral("BtnPageSetup"))->click();
  EXPECT_DOUBLE_EQ(scene.LbWidth, 105);
  EXPECT_TRUE(scene.IsDefaultWay);
  EXPECT_NEAR(designer.PanPrint()->width(), width0 / 2, 2);
}

}  // namespace
