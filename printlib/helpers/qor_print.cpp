#include "printlib/helpers/qor_print.h"

#include <QApplication>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/json_guard.h"
#include "printlib/helpers/lib_message.h"
#include "printlib/model/template_io.h"

// Defined together, in this order, so that at unload the facade (which empties the
// registry) goes before the registry itself.
std::vector<TGridRec> PrintDataGrids;
std::unique_ptr<nlohmann::ordered_json> PrintTemplateJson;
QString PrintTemplateText;
QString PrintModuleName;
QString PrintHelpLink;
TSaveTemplateProc PrintSaveProc = nullptr;
std::unique_ptr<TqorPrint> PrintInstance;

namespace {

TPrintWindows g_windows;

QString Decode(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

// What closing a window of the call leaves behind: no tables, no parsed template.
void ReleaseWindowState() {
  PrintDataGrids.clear();
  PrintTemplateJson.reset();
}

// The page the window of the call works on, read from the template at the screen's
// resolution. The designer opens a faulty template for repair: what can be read is
// on its page, and the user is told what is not. A preview or a print of it would put
// something other than the template on paper, so it stops after the message.
std::unique_ptr<TprintScene> ReadTemplateForWindow(bool forDesign) {
  auto scene = std::make_unique<TprintScene>(PrintModuleName, 210, 297);
  scene->PixelPerMmX = DevicePixelsPerMm(nullptr, true);
  scene->PixelPerMmY = DevicePixelsPerMm(nullptr, false);
  TemplateSkips skips;
  try {
    LoadScene(*scene, PrintTemplateJson.get(), PrintModuleName, QString(), {}, forDesign ? &skips : nullptr);
  } catch (const PrintError& e) {
    ShowLibFailure(e.Message());
    if (!forDesign) throw TemplateAlreadyTold();
    // The page itself did not read: nothing after the fault is on it.
    scene->UnreadItems = std::max(1, skips.Items);
    return scene;
  }
  if (skips.Items > 0) {
    scene->UnreadItems = skips.Items;
    ShowLibFailure(QStringLiteral("%1\n模板中有 %2 个项目无法读取，未显示在设计页面上。").arg(skips.FirstError).arg(skips.Items));
  }
  return scene;
}

enum class WindowKind { Design, Preview, Print };

// Runs one window entry under a usable application object; the window's tables and
// template are released when it returns, also by an error.
void RunWindow(WindowKind kind, bool showDialog) {
  ScopedGuiApplication app;
  if (!app.Available()) throw PrintError(QStringLiteral("no GUI application to show the window in"));
  if (QThread::currentThread() != QCoreApplication::instance()->thread())
    throw PrintError(QStringLiteral("windows can only be shown on the GUI thread"));
  struct Release {
    ~Release() { ReleaseWindowState(); }
  } release;
  const std::unique_ptr<TprintScene> scene = ReadTemplateForWindow(kind == WindowKind::Design);
  bool ok = true;
  switch (kind) {
    case WindowKind::Design:
      if (g_windows.ShowDesign) ok = g_windows.ShowDesign(*scene);
      break;
    case WindowKind::Preview:
      if (g_windows.ShowPreview) ok = g_windows.ShowPreview(*scene);
      break;
    case WindowKind::Print:
      if (g_windows.ShowPrint) ok = g_windows.ShowPrint(*scene, showDialog);
      break;
  }
  if (!ok) throw PrintError(QStringLiteral("the window could not be shown"));
}

}  // namespace

// ---------------------------------------------------------------------------

TqorPrint::TqorPrint(const QString& AModuleName, const QString& jstr) {
  PrintModuleName = AModuleName;
  PrintTemplateText = jstr;
}

TqorPrint::~TqorPrint() { PrintDataGrids.clear(); }

void TqorPrint::AddGrid(const QString& AName, int ARowCount, int AColCount) {
  if (AName.isEmpty()) throw PrintError(QStringLiteral("数据表名称不能为空！"));
  PrintDataGrids.push_back({AName, std::make_unique<StringGrid>(ARowCount, AColCount)});
}

void TqorPrint::SetGridCells(const QString& AGridName, int ACol, int ARow, const QString& AValue) {
  if (StringGrid* g = FindGrid(AGridName)) g->SetCell(ACol, ARow, AValue);
}

void TqorPrint::SetGridCells(int ACol, int ARow, const QString& AValue) {
  if (!PrintDataGrids.empty()) PrintDataGrids.front().Grid->SetCell(ACol, ARow, AValue);
}

void TqorPrint::ShowDesign() { RunWindow(WindowKind::Design, false); }
void TqorPrint::ShowPreview() { RunWindow(WindowKind::Preview, false); }
void TqorPrint::ShowPrint(bool ShowDialog) { RunWindow(WindowKind::Print, ShowDialog); }

void SetPrintWindows(const TPrintWindows& windows) { g_windows = windows; }
const TPrintWindows& PrintWindows() { return g_windows; }

// ---------------------------------------------------------------------------

nlohmann::ordered_json ParseOutsideJson(const QString& AText) {
  try {
    return common::ParseGuardedJson(AText.toStdString());
  } catch (const std::exception& e) {
    throw PrintError(QString::fromUtf8(e.what()));
  }
}

QString JsonValueToCellText(const nlohmann::ordered_json& v) {
  using value_t = nlohmann::ordered_json::value_t;
  switch (v.type()) {
    case value_t::string: return QString::fromStdString(v.get_ref<const std::string&>());
    case value_t::boolean: return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case value_t::number_integer: return QString::number(v.get<int64_t>());
    case value_t::number_unsigned: return QString::number(v.get<uint64_t>());
    case value_t::number_float: {
      // Shortest text that reads back as the same number, never in exponent form.
      char buf[400];
      const auto r = std::to_chars(buf, buf + sizeof buf, v.get<double>(), std::chars_format::fixed);
      if (r.ec != std::errc()) throw PrintError(QStringLiteral("number out of range"));
      return QString::fromLatin1(buf, r.ptr - buf);
    }
    default: throw PrintError(QStringLiteral("a data value must be a text, number or Boolean"));
  }
}

bool LoadJsonArrayToGrid(TqorPrint& APrint, const QString& AText, const QString& AName) {
  if (AText.isEmpty()) return false;
  const nlohmann::ordered_json doc = ParseOutsideJson(AText);
  if (!doc.is_array()) throw PrintError(QStringLiteral("data must be a JSON array"));
  if (doc.empty()) return false;
  if (!doc.front().is_object()) throw PrintError(QStringLiteral("data rows must be JSON objects"));

  std::vector<std::string> keys;
  QStringList captions;
  QSet<QString> seen;  // case-folded
  for (const auto& item : doc.front().items()) {
    const QString caption = QString::fromStdString(item.key());
    const QString folded = caption.toCaseFolded();
    if (seen.contains(folded)) continue;
    seen.insert(folded);
    captions << caption;
    keys.push_back(item.key());
  }
  if (doc.size() >= static_cast<size_t>(INT32_MAX)) throw PrintError(QStringLiteral("too many data rows"));
  const int rows = static_cast<int>(doc.size());
  const int cols = static_cast<int>(keys.size());

  APrint.AddGrid(AName, rows + 1, cols);
  for (int j = 0; j < cols; ++j) APrint.SetGridCells(AName, j, 0, captions[j]);
  for (int r = 1; r <= rows; ++r) {
    const auto& element = doc[static_cast<size_t>(r - 1)];
    if (!element.is_object()) throw PrintError(QStringLiteral("data rows must be JSON objects"));
    for (int j = 0; j < cols; ++j) {
      const auto it = element.find(keys[static_cast<size_t>(j)]);
      if (it != element.end()) APrint.SetGridCells(AName, j, r, JsonValueToCellText(*it));
    }
  }
  return true;
}

TPrintMode PrintModeOf(const char* AMode) {
  if (!AMode) return TPrintMode::None;
  const QString mode = QString::fromLocal8Bit(AMode);
  if (mode.compare(QLatin1String("ShowDesign"), Qt::CaseInsensitive) == 0) return TPrintMode::Design;
  if (mode.compare(QLatin1String("ShowDialog"), Qt::CaseInsensitive) == 0) return TPrintMode::Dialog;
  return TPrintMode::Preview;
}

// ---------------------------------------------------------------------------

namespace {

bool RunSteps(const char* ATemplateJson, const char* AMasterJson, const char* ADetailJson,
              TSaveTemplateProc ASaveProc, const char* AMode, const char* AHelpLink) {
  PrintInstance.reset();  // the previous call's facade and its tables
  PrintHelpLink = Decode(AHelpLink);
  PrintSaveProc = ASaveProc;

  PrintTemplateJson.reset();
  // Measured without running through the whole of a text of gigabytes.
  if (ATemplateJson) CheckTemplateTextSize(strnlen(ATemplateJson, kTemplateMaxTextBytes + 1));
  const QString templateText = Decode(ATemplateJson);
  if (!templateText.isEmpty()) {
    nlohmann::ordered_json parsed = ParseOutsideJson(templateText);
    if (!parsed.is_object()) throw PrintError(QStringLiteral("the template must be a JSON object"));
    CheckTemplateLimits(parsed);
    PrintTemplateJson = std::make_unique<nlohmann::ordered_json>(std::move(parsed));
  }

  PrintInstance = std::make_unique<TqorPrint>(QStringLiteral("F"), templateText);
  LoadJsonArrayToGrid(*PrintInstance, Decode(AMasterJson), QStringLiteral("主表"));
  LoadJsonArrayToGrid(*PrintInstance, Decode(ADetailJson), QStringLiteral("子表"));

  switch (PrintModeOf(AMode)) {
    case TPrintMode::None: break;
    case TPrintMode::Design: PrintInstance->ShowDesign(); break;
    case TPrintMode::Dialog: PrintInstance->ShowPrint(true); break;
    case TPrintMode::Preview: PrintInstance->ShowPreview(); break;
  }
  return true;
}

void ReportFailure() noexcept {
  try {
    ShowLibFailure(kDamagedFileMessage);
  } catch (...) {
    // Nothing left to tell the user with; the result still says false.
  }
}

}  // namespace

bool RunSetInit(uintptr_t /*AHandle: not used*/, const char* ATemplateJson, const char* AMasterJson,
                const char* ADetailJson, TSaveTemplateProc ASaveProc, const char* AMode,
                const char* AHelpLink) noexcept {
  try {
    return RunSteps(ATemplateJson, AMasterJson, ADetailJson, ASaveProc, AMode, AHelpLink);
  } catch (const TemplateAlreadyTold&) {
    // The template's fault is told; nothing was shown or printed.
    return false;
  } catch (const TemplateTooLarge& e) {
    // Said as it is: the template is no damaged file the user could mend.
    try {
      ShowLibFailure(e.Message());
    } catch (...) {
    }
    return false;
  } catch (...) {
    ReportFailure();
    return false;
  }
}
