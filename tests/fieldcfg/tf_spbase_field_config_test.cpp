// The caption dialog driven as a user would: what it shows, moving rows, OK, Cancel
// and a store that fails.
#include <gtest/gtest.h>
#include "prompt/db_error.h"
#include <sqlite3.h>

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>

#include "app_support.h"
#include "core/fieldcfg/tf_spbase_field_config.h"
#include "prompt/prompt.h"
#include "fieldcfg_fixture.h"
#include "layout_check.h"

using namespace fieldcfg;
using namespace fieldcfgtest;

namespace {

// SetUp calls App before any widget is built, since Qt widgets need an application object to
// exist.
QApplication* App() { return testsupport::EnsureApp("fieldcfg_tests"); }

// Cell expects the cell to hold an item.
QString Cell(QTableWidget* g, int row, int col) { return g->item(row, col)->text(); }

// The click lands at the centre of the cell's rectangle in viewport coordinates, so the grid's own
// mouse handling for selection and check toggling runs as it would for a user.
void ClickCell(QTableWidget* g, int row, int col) {
  const QRect r = g->visualRect(g->model()->index(row, col));
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
}

// Typing into a grid cell opens its editor with the first key; the rest goes to the editor.
void Type(QTableWidget* g, const QString& text) {
  QTest::keyClicks(g, text.left(1));
  QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
}

struct DialogTest : DbFixture {
  ScriptedPrompt prompt;
  std::unique_ptr<TF_spbase_field_config> w;

  // The application comes first, then the delivered settings. A scale of 1.0 and text size 20 fix
  // the pixel sizes that the first test expects.
  void SetUp() override {
    App();
    DbFixture::SetUp();
    settings.bei = 1.0;
    settings.fontsize = 20;
  }
  TF_spbase_field_config* Open(const char* module = "ck") {
    const WindowContext ctx{*db, settings, nullptr, nullptr, {}};
    // Assigning to w destroys any dialog left from an earlier Open in the same test.
    w = std::make_unique<TF_spbase_field_config>(nullptr, ctx, QString::fromLatin1(module));
    w->show();
    // Sizes, column widths and focus are read only once the window has been shown and laid out.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    return w.get();
  }
};

}  // namespace

TEST_F(DialogTest, ShowsBothGridsFromTheConfiguration) {
  auto* d = Open("ck");
  EXPECT_EQ(d->title(), U("字段标题配置"));
  // These exact pixel sizes hold for scale 1.0 and text size 20 only.
  EXPECT_EQ(d->size(), QSize(1097, 733));
  EXPECT_EQ(d->grid_s->size(), QSize(530, 598));
  EXPECT_FALSE(d->btn_reset->isVisible());

  const size_t lines = (*settings.setjson)["stitles"].size();
  ASSERT_EQ(d->grid_s->rowCount(), static_cast<int>(lines));
  ASSERT_EQ(d->grid_f->rowCount(), static_cast<int>((*settings.setjson)["cktitles"].size()));
  // The line grid has a seventh column for the stock flag; the header grid lacks it.
  EXPECT_EQ(d->grid_s->columnCount(), 7);
  EXPECT_EQ(d->grid_f->columnCount(), 6);
  EXPECT_EQ(d->grid_s->horizontalHeaderItem(1)->text(), U("标题名称"));
  // Hidden columns still hold their values, as the stock cell read below shows.
  EXPECT_TRUE(d->grid_s->isColumnHidden(kColName));
  EXPECT_TRUE(d->grid_s->isColumnHidden(kColKucun));
  EXPECT_TRUE(d->grid_f->isColumnHidden(kColName));

  EXPECT_EQ(Cell(d->grid_s, 0, kColOldname), U("商品名称"));
  EXPECT_EQ(d->grid_s->item(0, kColVisible)->checkState(), Qt::Checked);
  EXPECT_EQ(d->grid_s->item(4, kColVisible)->checkState(), Qt::Unchecked);
  EXPECT_EQ(Cell(d->grid_s, 0, kColKucun), QStringLiteral("1"));
  EXPECT_FALSE(d->grid_s->item(0, kColOldname)->flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(d->grid_s->item(0, kColTitle)->flags() & Qt::ItemIsEditable);
  EXPECT_EQ(Cell(d->grid_f, 1, kColTitle), U("客户名称"));

  // The shown columns fill the grid's width.
  int used = 0;
  for (int c = 0; c < d->grid_s->columnCount(); ++c)
    if (!d->grid_s->isColumnHidden(c)) used += d->grid_s->columnWidth(c);
  // The visible column widths add up exactly to the viewport width, leaving no gap and no scroll.
  EXPECT_EQ(used, d->grid_s->viewport()->width());
  EXPECT_EQ(QApplication::focusWidget(), d->grid_s);

  // The account-book side has no header fields configured, so it shows the blank default rows.
  auto* side = Open("jzb");
  EXPECT_EQ(side->grid_f->rowCount(), kEmptyGridRows);
}

TEST_F(DialogTest, MoveButtonsSwapWholeRowsWithinTheGrid) {
  auto* d = Open();
  const int last = d->grid_s->rowCount() - 1;
  const FieldGridRows before = d->grid_s->Rows();

  // Moving the first row up and the last row down both leave every row where it was.
  ClickCell(d->grid_s, 0, kColTitle);
  QTest::mouseClick(d->btn_move_up, Qt::LeftButton);
  EXPECT_EQ(d->grid_s->Rows(), before);
  ClickCell(d->grid_s, last, kColTitle);
  QTest::mouseClick(d->btn_move_down, Qt::LeftButton);
  EXPECT_EQ(d->grid_s->Rows(), before);

  ClickCell(d->grid_s, 1, kColTitle);
  // A click makes the row both current and highlighted, and both follow the row when it moves.
  EXPECT_EQ(d->grid_s->HighlightedRow(), 1);
  QTest::mouseClick(d->btn_move_up, Qt::LeftButton);
  EXPECT_EQ(d->grid_s->Rows()[0], before[1]);
  EXPECT_EQ(d->grid_s->Rows()[1], before[0]);
  EXPECT_EQ(d->grid_s->currentRow(), 0);
  EXPECT_EQ(d->grid_s->HighlightedRow(), 0);

  const FieldGridRows header = d->grid_f->Rows();
  ClickCell(d->grid_f, 0, kColTitle);
  // The header grid has its own move buttons, which act only on that grid.
  QTest::mouseClick(d->fmove_down, Qt::LeftButton);
  EXPECT_EQ(d->grid_f->Rows()[1], header[0]);
  EXPECT_EQ(d->grid_f->currentRow(), 1);
}

TEST_F(DialogTest, OkStoresWhatWasTypedAndCancelStoresNothing) {
  const std::string stored = StoredText(*db, "s_setjson");
  auto* d = Open();
  ClickCell(d->grid_s, 0, kColTitle);
  Type(d->grid_s, QStringLiteral("Item"));
  // Cancel drops the text still in the open editor and writes nothing.
  QTest::mouseClick(d->btn_cancel, Qt::LeftButton);
  EXPECT_EQ(d->result(), QDialog::Rejected);
  EXPECT_EQ(StoredText(*db, "s_setjson"), stored);

  // The second Open replaces the cancelled dialog with a fresh one loaded from the unchanged
  // store.
  d = Open();
  // Enter ends the edit and leaves the dialog open.
  ClickCell(d->grid_f, 0, kColTitle);
  Type(d->grid_f, QStringLiteral("No"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(Cell(d->grid_f, 0, kColTitle), QStringLiteral("No"));
  // A click anywhere in a check-box cell toggles it.
  ClickCell(d->grid_s, 0, kColVisible);
  EXPECT_EQ(d->grid_s->item(0, kColVisible)->checkState(), Qt::Unchecked);
  ClickCell(d->grid_f, 4, kColIsheji);
  EXPECT_EQ(d->grid_f->item(4, kColIsheji)->checkState(), Qt::Checked);
  ClickCell(d->grid_s, 0, kColTitle);
  Type(d->grid_s, QStringLiteral("Item"));
  // The open editor is taken over by OK.
  QTest::mouseClick(d->btn_ok, Qt::LeftButton);
  EXPECT_EQ(d->result(), QDialog::Accepted);
  // No prompt appears, because no caption was left blank.
  EXPECT_TRUE(prompt.shown.empty());
  EXPECT_EQ((*settings.setjson)["stitles"][0]["title"], "Item");
  EXPECT_EQ(ojson::parse(StoredText(*db, "s_setjson"))["stitles"][0]["title"], "Item");
  // The hidden stock flag is carried through OK unchanged.
  EXPECT_EQ((*settings.setjson)["stitles"][0]["iskucun"], true);
  EXPECT_EQ((*settings.setjson)["stitles"][0]["visible"], false);
  EXPECT_EQ((*settings.setjson)["cktitles"][4]["isheji"], true);
}

TEST_F(DialogTest, AFailedStoreKeepsTheDialogOpenAndMemoryUnchanged) {
  const std::string held = settings.setjson->dump();
  auto* d = Open();
  // Stores are broken only after the dialog has loaded, so only the OK path fails.
  BreakStores(*db);
  QTest::mouseClick(d->btn_ok, Qt::LeftButton);
  EXPECT_TRUE(d->isVisible());
  EXPECT_NE(d->result(), QDialog::Accepted);
  const QString refused = DbErrorCause(SQLITE_CONSTRAINT) + U("\ndisk I/O error");
  // Each side reports its failure exactly once; the dialog stays open so the user can retry.
  EXPECT_EQ(prompt.Count(U("保存字段配置失败：") + refused), 1);
  EXPECT_EQ(prompt.Count(U("保存出库单字段配置失败：") + refused), 1);
  EXPECT_EQ(settings.setjson->dump(), held);
}

TEST_F(DialogTest, SpaceTogglesACheckCellFromTheKeyboard) {
  auto* d = Open();
  struct Case {
    FieldGrid* grid;
    int row, col;
  } cases[] = {{d->grid_s, 0, kColVisible}, {d->grid_s, 1, kColIsheji}, {d->grid_f, 4, kColIsheji}};
  for (const auto& c : cases) {
    c.grid->setFocus();
    c.grid->setCurrentCell(c.row, c.col);
    const Qt::CheckState before = c.grid->item(c.row, c.col)->checkState();
    // The first Space flips the check and the second restores it, showing that Space toggles and
    // never only sets.
    QTest::keyClick(c.grid, Qt::Key_Space);
    EXPECT_NE(c.grid->item(c.row, c.col)->checkState(), before) << c.row << "," << c.col;
    QTest::keyClick(c.grid, Qt::Key_Space);
    EXPECT_EQ(c.grid->item(c.row, c.col)->checkState(), before) << c.row << "," << c.col;
  }
  // After a click on a check cell (which toggles it) Space toggles that cell back,
  // not the one that was current before the click.
  const FieldGridRows header = d->grid_f->Rows();
  // The click itself toggles the visible cell and also makes it the current cell.
  ClickCell(d->grid_f, 2, kColVisible);
  EXPECT_NE(d->grid_f->Rows(), header);
  EXPECT_EQ(d->grid_f->currentRow(), 2);
  EXPECT_EQ(d->grid_f->currentColumn(), kColVisible);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_EQ(d->grid_f->Rows(), header);

  // Space on a caption cell starts typing there, it toggles nothing.
  const FieldGridRows rows = d->grid_s->Rows();
  d->grid_s->setCurrentCell(2, kColTitle);
  QTest::keyClick(d->grid_s, Qt::Key_Space);
  // Escape cancels the editor that Space opened, so the caption keeps its text.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_EQ(d->grid_s->Rows(), rows);

  // What the keyboard toggled is what OK stores.
  d->grid_s->setFocus();
  d->grid_s->setCurrentCell(0, kColVisible);
  QTest::keyClick(d->grid_s, Qt::Key_Space);
  QTest::mouseClick(d->btn_ok, Qt::LeftButton);
  EXPECT_EQ((*settings.setjson)["stitles"][0]["visible"], false);
}

TEST_F(DialogTest, ColumnTitlesShowWholeOnOneLine) {
  auto* d = Open();
  for (FieldGrid* g : {d->grid_s, d->grid_f}) {
    // Word wrap is off, so captions never break onto a second line.
    EXPECT_FALSE(g->horizontalHeader()->defaultAlignment() & Qt::TextWordWrap);
    // Also when the grid is narrower than its captions: it scrolls instead of cutting.
    for (int width : {530, 260}) {
      g->resize(width, g->height());
      // After the resize FitColumns recomputes the widths. At 260 pixels the captions need more
      // room than the grid has, so columns keep at least their caption width.
      g->FitColumns();
      const QFontMetrics fm(g->horizontalHeader()->font());
      for (int c = 0; c < g->columnCount(); ++c) {
        if (g->isColumnHidden(c)) continue;
        const QString caption = g->horizontalHeaderItem(c)->text();
        EXPECT_GE(g->columnWidth(c), fm.horizontalAdvance(caption)) << caption.toStdString() << " at " << width;
      }
    }
  }
}

// At every text size and window scale on a screen 1600 pixels wide, the grids show
// every caption and cell text whole beside their scroll bars, widening the window as
// far as needed but staying on the screen; the row below the whole ones in sight never
// shows a row's text cut through.
TEST_F(DialogTest, AtEveryTextSizeEachColumnShowsBesideTheScrollBar) {
  // The room is the screen's 1600 pixels less 20.
  const int room = 1600 - 20;
  for (int fontsize : {22, 28, 33})
    for (double bei : {0.8, 1.0, 1.1}) {
      settings.fontsize = fontsize;
      settings.bei = bei;
      auto* d = Open();
      // WidenToTexts may widen the dialog, but only up to room.
      d->WidenToTexts(room);
      QStringList faults = layoutcheck::CaptionFaults(d);
      if (d->width() > room) faults << QStringLiteral("wider than the screen");
      for (FieldGrid* g : {d->grid_s, d->grid_f}) {
        faults << layoutcheck::GridFaults(g, g->rowCount(), true);
        const int row = g->rowHeight(0);
        const int text = QFontMetrics(g->font()).height();
        // A row must be at least 4 pixels taller than its text.
        if (text + 4 > row) faults << g->objectName() + QStringLiteral(": rows lower than their text");
        const int inSight = g->viewport()->height();
        // This check applies only when the rows overflow the viewport. inSight % row is the
        // visible part of the partly shown row. If that part is more than the gap above the text,
        // the text shows cut. For example, rows of 30 with text 22 leave a gap of 4, so a partial
        // row of 5 pixels is a fault.
        if (g->rowCount() * row > inSight && inSight % row > (row - text) / 2)
          faults << g->objectName() + QStringLiteral(": the last row in sight is cut through its text");
      }
      EXPECT_TRUE(faults.isEmpty()) << fontsize << " x " << bei << ": "
                                    << faults.join(QStringLiteral("; ")).toStdString();
    }
}
