#pragma once
// The bill editors: one modal window for a stock bill's header and lines. The outbound
// (Tf_ckdan) and inbound (Tf_rkdan) editors are the same window over the side's data.
#include <QAbstractTableModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <map>

#include "bills/editor/bill_logic.h"
#include "core/ui/form_base.h"
#include "core/ui/window_context.h"

class ClickLabel;
class Db;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace bills {

// A text edit with a small button on its right ("f_number", "f_com").
class ButtonEdit : public QWidget {
  Q_OBJECT
 public:
  explicit ButtonEdit(QWidget* parent = nullptr);
  QLineEdit* edit() const { return edit_; }
  QToolButton* button() const { return button_; }
  QString text() const;
  void setText(const QString& t);

 signals:
  void buttonClicked();

 private:
  QLineEdit* edit_;
  QToolButton* button_;
};

// The line set as the grid sees it: one column per "stitles" entry. Every change to
// the lines goes through here, so the views hear of it before it happens.
class BillLinesModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  BillLinesModel(BillLines& lines, QObject* parent = nullptr) : QAbstractTableModel(parent), lines_(lines) {}
  const BillLines& Lines() const { return lines_; }
  // Defines the line set anew from stitles with one column per entry; every line stays
  // with the values of the fields still defined.
  void Define(const TFieldConfigArray& stitles);
  const TFieldConfigArray& Columns() const { return cols_; }
  int ColumnOf(const QString& field) const;

  // count blank lines numbered 0 .. count - 1 after the last line.
  void AppendBlanks(int count);
  // One blank line numbered by its position; returns its row.
  int AppendBlank();
  void RemoveLine(int row);
  // Replaces the line set as a whole (loading a stored bill); change may throw, the
  // views still see the line set it left.
  void ReplaceLines(const std::function<void(BillLines&)>& change);
  // Changes the fields of one line; change returns true when it changed anything.
  bool ChangeLine(int row, const std::function<bool(BillLines&, int row)>& change);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  // A line was changed by typing (after its amount was worked out).
  void linePosted(int row);
  // A figure typed into a number column that the grammar cannot read was refused; the
  // cell keeps what it held.
  void figureRefused(int row, int column, const QString& typed);

 private:
  void RowChanged(int row);

  BillLines& lines_;
  TFieldConfigArray cols_;
  std::vector<int> fieldOf_;
};

// The line grid: the current line on the tooltip colour, a button on the product
// column, Enter reported per column.
class BillLineDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int kButtonWidth = 29;
  BillLineDelegate(QTableView* view, int productColumn);
  void SetProductColumn(int c) { productColumn_ = c; }
  QRect ButtonRect(const QRect& cell) const;

  void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& opt, const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& opt, const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& opt,
                   const QModelIndex& index) override;

 signals:
  void productButtonClicked(int row);
  void enterPressed(int row, int column);

 protected:
  bool eventFilter(QObject* editor, QEvent* event) override;

 private:
  QTableView* view_;
  int productColumn_;
};

class BillGrid : public QTableView {
  Q_OBJECT
 public:
  using QTableView::QTableView;
  // Hands the cell being typed to the line set.
  void CommitEdit();
  // Drops the cell being typed.
  void CancelEdit();
  // A cell is being typed and holds other text than its line.
  bool HasPendingEdit() const;

 signals:
  void enterPressed(int row, int column);
  void entered();
  void left();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  // Moving on past the last line (Tab from its last cell, Down) adds a blank line and
  // goes there, where the view would wrap to the first line or stay.
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
};

class Tf_billedit : public FormBase {
  Q_OBJECT
 public:
  // The editor of side on the context's database and settings; parent is the window
  // it is centred over.
  Tf_billedit(const WindowContext& ctx, const BillSide& side, QWidget* parent = nullptr);
  ~Tf_billedit() override;

  // Set by the opener before the window is shown.
  int EditMode = 0;
  QString EditKey;

  const BillSide& Side() const { return doc_.Side(); }
  const BillDocument& Document() const { return doc_; }
  bool TotalOn() const { return totalOn_; }

  // Header
  QWidget* pnlHeader = nullptr;
  ButtonEdit* f_number = nullptr;
  ButtonEdit* f_com = nullptr;
  QDateEdit* f_date = nullptr;
  QLineEdit* f_money = nullptr;
  std::map<QString, QLineEdit*> f_txt;  // f_txt1 .. f_txt11
  std::map<QString, QLabel*> labels;    // "lbl_" + name, by name
  QWidget* HeaderEdit(const QString& name) const;
  QString HeaderText(const QString& name) const;
  void SetHeaderText(const QString& name, const QString& text);

  // Lines
  BillGrid* gridDetail = nullptr;
  BillLinesModel* model = nullptr;
  BillLineDelegate* delegate = nullptr;

  // Bottom bar
  ClickLabel* Label1 = nullptr;  // "添加空白行"
  ClickLabel* Label2 = nullptr;  // "删除选中行"
  QPushButton* btnSet = nullptr;
  QPushButton* btnMobDes = nullptr;
  QPushButton* btnSavePrint = nullptr;
  QPushButton* btnSave = nullptr;
  QPushButton* btnCancel = nullptr;         // hidden
  QPushButton* btnSelectProduct = nullptr;  // hidden

  void BuildHeaderLayout();
  void BuildDetailGrid();
  // Runs once when the window is first shown (tests call it directly).
  void FormShow();
  // Checks and stores the bill with its messages; true after a successful save,
  // after which the editor holds the stored bill (EditMode 1, EditKey its key).
  bool SaveBillNow();
  // Stores the checked bill; false after showing the save's own message.
  bool StoreBill();
  bool ValidateBill();
  void LoadBill();
  void FillProductLine(const QString& productId);
  void SelectProductByText(const QString& text);

 public slots:
  void btnSaveClick();
  void btnCancelClick();
  void btnSetClick();
  // Opens the side's print template in the designer with the editor's content as
  // sample data; a template saved there is kept for the side at once.
  void btnMobDesClick();
  // Checks and saves the bill, then shows it in the print library's preview and closes
  // with OK; the bill stays saved and the editor open when the library cannot be used.
  void btnSavePrintClick();
  void btnSelectProductClick();
  void f_numberButtonClick();
  void f_comButtonClick();
  void Label1Click();  // add a blank line
  void Label2Click();  // delete the current line

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  // The header's fields flow with the width: a window fitted to a small screen places
  // them within it.
  void resizeEvent(QResizeEvent* e) override;

 private:
  void Build();
  void ReadHeader();
  void WriteHeader();
  void UpdateTotal();
  void OnEnter(int row, int column);
  void OnProductButton(int row);
  int CurrentRow() const;
  TFieldConfigArray LineTitles() const;
  // The configured title of a line field's column (the field's name without one).
  QString ColumnCaption(const QString& field) const;
  // Tells the user of the figure last refused and goes back to its cell; a refusal
  // already told is not told again.
  void TellRefusal();
  void MoneyEdited();
  TFieldConfigArray HeaderTitles() const;
  // The header and every line that holds something, as the user can change them.
  QStringList EditState() const;
  std::vector<SampleField> DesignHeader() const;
  std::vector<std::vector<SampleField>> DesignLines() const;

  WindowContext ctx_;
  BillDocument doc_;
  bool totalOn_ = true;
  bool shown_ = false;
  // The figure refused last and not yet told: its message and cell.
  QString refusal_;
  QPersistentModelIndex refusedAt_;
  // The header total as last set or accepted, which a refused typed total goes back to.
  QString moneyAccepted_;
  bool saveDeclined_ = false;  // the last save was not to overwrite another program's change
};

class Tf_ckdan : public Tf_billedit {
  Q_OBJECT
 public:
  explicit Tf_ckdan(const WindowContext& ctx, QWidget* parent = nullptr) : Tf_billedit(ctx, OutboundSide(), parent) {}
};

class Tf_rkdan : public Tf_billedit {
  Q_OBJECT
 public:
  explicit Tf_rkdan(const WindowContext& ctx, QWidget* parent = nullptr) : Tf_billedit(ctx, InboundSide(), parent) {}
};

}  // namespace bills

using bills::Tf_ckdan;
using bills::Tf_rkdan;

// Opens the editor of side ("ck" or "rk") modally for a new bill (editMode 0) or the
// stored bill editKey (editMode 1); true when it ended with OK (the bill was saved).
bool ShowBillEditor(const WindowContext& ctx, const QString& side, int editMode, const QString& editKey,
                    QWidget* owner);
