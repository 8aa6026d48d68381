#pragma once
// The shape every list page shares: a toolbar built from a table of items, the list
// grid under it, the grid's keys (Enter, Delete, Insert, F5) and double click, the
// guarded add / change / delete flows with the page's own texts, and the "更多"
// menu with layout save and export. Pages describe what differs and call these.
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "core/ui/window_context.h"

class ListGrid;
class QBoxLayout;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class TMyPopupMenu;

class ListPage : public QWidget {
  Q_OBJECT
 public:
  ~ListPage() override;

  const WindowContext& Context() const { return ctx_; }
  ListGrid* Grid() const { return grid_; }

  // The toolbar members every list has; a page that lacks one leaves it null.
  QPushButton* btn_add = nullptr;
  QPushButton* btn_edit = nullptr;
  QPushButton* btn_delete = nullptr;
  QLineEdit* edt_search = nullptr;
  QPushButton* btn_search = nullptr;
  QPushButton* btn_field_config = nullptr;  // never shown
  TMyPopupMenu* pop_more = nullptr;          // "更多", where the page has it

 protected:
  ListPage(const WindowContext& ctx, QWidget* parent);

  // One item of the toolbar, left to right.
  struct Tool {
    enum class Kind { Button, Label, Search, Widget, Space, Stretch };
    Kind kind = Kind::Space;
    const char* name = "";
    QString text;
    int width = 0;  // design width; 0: what the item needs (Search: its minimum, or fixed)
    QPushButton** button = nullptr;
    std::function<void()> action;  // button click; Search: Enter in the edit
    QWidget* widget = nullptr;
    bool hidden = false;
    bool stretch = false;  // Search: takes the room left
  };
  static Tool Button(const char* name, const char* caption, QPushButton** out, std::function<void()> action,
                     int width = 0);
  // A button the page never shows (its handler is still wired).
  static Tool HiddenButton(const char* name, const char* caption, QPushButton** out, std::function<void()> action);
  static Tool Label(const char* name, const QString& text);
  // edt_search with the hint "关键字模糊查询"; Enter runs search. stretch: takes the room left.
  static Tool Search(int minWidth, std::function<void()> search, bool stretch = true);
  // A widget the page made itself; it moves onto the toolbar.
  static Tool Widget(QWidget* w);
  static Tool Space(int px);
  static Tool Stretch();

  // The filter of a dated list, in its order: the caption "筛选：" (labelName), the
  // page's own filters, the two date edits (made here) joined by "~" (tildeName), the
  // search edit, "搜索" and "更多". search runs on Enter and on "搜索".
  struct DateFilter {
    const char* labelName;
    const char* tildeName;
    QDateEdit** from;
    QDateEdit** to;
    std::function<void()> search;
    QPushButton** more;
    std::function<void()> moreAction;
    std::vector<QWidget*> aheadOfDates;  // the page's own filters
  };
  // The toolbar: before, the date filter, after.
  std::vector<Tool> WithDateFilter(std::vector<Tool> before, DateFilter filter, std::vector<Tool> after = {});

  // The page itself: object name (its class name), caption, design size, the toolbar
  // from tools, and the grid named gridName whose rows are identified by keyField.
  void BuildPage(const QString& className, const QString& caption, const QSize& designSize,
                 const std::vector<Tool>& tools, const QString& gridName, const QString& keyField);
  // The toolbar panel "pnl_top" that holds the items.
  QWidget* Toolbar() const { return toolbar_; }

  // What the grid's keys and double click do; an empty action leaves the key alone.
  // Double click and Enter both change the current row.
  struct Keys {
    std::function<void()> insert, enter, del, f5;
  };
  void BindKeys(const Keys& keys);

  // Texts of a row action: nothing listed, a key that is no record ("" when any key
  // goes) and the prefix shown before an error.
  struct RowTexts {
    QString noRow;
    QString badKey;
    QString failed;
  };
  // Adding: runs the editor (guarded by failed); when it saved, reload.
  void AddRecord(const QString& failed, const std::function<bool()>& runEditor, const std::function<void()>& reload);
  // Changing the current row: runs the editor with its key; when it saved, refresh
  // re-reads that row (errors "刷新当前记录时出错："), and the grid goes back to the
  // row it stood on, else to the key's row, else to the first.
  void EditCurrent(const RowTexts& texts, const std::function<bool(const QString& key)>& runEditor,
                   const std::function<void(const QString& key)>& refresh);
  // Deleting the current row after question (caption) was answered Yes; removed is
  // shown when not empty. Then after(key) runs, by default the row leaves the grid
  // (the footer sums follow).
  struct DeleteTexts {
    RowTexts row;
    QString question, caption, removed;
  };
  void DeleteCurrent(const DeleteTexts& texts, const std::function<void(const QString& key)>& remove,
                     std::function<void(const QString& key)> after = {});

  // "更多" under anchor: the pop-up pop_more with its large items.
  TMyPopupMenu* BuildMoreMenu(QPushButton* anchor);
  void PopMore();
  // Saves the grid's column order and widths under section, with the two hints first;
  // reports only a save that happened.
  void SaveLayout(const QString& section);
  // The grid's shown columns to a spreadsheet file under title.
  void ExportList(const QString& title);

 private:
  QWidget* MakeTool(const Tool& t, QBoxLayout* row);

  WindowContext ctx_;
  QWidget* toolbar_ = nullptr;
  ListGrid* grid_ = nullptr;
  QPushButton* moreAnchor_ = nullptr;
};
