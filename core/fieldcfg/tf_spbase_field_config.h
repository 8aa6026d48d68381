#pragma once
#include <vector>
// The caption dialog "字段标题配置": the header fields of the current side on the
// left, the product and line fields on the right.
#include <QString>
#include <QTableWidget>

#include "core/fieldcfg/field_config_logic.h"
#include "core/ui/form_base.h"
#include "core/ui/window_context.h"

class QPushButton;
class QShowEvent;

namespace fieldcfg {

// A string grid of field rows: one header row, check-box cells, the row last
// selected painted as highlighted.
class FieldGrid : public QTableWidget {
  Q_OBJECT
 public:
  FieldGrid(bool withKucun, QWidget* parent);

  void SetRows(const FieldGridRows& rows);
  FieldGridRows Rows() const;
  // Row whose cells are painted on the highlight colour (-1: none).
  int HighlightedRow() const { return highlighted_; }
  void SetHighlightedRow(int row);
  // Ends an open cell editor keeping what was typed.
  void CommitPendingEdit();
  // Spreads the columns over the grid's width in their design proportions, and sets
  // the rows' height so that the grid shows whole rows only.
  void FitColumns();
  // Width the grid needs to show every caption and text whole beside its scroll bar.
  int NeededWidth() const;
  // The row height the window was scaled to; rows never get lower.
  void SetBaseRowHeight(int height);
  // Pixels of text in sight in the partly shown row below the whole ones at the given
  // row height (0: none, or every row in sight).
  int CutRowSliver(int row) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct ColumnNeeds {
    std::vector<int> caption;  // per column: its caption on one line
    std::vector<int> need;     // per column: the caption and, for text, the longest text
  };
  ColumnNeeds Needs() const;
  void FitRows();

  bool withKucun_;
  int highlighted_ = -1;
  int baseRowHeight_ = 0;
};

}  // namespace fieldcfg

class TF_spbase_field_config : public FormBase {
  Q_OBJECT
 public:
  // module: the side whose header fields the left grid edits.
  TF_spbase_field_config(QWidget* parent, const WindowContext& ctx, const QString& module);

  fieldcfg::FieldGrid* grid_f = nullptr;
  fieldcfg::FieldGrid* grid_s = nullptr;
  QPushButton* fmove_up = nullptr;
  QPushButton* fmove_down = nullptr;
  QPushButton* btn_move_up = nullptr;
  QPushButton* btn_move_down = nullptr;
  QPushButton* btn_ok = nullptr;
  QPushButton* btn_cancel = nullptr;
  QPushButton* btn_reset = nullptr;

 public slots:
  // Widens both grids alike, and the window with them, until their captions and texts
  // show whole, the window staying within room pixels.
  void WidenToTexts(int room);

  void btn_okClick();
  void btn_cancelClick();
  void btn_resetClick();
  void btn_move_upClick();
  void btn_move_downClick();
  void fmove_upClick();
  void fmove_downClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void MoveUp(fieldcfg::FieldGrid* grid);
  void MoveDown(fieldcfg::FieldGrid* grid);

  WindowContext ctx_;
  QString module_;
};

// Opens the caption dialog for the side module, modal, owned by owner and freed on
// closing. True when it closed with OK (the captions are then stored): the caller
// rebuilds its columns.
bool ShowFieldConfigDialog(QWidget* owner, const WindowContext& ctx, const QString& module);
