#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "core/grid/list_grid.h"
#include "grid_app.h"

namespace {

class ListGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    grid = std::make_unique<ListGrid>();
    grid->resize(600, 300);
    grid->SetKeyField("f_no");
    grid->SetColumns({{"f_id", "ID", 60, false, false},
                      {"f_date", "日期", 100, true, false},
                      {"f_money", "金额", 90, true, true},
                      {"f_com", "客户", 120, true, false}});
    grid->SetRows({"f_id", "f_no", "f_date", "f_money", "f_com"},
                  {{"1", "D1", "2024-01-01", "1", "甲"},
                   {"2", "D2", "2024-01-02", "2", "乙"},
                   {"3", "D3", "2024-01-03", "3", "丙"}});
  }
  std::unique_ptr<ListGrid> grid;
};

TEST_F(ListGridTest, ColumnsFollowTheirDescriptionAndTheExportSeesTheShownOnes) {
  EXPECT_FALSE(grid->IsColumnVisible(0));
  EXPECT_EQ(grid->ColumnWidth(0), 60);  // a hidden column keeps its width
  EXPECT_EQ(grid->ColumnWidth(1), 100);
  EXPECT_EQ(grid->VisibleColumnsInOrder(), (std::vector<int>{1, 2, 3}));
  grid->MoveColumn(3, 0);
  EXPECT_EQ(grid->VisibleColumnsInOrder(), (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(grid->ColumnsInOrder(), (std::vector<int>{3, 0, 1, 2}));
  // Record numbers come from the vertical header, not from a data column.
  EXPECT_EQ(grid->Model().headerData(2, Qt::Vertical, Qt::DisplayRole).toInt(), 3);
  EXPECT_EQ(grid->Model().headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "客户");
  // Rebuilding the columns starts again from the description.
  grid->SetColumns({{"f_date", "日期", 110, true, false}, {"f_com", "客户", 70, true, false}});
  EXPECT_EQ(grid->ColumnsInOrder(), (std::vector<int>{0, 1}));
  EXPECT_EQ(grid->ColumnWidth(0), 110);
  EXPECT_FALSE(grid->FooterShown());
  EXPECT_EQ(grid->CurrentKey(), "D1");
}

TEST_F(ListGridTest, CurrentRowFollowsLoadsRemovalsAndKeys) {
  QSignalSpy current(grid.get(), &ListGrid::CurrentRowChanged);
  EXPECT_EQ(grid->CurrentRow(), 0);  // a fresh load stands on the first row
  EXPECT_TRUE(grid->SelectKey("D3"));
  EXPECT_EQ(grid->CurrentRow(), 2);
  EXPECT_EQ(grid->CurrentKey(), "D3");
  EXPECT_FALSE(grid->SelectKey("D9"));
  EXPECT_EQ(grid->CurrentRow(), 2);
  EXPECT_TRUE(grid->RemoveRow(2));  // the last row: the grid moves to the new last
  EXPECT_EQ(grid->CurrentKey(), "D2");
  grid->SetCurrentRow(0);
  EXPECT_TRUE(grid->RemoveRow(0));  // the row that takes its place
  EXPECT_EQ(grid->CurrentKey(), "D2");
  EXPECT_TRUE(grid->View()->selectionModel()->isRowSelected(0, {}));
  EXPECT_TRUE(grid->RemoveRow(0));
  EXPECT_EQ(grid->CurrentRow(), -1);
  EXPECT_EQ(grid->CurrentKey(), "");
  EXPECT_FALSE(grid->RemoveRow(0));
  EXPECT_TRUE(grid->IsOpen());
  ASSERT_FALSE(current.isEmpty());
  EXPECT_EQ(current.last().at(0).toInt(), -1);
}

TEST_F(ListGridTest, TitleClickReportsTheFieldAndTheMarkerStaysWithThePage) {
  grid->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
  grid->SetSortMarker("f_date", Qt::DescendingOrder);
  QHeaderView* h = grid->View()->horizontalHeader();
  EXPECT_TRUE(h->isSortIndicatorShown());
  EXPECT_EQ(h->sortIndicatorSection(), 1);

  QSignalSpy titles(grid.get(), &ListGrid::TitleClicked);
  const QPoint dateTitle(h->sectionViewportPosition(1) + 20, h->height() / 2);
  QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, dateTitle);
  ASSERT_EQ(titles.count(), 1);
  EXPECT_EQ(titles.at(0).at(0).toString(), "f_date");
  // The header alone does not flip the marker; the page does after reloading.
  // Qt draws its ascending arrow pointing down, so the grid hands it the other order
  // to point the arrow up for ascending.
  EXPECT_EQ(grid->SortOrder(), Qt::DescendingOrder);
  EXPECT_EQ(h->sortIndicatorOrder(), Qt::AscendingOrder);
  EXPECT_EQ(h->sortIndicatorSection(), 1);
  grid->SetSortMarker("f_date", Qt::AscendingOrder);
  EXPECT_EQ(grid->SortOrder(), Qt::AscendingOrder);
  EXPECT_EQ(h->sortIndicatorOrder(), Qt::DescendingOrder);
  grid->SetSortMarker("f_nothere", Qt::AscendingOrder);
  EXPECT_FALSE(h->isSortIndicatorShown());
}

TEST_F(ListGridTest, DoubleClickAndKeysReachThePage) {
  grid->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
  QSignalSpy doubles(grid.get(), &ListGrid::RowDoubleClicked);
  QSignalSpy keys(grid.get(), &ListGrid::KeyPressed);
  QTableView* v = grid->View();
  const QRect cell = v->visualRect(grid->Model().index(1, 2));
  QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, cell.center());
  ASSERT_EQ(doubles.count(), 1);
  EXPECT_EQ(doubles.at(0).at(0).toInt(), 1);
  EXPECT_EQ(grid->CurrentKey(), "D2");
  QTest::keyClick(v, Qt::Key_Delete);
  ASSERT_EQ(keys.count(), 1);
  EXPECT_EQ(keys.at(0).at(0).toInt(), int(Qt::Key_Delete));
  // Double click below the last row is no row.
  QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, QPoint(cell.center().x(), v->viewport()->height() - 3));
  EXPECT_EQ(doubles.count(), 1);
}

TEST_F(ListGridTest, FooterShowsSumsUnderTheirColumns) {
  grid->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
  EXPECT_TRUE(grid->FooterShown());
  EXPECT_EQ(grid->FooterText(2), "6.00");
  grid->ReplaceRow(0, {{"f_money", "1.255"}});
  EXPECT_EQ(grid->FooterText(2), "6.26");
  grid->SetCaption(2, "合计金额");
  EXPECT_EQ(grid->Model().headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "合计金额");
  EXPECT_EQ(grid->FooterText(2), "6.26");
  grid->grab();  // paints table and footer with a hidden and a moved column
  grid->MoveColumn(2, 0);
  grid->View()->horizontalScrollBar()->setValue(40);
  grid->grab();
}

TEST_F(ListGridTest, AFooterSumIsNeverCutFromItsLeadingDigits) {
  grid->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
  const int money = 2;
  grid->SetColumnWidth(money, 40);
  grid->SetRows({"f_id", "f_no", "f_money"}, {{"1", "D1", "16490368.7"}, {"2", "D2", "-0.5"}});
  const QString full = QStringLiteral("16490368.20");
  ASSERT_EQ(grid->FooterText(money), full);
  // A load whose sum does not fit widens the column to show it whole.
  EXPECT_EQ(grid->FooterShownText(money), full);
  EXPECT_GT(grid->ColumnWidth(money), 40);

  // Made narrow again by the user: the tail stays readable after a visible ellipsis,
  // never a shorter number that looks whole.
  grid->SetColumnWidth(money, 40);
  const QString shown = grid->FooterShownText(money);
  EXPECT_TRUE(shown.startsWith(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(full.endsWith(shown.mid(1))) << shown.toStdString();
  grid->grab();

  // The whole figure is the footer cell's tooltip.
  QWidget* footer = grid->Footer();
  const QHeaderView* h = grid->View()->horizontalHeader();
  const QPoint inCell(grid->View()->viewport()->mapTo(grid.get(), QPoint(h->sectionViewportPosition(money) + 5, 0)).x(),
                      footer->height() / 2);
  QHelpEvent tip(QEvent::ToolTip, inCell, footer->mapToGlobal(inCell));
  QApplication::sendEvent(footer, &tip);
  EXPECT_EQ(QToolTip::text(), full);
  QToolTip::hideText();
}

}  // namespace
