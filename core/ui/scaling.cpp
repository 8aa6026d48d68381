/*
 * Scales a form and its child widgets by a factor from design values stored as dynamic properties
 * the first time each widget, layout or grid is met, so scaling again starts from the design
 * instead of compounding. Walk visits the children the scaler handles, parents first. ScaleOne
 * sets each one's min and max, its geometry when nothing else places it, layout margins and
 * spacing, font height, and the extras of grids, combo boxes, tab widgets and title labels. Font
 * heights are cell heights in pixels; PixelSizeForHeight finds the pixel size that gives them,
 * cached per resolved face. ChangeFontSize steps fonts by a delta without touching geometry.
 */
#include "core/ui/scaling.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QFocusFrame>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QFormLayout>
#include <QGridLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMutex>
#include <QMutexLocker>
#include <QProgressBar>
#include <QPushButton>
#include <QRubberBand>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QSizeGrip>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "core/settings/inifile.h"
#include "core/ui/form_base.h"
#include "platform/program_dir.h"

namespace {

constexpr const char* kDesignRect = "tarvexDesignRect";
constexpr const char* kDesignMin = "tarvexDesignMin";
constexpr const char* kDesignMax = "tarvexDesignMax";
constexpr const char* kDesignMargins = "tarvexDesignMargins";
constexpr const char* kDesignSpacing = "tarvexDesignSpacing";
constexpr const char* kDesignRowHeight = "tarvexDesignRowHeight";
constexpr const char* kDesignHeaderHeight = "tarvexDesignHeaderHeight";
constexpr const char* kDesignColumns = "tarvexDesignColumns";
constexpr const char* kColumnsBei = "tarvexColumnsBei";
constexpr const char* kItemHeight = "tarvexItemHeight";

// Rounds to the nearest integer, ties to even under the default rounding mode: 15 at 1.5 is 22.5,
// which gives 22.
int Mul(int v, double bei) { return ScaleRound(v * bei); }

QRect ScaleRect(const QRect& r, double bei) {
  return QRect(Mul(r.x(), bei), Mul(r.y(), bei), Mul(r.width(), bei), Mul(r.height(), bei));
}

// Walk neither visits nor enters widgets carrying this marker.
bool IsForm(const QWidget* w) { return w->property(kFormMarker).toBool(); }

bool IsLeaf(const QWidget* w) {
  // A widget that sets this property to false is scaled itself, but Walk does not descend into its
  // children.
  const QVariant v = w->property("tarvexScaleChildren");
  if (v.isValid() && !v.toBool()) return true;
  // A scroll area is also a QAbstractScrollArea, so it is excluded first; Walk then reaches its
  // content widget through the branch below.
  if (qobject_cast<const QScrollArea*>(w)) return false;
  // Walk does not descend into these; their own internal child widgets are left as Qt made them.
  return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QAbstractButton*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QLineEdit*>(w) || qobject_cast<const QLabel*>(w) ||
         qobject_cast<const QTabBar*>(w) || qobject_cast<const QProgressBar*>(w) ||
         qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QMenuBar*>(w) ||
         qobject_cast<const QMenu*>(w) || qobject_cast<const QCalendarWidget*>(w) ||
         qobject_cast<const QSizeGrip*>(w) || qobject_cast<const QSplitterHandle*>(w) ||
         qobject_cast<const QRubberBand*>(w) || qobject_cast<const QFocusFrame*>(w);
}

// Containers that place their children themselves.
bool PlacesChildren(const QWidget* w) {
  // Children of these containers are reported as managed, so ScaleOne never sets their geometry.
  return qobject_cast<const QSplitter*>(w) || qobject_cast<const QMainWindow*>(w) ||
         qobject_cast<const QToolBar*>(w) || qobject_cast<const QStatusBar*>(w) ||
         qobject_cast<const QDockWidget*>(w) || qobject_cast<const QToolBox*>(w);
}

// Recurses into nested layouts, so a widget in a sub-layout counts as laid out by its parent
// widget.
void CollectLayoutWidgets(const QLayout* l, QSet<const QWidget*>& out) {
  if (!l) return;
  for (int i = 0; i < l->count(); ++i) {
    QLayoutItem* it = l->itemAt(i);
    if (!it) continue;
    if (QWidget* w = it->widget()) out.insert(w);
    if (QLayout* sub = it->layout()) CollectLayoutWidgets(sub, out);
  }
}

// Visits every child widget of root that the scaler handles, parents before children,
// in creation order. managed: the widget's place is given by a layout or its container.
using Visitor = std::function<void(QWidget* w, bool managed)>;

void Walk(QWidget* parent, const Visitor& visit) {
  std::vector<std::pair<QWidget*, bool>> kids;
  // Pages of tab and stacked widgets are taken through the container's own list and count as
  // managed, since the container sizes them.
  if (auto* tabs = qobject_cast<QTabWidget*>(parent)) {
    for (int i = 0; i < tabs->count(); ++i) kids.emplace_back(tabs->widget(i), true);
  } else if (auto* stack = qobject_cast<QStackedWidget*>(parent)) {
    for (int i = 0; i < stack->count(); ++i) kids.emplace_back(stack->widget(i), true);
  } else if (auto* sa = qobject_cast<QScrollArea*>(parent)) {
    // The content is managed only when the area resizes it; otherwise its design geometry is
    // scaled like a free child's.
    if (sa->widget()) kids.emplace_back(sa->widget(), sa->widgetResizable());
  } else {
    QSet<const QWidget*> inLayout;
    CollectLayoutWidgets(parent->layout(), inLayout);
    const bool placed = PlacesChildren(parent);
    for (QObject* o : parent->children()) {
      auto* c = qobject_cast<QWidget*>(o);
      if (!c) continue;
      // A child in no layout of parent and not under a placing container keeps an absolute
      // position, which ScaleOne scales from its design rect.
      kids.emplace_back(c, placed || inLayout.contains(c));
    }
  }
  for (auto [c, managed] : kids) {
    // Top-level windows and marked forms are skipped together with everything under them.
    if (!c || c->isWindow() || IsForm(c)) continue;
    visit(c, managed);
    if (!IsLeaf(c)) Walk(c, visit);
  }
}

void ScaleMinMax(QWidget* w, double bei) {
  // Captured once, so every later call scales from the original limits.
  if (!w->property(kDesignMin).isValid()) {
    w->setProperty(kDesignMin, w->minimumSize());
    w->setProperty(kDesignMax, w->maximumSize());
  }
  const QSize mn = w->property(kDesignMin).toSize();
  const QSize mx = w->property(kDesignMax).toSize();
  // QWIDGETSIZE_MAX means no maximum and stays unscaled.
  auto scaleMax = [bei](int v) { return v >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : Mul(v, bei); };
  // Lift the maximum before the minimum so that a fixed size can grow and shrink.
  w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  // Example: a design fixed at 100 by 40 gets minimum and maximum 150 by 60 at 1.5.
  w->setMinimumSize(Mul(mn.width(), bei), Mul(mn.height(), bei));
  w->setMaximumSize(scaleMax(mx.width()), scaleMax(mx.height()));
}

void ScaleLayout(QLayout* l, double bei) {
  if (!l) return;
  // Margins and both spacings are captured once; grid and form layouts keep separate horizontal
  // and vertical spacing.
  if (!l->property(kDesignMargins).isValid()) {
    const QMargins m = l->contentsMargins();
    l->setProperty(kDesignMargins, QVariantList{m.left(), m.top(), m.right(), m.bottom()});
    int h = -1, v = -1;
    if (auto* g = qobject_cast<QGridLayout*>(l)) {
      h = g->horizontalSpacing();
      v = g->verticalSpacing();
    } else if (auto* f = qobject_cast<QFormLayout*>(l)) {
      h = f->horizontalSpacing();
      v = f->verticalSpacing();
    } else {
      // Other layouts have a single spacing, stored twice so the list always has two entries.
      h = v = l->spacing();
    }
    l->setProperty(kDesignSpacing, QVariantList{h, v});
  }
  const QVariantList m = l->property(kDesignMargins).toList();
  l->setContentsMargins(Mul(m[0].toInt(), bei), Mul(m[1].toInt(), bei), Mul(m[2].toInt(), bei),
                        Mul(m[3].toInt(), bei));
  // A negative spacing means "the style's": left to the style.
  const QVariantList sp = l->property(kDesignSpacing).toList();
  const int h = sp[0].toInt(), v = sp[1].toInt();
  if (auto* g = qobject_cast<QGridLayout*>(l)) {
    if (h >= 0) g->setHorizontalSpacing(Mul(h, bei));
    if (v >= 0) g->setVerticalSpacing(Mul(v, bei));
  } else if (auto* f = qobject_cast<QFormLayout*>(l)) {
    if (h >= 0) f->setHorizontalSpacing(Mul(h, bei));
    if (v >= 0) f->setVerticalSpacing(Mul(v, bei));
  } else if (h >= 0) {
    l->setSpacing(Mul(h, bei));
  }
  for (int i = 0; i < l->count(); ++i) {
    // Only sub-layouts are recursed here; the widgets they hold are scaled through Walk.
    if (QLayoutItem* it = l->itemAt(i); it && it->layout()) ScaleLayout(it->layout(), bei);
  }
}

// A delegate that forces every row to height when height is positive; combo boxes use it for their
// pop-up items.
class FixedHeightDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  int height = 0;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    if (height > 0) s.setHeight(height);
    return s;
  }
};

void SetComboItemHeight(QComboBox* c, int h) {
  // A delegate set by an earlier scaling is reused, so repeated scaling does not stack new ones;
  // any other delegate is replaced.
  auto* d = dynamic_cast<FixedHeightDelegate*>(c->itemDelegate());
  if (!d) {
    d = new FixedHeightDelegate(c);
    c->setItemDelegate(d);
  }
  d->height = h;
  // Stored so ComboItemHeight can report it.
  c->setProperty(kItemHeight, h);
}

// A grid keeps its column widths when "gridset.ini" has "(Default)" in the section its
// tool tip names (no grid of the program sets one, so in practice widths are scaled).
bool GridKeepsWidths(const QTableView* t) {
  // The tool tip is read as the section name; a grid without one scales its widths.
  const QString section = t->toolTip();
  if (section.isEmpty()) return false;
  const QString path = platform::ProgramDir() + QStringLiteral("/gridset.ini");
  if (!QFile::exists(path)) return false;
  IniFile ini(path);
  return ini.ValueExists(section, QStringLiteral("(Default)"));
}

// Read before the grid's fonts change: a larger font would raise the headers' own
// minimum section sizes and clip what is read back.
void CaptureGridDesign(QTableView* t) {
  QHeaderView* vh = t->verticalHeader();
  QHeaderView* hh = t->horizontalHeader();
  // Captured once, before fonts change.
  if (!t->property(kDesignRowHeight).isValid()) t->setProperty(kDesignRowHeight, vh->defaultSectionSize());
  // A title row of fixed height scales; otherwise it follows its font.
  if (!t->property(kDesignHeaderHeight).isValid())
    t->setProperty(kDesignHeaderHeight,
                   hh->minimumHeight() == hh->maximumHeight() ? hh->maximumHeight() : -1);
  const int n = hh->count();
  // Recaptured when the column count differs from the stored list, for example when columns are
  // loaded after the first scaling.
  if (t->property(kDesignColumns).toList().size() != n) {
    // Columns built since the last scaling: their widths stand at the last factor.
    const QVariant lb = t->property(kColumnsBei);
    const double lastBei = lb.isValid() && lb.toDouble() > 0 ? lb.toDouble() : 1.0;
    QVariantList design;
    for (int i = 0; i < n; ++i)
      design << (hh->isSectionHidden(i) ? -1 : ScaleRound(hh->sectionSize(i) / lastBei));
    t->setProperty(kDesignColumns, design);
  }
}

void ScaleGrid(QTableView* t, const ScaleSettings& s, int fsz) {
  QHeaderView* vh = t->verticalHeader();
  QHeaderView* hh = t->horizontalHeader();
  SetFontHeight(hh, fsz, s.font);
  SetFontHeight(vh, fsz, s.font);
  // The headers derive a minimum section size from their font; the scaled design
  // sizes hold over it, as they do in the design.
  const int row = Mul(t->property(kDesignRowHeight).toInt(), s.bei);
  // The font may have raised the minimum above the scaled row; it is lowered to the row. Example:
  // minimum 30, design row 20 at 1.2 gives a row and minimum of 24.
  vh->setMinimumSectionSize(std::max(1, std::min(vh->minimumSectionSize(), row)));
  vh->setDefaultSectionSize(row);
  // Only a title row captured as fixed height is resized.
  if (const int dh = t->property(kDesignHeaderHeight).toInt(); dh > 0) hh->setFixedHeight(Mul(dh, s.bei));

  // Only column widths are skipped; the fonts and heights above are already set.
  if (GridKeepsWidths(t)) return;
  const QVariantList design = t->property(kDesignColumns).toList();
  // The minimum section size drops to the smallest scaled design width, so a narrow column can be
  // set below the font-based minimum.
  int smallest = hh->minimumSectionSize();
  for (const QVariant& v : design)
    if (v.toInt() > 0) smallest = std::min(smallest, Mul(v.toInt(), s.bei));
  hh->setMinimumSectionSize(std::max(1, smallest));
  for (int i = 0; i < design.size() && i < hh->count(); ++i) {
    const int w = design[i].toInt();
    // Columns stored as -1 or 0 keep the size they have.
    if (w > 0) hh->resizeSection(i, Mul(w, s.bei));
  }
  // Remembered so columns built later can be divided back to design widths in CaptureGridDesign.
  t->setProperty(kColumnsBei, s.bei);
}

int ScaledHeightOf(QWidget* w, bool managed, double bei) {
  // A managed widget's height is estimated as the larger of its minimum height and size hint,
  // since the layout sets the real one.
  if (!managed) return Mul(DesignGeometry(w).height(), bei);
  return std::max(w->minimumHeight(), w->sizeHint().height());
}

void ScaleOne(QWidget* w, bool managed, const ScaleSettings& s, int fsz) {
  // The design rect is captured once, before anything below changes the geometry.
  if (!w->property(kDesignRect).isValid()) w->setProperty(kDesignRect, w->geometry());
  // Captured before SetFontHeight below, as CaptureGridDesign requires.
  if (auto* t = qobject_cast<QTableView*>(w)) CaptureGridDesign(t);
  ScaleMinMax(w, s.bei);
  // Only widgets no layout or container places are moved and resized.
  if (!managed) w->setGeometry(ScaleRect(DesignGeometry(w), s.bei));
  ScaleLayout(w->layout(), s.bei);
  // Every visited widget gets the scaled font height in the settings' family; the branches below
  // adjust some kinds.
  SetFontHeight(w, fsz, s.font);

  if (auto* t = qobject_cast<QTableView*>(w)) {
    ScaleGrid(t, s, fsz);
  } else if (auto* b = qobject_cast<QPushButton*>(w); b && b->property("tarvexStyledButton").toBool()) {
    // Styled buttons get 70% of the scaled height: 30 gives 21.
    SetFontHeight(b, ScaleRound(fsz * 0.7), s.font);
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    // Combos with this property get items 3 px taller than the font height; others get items 6 px
    // below their scaled height, so a 40 px combo gets 34.
    if (c->property("tarvexComboEx").toBool())
      SetComboItemHeight(c, fsz + 3);
    else
      SetComboItemHeight(c, ScaledHeightOf(c, managed, s.bei) - 6);
  } else if (auto* tw = qobject_cast<QTabWidget*>(w)) {
    const QSize ts = tw->property("tarvexTabSize").toSize();
    // Only the dimensions given go into the style sheet: a design tab height of 30 at 1.5 gives
    // "QTabBar::tab { height: 45px; }".
    if (ts.height() > 0 || ts.width() > 0) {
      QString css = QStringLiteral("QTabBar::tab {");
      if (ts.height() > 0) css += QStringLiteral(" height: %1px;").arg(Mul(ts.height(), s.bei));
      if (ts.width() > 0) css += QStringLiteral(" width: %1px;").arg(Mul(ts.width(), s.bei));
      tw->tabBar()->setStyleSheet(css + QStringLiteral(" }"));
    }
  } else if (auto* l = qobject_cast<QLabel*>(w); l && l->property(kTitleLabelMarker).toBool()) {
    // Title labels get a font 3 px taller than the rest.
    SetFontHeight(l, fsz + 3, s.font);
  }
  // Runs after the built-in steps, so the widget's own ApplyScale can override them.
  if (auto* aware = dynamic_cast<ScaleAwareWidget*>(w)) aware->ApplyScale(s, fsz);
}

}  // namespace

int ScaleRound(double v) { return static_cast<int>(std::nearbyint(v)); }

int ScaledFontHeight(int fontsize, double bei) { return ScaleRound(fontsize * bei); }

int FitFontSize(int fontsize, int labelHeight, int labelWidth, int k) {
  // Shrinks only when the font is taller than the label and k characters of it are wider. Example:
  // font 40, label 30 high and 100 wide, k 3 gives 120 > 100, so 27.
  if (fontsize > labelHeight && k * fontsize > labelWidth) return ScaleRound(labelHeight * 0.9);
  return fontsize;
}

int FitFontSize(int fontsize, const QWidget* label, int k) {
  if (!label) return fontsize;
  return FitFontSize(fontsize, label->height(), label->width(), k);
}

// An empty rect when no design rect was captured or w is null.
QRect DesignGeometry(const QWidget* w) { return w ? w->property(kDesignRect).toRect() : QRect(); }

void SetDesignGeometry(QWidget* w, const QRect& designRect) {
  // A rect set here before the first scaling is kept, since ScaleOne only captures one when the
  // property is missing.
  if (w) w->setProperty(kDesignRect, designRect);
}

namespace {

constexpr const char* kFontHeight = "tarvexFontHeight";
constexpr const char* kFontHeightPx = "tarvexFontHeightPx";

// Cell heights do not grow smoothly with the pixel size (ascent and descent are
// rounded apart), so the ratio only gives the neighbourhood; the metrics decide.
constexpr int kReferencePx = 100;

// One cache shared by all callers and guarded by the mutex: ratio per resolved face, and pixel per
// face and requested height.
struct HeightCache {
  QMutex mutex;
  QHash<QString, double> ratio;  // cell height / em, per resolved face
  QHash<QString, int> pixel;     // face + height -> pixel size
};

HeightCache& Cache() {
  // A function-local static, created on first use.
  static HeightCache c;
  return c;
}

int CellHeightAt(QFont f, int px) {
  f.setPixelSize(px);
  return QFontMetrics(f).height();
}

}  // namespace

int FontHeight(const QFont& f) { return QFontMetrics(f).height(); }

int PixelSizeForHeight(const QFont& font, int height) {
  // Heights below 1 are treated as 1.
  height = std::max(1, height);
  QFont f = font;
  // Measured at a fixed reference size, so the ratio and the face key do not depend on the
  // caller's current size.
  f.setPixelSize(kReferencePx);
  // The face as resolved (substitutions included), so one cache entry serves every
  // name that lands on the same face.
  const QFontInfo info(f);
  // Weight, style and stretch are part of the key, as they change the metrics of one family.
  const QString face = info.family() + QLatin1Char('/') + info.styleName() + QLatin1Char('/') +
                       QString::number(f.weight()) + QLatin1Char('/') + QString::number(int(f.style())) +
                       QLatin1Char('/') + QString::number(int(f.stretch()));
  HeightCache& c = Cache();
  const QString key = face + QLatin1Char('#') + QString::number(height);
  {
    QMutexLocker lock(&c.mutex);
    // The lock is held only around cache access; the metric work below runs unlocked.
    if (auto it = c.pixel.constFind(key); it != c.pixel.constEnd()) return *it;
  }
  double ratio = 0;
  {
    QMutexLocker lock(&c.mutex);
    ratio = c.ratio.value(face, 0.0);
  }
  if (ratio <= 0) {
    ratio = QFontMetricsF(f).height() / kReferencePx;
    // Outside 0.1 to 10 the ratio is replaced by 1.0, so the guess stays near the height itself.
    if (!(ratio > 0.1 && ratio < 10)) ratio = 1.0;  // a face without usable metrics
    QMutexLocker lock(&c.mutex);
    c.ratio.insert(face, ratio);
  }
  // Example: ratio 1.17 and height 26 give a guess of 22; sizes 20 to 24 are tried and the first
  // with the smallest difference, thus the smallest pixel size among ties, wins.
  const int guess = std::max(1, ScaleRound(height / ratio));
  int best = 0, bestDiff = 0;
  for (int px = std::max(1, guess - 2); px <= guess + 2; ++px) {
    const int diff = std::abs(CellHeightAt(f, px) - height);
    if (best == 0 || diff < bestDiff) {
      best = px;
      bestDiff = diff;
    }
  }
  QMutexLocker lock(&c.mutex);
  c.pixel.insert(key, best);
  return best;
}

void SetFontHeight(QFont& f, int height) { f.setPixelSize(PixelSizeForHeight(f, height)); }

void SetFontHeight(QWidget* w, int height, const QString& family) {
  if (!w) return;
  height = std::max(1, height);
  QFont f = w->font();
  if (!family.isEmpty()) f.setFamily(family);
  SetFontHeight(f, height);
  w->setFont(f);
  // Both the requested height and the resulting pixel size are kept, so FontPixelHeight can tell
  // whether the font changed since.
  w->setProperty(kFontHeight, height);
  w->setProperty(kFontHeightPx, f.pixelSize());
}

int FontPixelHeight(const QWidget* w) {
  if (!w) return 0;
  const QFont f = w->font();
  const QVariant h = w->property(kFontHeight);
  // A font changed since without the setter no longer has the remembered height.
  if (h.isValid() && f.pixelSize() == w->property(kFontHeightPx).toInt()) return h.toInt();
  // Otherwise the measured cell height of the current font.
  return FontHeight(f);
}

int ComboItemHeight(const QComboBox* combo) { return combo ? combo->property(kItemHeight).toInt() : 0; }

void ScaleForm(QWidget* form, const ScaleSettings& s, QWidget* centreOver) {
  if (!form) return;
  try {
    // Repaints are suspended during the many changes and the earlier state is restored at the end.
    const bool wasEnabled = form->updatesEnabled();
    form->setUpdatesEnabled(false);
    const int fsz = ScaledFontHeight(s.fontsize, s.bei);

    // The form's design rect keeps only its size, at the origin.
    if (!form->property(kDesignRect).isValid()) form->setProperty(kDesignRect, QRect(QPoint(), form->size()));
    ScaleMinMax(form, s.bei);
    if (form->isWindow()) {
      const QSize sz = ScaleRect(DesignGeometry(form), s.bei).size();
      form->resize(sz);
      QRect area;
      // centreOver is used only when it is visible and not the form itself; otherwise the form's
      // screen.
      if (centreOver && centreOver != form && centreOver->isVisible())
        area = centreOver->frameGeometry();
      else if (QScreen* scr = form->screen())
        area = scr->availableGeometry();
      if (area.isValid()) {
        QPoint pos = area.center() - QPoint(sz.width() / 2, sz.height() / 2);
        // A window larger than the screen keeps its title bar and left edge on it.
        if (QScreen* scr = form->screen()) {
          const QRect a = scr->availableGeometry();
          // Only the top-left is clamped: a 1200 px tall window centred on a 1040 px area would
          // start about 80 px above it, and its y is raised to the area's top.
          pos = QPoint(std::max(pos.x(), a.x()), std::max(pos.y(), a.y()));
        }
        form->move(pos);
      }
    }
    ScaleLayout(form->layout(), s.bei);
    SetFontHeight(form, fsz, s.font);

    // Children are scaled after the form's own size, layout and font; the form's ApplyScale runs
    // last.
    Walk(form, [&](QWidget* w, bool managed) { ScaleOne(w, managed, s, fsz); });
    if (auto* aware = dynamic_cast<ScaleAwareWidget*>(form)) aware->ApplyScale(s, fsz);
    form->setUpdatesEnabled(wasEnabled);
  } catch (...) {
    // Scaling is cosmetic: a window shown unscaled is better than none.
    form->setUpdatesEnabled(true);
  }
}

void PlaceInside(QWidget* window, const QRect& area) {
  if (!window || !area.isValid()) return;
  // Shrunk to the area but never below the minimum; the offsets are kept non-negative, so a window
  // larger than the area sits at its top-left corner.
  const QSize fit = window->size().boundedTo(area.size()).expandedTo(window->minimumSize());
  if (fit != window->size()) window->resize(fit);
  window->move(area.x() + std::max(0, (area.width() - window->width()) / 2),
               area.y() + std::max(0, (area.height() - window->height()) / 2));
}

void ChangeFontSize(QWidget* form, int delta, const QString& fontName) {
  if (!form) return;
  try {
    // Sizes are read before any is changed: a font set on a parent must not reach a
    // child that is then stepped again.
    std::vector<std::pair<QWidget*, int>> plan;
    std::vector<ScaleAwareWidget*> aware;
    // The form itself steps by delta.
    plan.emplace_back(form, FontPixelHeight(form) + delta);
    if (auto* a = dynamic_cast<ScaleAwareWidget*>(form)) aware.push_back(a);
    Walk(form, [&](QWidget* w, bool) {
      int step = delta;
      // Labels, tool buttons and grids step by twice the delta; a grid's headers step by delta.
      if (qobject_cast<QLabel*>(w) || qobject_cast<QToolButton*>(w)) step = 2 * delta;
      if (auto* t = qobject_cast<QTableView*>(w)) {
        step = 2 * delta;
        plan.emplace_back(t->horizontalHeader(), FontPixelHeight(t->horizontalHeader()) + delta);
        plan.emplace_back(t->verticalHeader(), FontPixelHeight(t->verticalHeader()) + delta);
      }
      plan.emplace_back(w, FontPixelHeight(w) + step);
      if (auto* a = dynamic_cast<ScaleAwareWidget*>(w)) aware.push_back(a);
    });
    // Children first, so their explicit fonts are in place before a parent changes.
    for (auto it = plan.rbegin(); it != plan.rend(); ++it) SetFontHeight(it->first, it->second, fontName);
    // Widgets' own font steps run after every font is set.
    for (ScaleAwareWidget* a : aware) a->ApplyFontStep(delta);
  } catch (...) {
  }
}
