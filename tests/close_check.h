#pragma once
// Closing a record editor as a user does: Escape on the focused control, a click on
// the title panel's ×, the window system's close, and the window's own 取消 where it
// has one. Typed work is asked for first ("确定要取消编辑吗？所有修改将丢失。", 确认):
// 否 keeps the window open with every typed value, 是 closes it; a window the user
// has not changed closes at once, asking nothing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>
#include <vector>

#include "core/ui/form_base.h"
#include "prompt/prompt.h"

namespace closecheck {

template <class W>
struct Editor {
  std::function<std::unique_ptr<W>()> open;        // a fresh editor, its record shown
  std::function<void(W&)> type;                    // changes the record through the keyboard
  std::function<QStringList(W&)> values;           // what the user sees of the record
  std::function<QAbstractButton*(W&)> cancel = {};  // the window's own 取消, when it has one
};

// Shows w and makes it the active window, as the user's click on it would.
inline void ShowActive(QWidget& w) {
  w.show();
  QApplication::setActiveWindow(&w);
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
}

template <class W>
std::vector<std::pair<const char*, std::function<void(W&)>>> Ways(const Editor<W>& e) {
  std::vector<std::pair<const char*, std::function<void(W&)>>> ways = {
      {"Esc", [](W& w) {
         QWidget* at = QApplication::focusWidget();
         QTest::keyClick(at && w.isAncestorOf(at) ? at : &w, Qt::Key_Escape);
       }},
      {"the title panel's ×", [](W& w) { QTest::mouseClick(w.closeButton(), Qt::LeftButton); }},
      {"the window system's close", [](W& w) { w.close(); }},
  };
  if (e.cancel) ways.emplace_back("取消", [cancel = e.cancel](W& w) { QTest::mouseClick(cancel(w), Qt::LeftButton); });
  return ways;
}

template <class W>
void ExpectAsksOnlyAfterChanges(ScriptedPrompt& prompt, const Editor<W>& e) {
  for (const auto& [what, close] : Ways(e)) {
    SCOPED_TRACE(what);
    {
      std::unique_ptr<W> w = e.open();
      ShowActive(*w);
      w->setResult(-1);
      prompt.shown.clear();
      close(*w);
      EXPECT_FALSE(w->isVisible()) << "an unchanged record closes at once";
      EXPECT_EQ(w->result(), QDialog::Rejected);
      EXPECT_TRUE(prompt.shown.empty());
    }
    std::unique_ptr<W> w = e.open();
    ShowActive(*w);
    w->setResult(-1);
    e.type(*w);
    const QStringList typed = e.values(*w);
    prompt.shown.clear();
    prompt.answers = {false};
    close(*w);
    EXPECT_TRUE(w->isVisible()) << "否 keeps the window";
    EXPECT_EQ(w->result(), -1);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].kind, QStringLiteral("question"));
    EXPECT_EQ(prompt.shown[0].text, QStringLiteral("确定要取消编辑吗？所有修改将丢失。"));
    EXPECT_EQ(prompt.shown[0].caption, QStringLiteral("确认"));
    EXPECT_EQ(e.values(*w), typed) << "否 keeps every typed value";
    prompt.answers = {true};
    close(*w);
    EXPECT_FALSE(w->isVisible()) << "是 closes";
    EXPECT_EQ(w->result(), QDialog::Rejected);
    EXPECT_EQ(prompt.shown.size(), 2u);
  }
}

}  // namespace closecheck
