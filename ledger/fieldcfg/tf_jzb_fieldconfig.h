#pragma once
// "记账本字段配置": caption, shown, width, summed and order of the open account set's
// entry fields. The grid is the only working copy until "确定" stores it.
#include <vector>

#include "core/ui/form_base.h"
#include "core/ui/window_context.h"
#include "ledger/fieldcfg/entry_field_config.h"

class QPushButton;
class QTableWidget;

class TF_jzb_fieldconfig : public FormBase {
  Q_OBJECT
 public:
  TF_jzb_fieldconfig(const WindowContext& ctx, QWidget* parent = nullptr);
  ~TF_jzb_fieldconfig() override;

  QTableWidget* grid_jzb = nullptr;
  QPushButton* btn_ok = nullptr;
  QPushButton* btn_cancel = nullptr;
  QPushButton* btn_move_up = nullptr;
  QPushButton* btn_move_down = nullptr;

  // The grid's rows as the save reads them.
  std::vector<ledger::FieldRow> Rows() const;
  void btn_okClick();
  void MoveSelected(int delta);

 private:
  void LoadFieldGrid(const std::vector<ledger::FieldRow>& rows);

  WindowContext ctx_;
};
