#pragma once
// What every window works with, handed in by its opener: the connection, the settings
// object, the settings INI, the way to other pages and the program's clock. Windows
// never reach for the data module's globals themselves; the program builds the one
// context from them in one place (ProgramContext) and tests build their own.
#include <QDate>
#include <QString>
#include <functional>
#include <vector>

class Db;
class IniFile;
class QWidget;
struct ScaleSettings;
struct Tsysmain;
struct TZhangtaoConfig;

// How a page opens other pages. The main window implements it; a page that was given
// none simply has no links.
class Navigator {
 public:
  virtual ~Navigator() = default;
  // Hosts the page registered under className with caption (the main window's OpenPage).
  virtual void OpenPage(const QString& className, const QString& caption) = 0;
};

struct WindowContext {
  Db& db;
  Tsysmain& settings;
  IniFile* ini = nullptr;          // "Tarvexset.ini"; null: what would be written there is not
  Navigator* navigator = nullptr;  // null: links to other pages do nothing
  std::function<QDate()> today;    // the program's clock; empty: the local date
  std::vector<TZhangtaoConfig>* accountSets = nullptr;  // the account sets' cache; null: none kept

  QDate Today() const { return today ? today() : QDate::currentDate(); }
};

// The factor, font height and font name of the context's settings, for ScaleForm.
ScaleSettings ContextScale(const WindowContext& ctx);

// The program's settings object's scale, or the start values before it exists.
ScaleSettings CurrentScaleSettings();

// The program's context: the data module's connection, `sysmain`, `setini` and the
// navigator the main window registered. Throws when the data module does not exist.
WindowContext ProgramContext();
// The main window registers itself (null when it goes).
void SetProgramNavigator(Navigator* nav);
Navigator* ProgramNavigator();
