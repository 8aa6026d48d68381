#pragma once
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

class IniFile;

using ojson = nlohmann::ordered_json;

// The one run-time settings holder (global `sysmain`).
struct Tsysmain {
  QString pwd;
  QString font = QStringLiteral("Segoe UI");
  int fontsize = 26;
  int charset = 134;
  double bei = 1.0;
  QString upurl;
  QString xsort;
  std::optional<ojson> setjson;
  std::optional<ojson> jzbset;
  std::optional<ojson> mobsr, mobzc;
  std::optional<ojson> mobck, mobrk;
  QString zhangtao;
  bool upgrading = false;
  bool isbackup = false;
  QString bakurl;
  QString title;

  // Online account-book pages only.
  QString fjzb = QStringLiteral("sys");
  QString perpage;
  QString picurl;
  QString token, username, fuser, curmonth;
  int dateset = 0;
  int sort = 0;
  QStringList rights;

  // Keys of the text cipher: fixed texts of the deliverable, overridable in the
  // settings INI (section "cipher").
  QString decodekey;
  QString encodekey;
  QString titlekey;
};

namespace tarvex_defaults {
inline constexpr const char* kDecodeKey = "Tv7k2Q";
inline constexpr const char* kEncodeKey = "RmXqpL";
inline constexpr const char* kTitleKey = "Trvx26";
inline constexpr double kMinBei = 0.5;
inline constexpr double kMaxBei = 3.0;
inline constexpr int kMinFontSize = 8;
inline constexpr int kMaxFontSize = 96;
// Longer than any font family's name; a longer one is no font, and the font lookup
// would work through all of it for every window.
inline constexpr int kMaxFontNameChars = 64;
}  // namespace tarvex_defaults

// The one warning about the settings INI at start, naming the values read as their
// defaults, or saying that the file was not read at all.
inline constexpr const char* kMsgIniValuesHead = "设置文件“Tarvexset.ini”中的以下设置无法使用，本次运行使用其默认设置：";
inline constexpr const char* kMsgIniValuesTail = "设置文件保持不变，直到重新保存该设置。";
inline constexpr const char* kMsgIniUnread =
    "设置文件“Tarvexset.ini”过大或无法读取，本次运行全部使用默认设置。"
    "该文件保持不变，本次运行中更改的设置不会保存。";

// Start values and the settings INI, in the order the data module reads them. A value
// that is there but cannot be used (not a number, out of its range, a font name no
// font has) reads as its default; the result is then the warning to show once, and
// empty when there is nothing to say.
QString LoadStartSettings(Tsysmain& s, const IniFile& ini);
