#include "printlib/model/template_io.h"

#include <QBuffer>
#include <algorithm>
#include <cmath>
#include <limits>

#include "printlib/barcode/barcode_encode.h"
#include "printlib/helpers/print_helpers.h"

using nlohmann::ordered_json;

namespace {

// ---------------------------------------------------------------- reading values

[[noreturn]] void BadValue(const char* key) {
  throw TemplateError(QStringLiteral("模板格式错误：“%1”的值无效").arg(QString::fromUtf8(key)));
}

const ordered_json* Find(const ordered_json& obj, const char* key) {
  const auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

double FiniteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

// A missing key reads as 0; numbers in texts are taken as numbers.
double Num(const ordered_json& obj, const char* key) {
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
  constexpr double lim = 9.0e18;
  return static_cast<long long>(std::clamp(d, -lim, lim));
}

int Int32(const ordered_json& obj, const char* key) {
  return static_cast<int>(std::clamp<long long>(Int(obj, key), std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

bool Flag(const ordered_json& obj, const char* key) { return Int(obj, key) == 1; }

// Colour values are 32 bits wide; a value written as its unsigned form reads the same.
TColor ColorValue(const ordered_json& obj, const char* key) {
  return static_cast<TColor>(static_cast<uint32_t>(static_cast<unsigned long long>(Int(obj, key))));
}

QString Text(const ordered_json& obj, const char* key) {
  const ordered_json* v = Find(obj, key);
  if (!v || v->is_null()) return {};
  if (v->is_string()) return QString::fromStdString(v->get_ref<const std::string&>());
  if (v->is_boolean()) return v->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  if (v->is_number_integer() || v->is_number_float()) return QString::fromStdString(v->dump());
  BadValue(key);
}

// A missing object or array reads as an empty one; a value of another kind is an error.
const ordered_json& Object(const ordered_json& obj, const char* key) {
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
  throw TemplateError(QStringLiteral("模板格式错误：“%1”的第 %2 个元素不是对象")
                          .arg(QString::fromUtf8(arrayKey))
                          .arg(index + 1));
}

int RoundPx(double v) { return ClampCoord(std::nearbyint(v)); }

// Pen styles by template code.
constexpr TPenStyle kPenStyles[] = {TPenStyle::psSolid, TPenStyle::psDash, TPenStyle::psDashDot,
                                    TPenStyle::psDashDotDot, TPenStyle::psDot};

int PenStyleCode(TPenStyle s) {
  for (int i = 0; i < 5; ++i)
    if (kPenStyles[i] == s) return i;
  return -1;
}

std::string U8(const QString& s) { return s.toStdString(); }

// ---------------------------------------------------------------- reading items

void ReadTextBlock(const ordered_json& e, TptCustomText& t) {
  const long long src = Int(e, "v_textDataSource");
  if (src >= 0 && src <= static_cast<int>(TTextSource::tsDateTime)) t.TextSource = static_cast<TTextSource>(src);
  t.SetCaption(Text(e, "v_textCaption"));
  t.Grid = Text(e, "v_textTable");
  t.Field = Text(e, "v_textField");
}

std::unique_ptr<TCustomTool> ReadText(const ordered_json& e) {
  auto t = std::make_unique<TptText>();
  ReadTextBlock(e, *t);
  t->DisplayMode = Int32(e, "v_textdisplaymode");
  t->SumType = Int32(e, "v_textSumtype");
  t->PageRows = Int32(e, "v_textPageRows");
  t->Condition = Text(e, "v_textCondition");
  t->DateFormat = Text(e, "v_textFormat");
  t->SetAutoSpace(Flag(e, "v_space"));
  return t;
}

std::unique_ptr<TCustomTool> ReadGrid(const ordered_json& e) {
  auto g = std::make_unique<TptGrid>();
  g->Grid = Text(e, "v_gridTable");
  g->RowCount = static_cast<int>(std::clamp<long long>(Int(e, "v_gridRowCount"), 0, kGridMaxRows));
  g->SetColCount(static_cast<int>(std::clamp<long long>(Int(e, "v_gridColCount"), 0, kGridMaxCols)));
  g->ShowHead = Flag(e, "v_gridShowHead");
  g->HeadFont = TextToFont(Text(e, "v_gridHeadFont"));
  g->Fullnull = Flag(e, "v_gridFullnull");
  g->ShowSum = false;  // the page subtotal row is not offered
  g->SumText = Text(e, "v_gridSumText");
  g->ShowTotal = Flag(e, "v_gridShowTotal");
  g->TotalText = Text(e, "v_gridTotalText");
  g->ShowDaxie = Flag(e, "v_Showdaxie");
  g->DaxieText = Text(e, "v_daxieText");
  g->SumCol = Int32(e, "v_gridSumCol");
  g->SetAutoSpace(false);
  g->GridHeadRow = Int32(e, "v_gridHeadRow");
  g->GridHeadHeight = Int32(e, "v_gridHeadheight");
  const ordered_json& cols = Array(e, "qalpr_gridcol");
  const size_t n = std::min(cols.size(), static_cast<size_t>(g->ColCount()));
  for (size_t i = 0; i < n; ++i) {
    const ordered_json& c = cols[i];
    if (!c.is_object()) NotAnObject("qalpr_gridcol", i);
    TptGridColumn& col = g->Columns(static_cast<int>(i));
    col.Field = Text(c, "v_field");
    col.Caption = Text(c, "v_caption");
    col.Width = Num(c, "v_width");
    col.HeadAlign = Int32(c, "v_headAlign");
    col.DataAlign = Int32(c, "v_dataAlign");
    col.Precision = Int32(c, "v_precision");
    col.Sum = Flag(c, "v_sum");
  }
  return g;
}

std::unique_ptr<TCustomTool> ReadBarCode(const ordered_json& e) {
  auto b = std::make_unique<TptBarCode>();
  ReadTextBlock(e, *b);
  b->SumType = Int32(e, "v_textSumtype");
  b->Condition = Text(e, "v_textCondition");
  b->DateFormat = Text(e, "v_textFormat");
  b->Modul = flatbarcode::ClampTemplateModul(Int(e, "v_barModul"));
  const long long type = Int(e, "v_barType");
  if (flatbarcode::IsCodeTypeOrdinal(type)) b->SetBarType(static_cast<int>(type));
  b->ShowText = Flag(e, "v_barShowText");
  b->BarCheck = Flag(e, "v_barCheck");
  b->DisplayMode = Int32(e, "v_textdisplaymode");
  b->Zoom = Num(e, "v_zoom");
  b->ShowTextPosition = Int32(e, "v_ShowTextPosition");
  const QString colorText = Text(e, "v_barLineColor");
  const auto color = StringToColor(colorText);
  if (!color)
    throw TemplateError(QStringLiteral("模板格式错误：条码线条颜色“%1”不是有效的颜色").arg(colorText));
  b->LineColor = *color;
  return b;
}

std::unique_ptr<TCustomTool> ReadImage(const ordered_json& e) {
  auto img = std::make_unique<TptImage>();
  img->PicShowType = Int32(e, "v_imageShowtype");
  img->PicCondition = Text(e, "v_imageCondition");
  const QString data = Text(e, "v_image");
  if (!data.isEmpty()) {
    QByteArray bytes;
    TToolPicture pic;
    if (!MimeBase64Decode(data.toLatin1(), &bytes) || !pic.LoadJpeg(bytes))
      throw TemplateError(QStringLiteral("模板格式错误：图片数据不是有效的 JPEG 图片"));
    img->SetPicture(pic);
  }
  return img;
}

void ReadCommon(const ordered_json& e, TprintScene& scene, TCustomTool& t) {
  t.SetScale(scene.ViewScale());
  t.Order = Int32(e, "v_order");
  t.ItemVisible = Flag(e, "v_itemvisable");
  t.SetFont(TextToFont(Text(e, "v_TextFont")));
  const long long align = Int(e, "v_Alignment");
  if (align >= 0 && align <= 8) t.SetAlignment(static_cast<int>(align));
  t.SetShowBorder(Flag(e, "v_ShowBorder"));
  t.SetCMbBorderOther(Int32(e, "v_CMBBorderOther"));
  TToolPen pen = t.Pen();
  const long long style = Int(e, "v_BorderStyle");
  pen.Style = style >= 0 && style < 5 ? kPenStyles[style] : TPenStyle::psSolid;
  pen.Width = static_cast<int>(
      std::clamp(std::nearbyint(Num(e, "v_BorderWidth") * scene.PixelPerMmX), 0.0, double(kToolMaxPenWidth)));
  pen.Color = ColorValue(e, "v_BorderColor");
  t.SetPen(pen);
  TToolBrush brush = t.Brush();
  brush.Color = ColorValue(e, "v_BackColor");
  t.SetBrush(brush);
  t.SetTransparent(Flag(e, "v_Transparent"));
  t.SetWordWrap(Flag(e, "v_WordWrap"));
  const long long angle = Int(e, "v_Angle");
  if (angle >= 0 && angle <= 3) t.SetAngle(static_cast<TRotation>(angle));
  const double px = scene.PixelPerMmX, py = scene.PixelPerMmY;
  t.SetBounds(RoundPx(Num(e, "v_Left") * px - 7), RoundPx(Num(e, "v_Top") * py - 7),
              RoundPx(Num(e, "v_Width") * px + 14), RoundPx(Num(e, "v_Height") * py + 14));
}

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
  o["v_textDataSource"] = t ? static_cast<int>(t->TextSource) : 0;
  o["v_textCaption"] = t ? U8(t->Caption()) : std::string();
  o["v_textTable"] = t ? U8(t->Grid) : std::string();
  o["v_textField"] = t ? U8(t->Field) : std::string();
  o["v_textdisplaymode"] = t ? t->DisplayMode : 0;
  o["v_textSumtype"] = t ? t->SumType : 0;
  o["v_textPageRows"] = t ? t->PageRows : 0;
  o["v_textCondition"] = t ? U8(t->Condition) : std::string();
  o["v_textFormat"] = t ? U8(t->DateFormat) : std::string();
}

void WriteGridBlock(ordered_json& o, const TptGrid* g, int index) {
  if (!g) {
    o["v_gridTable"] = "";
    o["v_gridRowCount"] = 1;
    o["v_gridColCount"] = 1;
    o["v_gridShowHead"] = 0;
    o["v_gridHeadFont"] = "";
    o["v_gridFullnull"] = 0;
    o["v_gridShowSum"] = 0;
    o["v_gridSumText"] = "";
    o["v_gridShowTotal"] = 0;
    o["v_gridTotalText"] = "";
    o["v_daxieText"] = "";
    o["v_Showdaxie"] = 0;
    o["v_gridSumCol"] = 0;
    o["v_gridHeadRow"] = 0;
    o["v_gridHeadheight"] = 0;
    return;
  }
  o["v_gridTable"] = U8(g->Grid);
  o["v_gridRowCount"] = g->RowCount;
  o["v_gridColCount"] = g->ColCount();
  o["v_gridShowHead"] = g->ShowHead ? 1 : 0;
  o["v_gridHeadFont"] = U8(FontToText(g->HeadFont));
  o["v_gridFullnull"] = g->Fullnull ? 1 : 0;
  o["v_gridShowSum"] = 0;
  o["v_gridSumText"] = U8(g->SumText);
  o["v_gridShowTotal"] = g->ShowTotal ? 1 : 0;
  o["v_gridTotalText"] = U8(g->TotalText);
  o["v_Showdaxie"] = g->ShowDaxie ? 1 : 0;
  o["v_daxieText"] = U8(g->DaxieText);
  o["v_gridSumCol"] = g->SumCol;
  o["v_gridHeadRow"] = g->GridHeadRow;
  o["v_gridHeadheight"] = g->GridHeadHeight;
  ordered_json cols = ordered_json::array();
  for (int i = 0; i < g->ColCount(); ++i) {
    const TptGridColumn& c = g->Columns(i);
    ordered_json col = ordered_json::object();
    col["v_no"] = 0;
    col["v_index"] = index;
    col["v_xh"] = i;
    col["v_field"] = U8(c.Field);
    col["v_caption"] = U8(c.Caption);
    col["v_width"] = c.Width;
    col["v_headAlign"] = c.HeadAlign;
    col["v_dataAlign"] = c.DataAlign;
    col["v_precision"] = c.Precision;
    col["v_sum"] = c.Sum ? 1 : 0;
    cols.push_back(std::move(col));
  }
  o["qalpr_gridcol"] = std::move(cols);
}

void WriteBarCodeBlock(ordered_json& o, const TptBarCode* b) {
  o["v_barType"] = b ? b->BarType() : 0;
  o["v_barShowText"] = b && b->ShowText ? 1 : 0;
  o["v_barCheck"] = b && b->BarCheck ? 1 : 0;
  // The display mode is written again here; the key keeps its first place.
  if (b) o["v_textdisplaymode"] = b->DisplayMode;
  o["v_barModul"] = b ? b->Modul : 3;
  o["v_zoom"] = b ? b->Zoom : 100.0;
  o["v_ShowTextPosition"] = b ? b->ShowTextPosition : 0;
  o["v_barLineColor"] = b ? U8(ColorToString(b->LineColor)) : std::string();
}

void WritePictureBlock(ordered_json& o, const TptImage* img) {
  if (img && img->Picture().HasGraphic()) {
    const QByteArray b64 = MimeBase64Encode(img->Picture().ToJpeg());
    o["v_image"] = b64.toStdString();
  }
  o["v_imageShowtype"] = img ? img->PicShowType : 0;
  o["v_imageCondition"] = img ? U8(img->PicCondition) : std::string();
}

double Length2(double v) {
  const double r = RoundTo2(v);
  return r == 0 ? 0.0 : r;  // never "-0.0"
}

ordered_json ItemToJson(const TCustomTool& t, int index, const TprintScene& scene) {
  const double vs = scene.ViewScale() > 0 ? scene.ViewScale() : 1.0;
  const double px = scene.PixelPerMmX, py = scene.PixelPerMmY;
  ordered_json o = ordered_json::object();
  o["v_no"] = 0;
  o["v_index"] = index;
  o["v_order"] = t.Order;
  o["v_itemtype"] = static_cast<int>(t.ToolType());
  o["v_itemvisable"] = t.ItemVisible ? 1 : 0;
  o["v_TextFont"] = U8(FontToText(t.Font()));
  o["v_Alignment"] = t.Alignment();
  o["v_ShowBorder"] = t.ShowBorder() ? 1 : 0;
  o["v_CMBBorderOther"] = t.CMbBorderOther();
  const int style = PenStyleCode(t.Pen().Style);
  if (style >= 0) o["v_BorderStyle"] = style;
  o["v_BorderWidth"] = Length2(t.Pen().Width / px);
  o["v_BorderColor"] = t.Pen().Color;
  o["v_BackColor"] = t.Brush().Color;
  o["v_Transparent"] = t.Transparent() ? 1 : 0;
  o["v_WordWrap"] = t.WordWrap() ? 1 : 0;
  o["v_Left"] = Length2((t.Left() + 7) / vs / px);
  o["v_Top"] = Length2((t.Top() + 7) / vs / py);
  o["v_Width"] = Length2((t.Width() - 14) / vs / px);
  o["v_Height"] = Length2((t.Height() - 14) / vs / py);
  o["v_Angle"] = static_cast<int>(t.Angle());
  o["v_space"] = t.AutoSpace() ? 1 : 0;

  WriteTextBlock(o, dynamic_cast<const TptCustomText*>(&t));
  WriteGridBlock(o, dynamic_cast<const TptGrid*>(&t), index);
  WriteBarCodeBlock(o, dynamic_cast<const TptBarCode*>(&t));
  WritePictureBlock(o, dynamic_cast<const TptImage*>(&t));

  o["v_shapeType"] = 0;
  o["v_sceneHNum"] = 1;
  o["v_sceneVNum"] = 1;
  o["v_sceneArrange"] = 0;
  o["v_sceneNo"] = 0;
  return o;
}

}  // namespace

// ---------------------------------------------------------------- public

double RoundTo2(double v) {
  if (!std::isfinite(v)) return 0;
  return std::round(v * 100.0) / 100.0;
}

QByteArray MimeBase64Encode(const QByteArray& data) {
  const QByteArray plain = data.toBase64();
  QByteArray out;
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
  root["v_module"] = U8(AModuleName);
  root["v_name"] = U8(AName);
  ordered_json page = ordered_json::object();
  page["v_Orientation"] = s.Orientation == TPrinterOrientation::poLandscape ? 1 : 0;
  page["v_no"] = 0;
  page["v_mainscene"] = 0;
  page["v_PageWidth"] = s.Width;
  page["v_PageHeight"] = s.Height;
  page["v_LeftMargin"] = s.LeftMargin;
  page["v_RightMargin"] = s.RightMargin;
  page["v_TopMargin"] = s.TopMargin;
  page["v_BottomMargin"] = s.BottomMargin;
  page["v_zeroprint"] = 0;
  page["v_LbWidth"] = s.LbWidth;
  page["v_LbHeight"] = s.LbHeight;
  page["v_LbLandscape"] = s.LbLandscape;
  page["v_Lbportrait"] = s.Lbportrait;
  page["v_LbRowCount"] = s.LbRowCount;
  page["v_LbColCount"] = s.LbColCount;
  root["qalpr_scene"] = std::move(page);
  if (s.ToolList.Count() > 0) {
    ordered_json items = ordered_json::array();
    for (int i = 0; i < s.ToolList.Count(); ++i)
      if (const TCustomTool* t = s.ToolList.List[static_cast<size_t>(i)]) items.push_back(ItemToJson(*t, i, s));
    root["qalpr_item"] = std::move(items);
  }
  return root;
}

std::string SceneToTemplateText(const TprintScene& AScene, const QString& AModuleName, const QString& AName) {
  return SceneToJson(AScene, AModuleName, AName).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

void SaveScene(const TprintScene& AScene, const QString& AModuleName, const QString& AName,
               const std::function<void(const char*)>& ASaveProc) {
  const std::string text = SceneToTemplateText(AScene, AModuleName, AName);
  if (ASaveProc) ASaveProc(text.c_str());
}

void LoadScene(TprintScene& s, const ordered_json* t, const QString& AModuleName, const QString& AWayName,
               const LoadedItemHook& AOnItem) {
  s.ModuleName = AModuleName;
  s.SetWayName(AWayName);
  s.SetViewScale(1);
  if (!t) {
    // No template at all: a new page, no items, nothing to complain about.
    SetNewPage(s);
    return;
  }
  if (!t->is_object()) throw TemplateError(QStringLiteral("模板格式错误：模板不是 JSON 对象"));

  const ordered_json& page = Object(*t, "qalpr_scene");
  s.Width = Num(page, "v_PageWidth");
  s.Height = Num(page, "v_PageHeight");
  s.LeftMargin = Num(page, "v_LeftMargin");
  s.RightMargin = Num(page, "v_RightMargin");
  s.TopMargin = Num(page, "v_TopMargin");
  s.BottomMargin = Num(page, "v_BottomMargin");
  s.LbWidth = Num(page, "v_LbWidth");
  s.LbHeight = Num(page, "v_LbHeight");
  s.LbLandscape = Num(page, "v_LbLandscape");
  s.Lbportrait = Num(page, "v_Lbportrait");
  // A page has at least one label cell, and never more than a sheet can hold.
  s.LbRowCount = ClampLabelCells(Int(page, "v_LbRowCount"));
  s.LbColCount = ClampLabelCells(Int(page, "v_LbColCount"));
  s.Orientation = Int(page, "v_Orientation") == 1 ? TPrinterOrientation::poLandscape
                                                  : TPrinterOrientation::poPortrait;

  const ordered_json& items = Array(*t, "qalpr_item");
  for (size_t i = 0; i < items.size(); ++i) {
    const ordered_json& e = items[i];
    if (!e.is_object()) NotAnObject("qalpr_item", i);
    std::unique_ptr<TCustomTool> item;
    switch (Int(e, "v_itemtype")) {
      case 1: item = ReadText(e); break;
      case 2: item = ReadGrid(e); break;
      case 4: item = ReadBarCode(e); break;
      case 5: item = ReadImage(e); break;
      default: continue;  // shapes and unknown kinds are not kept in templates
    }
    // Fully read before it joins the page, so a faulty element leaves nothing behind.
    ReadCommon(e, s, *item);
    TCustomTool& added = *s.AddTool(std::move(item));
    if (AOnItem) AOnItem(added);
  }
}

void LoadSceneText(TprintScene& AScene, const std::string& AText, const QString& AModuleName,
                   const QString& AWayName, const LoadedItemHook& AOnItem) {
  if (AText.empty()) {
    LoadScene(AScene, nullptr, AModuleName, AWayName, AOnItem);
    return;
  }
  ordered_json doc;
  try {
    doc = ordered_json::parse(AText);
  } catch (const nlohmann::json::exception&) {
    throw TemplateError(QStringLiteral("模板格式错误：不是有效的 JSON 文本"));
  }
  LoadScene(AScene, &doc, AModuleName, AWayName, AOnItem);
}
