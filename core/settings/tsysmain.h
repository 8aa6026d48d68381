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
}  // namespace tarvex_defaults

// Start values and the settings INI, in the order the data module reads them.
void LoadStartSettings(Tsysmain& s, const IniFile& ini);
