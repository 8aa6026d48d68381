#pragma once
// TCustomText: shows the marked-up lines of Lines, wrapped to its width, with rules,
// pictures from the text-base folder, links, bookmarks and tables. It lays out and
// draws into an off-screen bitmap that its paint event copies to the screen; the
// grid panel derives from it and shares the bitmap, the cells and the drawing.
#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "gridpanel/grid/grid_model.h"
#include "gridpanel/markup/markup.h"

class QPainter;

namespace gridpanel_detail {
class PictureCache;
}

namespace gridpanel {

struct THyperLink {
  QString Target;
  QString Text;
  int Left = 0, Right = 0, Top = 0, Bottom = 0;
  int Line = -1;
};

struct TKXBookMark {
  QString Name;
  int Line = -1;
  int Left = 0, Right = 0, Top = 0, Bottom = 0;
};

// Font sizes the drawing accepts; sizes from texts and files are held to this.
inline constexpr int kMinFontSize = 1, kMaxFontSize = 409;

class TCustomText : public QWidget {
  Q_OBJECT
  // Published for the form designer and .ui files; colours as Qt colours.
  Q_PROPERTY(int LineSpacing READ LineSpacing WRITE SetLineSpacing)
  Q_PROPERTY(QStringList Lines READ Lines WRITE SetLines)
  Q_PROPERTY(int GapX READ GapX WRITE SetGapX)
  Q_PROPERTY(int GapY READ GapY WRITE SetGapY)
  Q_PROPERTY(QColor Color READ ColorValue WRITE SetColorValue)
  Q_PROPERTY(QString BackImageFile READ BackImageFile WRITE SetBackImageFile)
  Q_PROPERTY(bool ShowBackImage READ ShowBackImage WRITE SetShowBackImage)

 public:
  explicit TCustomText(QWidget* parent = nullptr);
  ~TCustomText() override;

  int LineSpacing() const { return lineSpacing_; }
  void SetLineSpacing(int v) { lineSpacing_ = v; }
  const QStringList& Lines() const { return lines_; }
  virtual void SetLines(const QStringList& lines);
  int GapX() const { return gapX_; }
  void SetGapX(int v) { gapX_ = v; }
  int GapY() const { return gapY_; }
  void SetGapY(int v) { gapY_ = v; }
  Colour Color() const { return color_; }
  void SetColor(Colour c);
  QColor ColorValue() const;
  void SetColorValue(const QColor& c);
  QString BackImageFile() const { return backImageFile_; }
  void SetBackImageFile(const QString& name);
  bool ShowBackImage() const { return showBackImage_; }
  void SetShowBackImage(bool show);
  // The folder of pictures and the layout file; the current folder unless set.
  QString TextBaseDir() const;
  void SetTextBaseDir(const QString& dir) { textBaseDir_ = dir; }
  // While a form is being designed the folder is the form file's, which the designer
  // knows and which changes when the form is saved under a name: source gives it, or
  // an empty text when there is none yet (the folder set above then serves).
  void SetTextBaseDirSource(std::function<QString()> source) { baseSource_ = std::move(source); }
  // Scroll position of the text, in pixels.
  int VerticalOffset() const { return verticalOffset_; }
  void SetVerticalOffset(int y);

  const std::vector<TLineType>& DisplayLines() const { return display_; }
  const std::vector<THyperLink>& Links() const { return links_; }
  const std::vector<TKXBookMark>& AngleMarks() const { return angleMarks_; }
  const std::vector<TKXBookMark>& BracketMarks() const { return bracketMarks_; }
  const std::vector<TTableSL>& Tables() const { return tables_; }
  int ContentHeight() const { return contentHeight_; }
  const CellArray& Cells() const { return grid_.cells; }
  const QImage& Bitmap() const { return bitmap_; }
  int HoveredLine() const { return hovered_; }
  bool IsLinkUnderMouse() const;
  int DefaultFontSize() const { return defaultSize_; }
  QString DefaultFontName() const { return defaultName_; }

  // Lays out and renders into the bitmap now.
  void Refresh();

  // Text widths and heights as the drawing measures them.
  static int TextWidth(const QFont& font, const QString& text);
  static int TextHeight(const QFont& font, const QString& text);
  QFont CanvasFont(int size, int style, const QString& family = {}) const;

 protected:
  bool LayoutLines();
  void RenderLines(int startY);
  int MeasureMarkedText(const QFont& font, const QString& text) const;
  // Draws with the painter's font and pen colour as the starting format.
  void DrawMarkedText(QPainter& p, int x, const QString& text, int y) const;
  // The glyphs that drawing text without inline tags in font draws, placed against
  // the point (x, top + the font's ascent) that such a drawing starts from: drawn from
  // these, a text is not shaped again.
  static QList<QGlyphRun> PlainGlyphRuns(const QFont& font, const QString& text);
  // The same, told whether text holds inline tags.
  void DrawMarkedText(QPainter& p, int x, const QString& text, int y, bool tags) const;
  QString FitTextToWidth(const QFont& font, const QString& text, int width) const;
  void BuildTableCells(int t);
  int DrawTable(QPainter& p, int t, int y0);
  void PaintBackground();
  // A picture of the text-base folder; null when the name leaves it or it cannot be read.
  // At its own size, or for a picture stretched over drawn (in the bitmap's units), at
  // that size in the bitmap's pixels.
  QImage LoadPicture(const QString& name) const;
  QImage LoadPicture(const QString& name, QSize drawn) const;
  // In place of a picture that cannot be shown: "[" + its file name + "]", fitted to width.
  void DrawMissingPicture(QPainter& p, int x, int y, const QString& name, int width) const;
  // The two halves of that: the label's text, and drawing it.
  QString FittedPictureName(const QString& name, int width) const;
  void DrawMissingLabel(QPainter& p, int x, int y, const QString& shown) const;
  MarkupContext Context() const;

  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  // The grid clears its drag when a link opens.
  virtual void LinkOpened() {}

  QImage bitmap_;
  GridModel grid_;
  bool backgroundDrawn_ = false;
  int defaultSize_ = 9;
  QString defaultName_;

 private:
  int lineSpacing_ = 0, gapX_ = 0, gapY_ = 0;
  QStringList lines_;
  Colour color_ = kWhite;
  QString backImageFile_;
  bool showBackImage_ = true;
  QString textBaseDir_;
  std::function<QString()> baseSource_;
  int verticalOffset_ = 0;
  std::vector<TLineType> display_;
  std::vector<THyperLink> links_;
  std::vector<TKXBookMark> angleMarks_, bracketMarks_;
  std::vector<TTableSL> tables_;
  int contentHeight_ = 0;
  int hovered_ = -1;
  std::unique_ptr<gridpanel_detail::PictureCache> pictures_;
  mutable QHash<QString, QString> fittedNames_;
  // A drawn label: its picture and where that sits against the point it is drawn at.
  struct InkedLabel {
    QImage image;
    QPoint offset;
  };
  static InkedLabel InkedPart(const QImage& label, QPoint offset);
  mutable QHash<QString, InkedLabel> missingLabels_;
};

// Qt colour of a stored 0x00BBGGRR value.
QColor ToQColor(Colour c);
Colour FromQColor(const QColor& c);

}  // namespace gridpanel
