#include "gridpanel/layout/layout_file.h"

#include <QSaveFile>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "common/json_guard.h"

namespace gridpanel {

using nlohmann::ordered_json;

namespace {

// Positions and sizes in pixels stay within this, so sums of them never overflow.
constexpr long long kMaxPixels = 1'000'000;

std::string Utf8(const QString& s) { return s.toStdString(); }
QString FromUtf8(const std::string& s) { return QString::fromStdString(s); }

ordered_json CellJson(const TCell& c) {
  ordered_json j = ordered_json::object();
  j["x"] = c.x;
  j["y"] = c.y;
  j["Gap"] = c.Gap;
  j["Width"] = c.Width;
  j["Height"] = c.Height;
  j["ColMerge"] = c.ColMerge;
  j["RowMerge"] = c.RowMerge;
  j["DispType"] = c.DispType;
  j["str"] = Utf8(c.str);
  j["Color"] = c.Color;
  j["Align"] = c.Align;
  j["FontName"] = Utf8(c.FontName);
  j["FontSize"] = c.FontSize;
  j["FontStyle"] = c.FontStyle;
  j["FontColor"] = c.FontColor;
  j["ComponentType"] = Utf8(c.ComponentType);
  j["ComponentName"] = Utf8(c.ComponentName);
  j["Visible"] = c.Visible;
  j["DrawTop"] = c.DrawTop;
  j["DrawLeft"] = c.DrawLeft;
  j["DrawBottom"] = c.DrawBottom;
  j["DrawRight"] = c.DrawRight;
  j["LineStyle"] = c.LineStyle;
  j["TopLineStyle"] = c.TopLineStyle;
  j["LeftLineStyle"] = c.LeftLineStyle;
  j["BottomLineStyle"] = c.BottomLineStyle;
  j["RightLineStyle"] = c.RightLineStyle;
  j["TextCellColor"] = c.TextCellColor;
  return j;
}

[[noreturn]] void WrongType(const char* key) {
  throw std::runtime_error(std::string("布局文件中“") + key + "”的值类型不符");
}

const ordered_json& Member(const ordered_json& obj, const char* key) {
  const auto it = obj.find(key);
  if (it == obj.end()) throw std::runtime_error(std::string("布局文件缺少“") + key + "”");
  return *it;
}

long long Number(const ordered_json& obj, const char* key, long long lo, long long hi) {
  const ordered_json& v = Member(obj, key);
  if (v.is_number_integer() && !v.is_number_unsigned()) return std::clamp<long long>(v.get<long long>(), lo, hi);
  if (v.is_number_unsigned()) {
    const auto u = v.get<unsigned long long>();
    return u > static_cast<unsigned long long>(hi) ? hi : std::max<long long>(static_cast<long long>(u), lo);
  }
  if (v.is_number_float()) {
    const double d = v.get<double>();
    return d <= static_cast<double>(lo) ? lo : d >= static_cast<double>(hi) ? hi : static_cast<long long>(d);
  }
  WrongType(key);
}

int Int(const ordered_json& obj, const char* key) {
  return static_cast<int>(Number(obj, key, -kMaxPixels, kMaxPixels));
}
Colour Col(const ordered_json& obj, const char* key) {
  return static_cast<Colour>(Number(obj, key, 0, 0xFFFFFFFFLL));
}
bool Bool(const ordered_json& obj, const char* key) {
  const ordered_json& v = Member(obj, key);
  if (!v.is_boolean()) WrongType(key);
  return v.get<bool>();
}
QString Str(const ordered_json& obj, const char* key) {
  const ordered_json& v = Member(obj, key);
  if (!v.is_string()) WrongType(key);
  return FromUtf8(v.get<std::string>());
}

void ReadCell(const ordered_json& j, TCell& c, long long version) {
  c.x = Int(j, "x");
  c.y = Int(j, "y");
  if (version > 90910) c.Gap = Int(j, "Gap");
  c.Width = Int(j, "Width");
  c.Height = Int(j, "Height");
  c.ColMerge = ClampCount(Number(j, "ColMerge", 0, kMaxGridCount));
  c.RowMerge = ClampCount(Number(j, "RowMerge", 0, kMaxGridCount));
  c.DispType = Int(j, "DispType");
  c.str = Str(j, "str");
  c.Color = Col(j, "Color");
  c.Align = Int(j, "Align");
  c.FontName = Str(j, "FontName");
  c.FontSize = Int(j, "FontSize");
  c.FontStyle = Int(j, "FontStyle");
  c.FontColor = Col(j, "FontColor");
  c.ComponentType = Str(j, "ComponentType");
  c.ComponentName = Str(j, "ComponentName");
  c.Visible = Bool(j, "Visible");
  c.DrawTop = Bool(j, "DrawTop");
  c.DrawLeft = Bool(j, "DrawLeft");
  c.DrawBottom = Bool(j, "DrawBottom");
  c.DrawRight = Bool(j, "DrawRight");
  c.LineStyle = Int(j, "LineStyle");
  c.TopLineStyle = Int(j, "TopLineStyle");
  c.LeftLineStyle = Int(j, "LeftLineStyle");
  c.BottomLineStyle = Int(j, "BottomLineStyle");
  c.RightLineStyle = Int(j, "RightLineStyle");
  if (version >= 1000001) c.TextCellColor = Col(j, "TextCellColor");
}

}  // namespace

long long LayoutVersionNumber(std::string_view version) {
  static constexpr long long kWeights[] = {1000000, 10000, 100, 1};
  long long v = 0;
  size_t start = 0;
  for (int part = 0; part < 4 && start <= version.size(); ++part) {
    size_t dot = version.find('.', start);
    if (dot == std::string_view::npos) dot = version.size();
    const QString text = QString::fromUtf8(version.substr(start, dot - start));
    v += static_cast<long long>(WholeNumber(ToText(text))) * kWeights[part];
    start = dot + 1;
  }
  return v;
}

QByteArray LayoutJson(const GridModel& grid) {
  const GridSettings& s = grid.s;
  ordered_json root = ordered_json::object();
  root["ConfigName"] = kLayoutConfigName;
  root["Version"] = kLayoutVersion;
  ordered_json g = ordered_json::object();
  g["ComponentName"] = Utf8(grid.componentName);
  g["FRowcount"] = s.RowCount;
  g["FColcount"] = s.ColCount;
  g["FCellLineColor"] = s.CellLineColor;
  g["FColSizing"] = s.ColSizing;
  g["FRowSizing"] = s.RowSizing;
  g["FCellLineStyle"] = s.CellLineStyle;
  g["FColWidth"] = s.ColWidth;
  g["FRowHeight"] = s.RowHeight;
  g["FTableWidth"] = s.TableWidth;
  g["FTableHeight"] = s.TableHeight;
  g["FGap"] = s.Gap;
  g["FBorder"] = s.Border;
  g["FEditFontFocusColor"] = s.EditFontFocusColor;
  g["FEditFocusColor"] = s.EditFocusColor;
  g["FBackImageFile"] = Utf8(s.BackImageFile);
  g["FShowBackImage"] = s.ShowBackImage;
  g["FRunEdit"] = s.RunEdit;
  const TCell blank;
  for (int r = 0; r < s.RowCount; ++r) {
    ordered_json row = ordered_json::object();
    for (int c = 0; c <= s.ColCount; ++c) {
      const TCell* cell = grid.cells.Find(r, c);
      row["col" + std::to_string(c)] = ordered_json::array({CellJson(cell ? *cell : blank)});
    }
    g["row" + std::to_string(r)] = std::move(row);
  }
  root[Utf8(grid.componentName)] = std::move(g);
  const std::string text = root.dump(2, ' ', false, ordered_json::error_handler_t::replace);
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

void WriteLayoutFile(const GridModel& grid, const QString& path) {
  const QByteArray text = LayoutJson(grid);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
    throw std::runtime_error(("保存单元格设置失败：" + path + "：" + file.errorString()).toStdString());
}

bool ReadLayoutText(std::string_view text, GridModel& grid) {
  ordered_json root;
  try {
    root = common::ParseGuardedJson(text);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("布局文件不是有效的 JSON：") + e.what());
  }
  if (!root.is_object()) return false;
  const auto name = root.find("ConfigName");
  if (name == root.end() || !name->is_string() || name->get<std::string>() != kLayoutConfigName) return false;
  const auto version = root.find("Version");
  const long long v =
      version != root.end() && version->is_string() ? LayoutVersionNumber(version->get<std::string>()) : 0;
  const auto member = root.find(Utf8(grid.componentName));
  if (member == root.end() || !member->is_object()) return false;
  const ordered_json& g = *member;

  GridModel next = grid;
  GridSettings& s = next.s;
  s.RowCount = ClampCount(Number(g, "FRowcount", 0, kMaxGridCount));
  s.ColCount = ClampCount(Number(g, "FColcount", 0, kMaxGridCount));
  s.CellLineColor = Col(g, "FCellLineColor");
  s.ColSizing = Bool(g, "FColSizing");
  s.RowSizing = Bool(g, "FRowSizing");
  s.CellLineStyle = Int(g, "FCellLineStyle");
  s.ColWidth = static_cast<int>(Number(g, "FColWidth", 0, kMaxPixels));
  s.RowHeight = static_cast<int>(Number(g, "FRowHeight", 0, kMaxPixels));
  s.TableWidth = Int(g, "FTableWidth");
  s.TableHeight = Int(g, "FTableHeight");
  s.Gap = Int(g, "FGap");
  s.Border = Bool(g, "FBorder");
  s.EditFontFocusColor = Col(g, "FEditFontFocusColor");
  s.EditFocusColor = Col(g, "FEditFocusColor");
  if (v > 90909) {
    s.BackImageFile = Str(g, "FBackImageFile");
    s.ShowBackImage = Bool(g, "FShowBackImage");
  }
  next.NewCellArray();

  int position = 0, row0 = -1;
  for (const auto& [key, value] : g.items()) {
    if (row0 < 0 && AsciiUpper(ToText(QString::fromStdString(key))) == U"ROW0") row0 = position;
    ++position;
    if (row0 < 0) continue;
    const int r = position - 1 - row0;
    if (r >= next.cells.Rows()) break;
    if (!value.is_object()) WrongType(key.c_str());
    int c = 0;
    for (const auto& [colKey, col] : value.items()) {
      if (c >= next.cells.Cols()) break;
      if (!col.is_array() || col.empty() || !col.front().is_object()) WrongType(colKey.c_str());
      ReadCell(col.front(), next.cells.At(r, c), v);
      ++c;
    }
  }
  grid = std::move(next);
  return true;
}

}  // namespace gridpanel
