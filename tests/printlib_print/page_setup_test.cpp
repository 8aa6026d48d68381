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
  w.EdtBottomMargin->setText(QStringLiteral("0"));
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

// A length that is no number, negative, longer than a template keeps, or that leaves
// no room to print stops 确定 with a message naming it, on the tab of the field, and
// nothing is stored or remembered. Typed into the shown window, on an A5 page. Each
// case starts from the same scene, window and settings file, so a case wrongly taken
// fails alone.
TEST_F(PageSetupTest, NonsenseLengthsAreRefusedByName) {
  using Field = QLineEdit* TFrmPageSetup::*;
  struct Case {
    Field Typed;
    const char* Text;
    const char* Message;
    bool Landscape = false;
    // Where the refusal puts the focus, when not in the field typed: a pair of margins
    // that fills the page is named by its first.
    Field Focus = nullptr;
  };
  const Case cases[] = {
      {&TFrmPageSetup::EdtLeftMargin, "150", "左边距和右边距占满了纸张宽度（148 毫米），没有可打印的区域"},
      {&TFrmPageSetup::EdtRightMargin, "-20", "右边距不能为负数，输入为“-20”"},
      {&TFrmPageSetup::EdtTopMargin, "abc", "上边距不是有效的数字，输入为“abc”"},
      {&TFrmPageSetup::EdtBottomMargin, "210", "上边距和下边距占满了纸张高度（210 毫米），没有可打印的区域", false,
       &TFrmPageSetup::EdtTopMargin},
      // A turned page: top and bottom run along the paper's width.
      {&TFrmPageSetup::EdtBottomMargin, "148", "上边距和下边距占满了纸张宽度（148 毫米），没有可打印的区域", true,
       &TFrmPageSetup::EdtTopMargin},
      {&TFrmPageSetup::EdtPaperWidth, "99999", "纸张宽度不能超过 2000 毫米，输入为“99999”"},
      {&TFrmPageSetup::EdtWidth, "0", "标签宽度必须大于 0，没有可打印的区域"},
      {&TFrmPageSetup::Edth, "-1", "横向间距不能为负数，输入为“-1”"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Message);
    QFile::remove(VkrSetIniPath());
    TprintScene a5{QStringLiteral("F"), 148, 210};
    TFrmPageSetup setup;
    setup.SetInit(a5, true, false);
    setup.FormShow();
    setup.show();
    ASSERT_EQ(setup.CmbPaper->currentText(), QStringLiteral("A5 148×210 mm"));
    if (c.Landscape)
      QTest::mouseClick(setup.RadLandscape, Qt::LeftButton, {}, QPoint(6, setup.RadLandscape->height() / 2));
    // 确定 from the other tab: the refusal shows the field's own.
    QLineEdit* field = setup.*c.Typed;
    const int tab = setup.Pages->widget(0)->isAncestorOf(field) ? 0 : 1;
    setup.Pages->setCurrentIndex(tab);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, QString::fromLatin1(c.Text));
    setup.Pages->setCurrentIndex(1 - tab);
    messages.clear();
    QTest::mouseClick(setup.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.Message)});
    EXPECT_EQ(setup.ReturnState, 0);
    EXPECT_TRUE(setup.isVisible());
    EXPECT_EQ(setup.Pages->currentIndex(), tab);
    EXPECT_EQ(setup.focusWidget(), c.Focus ? setup.*c.Focus : field);
    EXPECT_DOUBLE_EQ(a5.LeftMargin + a5.RightMargin + a5.TopMargin + a5.BottomMargin, 0);
    EXPECT_DOUBLE_EQ(a5.Width, 148);
    EXPECT_DOUBLE_EQ(a5.LbWidth, 148);
    EXPECT_DOUBLE_EQ(a5.LbLandscape, 0);
    EXPECT_EQ(a5.Orientation, TPrinterOrientation::poPortrait);
    EXPECT_EQ(DefaultPrint(), QStringLiteral("<none>")) << "nothing was written";
  }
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
