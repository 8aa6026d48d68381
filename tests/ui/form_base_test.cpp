/*
 * Checks FormBase as a frameless window and as an embedded page by driving it with QTest clicks,
 * keys and mouse drags. Each test shows its form and waits until it is exposed before sending
 * input. GuardedForm counts each call to the close hook and answers with a flag, so one test can
 * try every way of closing against the same hook. The last test places forms inside other widgets
 * and expects each to cover its host's layout contents or, with no layout, the whole host.
 */
#include "core/ui/form_base.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// canClose adds one to asked on every call and returns allow, so a test can refuse closing first
// and allow it later.
class GuardedForm : public FormBase {
 public:
  bool allow = false;
  int asked = 0;

 protected:
  bool canClose() override {
    ++asked;
    return allow;
  }
};

// The close button, Escape and close() are each refused once, giving asked 3 with the form still
// visible; only after allow is set does the button close it, as Rejected, with closing emitted
// once.
TEST(FormBase, EveryWayOfClosingAsksTheHook) {
  GuardedForm f;
  f.resize(400, 300);
  f.setTitle(QStringLiteral("管理密码重置"));
  EXPECT_EQ(f.title(), QStringLiteral("管理密码重置"));
  EXPECT_EQ(f.windowTitle(), QStringLiteral("管理密码重置"));
  EXPECT_TRUE(f.property(kFormMarker).toBool());
  EXPECT_TRUE(f.windowFlags() & Qt::FramelessWindowHint);
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));

  QTest::mouseClick(f.closeButton(), Qt::LeftButton);
  QTest::keyClick(&f, Qt::Key_Escape);
  f.close();
  EXPECT_EQ(f.asked, 3);
  EXPECT_TRUE(f.isVisible());

  int closing = 0;
  QObject::connect(&f, &FormBase::closing, [&] { ++closing; });
  f.allow = true;
  QTest::mouseClick(f.closeButton(), Qt::LeftButton);
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(f.result(), QDialog::Rejected);
  EXPECT_EQ(closing, 1);
}

TEST(FormBase, DraggingTheTitlePanelMovesTheWindow) {
  FormBase f;
  f.setGeometry(100, 100, 400, 300);
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  const QPoint start = f.pos();
  // On the caption label as well as on the bare panel.
  for (QWidget* grip : std::vector<QWidget*>{f.titlePanel(), f.titleLabel()}) {
    const QPoint before = f.pos();
    // Pressing at (10,10) and releasing at (60,40) is a drag of (50,30); each of the two grips
    // moves the window by that much, so the total is (100,60) from start.
    QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(grip, QPoint(60, 40));
    QTest::mouseRelease(grip, Qt::LeftButton, {}, QPoint(60, 40));
    EXPECT_EQ(f.pos(), before + QPoint(50, 30));
  }
  EXPECT_EQ(f.pos(), start + QPoint(100, 60));
}

TEST(FormBase, MinimiseButtonMinimises) {
  FormBase f;
  f.resize(300, 200);
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  QTest::mouseClick(f.minimiseButton(), Qt::LeftButton);
  EXPECT_TRUE(f.windowState() & Qt::WindowMinimized);
}

TEST(FormBase, HostedAsAPageItFillsItsHostWithoutTitle) {
  QWidget window;
  window.resize(800, 600);
  auto* withLayout = new QWidget(&window);
  withLayout->setGeometry(0, 0, 400, 300);
  new QVBoxLayout(withLayout);
  auto* bare = new QWidget(&window);
  bare->setGeometry(400, 0, 400, 300);

  // a is hosted by a widget with a QVBoxLayout and b by a bare widget, so both geometry rules
  // below are checked.
  auto* a = new GuardedForm;
  a->allow = true;
  a->embedIn(withLayout);
  auto* b = new FormBase;
  b->embedIn(bare);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  for (FormBase* page : {static_cast<FormBase*>(a), b}) {
    EXPECT_FALSE(page->isWindow());
    EXPECT_TRUE(page->isEmbedded());
    EXPECT_FALSE(page->titlePanel()->isVisible());
    EXPECT_TRUE(page->isVisible());
    const QWidget* host = page->parentWidget();
    EXPECT_EQ(page->geometry(), host->layout() ? host->layout()->contentsRect() : host->rect());
  }
  // The bare host shrinks to 350x250 after showing, and b is expected to follow it.
  bare->resize(350, 250);
  EXPECT_EQ(b->size(), QSize(350, 250));

  // A page is closed by its host, not by Escape.
  QTest::keyClick(a, Qt::Key_Escape);
  // An embedded page does not consult canClose on Escape: asked stays 0 even though allow is true.
  EXPECT_TRUE(a->isVisible());
  EXPECT_EQ(a->asked, 0);
}

}  // namespace
