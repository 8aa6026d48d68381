/*
 * Checks the UI scaling helpers against worked numbers: font fitting and half-to-even rounding,
 * ScaleForm on a sample form scaled up and back, configured font heights, single font steps and
 * the ScaleAwareWidget hooks. Each widget keeps a design geometry, so repeated ScaleForm calls
 * scale from that design rather than from the last result. A FormBase embedded in another form is
 * left out of its host's pass.
 */
#include "core/ui/scaling.h"

#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/startup/startup.h"
#include "core/ui/form_base.h"

namespace {

// The expected values follow one rule: the size stays unless it exceeds the height and k
// characters of it exceed the width, and then it becomes the height times 0.9, rounded. For
// example, 33 against 30 x 129 with k 4 gives 132 > 129, so the result is 30 x 0.9 = 27, while 32
// gives 128, which fits, so it stays.
TEST(FontFit, ExamplesOfTheMainWindowAndTheLogin) {
  struct Case {
    int fontsize, h, w, k, expected;
  };
  const Case cases[] = {
      // main window: label "常用操作" 30 x 129, k = 4
      {33, 30, 129, 4, 27},
      {40, 30, 129, 4, 27},
      {32, 30, 129, 4, 32},
      {28, 30, 129, 4, 28},
      // login: label 30 x 348, k = 16
      {31, 30, 348, 16, 27},
      {32, 30, 348, 16, 27},
      {30, 30, 348, 16, 30},  // not greater than the height
      {21, 20, 348, 16, 21},  // 16 x 21 = 336 fits the width
  };
  for (const Case& c : cases)
    EXPECT_EQ(FitFontSize(c.fontsize, c.h, c.w, c.k), c.expected) << c.fontsize << " " << c.w << " k" << c.k;

  // The widget overload reads height 30 and width 129 from the label's geometry, giving the same
  // 27 as the first case.
  QLabel label;
  label.setGeometry(0, 0, 129, 30);
  EXPECT_EQ(FitFontSize(33, &label, 4), 27);
}

// ScaleRound sends exact halves to the even neighbour, so 2.5 goes down and 3.5 goes up;
// FitFontSize rounds the same way, with 25 x 0.9 = 22.5 giving 22.
TEST(FontFit, RoundingIsHalvesToEven) {
  EXPECT_EQ(ScaleRound(2.5), 2);
  EXPECT_EQ(ScaleRound(3.5), 4);
  EXPECT_EQ(ScaleRound(-0.5), 0);
  EXPECT_EQ(ScaledFontHeight(5, 0.5), 2);  // 2.5
  EXPECT_EQ(ScaledFontHeight(28, 1.2), 34);
  EXPECT_EQ(FitFontSize(40, 25, 10, 1), 22);  // 22.5
}

// A form like the program's: absolute controls on the body, a nested panel, a layout
// with a fixed-size button, a grid, and a page hosted inside.
struct Fixture {
  FormBase form;
  QLabel* label;
  QLineEdit* edit;
  QComboBox* combo;
  QFrame* panel;
  QLineEdit* nested;
  QToolButton* tool;
  QPushButton* styled;
  QPushButton* fixedInLayout;
  QTableView* grid;
  QStandardItemModel model{2, 3};
  QTabWidget* tabs;
  QLabel* onTab;
  QFrame* host;
  FormBase* page;
  QPushButton* pageButton;

  // Geometries are set before any scaling, so they are the design values the tests compare against
  // after ScaleForm.
  Fixture() {
    form.resize(861, 532);
    QWidget* b = form.body();
    label = new QLabel(QStringLiteral("标签"), b);
    label->setGeometry(10, 10, 125, 5);
    edit = new QLineEdit(b);
    edit->setGeometry(20, 30, 200, 30);
    combo = new QComboBox(b);
    combo->setGeometry(20, 70, 150, 36);
    combo->addItems({QStringLiteral("一"), QStringLiteral("二")});
    panel = new QFrame(b);
    panel->setGeometry(300, 20, 211, 117);
    nested = new QLineEdit(panel);
    nested->setGeometry(7, 9, 101, 33);
    tool = new QToolButton(panel);
    tool->setGeometry(7, 50, 41, 41);
    styled = new QPushButton(QStringLiteral("保存"), b);
    // The property marks the button for the styled-button font, which the font test expects at 0.7
    // of the configured height.
    styled->setProperty("tarvexStyledButton", true);
    styled->setGeometry(20, 120, 90, 35);

    auto* row = new QFrame(b);
    row->setGeometry(20, 170, 400, 60);
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(5, 5, 5, 5);
    lay->setSpacing(7);
    fixedInLayout = new QPushButton(QStringLiteral("确定"), row);
    // A fixed size inside a layout lives in the minimum and maximum size, so the scale test checks
    // those, not the geometry the layout assigns.
    fixedInLayout->setFixedSize(100, 40);
    lay->addWidget(fixedInLayout);

    grid = new QTableView(b);
    grid->setGeometry(20, 240, 500, 200);
    grid->setModel(&model);
    grid->verticalHeader()->setDefaultSectionSize(30);
    // Interactive mode keeps the three section widths as given, so their scaled values can be
    // checked exactly.
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->resizeSection(0, 100);
    grid->horizontalHeader()->resizeSection(1, 50);
    grid->horizontalHeader()->resizeSection(2, 80);

    tabs = new QTabWidget(b);
    tabs->setGeometry(540, 240, 300, 200);
    // Scaling writes this design tab size into the tab bar's style sheet, 100 x 30 becoming width
    // 120 and height 36 at 1.2.
    tabs->setProperty("tarvexTabSize", QSize(100, 30));
    auto* tabPage = new QWidget;
    onTab = new QLabel(QStringLiteral("页"), tabPage);
    onTab->setGeometry(10, 15, 60, 25);
    tabs->addTab(tabPage, QStringLiteral("基本"));

    host = new QFrame(b);
    host->setGeometry(540, 20, 300, 200);
    page = new FormBase;
    pageButton = new QPushButton(page->body());
    pageButton->setGeometry(5, 5, 50, 20);
    // The page is a FormBase of its own embedded in host; the tests expect the outer form's
    // scaling and font passes to leave its button alone.
    page->embedIn(host);
  }

  // The return-to-design loop compares this list index by index with the geometries recorded
  // before scaling, so its order must stay fixed.
  std::vector<QWidget*> Absolute() const { return {label, edit, combo, panel, nested, tool, styled, grid, tabs, onTab, host}; }
};

// Builds settings for a factor and configured font height with a fixed family name, which the font
// test checks on every widget.
ScaleSettings At(double bei, int fontsize = 28) {
  ScaleSettings s;
  s.bei = bei;
  s.fontsize = fontsize;
  s.font = QStringLiteral("微软雅黑");
  return s;
}

TEST(ScaleForm, EnlargingAndShrinkingReturnsToTheDesign) {
  Fixture f;
  std::vector<QRect> design;
  for (QWidget* w : f.Absolute()) design.push_back(w->geometry());
  const QRect pageButtonBefore = f.pageButton->geometry();

  // Each number is the design value times 1.2, rounded: 861 x 1.2 = 1033.2 gives 1033, 33 x 1.2 =
  // 39.6 gives 40, and section widths 100, 50, 80 become 120, 60, 96.
  ScaleForm(&f.form, At(1.2), nullptr);
  EXPECT_EQ(f.form.size(), QSize(1033, 638));
  EXPECT_EQ(f.label->geometry(), QRect(12, 12, 150, 6));
  EXPECT_EQ(f.combo->height(), 43);
  EXPECT_EQ(ComboItemHeight(f.combo), 37);
  EXPECT_EQ(f.combo->view()->sizeHintForRow(0), 37);
  EXPECT_EQ(f.nested->geometry(), QRect(8, 11, 121, 40));
  EXPECT_EQ(f.fixedInLayout->minimumSize(), QSize(120, 48));
  EXPECT_EQ(f.fixedInLayout->maximumSize(), QSize(120, 48));
  EXPECT_EQ(f.fixedInLayout->parentWidget()->layout()->contentsMargins(), QMargins(6, 6, 6, 6));
  EXPECT_EQ(f.form.titlePanel()->maximumHeight(), 55);  // 46 x 1.2
  EXPECT_EQ(f.grid->verticalHeader()->defaultSectionSize(), 36);
  EXPECT_EQ(f.grid->horizontalHeader()->sectionSize(0), 120);
  EXPECT_EQ(f.grid->horizontalHeader()->sectionSize(1), 60);
  EXPECT_EQ(f.grid->horizontalHeader()->sectionSize(2), 96);
  EXPECT_EQ(f.onTab->geometry(), QRect(12, 18, 72, 30));
  EXPECT_TRUE(f.tabs->tabBar()->styleSheet().contains(QStringLiteral("height: 36px; width: 120px;")));
  // The hosted page is a form of its own: left as it was.
  EXPECT_EQ(f.pageButton->geometry(), pageButtonBefore);
  // No design geometry was recorded for the page button, showing the pass never visited it.
  EXPECT_FALSE(DesignGeometry(f.pageButton).isValid());

  // Any road of factors ends at the design once the factor is 1.0 again.
  for (double bei : {0.8, 1.1, 0.6, 1.0}) ScaleForm(&f.form, At(bei), nullptr);
  EXPECT_EQ(f.form.size(), QSize(861, 532));
  for (size_t i = 0; i < design.size(); ++i) EXPECT_EQ(f.Absolute()[i]->geometry(), design[i]) << i;
  EXPECT_EQ(f.fixedInLayout->minimumSize(), QSize(100, 40));
  EXPECT_EQ(f.form.titlePanel()->maximumHeight(), 46);
  EXPECT_EQ(f.grid->verticalHeader()->defaultSectionSize(), 30);
  EXPECT_EQ(f.grid->horizontalHeader()->sectionSize(0), 100);
  EXPECT_EQ(f.grid->horizontalHeader()->sectionSize(1), 50);
  EXPECT_EQ(f.grid->horizontalHeader()->sectionSize(2), 80);
}

TEST(ScaleForm, FontsTakeTheConfiguredNameAndHeight) {
  Fixture f;
  // The page gets height 20 first, so a later 20 on its button proves the outer pass skipped it.
  ScaleForm(f.page, At(1.0, 20), nullptr);  // as its own creation does
  ScaleForm(&f.form, At(1.0, 28), nullptr);
  for (QWidget* w : std::vector<QWidget*>{&f.form, f.label, f.edit, f.combo, f.nested, f.tool, f.grid,
                                          f.grid->horizontalHeader()}) {
    EXPECT_EQ(FontPixelHeight(w), 28) << w->metaObject()->className();
    EXPECT_EQ(w->font().family(), QStringLiteral("微软雅黑"));
  }
  EXPECT_EQ(FontPixelHeight(f.styled), 20);                 // round(28 x 0.7) = round(19.6)
  EXPECT_EQ(FontPixelHeight(f.form.titleLabel()), 31);      // title label fsz + 3
  EXPECT_EQ(FontPixelHeight(f.pageButton), 20);  // the hosted page is not touched

  ScaleForm(&f.form, At(1.2, 28), nullptr);
  // At 1.2 the configured 28 scales to 33.6, rounded to 34, and the styled button takes 0.7 of
  // that scaled height.
  EXPECT_EQ(FontPixelHeight(f.edit), 34);  // round(33.6)
  EXPECT_EQ(FontPixelHeight(f.styled), 24);  // round(34 x 0.7) = round(23.8)
}

// A configured height is the line the text occupies, as the forms were designed:
// four characters of height 28 fit a 110-pixel column.
TEST(FontHeight, IsTheCellHeightOfTheInstalledChineseFont) {
  // The check allows one pixel between the asked height and the metrics' line height for each
  // family.
  InstallFontSubstitutions();
  for (const char* family : {"WenQuanYi Micro Hei", "Segoe UI"}) {
    for (int height : {20, 26, 28, 34}) {
      QFont font(QString::fromUtf8(family));
      SetFontHeight(font, height);
      const QFontMetrics fm(font);
      EXPECT_NEAR(fm.height(), height, 1) << family << " " << height;
      if (height == 28) {
        EXPECT_LE(fm.horizontalAdvance(QStringLiteral("入库单价")), 110);
      }
    }
  }
  QFont tiny(QStringLiteral("WenQuanYi Micro Hei"));
  // A height of 0 still yields a pixel size of at least 1.
  SetFontHeight(tiny, 0);
  EXPECT_GE(tiny.pixelSize(), 1);

  // The height asked for is what the widget reports, also where two heights share a
  // pixel size, so steps of one never get stuck.
  QLabel label;
  // Every integer from 20 to 40 must read back unchanged, even where two heights map to the same
  // pixel size.
  for (int height = 20; height <= 40; ++height) {
    SetFontHeight(&label, height, QStringLiteral("Segoe UI"));
    EXPECT_EQ(FontPixelHeight(&label), height);
  }
  // A font set behind the setter's back reports what it draws.
  QFont other = label.font();
  // Setting five pixels more directly, bypassing the setter, makes FontPixelHeight fall back to
  // the metrics of the font in use.
  other.setPixelSize(label.font().pixelSize() + 5);
  label.setFont(other);
  EXPECT_EQ(FontPixelHeight(&label), QFontMetrics(other).height());
}

// After +1 the form, edits and grid header move from 28 to 29, while labels, tool buttons and grid
// bodies move by 2 to 30.
TEST(ChangeFontSize, LabelsGridBodiesAndToolButtonsMoveTwiceTheStep) {
  Fixture f;
  ScaleForm(&f.form, At(1.0, 28), nullptr);
  ChangeFontSize(&f.form, +1, QStringLiteral("微软雅黑"));
  EXPECT_EQ(FontPixelHeight(&f.form), 29);
  EXPECT_EQ(FontPixelHeight(f.label), 30);
  EXPECT_EQ(FontPixelHeight(f.tool), 30);
  EXPECT_EQ(FontPixelHeight(f.grid), 30);
  EXPECT_EQ(FontPixelHeight(f.grid->horizontalHeader()), 29);
  EXPECT_EQ(FontPixelHeight(f.edit), 29);
  EXPECT_EQ(FontPixelHeight(f.nested), 29);
  EXPECT_EQ(FontPixelHeight(f.combo), 29);

  ChangeFontSize(&f.form, -1, QStringLiteral("微软雅黑"));
  ChangeFontSize(&f.form, -1, QStringLiteral("微软雅黑"));
  // Two steps of -1 from there: label 30 - 4 = 26, edit 29 - 2 = 27.
  EXPECT_EQ(FontPixelHeight(f.label), 26);
  EXPECT_EQ(FontPixelHeight(f.edit), 27);
  // Sizes are untouched by a font step.
  EXPECT_EQ(f.label->geometry(), QRect(10, 10, 125, 5));
}

TEST(ScaleForm, WidgetsPlacedAfterScalingKeepTheirGivenDesign) {
  Fixture f;
  ScaleForm(&f.form, At(1.2), nullptr);
  auto* late = new QLabel(f.form.body());
  // A widget added after scaling gets its design here, so the next pass scales that rectangle: 10,
  // 20, 100, 30 at 1.5 gives 15, 30, 150, 45.
  SetDesignGeometry(late, QRect(10, 20, 100, 30));
  ScaleForm(&f.form, At(1.5), nullptr);
  EXPECT_EQ(late->geometry(), QRect(15, 30, 150, 45));
}

// Own compound widgets size their inner parts through the hooks.
class AwarePanel : public QWidget, public ScaleAwareWidget {
 public:
  using QWidget::QWidget;
  // The hooks only record what they receive, so the test can read the font size passed and the sum
  // of the steps.
  int fsz = 0, steps = 0;
  void ApplyScale(const ScaleSettings&, int f) override { fsz = f; }
  void ApplyFontStep(int delta) override { steps += delta; }
};

TEST(ScaleForm, OwnCompoundWidgetsGetTheHooks) {
  Fixture f;
  auto* aware = new AwarePanel(f.panel);
  ScaleForm(&f.form, At(1.5, 20), nullptr);
  // ApplyScale receives the scaled font height, 20 x 1.5 = 30, and ApplyFontStep receives the
  // step's delta unchanged.
  EXPECT_EQ(aware->fsz, 30);
  ChangeFontSize(&f.form, -1, QStringLiteral("微软雅黑"));
  EXPECT_EQ(aware->steps, -1);
}

}  // namespace
