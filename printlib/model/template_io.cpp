/*
 * Turns print templates into page models and back. Reading checks the text's size and parses it
 * with a depth guard. LoadScene then sets the page values and builds each item with the Read
 * function for its item type, reads the settings common to every kind last, and only then adds the
 * item to the page. A faulty item either aborts the load or, when a TemplateSkips is given, is
 * counted and skipped. Writing builds one ordered object for the page and one per item, and every
 * item carries the keys of every kind.
 */
#include "printlib/model/template_io.h"

#include <QBuffer>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "common/json_guard.h"
#include "common/template_keys.h"
#include "printlib/barcode/barcode_encode.h"
#include "printlib/helpers/print_helpers.h"

using nlohmann::ordered_json;

namespace {

// ---------------------------------------------------------------- reading values

[[noreturn]] void BadValue(const char* key) {
  // The message names the key as the user sees it in the designer, through TemplateKeyText.
  throw TemplateError(QStringLiteral("模板格式错误：%1的值无效").arg(TemplateKeyText(key)));
}

// A pointer rather than a copy: a null result tells a missing key apart from a present value, and
// the readers below treat the two differently.
const ordered_json* Find(const ordered_json& obj, const char* key) {
  const auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

double FiniteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

// A missing key reads as 0; numbers in texts are taken as numbers.
double Num(const ordered_json& obj, const char* key) {
  // Null reads as 0 like a missing key, true as 1 and false as 0. A text is trimmed and parsed, so
  // " 12.5 " gives 12.5 and "" gives 0. The text "abc", a text that parses to infinity, an array
  // or an object all fall through to BadValue.
  const ordered_json* v = Find(obj, key);
  if (!v || v->is_null()) return 0;
  if (v->is_number()) return FiniteOrZero(v->get<double>());
  if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
  if (v->is_string()) {
    const QString s = QString::fromStdString(v->get_ref<const std::string&>()).trimmed();
    if (s.isEmpty()) return 0;
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (ok && std::isfinite(d)) return d;
  }
  BadValue(key);
}

// Whole numbers are taken exactly, and an unsigned value above the largest long long saturates to
// it. Anything else is truncated toward zero after Num, so "3.9" gives 3 and -2.7 gives -2.
long long Int(const ordered_json& obj, const char* key) {
  const ordered_json* v = Find(obj, key);
  if (v && v->is_number_integer()) {
    if (v->is_number_unsigned()) {
      const auto u = v->get<unsigned long long>();
      return u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())
                 ? std::numeric_limits<long long>::max()
                 : static_cast<long long>(u);
    }
    return v->get<long long>();
  }
  const double d = std::trunc(Num(obj, key));
  // The clamp stays inside the long long range, so the conversion is always defined; 1e20 comes
  // out as 9e18.
  constexpr double lim = 9.0e18;
  return static_cast<long long>(std::clamp(d, -lim, lim));
}

// A length held to what a page can show.
double Length(const ordered_json& obj, const char* key, double lo = -kTemplateMaxLengthMm) {
  return BoundLengthMm(Num(obj, key), lo);
}

// An integer held to lo..hi, as the designer's own boxes would have taken it.
int IntIn(const ordered_json& obj, const char* key, int lo, int hi) {
  // Clamping the 64-bit value before narrowing keeps a huge stored number from wrapping:
  // 5000000000 with hi 100 gives 100.
  return static_cast<int>(std::clamp<long long>(Int(obj, key), lo, hi));
}

int Int32(const ordered_json& obj, const char* key) {
  return static_cast<int>(std::clamp<long long>(Int(obj, key), std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

// Exactly 1 is true. A flag is only ever written as 0 or 1, so any value that is no
// number at all (a text such as "yes") is false rather than a reason to give up on the
// whole template.
bool Flag(const ordered_json& obj, const char* key) {
  try {
    // Any other number is false, and so is 0.5, which truncates to 0. But 1.7 truncates to 1 and
    // the text "1" parses to 1, so both count as true.
    return Int(obj, key) == 1;
  } catch (const TemplateError&) {
    return false;
  }
}

// Colour values are 32 bits wide; a value written as its unsigned form reads the same.
// A missing or empty value is the item's own colour, as for any other missing key.
TColor ColorValue(const ordered_json& obj, const char* key, TColor def) {
  const ordered_json* v = Find(obj, key);
  if (!v || v->is_null() || (v->is_string() && QString::fromStdString(v->get<std::string>()).trimmed().isEmpty()))
    return def;
  // The stored number is cut to its low 32 bits, so -1 and 4294967295 give the same colour bits.
  return static_cast<TColor>(static_cast<uint32_t>(static_cast<unsigned long long>(Int(obj, key))));
}

QString Text(const ordered_json& obj, const char* key) {
  const ordered_json* v = Find(obj, key);
  if (!v || v->is_null()) return {};
  if (v->is_string()) return QString::fromStdString(v->get_ref<const std::string&>());
  if (v->is_boolean()) return v->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  // Numbers come back as their JSON text, so 12 reads as "12"; arrays and objects are refused.
  if (v->is_number_integer() || v->is_number_float()) return QString::fromStdString(v->dump());
  BadValue(key);
}

// A missing object or array reads as an empty one; a value of another kind is an error.
const ordered_json& Object(const ordered_json& obj, const char* key) {
  // The static empty values outlive every call, so the returned reference stays valid for callers
  // that keep it.
  static const ordered_json empty = ordered_json::object();
  const ordered_json* v = Find(obj, key);
  if (!v || v->is_null()) return empty;
  if (!v->is_object()) BadValue(key);
  return *v;
}

const ordered_json& Array(const ordered_json& obj, const char* key) {
  static const ordered_json empty = ordered_json::array();
  const ordered_json* v = Find(obj, key);
  if (!v || v->is_null()) return empty;
  if (!v->is_array()) BadValue(key);
  return *v;
}

[[noreturn]] void NotAnObject(const char* arrayKey, size_t index) {
  // The element's place is shown counted from 1.
  throw TemplateError(QStringLiteral("模板格式错误：%1的第 %2 个元素无效").arg(TemplateKeyText(arrayKey)).arg(index + 1));
}

// Pen styles by template code.
constexpr TPenStyle kPenStyles[] = {TPenStyle::psSolid, TPenStyle::psDash, TPenStyle::psDashDot,
                                    TPenStyle::psDashDotDot, TPenStyle::psDot};

// The position in kPenStyles is the template code. A style not in the table gives -1, and
// ItemToJson then leaves the key out; a later read takes the missing key as 0, the solid pen.
int PenStyleCode(TPenStyle s) {
  for (int i = 0; i < 5; ++i)
    if (kPenStyles[i] == s) return i;
  return -1;
}

std::string U8(const QString& s) { return s.toStdString(); }

// ---------------------------------------------------------------- reading items

void ReadTextBlock(const ordered_json& e, TptCustomText& t) {
  const long long src = Int(e, tplkey::v_textDataSource);
  // A source code outside the known range leaves the item's own default source.
  if (src >= 0 && src <= static_cast<int>(TTextSource::tsDateTime)) t.TextSource = static_cast<TTextSource>(src);
  t.SetCaption(Text(e, tplkey::v_textCaption));
  t.Grid = Text(e, tplkey::v_textTable);
  t.Field = Text(e, tplkey::v_textField);
}

std::unique_ptr<TCustomTool> ReadText(const ordered_json& e) {
  auto t = std::make_unique<TptText>();
  ReadTextBlock(e, *t);
  t->DisplayMode = Int32(e, tplkey::v_textdisplaymode);
  t->SumType = Int32(e, tplkey::v_textSumtype);
  t->PageRows = Int32(e, tplkey::v_textPageRows);
  t->Condition = Text(e, tplkey::v_textCondition);
  t->DateFormat = Text(e, tplkey::v_textFormat);
  t->SetAutoSpace(Flag(e, tplkey::v_space));
  return t;
}

std::unique_ptr<TCustomTool> ReadGrid(const ordered_json& e) {
  auto g = std::make_unique<TptGrid>();
  g->Grid = Text(e, tplkey::v_gridTable);
  // The row count is read before the header-row count because it is that count's upper bound.
  g->RowCount = IntIn(e, tplkey::v_gridRowCount, 0, kGridMaxRows);
  // The column count is set before the column entries are read, since it decides how many of them
  // are taken.
  g->SetColCount(IntIn(e, tplkey::v_gridColCount, 0, kGridMaxCols));
  g->ShowHead = Flag(e, tplkey::v_gridShowHead);
  g->HeadFont = TextToFont(Text(e, tplkey::v_gridHeadFont));
  g->Fullnull = Flag(e, tplkey::v_gridFullnull);
  // The page subtotal row is kept as stored, so the designer's page previews and
  // prints as the template does in every mode.
  g->ShowSum = Flag(e, tplkey::v_gridShowSum);
  g->SumText = Text(e, tplkey::v_gridSumText);
  g->ShowTotal = Flag(e, tplkey::v_gridShowTotal);
  g->TotalText = Text(e, tplkey::v_gridTotalText);
  g->ShowDaxie = Flag(e, tplkey::v_Showdaxie);
  g->DaxieText = Text(e, tplkey::v_daxieText);
  g->SumCol = IntIn(e, tplkey::v_gridSumCol, 0, kGridMaxSumCol);
  g->SetAutoSpace(false);
  // Header rows are rows of the table: there are never more of them than it has.
  g->GridHeadRow = IntIn(e, tplkey::v_gridHeadRow, 0, g->RowCount);
  g->GridHeadHeight = IntIn(e, tplkey::v_gridHeadheight, 0, static_cast<int>(kTemplateMaxLengthMm));
  const ordered_json& cols = Array(e, tplkey::qalpr_gridcol);
  // Column entries past ColCount are ignored, and columns without an entry keep their defaults.
  const size_t n = std::min(cols.size(), static_cast<size_t>(g->ColCount()));
  for (size_t i = 0; i < n; ++i) {
    const ordered_json& c = cols[i];
    if (!c.is_object()) NotAnObject(tplkey::qalpr_gridcol, i);
    TptGridColumn& col = g->Columns(static_cast<int>(i));
    col.Field = Text(c, tplkey::v_field);
    col.Caption = Text(c, tplkey::v_caption);
    col.Width = BoundColumnWidthMm(Num(c, tplkey::v_width));
    col.HeadAlign = Int32(c, tplkey::v_headAlign);
    col.DataAlign = Int32(c, tplkey::v_dataAlign);
    col.Precision = BoundColumnPrecision(Int(c, tplkey::v_precision));
    col.Sum = Flag(c, tplkey::v_sum);
  }
  return g;
}

std::unique_ptr<TCustomTool> ReadBarCode(const ordered_json& e) {
  auto b = std::make_unique<TptBarCode>();
  ReadTextBlock(e, *b);
  b->SumType = Int32(e, tplkey::v_textSumtype);
  b->Condition = Text(e, tplkey::v_textCondition);
  b->DateFormat = Text(e, tplkey::v_textFormat);
  b->Modul = flatbarcode::ClampTemplateModul(Int(e, tplkey::v_barModul));
  const long long type = Int(e, tplkey::v_barType);
  // An unknown barcode type ordinal leaves the item's default type.
  if (flatbarcode::IsCodeTypeOrdinal(type)) b->SetBarType(static_cast<int>(type));
  b->ShowText = Flag(e, tplkey::v_barShowText);
  b->BarCheck = Flag(e, tplkey::v_barCheck);
  b->DisplayMode = Int32(e, tplkey::v_textdisplaymode);
  b->Zoom = Num(e, tplkey::v_zoom);
  b->ShowTextPosition = Int32(e, tplkey::v_ShowTextPosition);
  const QString colorText = Text(e, tplkey::v_barLineColor);
  // Missing or empty (as every item of the first delivered templates was): the bars'
  // own black.
  const auto color = colorText.trimmed().isEmpty() ? std::optional<TColor>(b->LineColor) : StringToColor(colorText);
  // A colour text that StringToColor cannot read fails the item, and the message quotes the stored
  // text.
  if (!color)
    throw TemplateError(QStringLiteral("模板格式错误：条码%1的值“%2”不是有效的颜色")
                            .arg(TemplateKeyText(tplkey::v_barLineColor), colorText));
  b->LineColor = *color;
  return b;
}

std::unique_ptr<TCustomTool> ReadImage(const ordered_json& e) {
  auto img = std::make_unique<TptImage>();
  img->PicShowType = Int32(e, tplkey::v_imageShowtype);
  img->PicCondition = Text(e, tplkey::v_imageCondition);
  // The lossless form when there is one; the JPEG form is what older writers left.
  const QSize limit(kPictureMaxWidth, kPictureMaxHeight);
  const QString png = Text(e, tplkey::v_imagePng);
  const QString data = Text(e, tplkey::v_image);
  QByteArray bytes;
  TToolPicture pic;
  // The PNG form wins when both are stored. An undecodable or unloadable picture fails the item
  // rather than leaving it blank; base64 is ASCII, so toLatin1 keeps it byte for byte.
  if (!png.isEmpty()) {
    if (!MimeBase64Decode(png.toLatin1(), &bytes) || !pic.LoadPicture(bytes, limit))
      throw TemplateError(QStringLiteral("模板格式错误：图片数据不是有效的 PNG 图片"));
    img->SetPicture(pic);
  } else if (!data.isEmpty()) {
    if (!MimeBase64Decode(data.toLatin1(), &bytes) || !pic.LoadPicture(bytes, limit))
      throw TemplateError(QStringLiteral("模板格式错误：图片数据不是有效的 JPEG 图片"));
    img->SetPicture(pic);
  }
  return img;
}

void ReadCommon(const ordered_json& e, TprintScene& scene, TCustomTool& t) {
  // The page's resolution and view scale reach the item before its millimetre box and pen width
  // are set below.
  t.SetSurfaceResolution(scene.PixelPerMmX, scene.PixelPerMmY);
  t.SetScale(scene.ViewScale());
  t.Order = Int32(e, tplkey::v_order);
  t.ItemVisible = Flag(e, tplkey::v_itemvisable);
  t.SetFont(TextToFont(Text(e, tplkey::v_TextFont)));
  const long long align = Int(e, tplkey::v_Alignment);
  // Alignments outside 0..8 keep the item's default.
  if (align >= 0 && align <= 8) t.SetAlignment(static_cast<int>(align));
  t.SetShowBorder(Flag(e, tplkey::v_ShowBorder));
  t.SetCMbBorderOther(Int32(e, tplkey::v_CMBBorderOther));
  TToolPen pen = t.Pen();
  const long long style = Int(e, tplkey::v_BorderStyle);
  // A border style code outside 0..4 falls back to the solid pen.
  pen.Style = style >= 0 && style < 5 ? kPenStyles[style] : TPenStyle::psSolid;
  pen.Color = ColorValue(e, tplkey::v_BorderColor, pen.Color);
  t.SetPen(pen);
  // The designer's pen is 1 to 10 screen pixels wide.
  t.SetPenWidthMm(std::clamp(Num(e, tplkey::v_BorderWidth), 0.0, kToolMaxDesignPenWidth / scene.PixelPerMmX));
  TToolBrush brush = t.Brush();
  brush.Color = ColorValue(e, tplkey::v_BackColor, brush.Color);
  t.SetBrush(brush);
  t.SetTransparent(Flag(e, tplkey::v_Transparent));
  t.SetWordWrap(Flag(e, tplkey::v_WordWrap));
  const long long angle = Int(e, tplkey::v_Angle);
  // Angles outside 0..3 keep the item's default rotation.
  if (angle >= 0 && angle <= 3) t.SetAngle(static_cast<TRotation>(angle));
  // Width and height pass a lower bound of 0 to BoundLengthMm, while left and top take the default
  // negative one.
  t.SetBoxMm(QRectF(Length(e, tplkey::v_Left), Length(e, tplkey::v_Top), Length(e, tplkey::v_Width, 0),
                    Length(e, tplkey::v_Height, 0)));
}

// Sets the same page values as NewScene, but leaves the items, the name and the selection alone.
void SetNewPage(TprintScene& s) {
  s.Orientation = TPrinterOrientation::poPortrait;
  s.Width = 210;
  s.Height = 297;
  s.LeftMargin = s.RightMargin = s.TopMargin = s.BottomMargin = 0;
  s.LbWidth = 210;
  s.LbHeight = 297;
  s.LbLandscape = 0;
  s.Lbportrait = 0;
  s.LbRowCount = 1;
  s.LbColCount = 1;
}

// ---------------------------------------------------------------- writing

void WriteTextBlock(ordered_json& o, const TptCustomText* t) {
  // Every item gets the text keys. A non-text item, where the cast gave null, gets 0 and empty
  // texts, so all elements share one key set.
  o[tplkey::v_textDataSource] = t ? static_cast<int>(t->TextSource) : 0;
  o[tplkey::v_textCaption] = t ? U8(t->Caption()) : std::string();
  o[tplkey::v_textTable] = t ? U8(t->Grid) : std::string();
  o[tplkey::v_textField] = t ? U8(t->Field) : std::string();
  o[tplkey::v_textdisplaymode] = t ? t->DisplayMode : 0;
  o[tplkey::v_textSumtype] = t ? t->SumType : 0;
  o[tplkey::v_textPageRows] = t ? t->PageRows : 0;
  o[tplkey::v_textCondition] = t ? U8(t->Condition) : std::string();
  o[tplkey::v_textFormat] = t ? U8(t->DateFormat) : std::string();
}

void WriteGridBlock(ordered_json& o, const TptGrid* g, int index) {
  // A non-grid item carries neutral grid values, a 1 x 1 table with nothing shown, and no column
  // array.
  if (!g) {
    o[tplkey::v_gridTable] = "";
    o[tplkey::v_gridRowCount] = 1;
    o[tplkey::v_gridColCount] = 1;
    o[tplkey::v_gridShowHead] = 0;
    o[tplkey::v_gridHeadFont] = "";
    o[tplkey::v_gridFullnull] = 0;
    o[tplkey::v_gridShowSum] = 0;
    o[tplkey::v_gridSumText] = "";
    o[tplkey::v_gridShowTotal] = 0;
    o[tplkey::v_gridTotalText] = "";
    o[tplkey::v_daxieText] = "";
    o[tplkey::v_Showdaxie] = 0;
    o[tplkey::v_gridSumCol] = 0;
    o[tplkey::v_gridHeadRow] = 0;
    o[tplkey::v_gridHeadheight] = 0;
    return;
  }
  o[tplkey::v_gridTable] = U8(g->Grid);
  o[tplkey::v_gridRowCount] = g->RowCount;
  o[tplkey::v_gridColCount] = g->ColCount();
  o[tplkey::v_gridShowHead] = g->ShowHead ? 1 : 0;
  o[tplkey::v_gridHeadFont] = U8(FontToText(g->HeadFont));
  o[tplkey::v_gridFullnull] = g->Fullnull ? 1 : 0;
  o[tplkey::v_gridShowSum] = g->ShowSum ? 1 : 0;
  o[tplkey::v_gridSumText] = U8(g->SumText);
  o[tplkey::v_gridShowTotal] = g->ShowTotal ? 1 : 0;
  o[tplkey::v_gridTotalText] = U8(g->TotalText);
  o[tplkey::v_Showdaxie] = g->ShowDaxie ? 1 : 0;
  o[tplkey::v_daxieText] = U8(g->DaxieText);
  o[tplkey::v_gridSumCol] = g->SumCol;
  o[tplkey::v_gridHeadRow] = g->GridHeadRow;
  o[tplkey::v_gridHeadheight] = g->GridHeadHeight;
  ordered_json cols = ordered_json::array();
  for (int i = 0; i < g->ColCount(); ++i) {
    const TptGridColumn& c = g->Columns(i);
    ordered_json col = ordered_json::object();
    // Each column entry repeats the item's index and stores its own column number in xh.
    col[tplkey::v_no] = 0;
    col[tplkey::v_index] = index;
    col[tplkey::v_xh] = i;
    col[tplkey::v_field] = U8(c.Field);
    col[tplkey::v_caption] = U8(c.Caption);
    col[tplkey::v_width] = c.Width;
    col[tplkey::v_headAlign] = c.HeadAlign;
    col[tplkey::v_dataAlign] = c.DataAlign;
    col[tplkey::v_precision] = c.Precision;
    col[tplkey::v_sum] = c.Sum ? 1 : 0;
    cols.push_back(std::move(col));
  }
  o[tplkey::qalpr_gridcol] = std::move(cols);
}

void WriteBarCodeBlock(ordered_json& o, const TptBarCode* b) {
  o[tplkey::v_barType] = b ? b->BarType() : 0;
  o[tplkey::v_barShowText] = b && b->ShowText ? 1 : 0;
  o[tplkey::v_barCheck] = b && b->BarCheck ? 1 : 0;
  // The display mode is written again here; the key keeps its first place.
  if (b) o[tplkey::v_textdisplaymode] = b->DisplayMode;
  o[tplkey::v_barModul] = b ? b->Modul : 3;
  o[tplkey::v_zoom] = b ? b->Zoom : 100.0;
  o[tplkey::v_ShowTextPosition] = b ? b->ShowTextPosition : 0;
  o[tplkey::v_barLineColor] = b ? U8(ColorToString(b->LineColor)) : std::string();
}

void WritePictureBlock(ordered_json& o, const TptImage* img) {
  // Picture keys are written only when there is a picture. The JPEG form is always written, and
  // the PNG form goes beside it when the picture is lossless; ReadImage prefers the PNG.
  if (img && img->Picture().HasGraphic()) {
    const QByteArray b64 = MimeBase64Encode(img->Picture().ToJpeg());
    o[tplkey::v_image] = b64.toStdString();
    // JPEG would lose a PNG's transparency and blur a logo's edges: the picture
    // itself goes beside it, and a reader that knows the key takes that.
    if (img->Picture().Lossless()) o[tplkey::v_imagePng] = MimeBase64Encode(img->Picture().ToPng()).toStdString();
  }
  o[tplkey::v_imageShowtype] = img ? img->PicShowType : 0;
  o[tplkey::v_imageCondition] = img ? U8(img->PicCondition) : std::string();
}

double Length2(double v) {
  // Example: 10.004 gives 10.0, and -0.001 rounds to -0.0, which compares equal to 0 and is
  // written as 0.0.
  const double r = RoundTo2(v);
  return r == 0 ? 0.0 : r;  // never "-0.0"
}

ordered_json ItemToJson(const TCustomTool& t, int index) {
  // Keys are written in a fixed order, which ordered_json keeps in the output text.
  ordered_json o = ordered_json::object();
  o[tplkey::v_no] = 0;
  o[tplkey::v_index] = index;
  o[tplkey::v_order] = t.Order;
  o[tplkey::v_itemtype] = static_cast<int>(t.ToolType());
  o[tplkey::v_itemvisable] = t.ItemVisible ? 1 : 0;
  o[tplkey::v_TextFont] = U8(FontToText(t.Font()));
  o[tplkey::v_Alignment] = t.Alignment();
  o[tplkey::v_ShowBorder] = t.ShowBorder() ? 1 : 0;
  o[tplkey::v_CMBBorderOther] = t.CMbBorderOther();
  const int style = PenStyleCode(t.Pen().Style);
  if (style >= 0) o[tplkey::v_BorderStyle] = style;
  o[tplkey::v_BorderWidth] = Length2(t.PenWidthMm());
  o[tplkey::v_BorderColor] = t.Pen().Color;
  o[tplkey::v_BackColor] = t.Brush().Color;
  o[tplkey::v_Transparent] = t.Transparent() ? 1 : 0;
  o[tplkey::v_WordWrap] = t.WordWrap() ? 1 : 0;
  const QRectF box = t.BoxMm();
  o[tplkey::v_Left] = Length2(box.left());
  o[tplkey::v_Top] = Length2(box.top());
  o[tplkey::v_Width] = Length2(box.width());
  o[tplkey::v_Height] = Length2(box.height());
  o[tplkey::v_Angle] = static_cast<int>(t.Angle());
  o[tplkey::v_space] = t.AutoSpace() ? 1 : 0;

  // Each cast is null for items of another kind, so every block is written for every item, with
  // neutral values where the item lacks them.
  WriteTextBlock(o, dynamic_cast<const TptCustomText*>(&t));
  WriteGridBlock(o, dynamic_cast<const TptGrid*>(&t), index);
  WriteBarCodeBlock(o, dynamic_cast<const TptBarCode*>(&t));
  WritePictureBlock(o, dynamic_cast<const TptImage*>(&t));

  // The shape and sub-page keys are written with fixed values for every item.
  o[tplkey::v_shapeType] = 0;
  o[tplkey::v_sceneHNum] = 1;
  o[tplkey::v_sceneVNum] = 1;
  o[tplkey::v_sceneArrange] = 0;
  o[tplkey::v_sceneNo] = 0;
  return o;
}

}  // namespace

// ---------------------------------------------------------------- public

const std::vector<TemplateKeyName>& TemplateKeyNames() {
  using namespace tplkey;
  // Each entry gives the key, the window or group it appears under (empty for the item's property
  // editor), its caption, and whether that caption is quoted as a shown label. The list is built
  // once, on first call.
  static const std::vector<TemplateKeyName> names = {
      {qalpr_scene, "", "页面设置", false},
      {qalpr_item, "", "项目列表", false},
      // The page, as the page setup shows it.
      {v_Orientation, "页面设置", "打印方向", true},
      {v_PageWidth, "页面设置", "纸张宽度", true},
      {v_PageHeight, "页面设置", "纸张高度", true},
      {v_LeftMargin, "页面设置", "左边距", true},
      {v_RightMargin, "页面设置", "右边距", true},
      {v_TopMargin, "页面设置", "上边距", true},
      {v_BottomMargin, "页面设置", "下边距", true},
      {v_LbWidth, "页面设置", "标签宽度", true},
      {v_LbHeight, "页面设置", "标签高度", true},
      {v_LbLandscape, "页面设置", "横向间距", true},
      {v_Lbportrait, "页面设置", "纵向间距", true},
      {v_LbColCount, "页面设置", "横向数量", true},
      {v_LbRowCount, "页面设置", "纵向数量", true},
      // Every item, as the property editor shows it.
      {v_itemtype, "", "项目类型", false},
      {v_order, "", "叠放次序", false},
      {v_itemvisable, "", "本元素是否可见", true},
      {v_TextFont, "", "文字字体", true},
      {v_Alignment, "", "对齐方式", true},
      {v_ShowBorder, "", "显示边框", true},
      {v_CMBBorderOther, "", "边框特殊", true},
      {v_BorderStyle, "", "边框类型", true},
      {v_BorderWidth, "", "边框宽度", true},
      {v_BorderColor, "", "边框颜色", true},
      {v_BackColor, "", "背景颜色", true},
      {v_Transparent, "", "透明", true},
      {v_WordWrap, "", "自动换行", true},
      {v_space, "", "自动间距", true},
      {v_Left, "", "左边距", true},
      {v_Top, "", "上边距", true},
      {v_Width, "", "项目宽度", true},
      {v_Height, "", "项目高度", true},
      {v_Angle, "", "旋转角度", true},
      // Texts and barcodes
      {v_textDataSource, "", "数据来源", true},
      {v_textCaption, "", "文字", true},
      {v_textTable, "", "数据表", true},
      {v_textField, "", "字段名", true},
      {v_textdisplaymode, "", "显示方式", true},
      {v_textSumtype, "", "合计类型", true},
      {v_textPageRows, "", "每页行数", true},
      {v_textCondition, "", "条件", true},
      {v_textFormat, "", "格式", true},
      // Tables
      {v_gridTable, "", "数据表", true},
      {v_gridRowCount, "", "表格行数", true},
      {v_gridColCount, "", "表格列数", true},
      {v_gridShowHead, "", "显示表头", true},
      {v_gridHeadFont, "表头", "字体", true},
      {v_gridHeadheight, "", "表头高度", true},
      {v_gridHeadRow, "", "表头行数", true},
      {v_gridFullnull, "", "不足数据行数补空行", true},
      {v_gridShowSum, "", "页尾小计", true},
      {v_gridSumText, "", "页尾小计的文字", false},
      {v_gridShowTotal, "", "显示合计", true},
      {v_gridTotalText, "", "合计的文字", false},
      {v_gridSumCol, "", "合计所在的列", false},
      {v_Showdaxie, "", "显示金额大写", false},
      {v_daxieText, "", "需要大写的合计列", false},
      {qalpr_gridcol, "", "列属性", true},
      {v_field, "列属性", "字段名称", true},
      {v_caption, "列属性", "列标题", true},
      {v_width, "列属性", "宽度mm", true},
      {v_headAlign, "列属性", "标题对齐", true},
      {v_dataAlign, "列属性", "列对齐", true},
      {v_precision, "列属性", "小数点", true},
      {v_sum, "列属性", "小计", true},
      // Barcodes
      {v_barType, "", "条码类型", true},
      {v_barModul, "", "条码密度", true},
      {v_barLineColor, "", "线条颜色", true},
      {v_barShowText, "", "显示文字", true},
      {v_barCheck, "", "带校验位", true},
      {v_zoom, "", "条码的缩放比例", false},
      {v_ShowTextPosition, "", "条码文字的位置", false},
      // Pictures
      {v_image, "", "图片数据", false},
      {v_imagePng, "", "图片数据", false},
      {v_imageShowtype, "图片", "显示方式", true},
      {v_imageCondition, "图片", "条件", true},
  };
  return names;
}

QString TemplateKeyText(const char* key) {
  for (const TemplateKeyName& n : TemplateKeyNames()) {
    if (std::strcmp(n.Key, key) != 0) continue;
    // A found key gives its window name followed by the caption, put in corner quotes when Shown
    // is set; an unknown key gives a general phrase.
    const QString caption = QString::fromUtf8(n.Caption);
    return QString::fromUtf8(n.Window) + (n.Shown ? QStringLiteral("“%1”").arg(caption) : caption);
  }
  return QStringLiteral("模板中的一个值");
}

double RoundTo2(double v) {
  // Two decimals, rounded half away from zero as std::round does; NaN and infinities give 0.
  if (!std::isfinite(v)) return 0;
  return std::round(v * 100.0) / 100.0;
}

QByteArray MimeBase64Encode(const QByteArray& data) {
  const QByteArray plain = data.toBase64();
  QByteArray out;
  // Base64 is wrapped at 76 characters with CRLF after each full line. So 100 characters give 76,
  // CRLF, 24, with no trailing break, and exactly 152 give two lines, each followed by CRLF. The
  // reserve counts those breaks plus two.
  out.reserve(plain.size() + plain.size() / 76 * 2 + 2);
  for (qsizetype i = 0; i < plain.size(); i += 76) {
    const QByteArray line = plain.mid(i, 76);
    out += line;
    if (line.size() == 76) out += "\r\n";
  }
  return out;
}

bool MimeBase64Decode(const QByteArray& text, QByteArray* out) {
  QByteArray plain;
  plain.reserve(text.size());
  // Only CR and LF are dropped. Any other stray character makes the strict decoder fail, and *out
  // is then left untouched.
  for (const char c : text)
    if (c != '\r' && c != '\n') plain += c;
  auto r = QByteArray::fromBase64Encoding(plain, QByteArray::Base64Encoding |
                                                     QByteArray::AbortOnBase64DecodingErrors);
  if (!r) return false;
  *out = std::move(r.decoded);
  return true;
}

ordered_json SceneToJson(const TprintScene& s, const QString& AModuleName, const QString& AName) {
  ordered_json root = ordered_json::object();
  // The module and name written are the arguments, not the scene's own ModuleName or way name.
  root[tplkey::v_module] = U8(AModuleName);
  root[tplkey::v_name] = U8(AName);
  ordered_json page = ordered_json::object();
  // Page values are written as stored, without the two-decimal rounding that item geometry gets.
  page[tplkey::v_Orientation] = s.Orientation == TPrinterOrientation::poLandscape ? 1 : 0;
  page[tplkey::v_no] = 0;
  page[tplkey::v_mainscene] = 0;
  page[tplkey::v_PageWidth] = s.Width;
  page[tplkey::v_PageHeight] = s.Height;
  page[tplkey::v_LeftMargin] = s.LeftMargin;
  page[tplkey::v_RightMargin] = s.RightMargin;
  page[tplkey::v_TopMargin] = s.TopMargin;
  page[tplkey::v_BottomMargin] = s.BottomMargin;
  page[tplkey::v_zeroprint] = 0;
  page[tplkey::v_LbWidth] = s.LbWidth;
  page[tplkey::v_LbHeight] = s.LbHeight;
  page[tplkey::v_LbLandscape] = s.LbLandscape;
  page[tplkey::v_Lbportrait] = s.Lbportrait;
  page[tplkey::v_LbRowCount] = s.LbRowCount;
  page[tplkey::v_LbColCount] = s.LbColCount;
  root[tplkey::qalpr_scene] = std::move(page);
  // The items key is left out when the page has no items. A null entry is skipped but keeps its
  // place in the numbering, since index is the list position.
  if (s.ToolList.Count() > 0) {
    ordered_json items = ordered_json::array();
    for (int i = 0; i < s.ToolList.Count(); ++i)
      if (const TCustomTool* t = s.ToolList.List[static_cast<size_t>(i)]) items.push_back(ItemToJson(*t, i));
    root[tplkey::qalpr_item] = std::move(items);
  }
  return root;
}

std::string SceneToTemplateText(const TprintScene& AScene, const QString& AModuleName, const QString& AName) {
  // No indentation, non-ASCII written as UTF-8, and invalid UTF-8 replaced rather than raising an
  // exception.
  return SceneToJson(AScene, AModuleName, AName).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

void SaveScene(const TprintScene& AScene, const QString& AModuleName, const QString& AName,
               const std::function<void(const char*)>& ASaveProc) {
  const std::string text = SceneToTemplateText(AScene, AModuleName, AName);
  // The text pointer is valid only during the call, so a save procedure that keeps it must copy
  // it; without a procedure, the text is built and discarded.
  if (ASaveProc) ASaveProc(text.c_str());
}

void CheckTemplateTextSize(size_t bytes) {
  if (bytes > kTemplateMaxTextBytes) throw TemplateTooLarge();
}

void CheckTemplateLimits(const ordered_json& ATemplate) {
  // Anything but an object is left for the caller to reject; only the item count is bounded here.
  if (!ATemplate.is_object()) return;
  const auto items = ATemplate.find(tplkey::qalpr_item);
  if (items != ATemplate.end() && items->is_array() && items->size() > static_cast<size_t>(kTemplateMaxItems))
    throw TemplateError(QStringLiteral("模板格式错误：项目超过 %1 个").arg(kTemplateMaxItems));
}

void LoadScene(TprintScene& s, const ordered_json* t, const QString& AModuleName, const QString& AWayName,
               const LoadedItemHook& AOnItem, TemplateSkips* ASkips) {
  // Module, name and a view scale of 1 are set first, so they hold even when the template is
  // refused below; SetWayName and SetViewScale fire their callbacks.
  s.ModuleName = AModuleName;
  s.SetWayName(AWayName);
  s.SetViewScale(1);
  if (!t) {
    // No template at all: a new page, no items, nothing to complain about.
    SetNewPage(s);
    return;
  }
  if (!t->is_object()) throw TemplateError(QStringLiteral("模板格式错误：模板不是 JSON 对象"));
  CheckTemplateLimits(*t);

  // A missing page object reads as empty, so each length is read from 0, both label counts become
  // 1 and the orientation is portrait.
  const ordered_json& page = Object(*t, tplkey::qalpr_scene);
  s.Width = Length(page, tplkey::v_PageWidth);
  s.Height = Length(page, tplkey::v_PageHeight);
  s.LeftMargin = Length(page, tplkey::v_LeftMargin);
  s.RightMargin = Length(page, tplkey::v_RightMargin);
  s.TopMargin = Length(page, tplkey::v_TopMargin);
  s.BottomMargin = Length(page, tplkey::v_BottomMargin);
  s.LbWidth = Length(page, tplkey::v_LbWidth);
  s.LbHeight = Length(page, tplkey::v_LbHeight);
  s.LbLandscape = Length(page, tplkey::v_LbLandscape);
  s.Lbportrait = Length(page, tplkey::v_Lbportrait);
  // A page has at least one label cell, and never more than a sheet can hold.
  s.LbRowCount = ClampLabelCells(Int(page, tplkey::v_LbRowCount));
  s.LbColCount = ClampLabelCells(Int(page, tplkey::v_LbColCount));
  // Only exactly 1 means landscape; any other code is portrait.
  s.Orientation = Int(page, tplkey::v_Orientation) == 1 ? TPrinterOrientation::poLandscape
                                                  : TPrinterOrientation::poPortrait;

  const ordered_json& items = Array(*t, tplkey::qalpr_item);
  for (size_t i = 0; i < items.size(); ++i) {
    const ordered_json& e = items[i];
    std::unique_ptr<TCustomTool> item;
    try {
      if (!e.is_object()) NotAnObject(tplkey::qalpr_item, i);
      // Item codes: 1 text, 2 table, 4 barcode, 5 picture.
      switch (Int(e, tplkey::v_itemtype)) {
        case 1: item = ReadText(e); break;
        case 2: item = ReadGrid(e); break;
        case 4: item = ReadBarCode(e); break;
        case 5: item = ReadImage(e); break;
        default: continue;  // shapes and unknown kinds are not kept in templates
      }
      // Fully read before it joins the page, so a faulty element leaves nothing behind.
      ReadCommon(e, s, *item);
    } catch (const TemplateError& err) {
      // Without a skip record, the first faulty item aborts the load and leaves the items added
      // before it on the page. With one, the count grows and only the first message is kept.
      if (!ASkips) throw;
      if (ASkips->Items++ == 0) ASkips->FirstError = err.Message();
      continue;
    }
    // AddTool sets the item's resolution again and appends it, so the item order follows the
    // template's element order; the hook sees each item once it is on the page.
    TCustomTool& added = *s.AddTool(std::move(item));
    if (AOnItem) AOnItem(added);
  }
}

void LoadSceneText(TprintScene& AScene, const std::string& AText, const QString& AModuleName,
                   const QString& AWayName, const LoadedItemHook& AOnItem) {
  // An empty text loads as no template: a new portrait page with no items.
  if (AText.empty()) {
    LoadScene(AScene, nullptr, AModuleName, AWayName, AOnItem);
    return;
  }
  // The size is checked on the raw bytes before parsing, so an oversized text is never parsed.
  CheckTemplateTextSize(AText.size());
  ordered_json doc;
  try {
    // Every parser failure becomes a TemplateError. Too-deep nesting keeps the guard's message, a
    // syntax error adds its detail, and any other JSON library error gets a general message.
    doc = common::ParseGuardedJson(AText);
  } catch (const common::JsonTooDeep& e) {
    throw TemplateError(QString::fromUtf8(e.what()));
  } catch (const common::JsonSyntaxError& e) {
    throw TemplateError(QStringLiteral("模板格式错误：不是有效的 JSON 文本，") + QString::fromUtf8(e.Detail()));
  } catch (const nlohmann::json::exception&) {
    throw TemplateError(QStringLiteral("模板格式错误：不是有效的 JSON 文本"));
  }
  LoadScene(AScene, &doc, AModuleName, AWayName, AOnItem);
}
