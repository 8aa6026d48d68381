#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <utility>
#include <new>
#include <stdexcept>

#include "prompt/prompt.h"
#include "gridpanel/dialog/cell_proper.h"
#include "gridpanel/dialog/component_editor.h"
#include "gridpanel/grid/grid_panel.h"
#include "gridpanel/layout/layout_file.h"
#include "gridpanel/text/event_guard.h"
#include "gridpanel/text/picture_cache.h"

using namespace gridpanel;

namespace {

void Mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::NoButton,
           Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent e(type, pos, w->mapToGlobal(pos), button, type == QEvent::MouseMove ? Qt::NoButton : button, mods);
  QApplication::sendEvent(w, &e);
}

// A form with a grid and an edit that one of its cells hosts; the text-base folder
// is a scratch folder with a picture in it.
struct GridForm : ::testing::Test {
  QTemporaryDir dir;
  QWidget form;
  TKXGridPanelComponent* grid = new TKXGridPanelComponent(&form);
  QLineEdit* edit = new QLineEdit(&form);
  ScriptedPrompt prompts;

  void SetUp() override {
    edit->setObjectName("Edit1");
    form.resize(400, 300);
    grid->setGeometry(10, 20, 250, 200);
    grid->SetTextBaseDir(dir.path());
    QImage pic(4, 4, QImage::Format_RGB32);
    pic.fill(Qt::green);
    pic.save(dir.filePath("pic.png"));
  }
  const TCell& Cell(int r, int c) { return grid->Model().cells.At(r, c); }
  TCell& MutableCell(int r, int c) { return grid->Model().cells.At(r, c); }
  QString LayoutPath() { return dir.filePath("KXGridPanelConfig.cfg"); }
};

TEST_F(GridForm, NewGridShowsFiveByFiveCellsWithGreyBordersAndABlackFrame) {
  grid->EnsureLaidOut();
  const GridModel& m = grid->Model();
  EXPECT_EQ(m.s.ColWidth, 50);
  EXPECT_EQ(m.s.RowHeight, 40);
  EXPECT_EQ(m.cells.Rows(), 6);
  EXPECT_EQ(m.cells.Cols(), 6);
  EXPECT_FALSE(Cell(0, 0).Visible);
  EXPECT_TRUE(Cell(4, 5).Visible);
  EXPECT_EQ(Cell(2, 3).x, 100);
  EXPECT_EQ(Cell(2, 3).y, 80);
  const QImage& bmp = grid->Bitmap();
  EXPECT_EQ(bmp.pixelColor(100, 60), QColor(0xC0, 0xC0, 0xC0));  // a column border inside
  EXPECT_EQ(bmp.pixelColor(1, 100), QColor(Qt::black));           // the frame
}

TEST_F(GridForm, MergesHideCoveredCellsAndStopAtTheEdge) {
  grid->SetLines({"|a|b|c|", "|-|-|-|", "|<COLMERGE=2>m|x|y|", "|<ROWMERGE=9>r|<COLMERGE=7><ROWMERGE=2>big|z|"});
  ASSERT_EQ(grid->RowCount(), 3);
  ASSERT_EQ(grid->ColCount(), 3);
  const int cw = grid->Model().s.ColWidth, rh = grid->Model().s.RowHeight;
  EXPECT_EQ(Cell(1, 1).Width, 2 * cw);
  EXPECT_FALSE(Cell(1, 2).Visible);
  EXPECT_TRUE(Cell(1, 3).Visible);
  // Past the last row and column the span ends at the grid's edge.
  EXPECT_EQ(Cell(2, 1).Height, rh);
  EXPECT_EQ(Cell(2, 2).Width, 2 * cw);
  EXPECT_FALSE(Cell(2, 3).Visible);
  EXPECT_EQ(Cell(2, 2).Height, rh);
}

TEST_F(GridForm, ZeroColumnsAndHugeCountsDoNotBreakTheGrid) {
  grid->SetColCount(0);
  grid->EnsureLaidOut();
  EXPECT_EQ(grid->Model().cells.Cols(), 1);  // the hidden column only
  grid->SetColCount(100000);
  grid->SetRowCount(3);
  EXPECT_EQ(grid->ColCount(), 500);
  grid->EnsureLaidOut();
  EXPECT_EQ(grid->Model().cells.Cols(), 501);
}

TEST_F(GridForm, EmbeddedControlsAreFoundByNameAndPlacedOverTheirCell) {
  auto* inner = new TKXGridPanelComponent(&form);
  inner->setObjectName("KXGridPanelComponent2");
  auto* innerEdit = new QLineEdit(inner);
  innerEdit->setObjectName("InnerEdit");
  EXPECT_EQ(grid->FindCellControl("edit1"), edit);
  EXPECT_EQ(grid->FindCellControl("INNEREDIT"), innerEdit);
  EXPECT_EQ(grid->FindCellControl("nothing"), nullptr);
  EXPECT_TRUE(grid->CollectControlNames().contains("InnerEdit"));
  EXPECT_FALSE(grid->CollectControlNames().contains("KXGridPanelComponent2"));

  grid->SetLines({"|a|b|", "|-|-|", "|<COMPNAME=edit1>|[IMG]pic.png|"});
  const TCell& host = Cell(1, 1);
  const QRect cellRect(grid->x() + host.x, grid->y() + host.y, host.Width, host.Height);
  EXPECT_TRUE(cellRect.contains(edit->geometry().center())) << cellRect.x() << "," << edit->geometry().x();
  EXPECT_EQ(edit->width(), host.Width - 2 * grid->Gap());
  EXPECT_FALSE(edit->hasFrame());
  // The picture cell shows the picture.
  const TCell& pic = Cell(1, 2);
  EXPECT_EQ(grid->Bitmap().pixelColor(pic.x + pic.Width / 2, pic.y + pic.Height / 2), QColor(Qt::green));

  // Focus colours on entering, the edit's own colours back on leaving.
  grid->SetEditFocusColor(0x00FFFF);
  const QColor before = edit->palette().color(QPalette::Base);
  QFocusEvent in(QEvent::FocusIn);
  QApplication::sendEvent(edit, &in);
  EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(Qt::yellow));
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(edit, &out);
  EXPECT_EQ(edit->palette().color(QPalette::Base), before);
}

TEST_F(GridForm, DraggingAColumnBorderMovesItInOneRowOrWithShiftInAll) {
  grid->EnsureLaidOut();
  const int border = Cell(0, 2).x;
  auto drag = [&](int row, int dx, Qt::KeyboardModifiers mods) {
    const QPoint start(Cell(row, 2).x, Cell(row, 1).y + 20);
    Mouse(grid, QEvent::MouseMove, start);
    Mouse(grid, QEvent::MouseButtonPress, start, Qt::LeftButton);
    Mouse(grid, QEvent::MouseButtonRelease, start + QPoint(dx, 0), Qt::LeftButton, mods);
  };
  drag(1, 10, Qt::NoModifier);
  EXPECT_EQ(Cell(1, 1).Width, 60);
  EXPECT_EQ(Cell(1, 2).Width, 40);
  EXPECT_EQ(Cell(1, 2).x, border + 10);
  EXPECT_EQ(Cell(0, 1).Width, 50);

  drag(0, -10, Qt::ShiftModifier);
  EXPECT_EQ(Cell(0, 1).Width, 40);
  EXPECT_EQ(Cell(3, 1).Width, 40);

  // Past the neighbour's far edge the border stops one pixel short of it.
  drag(2, 500, Qt::NoModifier);
  EXPECT_EQ(Cell(2, 2).Width, 1);
  EXPECT_EQ(Cell(2, 1).Width, 99);

  grid->SetColSizing(false);
  const int w = Cell(4, 1).Width;
  drag(4, 10, Qt::NoModifier);
  EXPECT_EQ(Cell(4, 1).Width, w);
}

TEST_F(GridForm, PopupMenuNeedsRunEditAndPasteFollowsCopy) {
  grid->EnsureLaidOut();
  QMenu* menu = grid->PopupMenu();
  QStringList captions;
  for (QAction* a : menu->actions()) captions << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(captions, (QStringList{"复制(&C)", "粘贴(&P)", "-", "清除单元格内容", "-", "设置单元格", "-", "保存单元格设置"}));
  QAction* copy = menu->actions()[0];
  QAction* paste = menu->actions()[1];
  EXPECT_FALSE(paste->isEnabled());
  copy->trigger();
  EXPECT_EQ(prompts.Messages(), QStringList{"不允许运行编辑！"});
  EXPECT_FALSE(paste->isEnabled());

  grid->SetRunEdit(true);
  MutableCell(1, 1).str = "copied";
  MutableCell(1, 1).ColMerge = 2;
  grid->SetCurrentCell(1, 1);
  copy->trigger();
  EXPECT_TRUE(paste->isEnabled());
  grid->SetCurrentCell(3, 2);
  paste->trigger();
  EXPECT_EQ(Cell(3, 2).str, "copied");
  EXPECT_EQ(Cell(3, 2).ColMerge, 2);
  EXPECT_EQ(Cell(3, 2).y, 120);  // the position stays the cell's own

  menu->actions()[3]->trigger();  // clear
  EXPECT_EQ(Cell(3, 2).str, "");
  EXPECT_EQ(Cell(3, 2).Color, kWhite);
  EXPECT_EQ(Cell(3, 2).ColMerge, 2);

  menu->actions()[7]->trigger();  // save
  EXPECT_TRUE(QFile::exists(LayoutPath()));
}

TEST_F(GridForm, LayoutFileOutsideTheFolderIsRefused) {
  grid->SetConfigFileName("../elsewhere.cfg");
  grid->SetRunEdit(true);
  grid->EnsureLaidOut();
  grid->PopupMenu()->actions()[7]->trigger();
  ASSERT_EQ(prompts.Messages().size(), 1);
  EXPECT_TRUE(prompts.Messages()[0].startsWith("布局文件名无效"));
  EXPECT_FALSE(QFile::exists(QDir(dir.path()).absoluteFilePath("../elsewhere.cfg")));
}

// Runs f on the modal cell dialog once it is shown.
void WhenDialogOpens(std::function<void(TKXCellProper&)> f) {
  QTimer::singleShot(0, [f] {
    auto* d = qobject_cast<TKXCellProper*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    f(*d);
  });
}

TEST_F(GridForm, CellDialogWritesBackOnOkAndSavesTheLayout) {
  grid->SetLines({"|名称|图片|输入|", "|:-|:-:|-:|", "|<#>粗体<C2>红</C>|[IMG]pic.png|<COMPNAME=Edit1>|"});
  grid->SetRunEdit(true);
  grid->SetCurrentCell(1, 1);
  MutableCell(1, 1).Align = 0;
  WhenDialogOpens([](TKXCellProper& d) {
    EXPECT_EQ(d.CbxHAlign->currentText(), "文本居中");  // an unset alignment opens centred
    d.StringGrid1Click(1, 0);
    d.CellTextEdit->setText("新文字");
    d.ColMerge->setText("2");
    d.EditFontSize->setText("500");
    EXPECT_EQ(d.EditFontSize->text(), "409");
    d.LbxFontStyle->setCurrentRow(2);  // preview only
    d.BtnOk->click();
  });
  grid->PopupMenu()->actions()[5]->trigger();
  EXPECT_EQ(Cell(1, 1).str, "新文字");
  EXPECT_EQ(Cell(1, 1).Align, 2);
  EXPECT_EQ(Cell(1, 1).FontSize, 409);
  EXPECT_EQ(Cell(1, 1).FontStyle, 0);
  EXPECT_EQ(Cell(1, 1).Width, 2 * grid->Model().s.ColWidth);
  EXPECT_FALSE(Cell(1, 2).Visible);
  EXPECT_TRUE(prompts.Messages().isEmpty()) << prompts.Messages().join("; ").toStdString();

  // A second grid of the same name reads the saved layout back.
  QWidget other;
  auto* again = new TKXGridPanelComponent(&other);
  again->resize(250, 200);
  again->SetTextBaseDir(dir.path());
  again->EnsureLaidOut();
  EXPECT_EQ(again->RowCount(), 2);
  EXPECT_EQ(again->Model().cells.At(1, 1).str, "新文字");
  EXPECT_EQ(again->Model().cells.At(1, 3).ComponentName, "Edit1");
}

// The dialog offers the form's controls only, never itself while it is open, and
// its size box reads sizes as the markup does: whole decimal numbers.
TEST_F(GridForm, CellDialogOffersTheFormsControlsAndReadsSizesAsTheMarkup) {
  grid->EnsureLaidOut();
  grid->SetRunEdit(true);
  grid->SetCurrentCell(0, 1);
  QStringList offered;
  QString typedSize;
  bool dialogFound = true;
  WhenDialogOpens([&](TKXCellProper& d) {
    for (int i = 0; i < d.ComboBox1->count(); ++i) offered << d.ComboBox1->itemText(i);
    dialogFound = grid->FindCellControl("KXCellProper") != nullptr;
    d.StringGrid1Click(0, 0);
    d.EditFontSize->clear();
    QTest::keyClicks(d.EditFontSize, "$1#2");
    typedSize = d.EditFontSize->text();
    d.BtnOk->click();
  });
  grid->PopupMenu()->actions()[5]->trigger();
  EXPECT_EQ(offered, QStringList({"Edit1"}));
  EXPECT_FALSE(dialogFound);
  EXPECT_EQ(typedSize, "12");
  EXPECT_EQ(Cell(0, 1).FontSize, 12);
  EXPECT_EQ(ParseCellFormat("<FONTSIZE=$10>x").FontSize, 0);  // "$" is no hexadecimal prefix
}

// A layout file that cannot be read is reported once, and again only after it
// changed; the grid keeps its cells meanwhile.
TEST_F(GridForm, BrokenLayoutFileIsReportedOncePerVersion) {
  grid->SetLines({"|a|b|", "|-|-|", "|1|2|"});
  const CellArray before = grid->Model().cells;
  auto write = [&](const QByteArray& text) {
    QFile f(LayoutPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  };
  auto repaintAndSetUp = [&] {
    for (int i = 0; i < 3; ++i) {
      grid->SetLines(grid->Lines());
      grid->repaint();
      QCoreApplication::processEvents();
    }
  };
  grid->SetRunEdit(true);  // a setting made since the cells were set up stays
  form.show();
  write("{\"ConfigName\":");
  repaintAndSetUp();
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_TRUE(prompts.shown[0].text.startsWith("KXGridPanelConfig.cfg：")) << prompts.shown[0].text.toStdString();
  EXPECT_EQ(grid->Model().cells, before);
  write("{\"ConfigName\": [");
  repaintAndSetUp();
  EXPECT_EQ(prompts.shown.size(), 2u);
  EXPECT_EQ(grid->Model().cells, before);
  EXPECT_TRUE(grid->RunEdit());
}
// When the layout file breaks, the grid keeps the cells it has, edits made since its
// last setup included, and the next save writes those; a count changed since stays.
TEST_F(GridForm, EditsSurviveABrokenLayoutFileAndAreWhatTheNextSaveWrites) {
  for (const QStringList& lines : {QStringList(), QStringList({"|a|b|", "|-|-|", "|1|2|"})}) {
    SCOPED_TRACE(lines.join("").toStdString());
    QFile::remove(LayoutPath());
    grid->SetLines(lines);
    grid->EnsureLaidOut();
    MutableCell(0, 1).str = "改过";
    grid->ApplyDialogChanges();  // as the cell dialog's OK: lays out and saves
    QFile f(LayoutPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("{\"ConfigName\": [");
    f.close();
    grid->SetLines(lines);  // a setup that meets the broken file
    grid->EnsureLaidOut();
    EXPECT_EQ(Cell(0, 1).str, "改过");
    grid->SaveLayout();
    GridModel saved;
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_TRUE(ReadLayoutText(f.readAll().toStdString(), saved));
    f.close();
    EXPECT_EQ(saved.cells.At(0, 1).str, "改过");
  }

  grid->SetLines({});
  QFile f(LayoutPath());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("not json");
  f.close();
  grid->SetRowCount(3);
  grid->EnsureLaidOut();
  EXPECT_EQ(grid->RowCount(), 3);
  EXPECT_EQ(Cell(2, 1).Height, grid->Model().s.RowHeight);
  EXPECT_GT(Cell(2, 1).Height, 0);
}

TEST_F(GridForm, CellDialogCancelChangesNothing) {
  bool formModified = false;
  grid->EnsureLaidOut();
  grid->SetRunEdit(true);
  grid->SetCurrentCell(0, 1);
  const CellArray before = grid->Model().cells;
  WhenDialogOpens([](TKXCellProper& d) {
    d.StringGrid1Click(0, 0);
    d.CellTextEdit->setText("not kept");
    d.Button2Click();
    d.BtnCancel->click();
  });
  grid->PopupMenu()->actions()[5]->trigger();
  EXPECT_EQ(grid->Model().cells, before);
  WhenDialogOpens([](TKXCellProper& d) { d.BtnCancel->click(); });
  TKXGridPanelComponentEditor::ExecuteVerb(0, *grid, [&] { formModified = true; });
  EXPECT_FALSE(formModified);
  EXPECT_FALSE(QFile::exists(LayoutPath()));
}

TEST_F(GridForm, NewTableInTheDialogGivesEmptyCellsAndRewritesTheFile) {
  grid->EnsureLaidOut();
  bool modified = false;
  QObject::connect(grid, &TKXGridPanelComponent::Modified, [&] { modified = true; });
  WhenDialogOpens([](TKXCellProper& d) {
    EXPECT_EQ(d.CurrentRow(), 0);  // design time opens on the first shown cell
    EXPECT_EQ(d.CurrentCol(), 0);
    d.RowEdit->setText("3");
    d.ColEdit->setText("4");
    d.Button1Click();
    d.BtnOk->click();
  });
  bool formModified = false;
  EXPECT_EQ(TKXGridPanelComponentEditor::GetVerbCount(), 1);
  EXPECT_EQ(TKXGridPanelComponentEditor::GetVerb(0), "KXGridPanelComponent Editor");
  EXPECT_EQ(TKXGridPanelComponentEditor::GetVerb(1), "");
  TKXGridPanelComponentEditor::ExecuteVerb(0, *grid, [&] { formModified = true; });
  EXPECT_TRUE(formModified);
  EXPECT_TRUE(modified);
  EXPECT_EQ(grid->RowCount(), 3);
  EXPECT_EQ(grid->ColCount(), 4);
  EXPECT_EQ(Cell(2, 4).str, "");
  EXPECT_TRUE(Cell(2, 4).Visible);
  EXPECT_TRUE(QFile::exists(LayoutPath()));
}

}  // namespace

namespace {

struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// Painting lays the grid out; it must not ask for yet another paint each time.
TEST_F(GridForm, ShownGridSettlesAfterPainting) {
  PaintCounter counter;
  grid->installEventFilter(&counter);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints >= 1 && grid->LaidOut(); }, 5000));
  // Whatever the paints asked for is delivered now; it must not go on.
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  EXPECT_LE(counter.paints, 3);
}

}  // namespace

namespace {

TEST_F(GridForm, DraggingTheRightBorderOfAMergedCell) {
  grid->SetLines({"|a|b|c|", "|-|-|-|", "|<COLMERGE=2>m|x|y|"});
  const int cw = grid->Model().s.ColWidth;
  ASSERT_EQ(Cell(1, 3).x, 2 * cw);
  const QPoint start(2 * cw, Cell(1, 1).y + 10);
  Mouse(grid, QEvent::MouseMove, start);
  Mouse(grid, QEvent::MouseButtonPress, start, Qt::LeftButton);
  Mouse(grid, QEvent::MouseButtonRelease, start + QPoint(10, 0), Qt::LeftButton);
  EXPECT_EQ(Cell(1, 1).Width, 2 * cw + 10);
  EXPECT_EQ(Cell(1, 3).Width, cw - 10);
  EXPECT_EQ(Cell(1, 3).x, 2 * cw + 10);
  EXPECT_EQ(Cell(0, 1).Width, cw);  // the header row keeps its border
}

}  // namespace

namespace {

// A picture cell's file is decoded once and drawn from memory until the file changes
// (its size, its time, or another file or content under the same size and time); a
// missing file is remembered as missing until it appears.
TEST_F(GridForm, PictureCellsRedrawFromMemoryUntilTheFileChanges) {
  // A bitmap file has the same size whatever its colours.
  const QString path = dir.filePath("cell.bmp");
  auto save = [&](Qt::GlobalColor colour) {
    QImage pic(4, 4, QImage::Format_RGB32);
    pic.fill(colour);
    ASSERT_TRUE(pic.save(path));
  };
  auto centre = [&] {
    grid->EnsureLaidOut();
    const TCell& c = Cell(1, 1);
    return grid->Bitmap().pixelColor(c.x + c.Width / 2, c.y + c.Height / 2);
  };
  save(Qt::red);
  grid->EnsureLaidOut();
  MutableCell(1, 1).DispType = kDispImage;
  MutableCell(1, 1).str = "cell.bmp";
  EXPECT_EQ(centre(), QColor(Qt::red));

  // Another picture of the same size put back under the same time ("cp -p", an
  // unzip): read again, since its change time moved. The system keeps change times at
  // its clock's coarse tick; no user writes within one tick of the last write, so the
  // test waits that tick out first.
  const QDateTime stamp = QFileInfo(path).lastModified();
  auto changed = [](const QString& p) {
    struct stat st {};
    ::stat(QFile::encodeName(p).constData(), &st);
    return std::pair(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
  };
  for (const auto before = changed(path);;) {
    QFile probe(dir.filePath("tick"));
    ASSERT_TRUE(probe.open(QIODevice::WriteOnly));
    probe.close();
    const bool later = changed(probe.fileName()) > before;
    ASSERT_TRUE(probe.remove());
    if (later) break;
  }
  save(Qt::blue);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
  file.close();
  EXPECT_EQ(centre(), QColor(Qt::blue));
  // A new time alone: the same picture, from memory or read again.
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(stamp.addSecs(5), QFileDevice::FileModificationTime));
  file.close();
  EXPECT_EQ(centre(), QColor(Qt::blue));

  // Gone: the cell names the file instead; back again: drawn again.
  ASSERT_TRUE(QFile::remove(path));
  EXPECT_NE(centre(), QColor(Qt::blue));
  save(Qt::green);
  EXPECT_EQ(centre(), QColor(Qt::green));
}

}  // namespace

namespace {

// A picture cell keeps its picture at the size the cell draws it (in the bitmap's
// pixels), made again when the cell's size changes; the grids of a process share the
// pictures, so a second grid showing the same cell decodes nothing.
TEST_F(GridForm, PictureCellsKeepThePictureAtTheCellsSize) {
  QImage photo(640, 480, QImage::Format_RGB32);
  photo.fill(Qt::cyan);
  const QString path = dir.filePath("photo.png");
  ASSERT_TRUE(photo.save(path));
  const gridpanel_detail::PictureStore& store = gridpanel_detail::PictureStore::Process();
  auto drawnSize = [](TKXGridPanelComponent& g) {
    const GridModel& m = g.Model();
    const TCell& c = m.cells.At(1, 1);
    const int pad = c.Gap ? c.Gap : m.s.Gap;
    const qreal dpr = g.Bitmap().devicePixelRatio();
    return QSize(int(((c.Width ? c.Width : m.s.ColWidth) - 2 * pad) * dpr),
                 int(((c.Height ? c.Height : m.s.RowHeight) - 2 * pad) * dpr));
  };
  auto showPhoto = [&](TKXGridPanelComponent& g) {
    g.SetTextBaseDir(dir.path());
    g.EnsureLaidOut();
    g.Model().cells.At(1, 1).DispType = kDispImage;
    g.Model().cells.At(1, 1).str = "photo.png";
    g.EnsureLaidOut();
    const TCell& c = g.Model().cells.At(1, 1);
    EXPECT_EQ(g.Bitmap().pixelColor(c.x + c.Width / 2, c.y + c.Height / 2), QColor(Qt::cyan));
  };
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  showPhoto(*grid);
  const QSize small = drawnSize(*grid);
  ASSERT_LT(small.width(), 640);
  EXPECT_EQ(store.SizesOf(path), std::vector<QSize>{small});

  const std::uint64_t decodes = store.Decodes();
  TKXGridPanelComponent other(&form);
  other.setGeometry(grid->geometry());
  showPhoto(other);
  EXPECT_EQ(store.Decodes(), decodes);

  grid->resize(390, 270);
  grid->EnsureLaidOut();
  const QSize larger = drawnSize(*grid);
  ASSERT_NE(larger, small);
  const std::vector<QSize> kept = store.SizesOf(path);
  EXPECT_NE(std::find(kept.begin(), kept.end(), larger), kept.end());
  EXPECT_EQ(store.Decodes(), decodes + 1);
}

// A text cell drawn once and then changed is drawn as a grid that never saw the old
// value draws it: text, font, size, style and width each count, and so does the name
// of a missing picture.
TEST_F(GridForm, ChangedTextCellsDrawAsNew) {
  struct Change {
    const char* what;
    std::function<void(TCell&)> apply;
    std::function<void(TCell&)> from = nullptr;
  };
  auto missingPicture = [](TCell& c) {
    c.DispType = kDispImage;
    c.str = QStringLiteral("gone.png");
  };
  const Change changes[] = {
      {"text", [](TCell& c) { c.str = QStringLiteral("国家WW"); }},
      {"text with tags", [](TCell& c) { c.str = QStringLiteral("<C3>红</C>W"); }},
      {"font", [](TCell& c) { c.FontName = QStringLiteral("DejaVu Serif"); }},
      {"size", [](TCell& c) { c.FontSize = 16; }},
      {"style", [](TCell& c) { c.FontStyle = 1; }},
      {"width", [](TCell& c) { c.Width = 12; }},
      {"text to a missing picture", missingPicture},
      {"missing picture's name", [](TCell& c) { c.str = QStringLiteral("WWW.png"); }, missingPicture},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    auto start = [&](TCell& c) {
      c.str = QStringLiteral("WWWW");
      c.FontColor = 0;
      if (change.from) change.from(c);
    };
    TKXGridPanelComponent drawn(&form), fresh(&form);
    for (TKXGridPanelComponent* g : {&drawn, &fresh}) {
      g->setGeometry(0, 0, 250, 200);
      g->SetTextBaseDir(dir.path());
      g->EnsureLaidOut();
    }
    start(drawn.Model().cells.At(1, 1));
    drawn.EnsureLaidOut();
    const QImage before = drawn.Bitmap().copy();
    change.apply(drawn.Model().cells.At(1, 1));
    drawn.EnsureLaidOut();
    start(fresh.Model().cells.At(1, 1));
    change.apply(fresh.Model().cells.At(1, 1));
    fresh.EnsureLaidOut();
    EXPECT_NE(drawn.Bitmap(), before);
    EXPECT_EQ(drawn.Bitmap(), fresh.Bitmap());
  }
}

}  // namespace

namespace {

// The cell dialog, at run time and at design time, on a text-base folder that cannot
// be written: "确定" says why in Chinese, the grid keeps what the dialog wrote, and
// the next save, once the folder is there, writes it. Nothing is thrown to the caller.
TEST_F(GridForm, CellDialogOnAFolderThatCannotBeWrittenSaysWhyAndKeepsTheEdits) {
  const struct {
    const char* what;
    std::function<bool(TKXGridPanelComponent&)> open;
  } openers[] = {
      {"EditCellDialog", [](TKXGridPanelComponent& g) { return g.EditCellDialog(); }},
      {"DesignCellDialog", [](TKXGridPanelComponent& g) { return DesignCellDialog(g); }},
  };
  for (const auto& opener : openers) {
    SCOPED_TRACE(opener.what);
    prompts.shown.clear();
    const QString folder = dir.filePath(QString("gone-") + opener.what);
    grid->SetTextBaseDir(folder);
    grid->EnsureLaidOut();
    grid->SetCurrentCell(0, 1);
    WhenDialogOpens([](TKXCellProper& d) {
      d.StringGrid1Click(0, 0);
      d.CellTextEdit->setText("留下");
      d.BtnOk->click();
    });
    bool accepted = false;
    EXPECT_NO_THROW(accepted = opener.open(*grid));
    EXPECT_TRUE(accepted);
    EXPECT_EQ(Cell(0, 1).str, "留下");
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, "保存单元格设置失败：" + folder + "/KXGridPanelConfig.cfg：文件夹“" + folder + "”不存在");
    EXPECT_EQ(prompts.shown[0].icon, Prompt::Icon::Error);

    ASSERT_TRUE(QDir().mkpath(folder));
    grid->SaveLayout();
    GridModel saved;
    QFile f(folder + "/KXGridPanelConfig.cfg");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_TRUE(ReadLayoutText(f.readAll().toStdString(), saved));
    EXPECT_EQ(saved.cells.At(0, 1).str, "留下");
  }
}

// A text set through the model is held to the width the layout file keeps when the
// grid first draws it (a megabyte of tags took seconds to fit), and the cell is drawn
// as one given the held text.
TEST_F(GridForm, TextsSetInCodeAreHeldToTheirWidthsWhenFirstDrawn) {
  const QString tags = QString("<C2>").repeated(1 << 18);  // 1 MB
  const QString plain(1 << 20, QChar('W'));
  const QString chinese(1 << 18, QChar(0x56FD));
  struct Case {
    const char* what;
    std::function<void(TCell&, bool held)> set;
  };
  const Case cases[] = {
      {"1 MB of tags", [&](TCell& c, bool held) { c.str = held ? tags.left(255) : tags; }},
      {"1 MB of letters", [&](TCell& c, bool held) { c.str = held ? plain.left(255) : plain; }},
      {"Chinese", [&](TCell& c, bool held) { c.str = held ? chinese.left(85) : chinese; }},
      {"font name",
       [&](TCell& c, bool held) {
         c.str = "字";
         c.FontName = held ? plain.left(20) : plain;
       }},
      {"picture name",
       [&](TCell& c, bool held) {
         c.DispType = kDispImage;
         c.str = held ? plain.left(255) : plain + ".png";
       }},
      {"control name",
       [&](TCell& c, bool held) {
         c.DispType = kDispControl;
         c.ComponentName = held ? plain.left(64) : plain;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TKXGridPanelComponent drawn(&form), given(&form);
    for (TKXGridPanelComponent* g : {&drawn, &given}) {
      g->setGeometry(0, 0, 250, 200);
      g->SetTextBaseDir(dir.path());
      g->EnsureLaidOut();
    }
    c.set(drawn.Model().cells.At(1, 1), false);
    c.set(given.Model().cells.At(1, 1), true);
    drawn.EnsureLaidOut();
    given.EnsureLaidOut();
    EXPECT_EQ(drawn.Model().cells.At(1, 1), given.Model().cells.At(1, 1));
    EXPECT_EQ(drawn.Bitmap(), given.Bitmap());
  }
}

}  // namespace

namespace {

// What a slot or event of the component tells of an exception: its own Chinese
// message, and for anything else (the runtime's English) the component's words.
TEST(EventGuard, OnlyTheComponentsOwnMessagesAreShown) {
  ScriptedPrompt prompts;
  const struct {
    std::function<void()> fails;
    QString said;
  } cases[] = {
      {[] { throw std::runtime_error("布局文件过大"); }, "布局文件过大"},
      {[] { throw std::out_of_range("cell outside the grid"); }, "发生意外错误，操作没有完成"},
      {[] { throw std::bad_alloc(); }, "内存不足，操作没有完成"},
      {[] { throw 42; }, "未知错误"},
  };
  for (const auto& c : cases) {
    prompts.shown.clear();
    EXPECT_FALSE(GuardedSlot(c.fails));
    ASSERT_EQ(prompts.Messages(), QStringList{c.said});
  }
}

}  // namespace
