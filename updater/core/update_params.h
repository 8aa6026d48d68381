#pragma once
// What the updater is told to do: the download address and the base name of the
// program file to replace, from the command line or the settings file beside it.
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace kestrup {

// "tarvexdoc.ini" in the updater's folder, section "sys", keys "durl" and "dname".
inline constexpr const char* kSettingsFile = "tarvexdoc.ini";

struct UpdateParams {
  QString durl;   // s_durl
  QString dname;  // s_dname
};

// At the first "@": the text before it is the URL, the rest the name (true). Without
// "@": the whole text is the URL and the name is empty (false).
bool SplitUpdateParam(const QString& param, QString& url, QString& name);

// Each non-empty argument (program name excluded) in turn replaces both values, so
// the last one wins.
UpdateParams ParseCommandLine(const QStringList& args);

// Why no download can start.
enum class ParamFault {
  None,
  Missing,  // no URL on the command line, or no name, or a name that leaves the folder
  BadUrl,   // a URL was given but is no http or https address with a host
  BadName,  // the name holds bytes that are no UTF-8 text
};

// The values a download may start with: where the command line left either one empty,
// the settings file fills in (its "durl" replaces the command line's URL when it holds
// one; a missing file changes nothing). Empty when a value is still missing, the name
// did not decode or is no plain base name (a separator, "..", a control character) or
// the URL is not http or https with a host; fault, when given, says which.
std::optional<UpdateParams> ResolveUpdateParams(const UpdateParams& fromCommandLine, const QString& settingsPath,
                                                ParamFault* fault = nullptr);

// A file name that stays in its folder: not empty, no separator, no "..".
bool IsPlainBaseName(const QString& name);
// Whether a name read from the command line or the settings file decoded whole. Both
// are decoded as UTF-8 with U+FFFD in place of bytes that are no UTF-8 (the toolkit does
// so for the command line), so a name holding U+FFFD names no file that is there: the
// download would be put in place as a new file beside the program. No program file
// carries that character.
bool IsDecodedName(const QString& name);
// An http or https URL with a host. Blanks and other characters a URL must escape are
// taken as typed and escaped when the address is fetched.
bool IsDownloadUrl(const QString& url);
// The address to fetch: url with what it must escape escaped.
QUrl DownloadUrl(const QString& url);

}  // namespace kestrup
