// The template designer driven with mouse and key events: inserting, band and shift
// selection, group moves, keys, arrangement, zoom, saving, the help link, and the
// preview and print commands.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <stdexcept>

#include "app_support.h"
#include "barcode_read.h"
#include "test_tools.h"
#include "platform/web_address.h"
#include "printlib/barcode/barcode_encode.h"
#include "printlib/helpers/lib_message.h"
#include "printlib/model/template_io.h"
#include "printlib/render/item_render.h"
#include "printlib/windows/tool_control.h"
#include "printlib/windows/design_main.h"
#include "printlib/windows/preview.h"
#include "printlib/windows/print_dialog.h"
#include "printlib/windows/tool_property.h"
#include "screen_check.h"

namespace {

const QString F = QStringLiteral("F");

void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, mods);
  QCoreApplication::sendEvent(w, &e);
}

// A left-button drag on a widget from a to b (widget coordinates).
void Drag(QWidget* w, QPoint a, QPoint b, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  SendMouse(w, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton, mods);
  const QPoint mid = (a + b) / 2;
  SendMouse(w, QEvent::MouseMove, mid, Qt::NoButton, Qt::LeftButton, mods);
  SendMouse(w, QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton, mods);
  SendMouse(w, QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton, mods);
}

// The same on a widget that moves under the pointer (an item being dragged): a and b
// are in its parent's coordinates, each event in the widget's place at that moment.
void DragMoving(QWidget* w, QPoint a, QPoint b) {
  SendMouse(w, QEvent::MouseButtonPress, a - w->pos(), Qt::LeftButton, Qt::LeftButton);
  SendMouse(w, QEvent::MouseMove, (a + b) / 2 - w->pos(), Qt::NoButton, Qt::LeftButton);
  SendMouse(w, QEvent::MouseMove, b - w->pos(), Qt::NoButton, Qt::LeftButton);
  SendMouse(w, QEvent::MouseButtonRelease, b - w->pos(), Qt::LeftButton, Qt::NoButton);
}

void Click(QWidget* w, QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  SendMouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, mods);
  SendMouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, mods);
}

class Designer : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::EnsureApp("printlib_windows_tests");
    SetLibMessageSink([this](const QString& t) { messages << t; });
    TFrmDesignMain::SetPropertyEditor([this](QWidget*, TCustomTool& item, const QSizeF& surfaceMm) {
      edited.push_back(&item);
      editedOn = surfaceMm;
      return false;
    });
    window = std::make_unique<TFrmDesignMain>(scene);
    window->SetWebOpener([this](const QString& link) {
      opened << link;
      return true;
    });
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override {
    window.reset();
    TFrmDesignMain::SetPropertyEditor({});
    SetLibMessageSink({});
  }

  QAbstractButton* Button(const char* name) {
    auto* b = window->findChild<QAbstractButton*>(QString::fromLatin1(name));
    EXPECT_NE(b, nullptr) << name;
    return b;
  }
  void Press(const char* name) {
    if (QAbstractButton* b = Button(name)) b->click();
  }
  QWidget* Surface() { return window->PanPrint(); }
  QWidget* ControlOf(const TCustomTool* t) { return window->ControlOf(t); }

  // A text item placed with the text tool by dragging over r.
  TCustomTool* Insert(const QRect& r) {
    Press("BtnAddText");
    Drag(Surface(), r.topLeft(), r.topLeft() + QPoint(r.width(), r.height()));
    return scene.ToolList.Last();
  }
  // Selects the items in this order with clicks (the first alone, the rest with Shift),
  // after a click on the empty surface has cleared the selection.
  void SelectInOrder(std::initializer_list<TCustomTool*> items) {
    Click(Surface(), QPoint(Surface()->width() - 2, Surface()->height() - 2));
    bool first = true;
    for (TCustomTool* t : items) {
      Click(ControlOf(t), QPoint(t->Width() / 2, t->Height() / 2), first ? Qt::NoModifier : Qt::ShiftModifier);
      first = false;
    }
  }

  TprintScene scene{F, 210, 297};
  std::unique_ptr<TFrmDesignMain> window;
  QStringList messages;
  QStringList opened;
  std::vector<TCustomTool*> edited;
  QSizeF editedOn;  // the surface the editor was told of
};

}  // namespace

TEST_F(Designer, TextToolClickMakesTheDefaultItemAndOpensTheEditorADragSizesIt) {
  Press("BtnAddText");
  Click(Surface(), QPoint(50, 60));
  ASSERT_EQ(scene.ToolList.Count(), 1);
  TCustomTool* t = scene.ToolList.Items(0);
  EXPECT_EQ(t->BoundsRect(), QRect(50, 60, 121, 38));
  EXPECT_EQ(t->Caption(), QStringLiteral("文本abc"));
  EXPECT_EQ(edited, std::vector<TCustomTool*>{t});
  EXPECT_EQ(window->ToolType(), TToolType::ttNone);  // back to the selection tool

  TCustomTool* dragged = Insert(QRect(50, 160, 200, 40));
  EXPECT_EQ(dragged->BoundsRect(), QRect(50, 160, 200, 40));
  EXPECT_EQ(edited.size(), 1u);
  EXPECT_EQ(dragged->Selected(), TSelectState::ssSelected);
  EXPECT_EQ(t->Selected(), TSelectState::ssNone);
}

TEST_F(Designer, BandSelectsTouchedItemsAndTheGroupMovesTogether) {
  TCustomTool* a = Insert(QRect(40, 40, 100, 40));
  TCustomTool* b = Insert(QRect(40, 120, 100, 40));
  TCustomTool* far = Insert(QRect(400, 400, 60, 30));
  // A band from the empty surface that only touches the margins of a and b.
  Drag(Surface(), QPoint(20, 20), QPoint(41, 121));
  EXPECT_EQ(a->Selected(), TSelectState::ssMultiSelected);
  EXPECT_EQ(b->Selected(), TSelectState::ssMultiSelected);
  EXPECT_EQ(far->Selected(), TSelectState::ssNone);
  EXPECT_EQ(scene.ToolList.Count(), 3);  // the selection tool makes nothing

  DragMoving(ControlOf(a), QPoint(90, 60), QPoint(120, 85));
  EXPECT_EQ(a->BoundsRect(), QRect(70, 65, 100, 40));
  EXPECT_EQ(b->BoundsRect(), QRect(70, 145, 100, 40));  // the whole way, with the leader
  EXPECT_EQ(far->BoundsRect(), QRect(400, 400, 60, 30));
  EXPECT_EQ(a->Selected(), TSelectState::ssMultiSelected);  // the leader rejoins the group
}

TEST_F(Designer, ShiftClickTogglesGroupMembership) {
  TCustomTool* a = Insert(QRect(40, 40, 100, 40));
  TCustomTool* b = Insert(QRect(40, 120, 100, 40));
  TCustomTool* c = Insert(QRect(40, 200, 100, 40));
  SelectInOrder({a, b});
  EXPECT_EQ(scene.SelectList.List, (std::vector<TCustomTool*>{a, b}));
  Click(ControlOf(c), QPoint(50, 20), Qt::ShiftModifier);
  EXPECT_EQ(scene.SelectList.Count(), 3);
  Click(ControlOf(b), QPoint(50, 20), Qt::ShiftModifier);
  EXPECT_EQ(scene.SelectList.List, (std::vector<TCustomTool*>{a, c}));
  EXPECT_EQ(b->Selected(), TSelectState::ssNone);
  // A plain click on an unselected item makes it the only one.
  Click(ControlOf(b), QPoint(50, 20));
  EXPECT_EQ(scene.SelectList.List, std::vector<TCustomTool*>{b});
  EXPECT_EQ(b->Selected(), TSelectState::ssSelected);
}

// The page is white on the grey work area, as it will be on paper.
TEST_F(Designer, ThePageIsWhiteOnTheGreyWorkArea) {
  const QImage shown = window->grab().toImage();
  const QPoint page = Surface()->mapTo(window.get(), QPoint(Surface()->width() / 2, 40));
  EXPECT_EQ(shown.pixel(page), qRgb(255, 255, 255));
  const QPoint beside = Surface()->mapTo(window.get(), QPoint(-10, 40));
  EXPECT_NE(shown.pixel(beside), qRgb(255, 255, 255));
}

TEST_F(Designer, ZoomStopsAtEightAndOne) {
  TCustomTool* t = Insert(QRect(93, 40, 121, 30));
  const int width0 = window->PanPrint()->width();
  for (int i = 0; i < 4; ++i) Press("BtnZoomIn");
  EXPECT_EQ(scene.ViewScale(), 8);
  EXPECT_NEAR(window->PanPrint()->width(), width0 * 8, 8);
  EXPECT_EQ(ControlOf(t)->geometry(), t->BoundsRect());  // the control follows its item
  for (int i = 0; i < 4; ++i) Press("BtnZoomOut");
  EXPECT_EQ(scene.ViewScale(), 1);
  EXPECT_EQ(t->BoundsRect(), QRect(93, 40, 121, 30));
}

TEST_F(Designer, EqualSpacingKeepsSelectionOrder) {
  TCustomTool* a = Insert(QRect(10, 40, 20, 30));
  TCustomTool* b = Insert(QRect(100, 100, 20, 30));
  TCustomTool* c = Insert(QRect(40, 160, 20, 30));
  SelectInOrder({a, b, c});
  Press("Btn5");
  EXPECT_EQ(a->Left(), 10);
  EXPECT_EQ(b->Left(), 55);
  EXPECT_EQ(c->Left(), 100);
}

TEST_F(Designer, ArrangementButtons) {
  struct Case {
    const char* button;
    QRect first, second;  // after the command
  };
  // The first selected item is 40 x 30 at (50, 50), the second 80 x 20 at (200, 150).
  const Case cases[] = {
      {"BtnLeft", {50, 50, 40, 30}, {50, 150, 80, 20}},
      {"BtnTop", {50, 50, 40, 30}, {200, 50, 80, 20}},
      // Bottoms meet at the first item's bottom (80), rights at the largest right (280).
      {"BtnBotton", {50, 50, 40, 30}, {200, 60, 80, 20}},
      {"BtnRight", {240, 50, 40, 30}, {200, 150, 80, 20}},
      {"Btn2", {50, 50, 40, 30}, {200, 150, 40, 20}},  // the first one's width
      {"Btn3", {50, 50, 40, 30}, {200, 150, 80, 30}},  // the first one's height
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    scene.DeleteAllTools();
    TCustomTool* first = Insert(QRect(50, 50, 40, 30));
    TCustomTool* second = Insert(QRect(200, 150, 80, 20));
    SelectInOrder({first, second});
    Press(c.button);
    EXPECT_EQ(first->BoundsRect(), c.first);
    EXPECT_EQ(second->BoundsRect(), c.second);
  }
}

TEST_F(Designer, KeysResizeMoveAndDelete) {
  TCustomTool* a = Insert(QRect(40, 40, 100, 40));
  TCustomTool* b = Insert(QRect(40, 120, 100, 40));
  TCustomTool* c = Insert(QRect(40, 200, 100, 40));
  SelectInOrder({a, b});
  QTest::keyClick(window.get(), Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(window.get(), Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(a->BoundsRect(), QRect(40, 41, 101, 40));
  EXPECT_EQ(b->BoundsRect(), QRect(40, 121, 101, 40));

  SelectInOrder({a, b, c});
  QTest::keyClick(window.get(), Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_EQ(scene.ToolList.Count(), 3);
  QTest::keyClick(window.get(), Qt::Key_Delete);
  EXPECT_EQ(scene.ToolList.Count(), 0);
  EXPECT_EQ(scene.SelectList.Count(), 0);
}

TEST_F(Designer, StackingOrderFollowsSelectionOrder) {
  TCustomTool* a = Insert(QRect(40, 40, 100, 40));
  TCustomTool* b = Insert(QRect(60, 50, 100, 40));
  a->Order = 3;
  SelectInOrder({b, a});
  Press("BtnToFront");
  EXPECT_EQ(b->Order, 4);
  EXPECT_EQ(a->Order, 5);
  Press("BtnToBack");
  EXPECT_EQ(b->Order, -1);
  EXPECT_EQ(a->Order, -2);
}

TEST_F(Designer, PropertyEditorNeedsExactlyOneItem) {
  TCustomTool* a = Insert(QRect(40, 40, 100, 40));
  TCustomTool* b = Insert(QRect(40, 120, 100, 40));
  SelectInOrder({a, b});
  Press("btnSx");
  EXPECT_TRUE(edited.empty());
  EXPECT_EQ(messages, QStringList{QStringLiteral("请至少选择1个项目!")});
  SendMouse(ControlOf(b), QEvent::MouseButtonDblClick, QPoint(50, 20), Qt::LeftButton, Qt::LeftButton);
  SelectInOrder({b});
  Press("btnSx");
  EXPECT_EQ(edited, std::vector<TCustomTool*>{b});
  // The editor holds positions to the surface as it shows, a turned page turned.
  EXPECT_EQ(editedOn, QSizeF(210, 297));
  scene.Orientation = TPrinterOrientation::poLandscape;
  Press("btnSx");
  EXPECT_EQ(editedOn, QSizeF(297, 210));
}

// Moving an item with the keys or the mouse changes where it is, never its size, and
// the millimetres it was given move by exactly the pixels moved.
TEST_F(Designer, MovesKeepTheSizeAnItemWasGiven) {
  window.reset();
  TprintScene source(F, 210, 297);
  source.AddTool(std::make_unique<TptText>())->SetBoxMm(QRectF(10, 20, 60, 12));
  TprintScene loaded(F, 210, 297);
  LoadSceneText(loaded, SceneToTemplateText(source, F, QStringLiteral("模板")), F, {});
  window = std::make_unique<TFrmDesignMain>(loaded);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  TCustomTool* t = loaded.ToolList.Items(0);
  Click(ControlOf(t), QPoint(t->Width() / 2, t->Height() / 2));
  ASSERT_EQ(t->Selected(), TSelectState::ssSelected);
  for (int i = 0; i < 5; ++i) QTest::keyClick(window.get(), Qt::Key_Right, Qt::ControlModifier);
  QTest::keyClick(window.get(), Qt::Key_Down, Qt::ControlModifier);
  const double pxX = t->SurfacePxPerMmX(), pxY = t->SurfacePxPerMmY();
  EXPECT_EQ(t->BoxMm().size(), QSizeF(60, 12));
  EXPECT_DOUBLE_EQ(t->BoxMm().left(), 10 + 5 / pxX);
  EXPECT_DOUBLE_EQ(t->BoxMm().top(), 20 + 1 / pxY);
  DragMoving(ControlOf(t), t->BoundsRect().center(), t->BoundsRect().center() + QPoint(30, 10));
  EXPECT_EQ(t->BoxMm().size(), QSizeF(60, 12));
  EXPECT_DOUBLE_EQ(t->BoxMm().left(), 10 + 35 / pxX);
  // What is saved is what the item holds.
  std::string saved;
  window->SetSaveCallback([&](const char* text) { saved = text; });
  Press("BtnSave");
  TprintScene back(F, 210, 297);
  LoadSceneText(back, saved, F, {});
  ASSERT_EQ(back.ToolList.Count(), 1);
  EXPECT_NEAR(back.ToolList.Items(0)->BoxMm().width(), 60, 1e-9);
  EXPECT_NEAR(back.ToolList.Items(0)->BoxMm().height(), 12, 1e-9);
  // A resize is the user's own size, taken from the screen.
  QTest::keyClick(window.get(), Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_DOUBLE_EQ(t->BoxMm().width(), (t->Width() - 14) / pxX);
  window.reset();  // before the page it shows
}

TEST_F(Designer, SaveSucceedsOnlyWhenTheCallbackTookTheText) {
  Insert(QRect(40, 40, 100, 40));
  EXPECT_FALSE(Button("BtnSave")->isEnabled());  // no callback: nothing could keep it

  std::vector<std::string> saved;
  window->SetSaveCallback([&](const char* text) { saved.emplace_back(text); });
  Press("BtnSave");
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0], SceneToTemplateText(scene, F, QStringLiteral("模板")));
  EXPECT_EQ(messages, QStringList{QStringLiteral("模板保存成功")});

  messages.clear();
  window->SetSaveCallback([](const char*) { throw std::runtime_error("磁盘已满"); });
  Press("BtnSave");
  EXPECT_EQ(messages, QStringList{QStringLiteral("磁盘已满")});
  EXPECT_TRUE(window->isVisible());
}

TEST_F(Designer, HelpOpensOnlyWebAddresses) {
  window->SetHelpLink(QStringLiteral("https://help.example.com/design"));
  Press("btn7");
  EXPECT_EQ(opened, QStringList{QStringLiteral("https://help.example.com/design")});

  struct Case {
    const char* link;
    bool web;
  };
  const Case cases[] = {
      {"https://help.example.com/design", true},
      {"HTTP://example.com", true},
      {"", false},
      {"file:///etc/passwd", false},
      {"/usr/bin/xterm", false},
      {"javascript:alert(1)", false},
      {"http://", false},
      {"mailto:a@example.com", false},
      {"ftp://example.com/x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::IsWebAddress(QString::fromUtf8(c.link)), c.web) << c.link;
}

TEST_F(Designer, LoadedTemplateShowsEveryItemOnTheSurface) {
  window.reset();
  TprintScene source(F, 100, 60);
  auto* t = source.AddTool(std::make_unique<TptText>());
  t->SetBoxMm(QRectF(10, 12, 30, 8));
  const std::string text = SceneToTemplateText(source, F, QStringLiteral("模板"));
  TprintScene loaded(F, 210, 297);
  LoadSceneText(loaded, text, F, {});
  TFrmDesignMain w(loaded);
  ASSERT_EQ(loaded.ToolList.Count(), 1);
  ToolControl* c = w.ControlOf(loaded.ToolList.Items(0));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->geometry(), loaded.ToolList.Items(0)->BoundsRect());
  EXPECT_EQ(w.PanPrint()->width(), int(100 * loaded.PixelPerMmX));
}

TEST_F(Designer, SavedTemplateReopensWithTheSameItemsInTheSamePlaces) {
  TCustomTool* text = Insert(QRect(40, 40, 100, 40));
  Press("BtnAddGrid");
  Drag(Surface(), QPoint(40, 120), QPoint(340, 260));
  SelectInOrder({text});
  QTest::keyClick(window.get(), Qt::Key_Right, Qt::ControlModifier);
  Press("BtnZoomIn");  // saved at another zoom: the millimetres do not change
  std::string saved;
  window->SetSaveCallback([&](const char* t) { saved = t; });
  Press("BtnSave");
  ASSERT_FALSE(saved.empty());

  TprintScene reopened(F, 210, 297);
  reopened.PixelPerMmX = scene.PixelPerMmX;
  reopened.PixelPerMmY = scene.PixelPerMmY;
  LoadSceneText(reopened, saved, F, {});
  TFrmDesignMain again(reopened);
  Press("BtnZoomOut");
  ASSERT_EQ(reopened.ToolList.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const TCustomTool* before = scene.ToolList.Items(i);
    const TCustomTool* after = reopened.ToolList.Items(i);
    EXPECT_EQ(after->ToolType(), before->ToolType());
    EXPECT_EQ(after->Caption(), before->Caption());
    EXPECT_EQ(again.ControlOf(after)->geometry(), before->BoundsRect());
  }
  EXPECT_EQ(reopened.ToolList.Items(0)->Left(), 41);
}

// "预览", the popup's "打印预览" and "打印设置" open their windows on the page as it
// stands on the surface, changes not saved included; "打印设置" shows the print
// dialog without its way panel.
TEST_F(Designer, PreviewAndPrintWorkOnThePageBeingDesigned) {
  TCustomTool* text = Insert(QRect(40, 40, 100, 40));
  text->SetCaption(QStringLiteral("还没保存"));
  auto* menu = window->findChild<QMenu*>(QStringLiteral("PmView"));
  ASSERT_NE(menu, nullptr);
  QAction* previewItem = nullptr;
  for (QAction* a : menu->actions())
    if (a->text() == QStringLiteral("打印预览")) previewItem = a;
  ASSERT_NE(previewItem, nullptr);

  struct Case {
    const char* name;
    std::function<void()> run;
    const char* opens;
  };
  const Case cases[] = {
      {"预览", [&] { Press("BtnPreview"); }, "TFrmPreview"},
      {"打印预览", [&] { previewItem->trigger(); }, "TFrmPreview"},
      {"打印设置", [&] { Press("BtnPrint"); }, "TFrmPrint"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString seen;
    const TFrmPreview* preview = nullptr;
    bool wayPanel = true;
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!d || d == window.get()) return;
      seen = QString::fromLatin1(d->metaObject()->className());
      preview = qobject_cast<TFrmPreview*>(d);
      if (auto* dialog = qobject_cast<TFrmPrint*>(d)) {
        preview = qobject_cast<TFrmPreview*>(dialog->parent());
        wayPanel = dialog->PnlWay->isVisible();
      }
      if (preview) {
        EXPECT_EQ(preview->CurScene(), &scene);
      }
      d->reject();
    });
    answer.start();
    c.run();
    EXPECT_EQ(seen, QString::fromLatin1(c.opens));
    ASSERT_NE(preview, nullptr);
    if (seen == QLatin1String("TFrmPrint")) {
      EXPECT_FALSE(wayPanel);
    }
  }
  EXPECT_EQ(scene.ToolList.Last()->Caption(), QStringLiteral("还没保存"));
  EXPECT_TRUE(window->isVisible());
}

// The shape button is not offered; the page setup starts on the default scheme.
TEST_F(Designer, TheWindowIsAsDrawn) {
  EXPECT_TRUE(Button("BtnAddBarCode")->isHidden());
  EXPECT_FALSE(Button("BtnAddShape")->isHidden());
  EXPECT_TRUE(scene.IsDefaultWay);
}

// Esc closes the designer as its close button does: at once when nothing would be lost
// (unchanged, just saved, or no save offered), otherwise only after 是.
TEST_F(Designer, EscapeClosesAsTheCloseButtonAskingWhenAChangeWouldBeLost) {
  QStringList asked;
  std::vector<bool> answers;
  SetLibQuestionSink([&](const QString& q) {
    asked << q;
    const bool a = !answers.empty() && answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    return a;
  });
  int saves = 0;
  auto open = [&](bool saveOffered) {
    window = std::make_unique<TFrmDesignMain>(scene);
    if (saveOffered) window->SetSaveCallback([&saves](const char*) { ++saves; });
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->setResult(-1);
  };
  const struct {
    const char* how;
    std::function<void()> close;
  } ways[] = {{"Esc on the page", [&] { QTest::keyClick(Surface(), Qt::Key_Escape); }},
              {"Esc on the window", [&] { QTest::keyClick(window.get(), Qt::Key_Escape); }},
              {"the close button", [&] { window->close(); }}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    open(true);
    way.close();
    EXPECT_FALSE(window->isVisible()) << "an unchanged page closes at once";
    EXPECT_EQ(window->result(), QDialog::Rejected);
    EXPECT_TRUE(asked.isEmpty());

    open(true);
    Insert(QRect(20, 20, 120, 40));
    answers = {false};
    way.close();
    EXPECT_TRUE(window->isVisible()) << "否 keeps the changed page open";
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.front(), QStringLiteral("模板已修改，确定不保存就关闭吗？"));
    Press("BtnSave");
    EXPECT_EQ(saves, 1);
    way.close();
    EXPECT_FALSE(window->isVisible()) << "a saved page closes at once";
    EXPECT_EQ(asked.size(), 1);

    open(true);
    Insert(QRect(20, 80, 120, 40));
    answers = {true};
    way.close();
    EXPECT_FALSE(window->isVisible()) << "是 closes";
    EXPECT_EQ(asked.size(), 2);

    open(false);
    Insert(QRect(20, 140, 120, 40));
    way.close();
    EXPECT_FALSE(window->isVisible()) << "without a save there is nothing to keep";
    EXPECT_EQ(asked.size(), 2);
    asked.clear();
    saves = 0;
  }
  SetLibQuestionSink({});
}

// The designer opens on the free area of its screen, frame included: at its drawn
// 1126 x 757 where that fits, else as large as the area allows.
TEST_F(Designer, OpensOnTheScreensFreeArea) {
  const QRect area = window->screen()->availableGeometry();
  // The window manager's frame is known once the window is shown; the window then fits with it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return area.contains(window->frameGeometry()); }, 5000))
      << window->frameGeometry().x() << "," << window->frameGeometry().y() << " " << window->frameGeometry().width()
      << "x" << window->frameGeometry().height() << " on " << area.width() << "x" << area.height();
  const QMargins frame(window->geometry().left() - window->frameGeometry().left(),
                       window->geometry().top() - window->frameGeometry().top(),
                       window->frameGeometry().right() - window->geometry().right(),
                       window->frameGeometry().bottom() - window->geometry().bottom());
  EXPECT_EQ(window->size(), QSize(1126, 757).boundedTo(area.marginsRemoved(frame).size()));
}

// The preview (drawn 1116 x 665) and the item property editor lie on the free area of
// a small screen, frame included, every button within reach.
TEST(PrintWindowsOnScreen, PreviewAndPropertyEditorFitTheScreen) {
  testsupport::EnsureApp("printlib_windows_tests");
  TprintScene scene(F, 210, 297);
  TFrmPreview preview;
  preview.SetInit(scene);
  preview.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
  QStringList faults = screencheck::Faults(preview);
  EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
  TFrmToolProperty property;
  property.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&property));
  faults = screencheck::Faults(property);
  EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// A barcode value the surface cannot draw shows the crossed box and is told once, after
// the paint that met it; repainting tells nothing more, another refused value is told
// in its turn.
TEST_F(Designer, RefusedBarcodeValueIsToldOnceAfterThePaint) {
  window.reset();
  TprintScene source(F, 100, 60);
  auto* b = static_cast<TptBarCode*>(source.AddTool(std::make_unique<TptBarCode>()));
  b->SetBoxMm(QRectF(10, 12, 60, 20));
  b->SetBarType(static_cast<int>(TFlatColeType::Code128A));
  b->SetCaption(QStringLiteral("sku"));
  TprintScene loaded(F, 210, 297);
  LoadSceneText(loaded, SceneToTemplateText(source, F, QStringLiteral("模板")), F, {});
  TFrmDesignMain w(loaded);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, 10000));
  ToolControl* c = w.ControlOf(loaded.ToolList.Items(0));
  ASSERT_NE(c, nullptr);
  for (int i = 0; i < 3; ++i) {
    c->repaint();
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(messages, QStringList{QStringLiteral("条码无法生成：Code 128A 不能编码字符“s”，输入为 sku")});
  loaded.ToolList.Items(0)->SetCaption(QStringLiteral("SKU-1"));
  c->repaint();
  loaded.ToolList.Items(0)->SetCaption(QStringLiteral("SKU\u00e9"));
  c->repaint();
  ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() == 2; }, 10000));
  EXPECT_EQ(messages.back(), QStringLiteral("条码无法生成：Code 128A 不能编码字符“é”，输入为 SKUé"));
}

// A barcode bound to a data field shows its field's name as its caption; the surface
// draws a valid value of its symbology in its place (a scanner reads it) and tells
// nothing, in every symbology. Only real data is ever refused.
TEST_F(Designer, BoundBarcodeIsDrawnWithASampleAndNoMessage) {
  SKIP_WITHOUT_TOOL("zbarimg");
  window.reset();
  TprintScene source(F, 210, 60);
  auto* b = static_cast<TptBarCode*>(source.AddTool(std::make_unique<TptBarCode>()));
  b->SetBoxMm(QRectF(10, 12, 180, 20));
  b->SetBarType(static_cast<int>(TFlatColeType::EAN13));
  b->TextSource = TTextSource::tsData;
  b->Grid = QStringLiteral("子表");
  b->Field = QStringLiteral("条码");
  b->SetCaption(QStringLiteral("条码"));
  b->Modul = 2;
  TprintScene loaded(F, 210, 297);
  LoadSceneText(loaded, SceneToTemplateText(source, F, QStringLiteral("模板")), F, {});
  TFrmDesignMain w(loaded);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  ToolControl* c = w.ControlOf(loaded.ToolList.Items(0));
  ASSERT_NE(c, nullptr);
  c->repaint();
  QCoreApplication::processEvents();
  // What the item's control paints, with a reader's quiet zone around it.
  const TCustomTool& item = *loaded.ToolList.Items(0);
  QImage drawn(item.Width() + 60, item.Height() + 60, QImage::Format_RGB32);
  drawn.fill(Qt::white);
  {
    QPainter p(&drawn);
    p.translate(30, 30);
    PaintDesignControl(p, item);
  }
  EXPECT_EQ(testtools::ZbarRead(drawn, QStringLiteral("ean13")), QStringLiteral("6901234567892"));

  // Every symbology: its sample draws bars, and nothing is told.
  auto* bound = static_cast<TptBarCode*>(loaded.ToolList.Items(0));
  for (int t = 0; t < kFlatColeTypeCount; ++t) {
    SCOPED_TRACE(flatbarcode::CodeTypeName(static_cast<TFlatColeType>(t)).toStdString());
    bound->SetBarType(t);
    EXPECT_TRUE(flatbarcode::PrepareText(static_cast<TFlatColeType>(t), flatbarcode::SampleText(static_cast<TFlatColeType>(t)),
                                         false)
                    .Refusal.isEmpty());
    c->repaint();
  }
  QTest::qWait(50);
  QCoreApplication::processEvents();
  EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

// A page opened from a template with items the designer could not read: 保存 would
// drop them from the stored template, so it asks first; 否 keeps the stored one.
TEST_F(Designer, SavingOverUnreadItemsAsksFirst) {
  window.reset();
  TprintScene page(F, 210, 297);
  page.UnreadItems = 2;
  TFrmDesignMain w(page);
  std::vector<std::string> saved;
  w.SetSaveCallback([&](const char* text) { saved.emplace_back(text); });
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QStringList asked;
  bool answer = false;
  SetLibQuestionSink([&](const QString& q) {
    asked << q;
    return answer;
  });
  auto* save = w.findChild<QAbstractButton*>(QStringLiteral("BtnSave"));
  ASSERT_NE(save, nullptr);
  save->click();
  EXPECT_EQ(asked, QStringList{QStringLiteral("模板中有 2 个项目无法读取，保存后这些项目将被删除，是否继续保存？")});
  EXPECT_TRUE(saved.empty());
  EXPECT_TRUE(messages.isEmpty());

  answer = true;
  save->click();
  EXPECT_EQ(saved.size(), 1u);
  EXPECT_EQ(messages, QStringList{QStringLiteral("模板保存成功")});
  // Once saved, the stored template holds what the page holds: no more asking.
  save->click();
  EXPECT_EQ(asked.size(), 2);
  EXPECT_EQ(saved.size(), 2u);
  SetLibQuestionSink({});
}
