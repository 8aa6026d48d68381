/*
 * Exercises three custom widgets and one dialog: TMyComboBox's key=value items, TmyObjectPanel's
 * owned object and round-corner mask, and TMyPopupMenu's item size, colours and cursor. It also
 * checks that the password prompt's caption stays clear of its edit at three scaled font heights.
 */
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <memory>

#include "prompt/input_text.h"
#include "core/ui/my_combo_box.h"
#include "core/ui/scaling.h"
#include "layout_check.h"
#include "core/ui/my_object_panel.h"
#include "core/ui/my_popup_menu.h"

namespace {

TEST(TMyComboBox, RepeatedCaptionsListedOnceMalformedLinesSkipped) {
  TMyComboBox c;
  // Only lines with a single '=' become pairs. A repeated caption stays in Pairs but is listed
  // once, and ValueOf returns the first match, so "a" gives "1", not "3".
  c.SetItemsKeyValue({"a=1", "b=2", "a=3", "x", "a=b=c"});
  ASSERT_EQ(c.count(), 2);
  EXPECT_EQ(c.itemText(0), "a");
  EXPECT_EQ(c.itemText(1), "b");
  const std::vector<std::pair<QString, QString>> expected{{"a", "1"}, {"b", "2"}, {"a", "3"}};
  ASSERT_EQ(c.Pairs().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(c.Pairs()[i].Key, expected[i].first);
    EXPECT_EQ(c.Pairs()[i].Value.toString(), expected[i].second);
  }
  EXPECT_EQ(c.ValueOf("a").toString(), "1");
  EXPECT_FALSE(c.ValueOf("x").isValid());

  // New lines replace the old ones entirely.
  c.SetItemsKeyValue({"全部=all", "收入=sr", "支出=zc"});
  EXPECT_EQ(c.count(), 3);
  EXPECT_EQ(c.Pairs().size(), 3u);
  c.setCurrentIndex(2);
  EXPECT_EQ(c.CurrentValue().toString(), "zc");
}

TEST(TmyObjectPanel, FreesItsObjectAndClipsToRoundCorners) {
  QPointer<QObject> first = new QObject;
  QPointer<QObject> second = new QObject;
  {
    TmyObjectPanel p;
    EXPECT_EQ(p.ExtObj(), nullptr);
    EXPECT_TRUE(p.ExtStr.isEmpty() && p.ExtStr2.isEmpty());
    EXPECT_EQ(p.ExtInt, 0);
    EXPECT_EQ(p.ExtDou, 0.0);
    EXPECT_FALSE(p.IsRound());
    EXPECT_EQ(p.Round(), 10);

    // Setting a different object deletes the one held before, and destroying the panel deletes the
    // current one; the QPointers show both by turning null.
    p.SetExtObj(first);
    p.SetExtObj(first);  // the same object again is kept
    EXPECT_FALSE(first.isNull());
    p.SetExtObj(second);
    EXPECT_TRUE(first.isNull());

    p.resize(100, 80);
    p.show();
    EXPECT_TRUE(p.mask().isEmpty());
    // With radius 20 the test expects the corner pixel at (0, 0) cut off, while (10, 0) on the top
    // edge stays inside.
    p.SetRound(20);
    p.SetIsRound(true);
    EXPECT_FALSE(p.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(p.mask().contains(QPoint(50, 40)));
    EXPECT_TRUE(p.mask().contains(QPoint(10, 0)));
    p.resize(200, 80);  // the clip follows the size
    EXPECT_TRUE(p.mask().contains(QPoint(150, 40)));
    EXPECT_FALSE(p.mask().contains(QPoint(199, 79)));
    p.SetIsRound(false);
    EXPECT_TRUE(p.mask().isEmpty());
  }
  EXPECT_TRUE(second.isNull());
}

TEST(TMyPopupMenu, LargeItemsColouredAndHandCursorOnTheSelection) {
  TMyPopupMenu m;
  // Height 34 and font height 26 are the menu's defaults, checked again on the shown items.
  EXPECT_EQ(m.ItemHeight(), 34);
  EXPECT_EQ(m.ItemFontHeight(), 26);
  QAction* edit = m.addAction(QStringLiteral("修改选中记账"));
  m.addSeparator();
  QAction* del = m.addAction(QStringLiteral("删除选中记账"));
  m.popup(QPoint(0, 0));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));
  EXPECT_EQ(m.actionGeometry(edit).height(), 34);
  EXPECT_EQ(m.actionGeometry(del).height(), 34);

  m.setActiveAction(edit);
  // Colours are sampled two pixels inside the right edge, scaled by the image's device pixel
  // ratio, so the positions hold on high-DPI screens.
  const QImage img = m.grab().toImage();
  const qreal dpr = img.devicePixelRatio();
  auto colourAtRightOf = [&](QAction* a) {
    const QRect r = m.actionGeometry(a);
    return QColor(img.pixel(int((r.right() - 2) * dpr), int(r.center().y() * dpr)));
  };
  EXPECT_EQ(colourAtRightOf(edit), QColor("#6495ED"));
  EXPECT_EQ(colourAtRightOf(del), QColor("#FDFDF4"));
  EXPECT_EQ(m.cursor().shape(), Qt::PointingHandCursor);

  m.setActiveAction(nullptr);
  m.repaint();
  EXPECT_EQ(m.cursor().shape(), Qt::ArrowCursor);

  // The width leaves room for the image when the menu has images.
  const int plain = m.MeasurePopupItem(QStringLiteral("导出Excel")).width();
  // With 32-pixel images the item width grows by 36, the image width plus 4.
  m.SetImageSize(QSize(32, 32));
  EXPECT_EQ(m.MeasurePopupItem(QStringLiteral("导出Excel")).width(), plain + 36);
  m.hide();
}

}  // namespace

// The application font is replaced for each factor and restored at the end, so later tests keep
// their own font.
TEST(InputText, ThePromptStaysClearOfTheEditAtEveryTextSize) {
  // The program gives dialogs its configured font at the scaled height (28 at 0.8, 1.0, 1.2).
  const QFont before = QApplication::font();
  for (double bei : {0.8, 1.0, 1.2}) {
    QFont f(QStringLiteral("Segoe UI"));
    SetFontHeight(f, ScaledFontHeight(28, bei));
    QApplication::setFont(f);
    std::unique_ptr<QDialog> dlg(BuildInputTextDialog(QStringLiteral("删除账套-会删除账套下所有记账"),
                                                      QStringLiteral("请输入管理密码"), QString(), true));
    const QStringList faults = layoutcheck::CaptionFaults(dlg.get());
    EXPECT_TRUE(faults.isEmpty()) << bei << ": " << faults.join(QStringLiteral("; ")).toStdString();
    // With the last argument true, the edit named edt_text hides its input.
    EXPECT_EQ(dlg->findChild<QLineEdit*>(QStringLiteral("edt_text"))->echoMode(), QLineEdit::Password);
  }
  QApplication::setFont(before);
}
