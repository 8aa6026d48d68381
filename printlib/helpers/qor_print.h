#pragma once
// The print library's state for one call of its entry point, and the facade that
// fills it: the template, the two data tables and the mode to show.
#include <QString>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>

#include "common/brevald_api.h"
#include "printlib/helpers/print_helpers.h"
#include "printlib/model/print_scene.h"

class TqorPrint {
 public:
  // AModuleName becomes PrintModuleName, jstr PrintTemplateText.
  TqorPrint(const QString& AModuleName, const QString& jstr);
  // Frees every data table and empties the registry.
  virtual ~TqorPrint();
  TqorPrint(const TqorPrint&) = delete;
  TqorPrint& operator=(const TqorPrint&) = delete;

  // Appends a table of ARowCount x AColCount empty cells; a table already registered
  // under that name stays in front of it. An empty name is refused with
  // "数据表名称不能为空！".
  void AddGrid(const QString& AName, int ARowCount, int AColCount);
  // Writes into the first table named exactly AGridName; no such table: nothing.
  void SetGridCells(const QString& AGridName, int ACol, int ARow, const QString& AValue);
  // The same on the first registered table.
  void SetGridCells(int ACol, int ARow, const QString& AValue);

  void ShowPreview();
  void ShowPrint(bool ShowDialog);
  void ShowDesign();
};

// State of the current call. Replaced by each call; the tables and the parsed
// template go when a window of the call closes, the rest at the next call.
extern std::unique_ptr<TqorPrint> PrintInstance;
extern std::unique_ptr<nlohmann::ordered_json> PrintTemplateJson;  // none: no template
extern QString PrintTemplateText;
extern QString PrintModuleName;
extern QString PrintHelpLink;
extern TSaveTemplateProc PrintSaveProc;

// Registers the JSON array of objects in AText as table AName: row 0 the first
// object's keys (a key differing from an earlier one only in letter case is left
// out), then one row per object. False, and nothing registered, for an empty text or
// an empty array; PrintError for anything that is not an array of objects with
// string, number or Boolean values.
bool LoadJsonArrayToGrid(TqorPrint& APrint, const QString& AText, const QString& AName);

// Template or data text from the program, parsed; PrintError when it is not JSON or
// nested too deep to read safely.
nlohmann::ordered_json ParseOutsideJson(const QString& AText);

// The cell text of one JSON value: strings as they are, integers in digits, other
// numbers in their shortest decimal form with a point, "true"/"false". PrintError for
// null, arrays and objects.
QString JsonValueToCellText(const nlohmann::ordered_json& v);

enum class TPrintMode { None, Design, Dialog, Preview };
// Null: nothing to show. "ShowDesign" and "ShowDialog" in any letter case; every
// other text, the empty one included, is the preview. The text is in the locale's
// encoding.
TPrintMode PrintModeOf(const char* AMode);

// The windows of the three modes. Each entry gets the page read from the template
// (the default 210 x 297 mm page without items when there is none), shows its window
// modally and returns when it has closed; false or an exception is an error of the
// call. An empty entry shows nothing. The shared library fills the table when it is
// loaded.
struct TPrintWindows {
  bool (*ShowDesign)(TprintScene& AScene) = nullptr;
  bool (*ShowPreview)(TprintScene& AScene) = nullptr;
  bool (*ShowPrint)(TprintScene& AScene, bool ShowDialog) = nullptr;
};
void SetPrintWindows(const TPrintWindows& windows);
const TPrintWindows& PrintWindows();

// The whole entry point; never lets an exception out.
bool RunSetInit(uintptr_t AHandle, const char* ATemplateJson, const char* AMasterJson,
                const char* ADetailJson, TSaveTemplateProc ASaveProc, const char* AMode,
                const char* AHelpLink) noexcept;

inline const QString kDamagedFileMessage = QStringLiteral("文件已被损坏002");
