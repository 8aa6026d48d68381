// The shared list-page shape on a small page of its own: the toolbar table, the grid
// keys, and the guarded change and delete flows with the page's texts.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <stdexcept>

#include "core/data/db.h"
#include "core/grid/list_grid.h"
#include "core/settings/tsysmain.h"
#include "core/ui/list_page.h"
#include "prompt/prompt.h"

namespace {

// Each action appends a text to calls, so a test checks which actions ran and in what order. f_id
// is the grid's key column.
class SamplePage : public ListPage {
 public:
  explicit SamplePage(const WindowContext& ctx) : ListPage(ctx, nullptr) {
    BuildPage(QStringLiteral("SamplePage"), QStringLiteral("样例"), QSize(800, 500),
              {
                  Button("btn_add", "添加", &btn_add, [this] { calls << "add"; }),
                  Button("btn_edit", "修改", &btn_edit, [this] { Edit(); }),
                  Button("btn_delete", "删除", &btn_delete, [this] { Delete(); }),
                  Search(200, [this] { calls << "search"; }),
                  HiddenButton("btn_field_config", "字段配置", &btn_field_config, {}),
              },
              QStringLiteral("grid_sample"), QStringLiteral("f_id"));
    // Insert, Enter, Delete and F5 on the grid run the same actions as the buttons, plus a
    // refresh.
    BindKeys({.insert = [this] { calls << "add"; },
              .enter = [this] { Edit(); },
              .del = [this] { Delete(); },
              .f5 = [this] { calls << "refresh"; }});
    Grid()->SetColumns({{"f_id", "ID", 60, false, false}, {"f_money", "金额", 90, true, true}});
    // The third row has key "0", which the row-action cases use as "no record"; the money column
    // sums to 10+20+5 = 35.
    Grid()->SetRows({"f_id", "f_money"}, {{"1", "10"}, {"2", "20"}, {"0", "5"}});
  }

  void Edit() {
    // The texts are for no row, an invalid key and the failure prefix. The editor throws when
    // failEditor is set and otherwise returns saved; the tests expect the refresh callback only
    // after the editor returns true.
    EditCurrent(
        {QStringLiteral("没有可改的"), QStringLiteral("无效的记录ID！"), QStringLiteral("修改失败：")},
        [this](const QString& key) -> bool {
          calls << "edit " + key;
          if (failEditor) throw std::runtime_error("坏了");
          return saved;
        },
        [this](const QString& key) { calls << "refresh " + key; });
  }
  void Delete() {
    // The texts are for the same three cases, followed by the question, its caption and the
    // message shown after a delete. The deleter throws before recording anything when failDelete
    // is set.
    DeleteCurrent({{QStringLiteral("没有可删的"), QStringLiteral("无效的记录ID！"), QStringLiteral("删除失败：")},
                   QStringLiteral("删吗？"),
                   QStringLiteral("确认删除"),
                   QStringLiteral("已删除")},
                  [this](const QString& key) {
                    if (failDelete) throw std::runtime_error("locked");
                    calls << "delete " + key;
                  });
  }

  QStringList calls;
  bool saved = true, failEditor = false, failDelete = false;
};

// ScriptedPrompt answers questions from answers in order and records what it shows, so a test
// scripts replies and checks texts without real dialogs.
struct ListPageTest : ::testing::Test {
  Db db;
  Tsysmain settings;
  ScriptedPrompt prompt;
  SamplePage page{WindowContext{db, settings, nullptr, nullptr, {}}};
  QTableView* view() { return page.Grid()->View(); }
};

TEST_F(ListPageTest, ToolbarAndKeysReachThePage) {
  EXPECT_EQ(page.objectName(), QStringLiteral("SamplePage"));
  EXPECT_EQ(page.Grid()->objectName(), QStringLiteral("grid_sample"));
  EXPECT_FALSE(page.btn_field_config->isVisibleTo(&page));
  EXPECT_EQ(page.edt_search->placeholderText(), QStringLiteral("关键字模糊查询"));
  EXPECT_EQ(page.btn_search, nullptr);  // a page without it leaves it out

  QTest::mouseClick(page.btn_add, Qt::LeftButton);
  QTest::keyClick(page.edt_search, Qt::Key_Return);
  QTest::keyClick(view(), Qt::Key_Insert);
  // Return on the grid edits the current row, key 1, so "edit 1" and "refresh 1" follow.
  QTest::keyClick(view(), Qt::Key_Return);
  QTest::keyClick(view(), Qt::Key_F5);
  // A "no" answer means the delete question is shown but nothing is deleted, so calls gets no
  // "delete" entry.
  prompt.answers = {false};
  QTest::keyClick(view(), Qt::Key_Delete);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  // This is the centre of row 1, column 1; the click makes key 2 current and the double click
  // edits it.
  const QPoint cell = view()->visualRect(page.Grid()->Model().index(1, 1)).center();
  QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, cell);
  QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, cell);
  EXPECT_EQ(page.calls, (QStringList{"add", "search", "add", "edit 1", "refresh 1", "refresh", "edit 2", "refresh 2"}));
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].text, QStringLiteral("删吗？"));
  EXPECT_EQ(prompt.shown[0].caption, QStringLiteral("确认删除"));
}

TEST_F(ListPageTest, RowActionsSayWhyTheyDoNothing) {
  struct Case {
    int row;
    bool edit;  // otherwise delete
    bool failEditor, failDelete, saved;
    QStringList calls, messages;
  } cases[] = {
      // Key 0 is no record: neither the editor nor the question comes.
      {2, true, false, false, true, {}, {"无效的记录ID！"}},
      {2, false, false, false, true, {}, {"无效的记录ID！"}},
      // A failing editor is reported with the page's prefix and nothing is read again.
      {0, true, true, false, true, {"edit 1"}, {"修改失败：坏了"}},
      // An editor that did not save reads nothing again and says nothing.
      {0, true, false, false, false, {"edit 1"}, {}},
      // A failing delete is reported and the row stays.
      {1, false, false, true, true, {}, {"删吗？", "删除失败：locked"}},
  };
  for (const auto& c : cases) {
    page.calls.clear();
    prompt.shown.clear();
    page.failEditor = c.failEditor;
    page.failDelete = c.failDelete;
    page.saved = c.saved;
    // Every case answers "yes", yet the row count stays 3 and the current row stays put whatever
    // the outcome.
    page.Grid()->SetCurrentRow(c.row);
    prompt.answers = {true};
    c.edit ? page.Edit() : page.Delete();
    EXPECT_EQ(page.calls, c.calls) << c.row << c.edit;
    EXPECT_EQ(prompt.Messages(), c.messages) << c.row << c.edit;
    EXPECT_EQ(page.Grid()->RowCount(), 3);
    EXPECT_EQ(page.Grid()->CurrentRow(), c.row);
  }
}

TEST_F(ListPageTest, DeletedRowLeavesTheGridWithItsSum) {
  EXPECT_EQ(page.Grid()->FooterText(1), QStringLiteral("35.00"));
  prompt.answers = {true};
  // Row 0 (key 1, money 10) is deleted: two rows remain, key 2 becomes current and the footer
  // drops from 35 to 25.
  page.Delete();
  EXPECT_EQ(page.calls, QStringList{"delete 1"});
  EXPECT_EQ(prompt.Messages(), (QStringList{"删吗？", "已删除"}));
  EXPECT_EQ(page.Grid()->RowCount(), 2);
  EXPECT_EQ(page.Grid()->CurrentKey(), QStringLiteral("2"));
  EXPECT_EQ(page.Grid()->FooterText(1), QStringLiteral("25.00"));

  // An empty list asks for a row first.
  page.Grid()->SetRows({"f_id", "f_money"}, std::vector<std::vector<std::string>>{});
  prompt.shown.clear();
  page.Edit();
  page.Delete();
  EXPECT_EQ(prompt.Messages(), (QStringList{"没有可改的", "没有可删的"}));
}

}  // namespace
