#pragma once
// The shape of the pickers the bill editors open (products, partners): a search row,
// the list grid and "选择" / "取消". Pickers describe their texts and say what loading
// and choosing mean.
//
// The keyboard alone picks: Enter in the search edit searches when its text is not the
// one the list shows, and otherwise chooses the current row, so typing a name and
// pressing Enter twice picks the first match; Down in the search edit moves into the
// rows; Enter on a row or a double click chooses it.
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/ui/form_base.h"
#include "core/ui/window_context.h"

class ListGrid;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace SQLite {
class Statement;
}

class PickerDialog : public FormBase {
  Q_OBJECT
 public:
  // Modal; true when something was chosen.
  bool Execute();

  QLabel* lblSearch = nullptr;
  QLineEdit* edtSearch = nullptr;
  QPushButton* btnSearch = nullptr;
  QPushButton* btnSelect = nullptr;
  QPushButton* btnCancel = nullptr;

 public slots:
  // Loads the list when the window is shown.
  virtual void FormShow() = 0;
  virtual void btnSearchClick() = 0;
  virtual void btnSelectClick() = 0;
  void btnCancelClick();

 protected:
  PickerDialog(QWidget* parent, const WindowContext& ctx);

  struct Shape {
    QString objectName;
    QString title;        // title panel (and window caption unless windowTitle is set)
    QString windowTitle;  // empty: the title
    QString searchLabel;
    QString searchButton;
    QString hint;         // placeholder of the search edit; empty: none
    QString gridName;
    QString keyField;
    // Scaled like the program's forms; otherwise only the font height follows the
    // settings and the window keeps its design size.
    bool scaled = true;
  };
  void BuildPicker(const Shape& shape);
  // A further button at the end of the search row.
  QPushButton* AddSearchButton(const char* name, const char* caption);
  void FinishPicker();

  const WindowContext& Context() const { return ctx_; }
  ListGrid* Grid() const { return grid_; }
  // Fills the grid from query, the list of searchText; a failure is shown after
  // failedPrefix and the grid keeps what it held.
  void Fill(const QString& failedPrefix, const QString& searchText,
            const std::function<std::unique_ptr<SQLite::Statement>()>& query);

  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  WindowContext ctx_;
  Shape shape_;
  ListGrid* grid_ = nullptr;
  QHBoxLayout* searchRow_ = nullptr;
  // The search text of the list shown; none before the first load.
  std::optional<QString> listed_;

  void SearchEntered();
};
