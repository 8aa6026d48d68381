/*
 * Dialog that shows the rows from LoadFieldRows in a six-column table, where captions, widths and
 * the two checkbox columns can be edited and rows can be moved. Moving reads the table back with
 * Rows, swaps through MoveFieldRow and rebuilds the table with LoadFieldGrid, so the table is the
 * only state kept between loading and saving. "确定" passes Rows() to SaveLedgerFieldConfig; the
 * dialog closes with accept only when that save succeeds.
 */
#include "ledger/fieldcfg/tf_jzb_fieldconfig.h"

#include <QHeaderView>
#include <algorithm>
#include <QPushButton>
#include <QTableWidget>

#include "core/helpers/u8.h"
#include "core/settings/tsysmain.h"
#include "core/ui/context_scale.h"
#include "prompt/prompt.h"
#include "prompt/slot_guard.h"

using ledger::FieldRow;

namespace {

// Columns 2 (shown) and 4 (summed) hold "1"/"0" in a FieldRow and appear here as checkboxes; every
// other column is plain text.
constexpr int kCheckColumns[] = {2, 4};

bool IsCheckColumn(int c) { return c == kCheckColumns[0] || c == kCheckColumns[1]; }

}  // namespace

TF_jzb_fieldconfig::TF_jzb_fieldconfig(const WindowContext& ctx, QWidget* parent) : FormBase(parent), ctx_(ctx) {
  setObjectName(QStringLiteral("TF_jzb_fieldconfig"));
  setWindowTitle(U("记账本字段配置"));
  setTitle(ctx_.settings.zhangtao + U("-字段配置"));
  resize(800, 733);

  // The six columns match FieldRow's six cells in the same order, which lets LoadFieldGrid and
  // Rows copy cell c to column c.
  grid_jzb = new QTableWidget(0, 6, body());
  grid_jzb->setObjectName(QStringLiteral("grid_jzb"));
  grid_jzb->setGeometry(10, 16, 780, 598);
  grid_jzb->setHorizontalHeaderLabels({U("字段"), U("标题名称"), U("是否显示"), U("列宽"), U("是否合计"), U("字段名")});
  grid_jzb->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  // The column name is hidden but is still loaded and read back by Rows, so a save keeps each
  // row's name.
  grid_jzb->setColumnHidden(5, true);
  grid_jzb->verticalHeader()->setVisible(false);
  grid_jzb->setSelectionMode(QAbstractItemView::SingleSelection);

  auto button = [this](const char* name, const char* text, const QRect& r) {
    auto* b = new QPushButton(U(text), body());
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(r);
    return b;
  };
  btn_cancel = button("btn_cancel", "取消", QRect(280, 629, 100, 43));
  btn_ok = button("btn_ok", "确定", QRect(400, 629, 100, 43));
  btn_move_up = button("btn_move_up", "上移", QRect(560, 629, 60, 30));
  btn_move_down = button("btn_move_down", "下移", QRect(640, 629, 60, 30));
  connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btn_ok, &QPushButton::clicked, this, [this] { btn_okClick(); });
  connect(btn_move_up, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
  connect(btn_move_down, &QPushButton::clicked, this, [this] { MoveSelected(1); });

  LoadFieldGrid(ledger::LoadFieldRows(ctx_.settings));
  ScaleForm(this, ctx_);
}

TF_jzb_fieldconfig::~TF_jzb_fieldconfig() = default;

void TF_jzb_fieldconfig::LoadFieldGrid(const std::vector<FieldRow>& rows) {
  grid_jzb->setRowCount(int(rows.size()));
  for (int r = 0; r < int(rows.size()); ++r) {
    for (int c = 0; c < 6; ++c) {
      auto* item = new QTableWidgetItem();
      if (IsCheckColumn(c)) {
        // The check columns get no ItemIsEditable flag, so only the checkbox toggles. Column 0
        // gets the same flags without checkable, which makes the fixed label read-only. Columns 1,
        // 3 and 5 keep the default flags of a new item, which include editing.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(rows[size_t(r)][size_t(c)] == QLatin1String("1") ? Qt::Checked : Qt::Unchecked);
      } else {
        item->setText(rows[size_t(r)][size_t(c)]);
        if (c == 0) item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      }
      grid_jzb->setItem(r, c, item);
    }
  }
}

std::vector<FieldRow> TF_jzb_fieldconfig::Rows() const {
  // A cell without an item stays an empty string; for column 0, BuildEntryTitles then drops the
  // row on save.
  std::vector<FieldRow> rows(size_t(grid_jzb->rowCount()));
  for (int r = 0; r < grid_jzb->rowCount(); ++r) {
    for (int c = 0; c < 6; ++c) {
      const QTableWidgetItem* item = grid_jzb->item(r, c);
      if (!item) continue;
      rows[size_t(r)][size_t(c)] = IsCheckColumn(c) ? (item->checkState() == Qt::Checked ? QStringLiteral("1")
                                                                                          : QStringLiteral("0"))
                                                    : item->text();
    }
  }
  return rows;
}

void TF_jzb_fieldconfig::MoveSelected(int delta) {
  const int row = grid_jzb->currentRow();
  // With no current row there is nothing to move.
  if (row < 0) return;
  std::vector<FieldRow> rows = Rows();
  if (!ledger::MoveFieldRow(rows, row, delta)) return;
  // The table is rebuilt from the swapped rows, and the current cell is then set to the moved row
  // at its new index. The column is clamped to 0 in case no column is current.
  LoadFieldGrid(rows);
  grid_jzb->setCurrentCell(row + delta, std::max(0, grid_jzb->currentColumn()));
}

void TF_jzb_fieldconfig::btn_okClick() {
  // When the save fails, the function returns early, so the dialog stays open with the edits
  // intact. Only a successful save shows the message and closes through accept.
  if (!Guarded(U("保存记账本字段配置失败："),
               [this] { ledger::SaveLedgerFieldConfig(ctx_.db, ctx_.settings, Rows()); }))
    return;
  prompt().Message(U("配置保存成功！"));
  accept();
}
