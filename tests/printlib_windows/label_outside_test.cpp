// A page made a label sheet in the page setup: the items that no longer lie inside the
// label are counted and moved into it or deleted as the user chooses, and every item
// can still be reached from the designer.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app_support.h"
#include "printlib/helpers/lib_message.h"
#include "printlib/windows/design_main.h"
#include "printlib/windows/page_setup.h"

namespace {

class LabelDesigner : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::EnsureApp("printlib_windows_tests");
    SetLibMessageSink([this](const QString& t) { messages << t; });
    SetLibChoiceSink([this](const QString& text, const QStringList& buttons) {
      asked << text;
      offered = buttons;
      return answer;
    });
    // A bill page: its title inside the coming 60 x 30 mm label, its table below it.
    title = Add(QRectF(5, 5, 40, 10));
    table = Add(QRectF(10, 40, 150, 60));
    straddling = Add(QRectF(50, 20, 30, 8));  // runs past the label's right edge
    window = std::make_unique<TFrmDesignMain>(scene);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override {
    window.reset();
    SetLibChoiceSink({});
    SetLibMessageSink({});
  }

  TCustomTool* Add(const QRectF& mm) {
    auto t = CreateTool(TToolType::ttText);
    t->SetSurfaceResolution(scene.PixelPerMmX, scene.PixelPerMmY);
    t->SetBoxMm(mm);
    return scene.AddTool(std::move(t));
  }

  // 页大小 → 标签 60 x 30 mm, gaps 5 and 3, 3 across and 8 down → 确定(&O), pressed.
  void MakeLabelSheet() {
    QTimer fill;
    fill.setInterval(5);
    bool answered = false;
    QObject::connect(&fill, &QTimer::timeout, [&] {
      auto* d = qobject_cast<TFrmPageSetup*>(QApplication::activeModalWidget());
      if (!d || answered) return;
      answered = true;
      d->EdtWidth->setText(QStringLiteral("60"));
      d->EdtHeight->setText(QStringLiteral("30"));
      d->Edth->setText(QStringLiteral("5"));
      d->Edtz->setText(QStringLiteral("3"));
      d->EdtColCount->setText(QStringLiteral("3"));
      d->EdtRowCount->setText(QStringLiteral("8"));
      QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    });
    fill.start();
    window->findChild<QAbstractButton*>(QStringLiteral("BtnPageSetup"))->click();
    fill.stop();
    ASSERT_TRUE(answered);
    ASSERT_EQ(scene.SurfaceMm(), QSizeF(60, 30));
  }

  QAction* MenuItem(const QString& text) {
    for (QAction* a : window->findChild<QMenu*>(QStringLiteral("PmView"))->actions())
      if (a->text() == text) return a;
    return nullptr;
  }

  TprintScene scene{QStringLiteral("F"), 210, 297};
  std::unique_ptr<TFrmDesignMain> window;
  TCustomTool* title = nullptr;
  TCustomTool* table = nullptr;
  TCustomTool* straddling = nullptr;
  QStringList messages, asked, offered;
  int answer = 2;
};

const QString kTwoOutside = QStringLiteral(
    "有2个项目全部或部分在标签（60 × 30 毫米）以外，标签以外的部分不会打印。\n把它们移入标签，还是删除它们？");

}  // namespace

TEST_F(LabelDesigner, ItemsLeftOutsideTheLabelAreMovedInOrDeletedAsChosen) {
  answer = 0;  // 移入标签
  MakeLabelSheet();
  EXPECT_EQ(asked, QStringList{kTwoOutside});
  EXPECT_EQ(offered, (QStringList{QStringLiteral("移入标签"), QStringLiteral("删除"), QStringLiteral("保留")}));
  EXPECT_EQ(title->BoxMm(), QRectF(5, 5, 40, 10)) << "an item inside stays where it was";
  // Moved in as far as it must; shrunk only where it is larger than the label.
  EXPECT_NEAR(straddling->BoxMm().left(), 30, 0.01);
  EXPECT_NEAR(straddling->BoxMm().top(), 20, 0.01);
  EXPECT_NEAR(straddling->BoxMm().width(), 30, 0.01);
  EXPECT_NEAR(table->BoxMm().left(), 0, 0.01);
  EXPECT_NEAR(table->BoxMm().width(), 60, 0.01);
  EXPECT_NEAR(table->BoxMm().height(), 30, 0.01);
  EXPECT_TRUE(ItemsOutsideLabel(scene).empty());
  // Nothing left outside: asked for again, the designer says so.
  MenuItem(QStringLiteral("标签以外的项目..."))->trigger();
  EXPECT_EQ(asked.size(), 1);
  EXPECT_EQ(messages, QStringList{QStringLiteral("没有在标签以外的项目")});
}

TEST_F(LabelDesigner, DeletingOrKeepingThem) {
  answer = 2;  // 保留
  MakeLabelSheet();
  EXPECT_EQ(asked, QStringList{kTwoOutside});
  ASSERT_EQ(scene.ToolList.Count(), 3);
  EXPECT_EQ(table->BoxMm(), QRectF(10, 40, 150, 60));

  // The items the surface no longer shows are reached through 选择全部项目 (and Ctrl+A).
  MenuItem(QStringLiteral("选择全部项目"))->trigger();
  EXPECT_EQ(scene.SelectList.Count(), 3);
  QTest::mouseClick(window->PanPrint(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  EXPECT_EQ(scene.SelectList.Count(), 0);
  QTest::keyClick(window->PanPrint(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(scene.SelectList.Count(), 3);

  answer = 1;  // 删除
  MenuItem(QStringLiteral("标签以外的项目..."))->trigger();
  EXPECT_EQ(asked, (QStringList{kTwoOutside, kTwoOutside}));
  ASSERT_EQ(scene.ToolList.Count(), 1);
  EXPECT_EQ(scene.ToolList.Items(0), title);
  EXPECT_EQ(scene.SelectList.Count(), 1);
}
