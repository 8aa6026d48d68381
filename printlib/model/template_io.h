#pragma once
// Print templates: one JSON object holding the page and its items, lengths in
// millimetres. The key order is part of the format (the writer keeps it fixed).
#include <QByteArray>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "printlib/model/print_scene.h"

// A template that cannot be read any further. Items read before the faulty element
// stay in the page.
class TemplateError : public PrintError {
 public:
  using PrintError::PrintError;
};

// The template of a page as a JSON object, in the writer's key order.
nlohmann::ordered_json SceneToJson(const TprintScene& AScene, const QString& AModuleName, const QString& AName);
// The same as compact JSON text (UTF-8).
std::string SceneToTemplateText(const TprintScene& AScene, const QString& AModuleName, const QString& AName);
// Builds the template and hands it, zero-terminated, to the save callback once; without
// a callback nothing leaves the page.
void SaveScene(const TprintScene& AScene, const QString& AModuleName, const QString& AName,
               const std::function<void(const char*)>& ASaveProc);

// Called for every item the reader creates, right after it joined the item list (the
// designer connects its handlers here).
using LoadedItemHook = std::function<void(TCustomTool&)>;

// Items a template may hold; a page with more is no layout anyone made by hand, and
// each item costs a widget in the designer.
inline constexpr int kTemplateMaxItems = 10000;
// A template text larger than this is refused before it is parsed: the most items a
// template may hold with long texts and their pictures (each at most kPictureMaxWidth
// pixels wide) stay far below it, and reading a larger one only costs the user
// minutes and gigabytes before it fails.
inline constexpr size_t kTemplateMaxTextBytes = size_t(64) << 20;
inline const QString kTemplateTooLargeMessage = QStringLiteral("模板过大（超过64MB），不是有效的打印模板，无法读取");
// A template text refused for its size alone.
class TemplateTooLarge : public TemplateError {
 public:
  TemplateTooLarge() : TemplateError(kTemplateTooLargeMessage) {}
};
// A template whose fault the user has been told already: the call ends with nothing
// shown or printed and no further message.
class TemplateAlreadyTold : public PrintError {
 public:
  TemplateAlreadyTold() : PrintError(QStringLiteral("模板格式错误")) {}
};
// TemplateTooLarge for a text of more than kTemplateMaxTextBytes bytes.
void CheckTemplateTextSize(size_t bytes);

// TemplateError when the template holds more than kTemplateMaxItems items. Table
// columns need no check: the reader makes at most kGridMaxCols of them.
void CheckTemplateLimits(const nlohmann::ordered_json& ATemplate);

// Items a reader left out because they could not be read, and why the first one
// could not.
struct TemplateSkips {
  int Items = 0;
  QString FirstError;
};

// Reads the page's values and items from a parsed template; none (no template) gives
// a new 210 x 297 mm page without items and is no error. Throws TemplateError at the
// first value that cannot be converted; what was read before it stays. With skips, an
// item that cannot be read is left out and counted there and the reading goes on
// (the designer opens such a template for repair); the page itself must still read.
void LoadScene(TprintScene& AScene, const nlohmann::ordered_json* ATemplate, const QString& AModuleName,
               const QString& AWayName, const LoadedItemHook& AOnItem = {}, TemplateSkips* ASkips = nullptr);
// The same from template text; an empty text is no template. A text nested deeper
// than the JSON guard allows is a TemplateError, and so is one that is not JSON.
void LoadSceneText(TprintScene& AScene, const std::string& AText, const QString& AModuleName,
                   const QString& AWayName, const LoadedItemHook& AOnItem = {});

// How a template message names a key, for the user who knows the designer and not the
// file: the caption under which the window that edits it shows it (the property
// editor; for the page, the page setup), with the part of that window where the
// caption alone is ambiguous. A key no window shows gets a plain description (Shown
// false). Messages never name a key itself.
struct TemplateKeyName {
  const char* Key;
  const char* Window;   // "" or the part of the window: "页面设置", "列属性", "表头", "图片"
  const char* Caption;  // the caption without its colon and spacing, or the description
  bool Shown;           // the caption is one the window shows
};
const std::vector<TemplateKeyName>& TemplateKeyNames();
// The key as a message names it, e.g. “表格行数”, 页面设置“纸张宽度”, 叠放次序.
QString TemplateKeyText(const char* key);

// Picture bytes in MIME Base64: a CR LF after every 76 characters, also after a last
// full line.
QByteArray MimeBase64Encode(const QByteArray& data);
// Reads that form (line breaks anywhere); false for anything that is not Base64.
bool MimeBase64Decode(const QByteArray& text, QByteArray* out);

// Rounded to two decimals, halves away from zero (the format's lengths).
double RoundTo2(double v);
