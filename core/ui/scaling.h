#pragma once
#include <QRect>
#include <QString>

class QComboBox;
class QFont;
class QWidget;

// The program scales its own windows: forms are built at their design pixel geometry
// (120 pixels per inch) and ScaleForm multiplies sizes by the interface factor
// `Tsysmain.bei` and sets every font to the configured name and height.
//
// A font HEIGHT, wherever the program configures one, is the font's cell height
// (ascent + descent, what QFontMetrics::height() measures), not its em size: the forms
// were designed with fonts whose given height is the line they occupy, so a caption of
// four characters fits a 110-pixel column at height 28. SetFontHeight picks the pixel
// size whose cell comes closest to the height; the height asked for is remembered on
// the widget, so steps of one and scaling back and forth work in those heights even
// where two heights share one pixel size.
//
// Geometry is always derived from the DESIGN geometry, which a widget stores (as
// dynamic properties) the first time it is scaled. So scaling to any factor and back
// to 1.0 restores the design rectangles exactly, however often it happens.
// A widget placed or moved by code after its form was first scaled should hand its
// design geometry to SetDesignGeometry(), or be placed before the form is scaled.
//
// Which widgets are walked: every child widget of the form, nested ones included, in
// creation order, except windows of their own (menus, dialogs) and child widgets that
// are forms themselves (property kFormMarker): a page hosted in the main window was
// scaled by its own creation and is not scaled again with the window around it.
// The walk does not descend into the inner parts of compound controls (views, combo
// boxes, spin and date edits, buttons, labels, line edits, tab bars, sliders): those
// are laid out by the control. A widget with the dynamic property
// "tarvexScaleChildren" = false is scaled itself but its children are left alone.
//
// Widgets placed by a layout keep their place in the layout; their fixed, minimum and
// maximum sizes and the layouts' margins and spacing are scaled instead.
//
// Control kinds of the forms and the Qt widgets that stand for them (first match wins):
//   data grid              QTableView: row height (vertical default section size) and
//                          a fixed header height x bei; body and header fonts := fsz;
//                          column widths x bei, unless the grid's tool tip names a
//                          section of "gridset.ini" holding "(Default)"
//   styled button          QPushButton with property "tarvexStyledButton" = true
//                          (its look comes from a style sheet or palette): font := round(fsz x 0.7)
//   extended combo box     QComboBox with property "tarvexComboEx" = true: item height := fsz + 3
//   combo box              QComboBox: item height := scaled height - 6
//   edit/date with button  QDateTimeEdit, QAbstractSpinBox: size and font only, the
//                          drop-down button follows the style
//   page control           QTabWidget: when it has property "tarvexTabSize" (QSize, the
//                          design tab size) the tabs get that size x bei; otherwise they
//                          follow the font
//   speed button           QToolButton: font := fsz (like every widget)
//   link label             QLabel: font := fsz (like every widget)
//   gradient title label   QLabel with property kTitleLabelMarker: font := fsz + 3
//   menu bar and other own compound widgets: implement ScaleAwareWidget
// Qt gives every widget a font, so every walked widget gets the configured font.

// Round as the program means it: halves to even.
int ScaleRound(double v);

struct ScaleSettings {
  double bei = 1.0;
  int fontsize = 28;  // font height in pixels
  QString font = QStringLiteral("Segoe UI");
};

// fsz := Round(fontsize x bei).
int ScaledFontHeight(int fontsize, double bei);

// Font-fit rule of the main window and the login: when fontsize is greater than the
// reference label's height and k x fontsize is greater than its width, the font height
// becomes Round(label height x 0.9); otherwise it stays.
int FitFontSize(int fontsize, int labelHeight, int labelWidth, int k);
// Same with the label's current size (the label keeps its design size, no auto-size).
int FitFontSize(int fontsize, const QWidget* label, int k);

// Scales form with the settings s and centres it over centreOver (nullptr: the form's
// screen). Never throws.
void ScaleForm(QWidget* form, const ScaleSettings& s, QWidget* centreOver);

// Shrinks window to fit inside area (never below its minimum size) and centres it
// there; a window that is still larger keeps its title bar and left edge inside the
// area, where they can be reached to drag or close it.
void PlaceInside(QWidget* window, const QRect& area);

// Changes the text sizes of form by delta: labels, grid bodies and tool buttons by
// twice the step, every other widget and grid headers by the step, in the font
// fontName (`Tsysmain.font`). Never throws.
void ChangeFontSize(QWidget* form, int delta, const QString& fontName);

// Stored design geometry of w (invalid when w was never scaled).
QRect DesignGeometry(const QWidget* w);
// Sets w's design geometry; the next ScaleForm places w at designRect x bei.
void SetDesignGeometry(QWidget* w, const QRect& designRect);

// Pixel (em) size whose cell height is closest to `height` for f's family, weight
// and style (the smaller one on a tie, so designed slots keep their text); never
// below 1. Cached per family and height.
int PixelSizeForHeight(const QFont& f, int height);
// f's size := PixelSizeForHeight(f, height).
void SetFontHeight(QFont& f, int height);
// Sets w's font to the given height (and family when not empty) and remembers the
// height, which FontPixelHeight then returns.
void SetFontHeight(QWidget* w, int height, const QString& family = QString());
// Cell height of f as drawn.
int FontHeight(const QFont& f);

// Font height of w as the program set it with SetFontHeight; for a font set any other
// way (or changed since), its cell height as drawn.
int FontPixelHeight(const QWidget* w);

// Item height the scaler gave a combo box's list (0 before it was scaled).
int ComboItemHeight(const QComboBox* combo);

// Own compound widgets (the main window's menu bar, the list grid with its footer...)
// implement this to size their inner parts; called after the generic treatment.
class ScaleAwareWidget {
 public:
  virtual ~ScaleAwareWidget() = default;
  // fsz is the scaled font height.
  virtual void ApplyScale(const ScaleSettings& s, int fsz) = 0;
  virtual void ApplyFontStep(int delta) { (void)delta; }
};
