#include "core/grid/grid_layout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "core/grid/list_grid.h"
#include "core/settings/inifile.h"
#include "platform/program_dir.h"
#include "prompt/prompt.h"

namespace {

QString& LayoutFileOverride() {
  static QString path;
  return path;
}

constexpr int kMaxWidth = 10000;

// A field name that survives as an INI key unchanged.
bool UsableKey(const QString& field) {
  if (field.isEmpty() || field.trimmed() != field) return false;
  if (field.startsWith(QLatin1Char(';')) || field.startsWith(QLatin1Char('#')) ||
      field.startsWith(QLatin1Char('[')))
    return false;
  return !field.contains(QLatin1Char('=')) && !field.contains(QLatin1Char('\n')) &&
         !field.contains(QLatin1Char('\r'));
}

// One entry, "position,width"; false when it is not two whole numbers.
bool ParseEntry(const QString& text, int& position, int& width) {
  const QStringList parts = text.split(QLatin1Char(','));
  if (parts.size() != 2) return false;
  bool okPos = false, okWidth = false;
  position = parts[0].trimmed().toInt(&okPos);
  width = parts[1].trimmed().toInt(&okWidth);
  return okPos && okWidth;
}

struct Saved {
  int col;
  int position;
};

bool Restore(ListGrid& grid, const IniFile& ini, const QString& section) {
  if (!ini.SectionExists(section)) return false;
  bool applied = false;
  std::vector<Saved> saved;
  const std::vector<int> order = grid.ColumnsInOrder();
  for (int col : order) {
    const QString field = grid.Columns()[static_cast<size_t>(col)].field;
    if (!UsableKey(field) || grid.ColumnOfField(field) != col) continue;  // first column of a field only
    int position = 0, width = 0;
    if (!ParseEntry(ini.ReadString(section, field), position, width)) continue;
    if (width > 0) {
      grid.SetColumnWidth(col, std::min(width, kMaxWidth));
      applied = true;
    }
    saved.push_back({col, position});
  }
  if (saved.empty()) return applied;

  // The saved fields take the places they occupy now, in their saved order; every
  // other column stays where it is.
  std::vector<int> places;
  for (const Saved& s : saved) places.push_back(grid.VisualIndex(s.col));
  std::sort(places.begin(), places.end());
  std::stable_sort(saved.begin(), saved.end(), [](const Saved& a, const Saved& b) { return a.position < b.position; });
  std::vector<int> desired = order;
  for (size_t k = 0; k < saved.size(); ++k) desired[static_cast<size_t>(places[k])] = saved[k].col;
  for (int v = 0; v < static_cast<int>(desired.size()); ++v) grid.MoveColumn(desired[static_cast<size_t>(v)], v);
  return true;
}

bool Save(const ListGrid& grid, IniFile& ini, const QString& section) {
  ini.BeginUpdate();
  ini.EraseSection(section);
  const std::vector<int> order = grid.ColumnsInOrder();
  for (int v = 0; v < static_cast<int>(order.size()); ++v) {
    const int col = order[static_cast<size_t>(v)];
    const QString field = grid.Columns()[static_cast<size_t>(col)].field;
    if (!UsableKey(field) || ini.ValueExists(section, field)) continue;
    ini.WriteString(section, field, QStringLiteral("%1,%2").arg(v).arg(grid.ColumnWidth(col)));
  }
  return ini.EndUpdate();
}

// Every grid restores and saves through the file: the user hears once in a run that
// it is left alone, not at every page.
void SayUnread(const QString& iniPath) {
  static QSet<QString> said;
  const QString file = QFileInfo(iniPath).absoluteFilePath();
  if (said.contains(file)) return;
  said.insert(file);
  prompt().Message(QString::fromUtf8(kMsgGridLayoutUnread).arg(QFileInfo(iniPath).fileName()), QStringLiteral("提示"),
                   Prompt::Icon::Warning);
}

}  // namespace

QString GridLayoutFile() {
  const QString& o = LayoutFileOverride();
  if (!o.isEmpty()) return o;
  return QDir(platform::ProgramDir()).filePath(QStringLiteral("gridset.ini"));
}

void SetGridLayoutFile(const QString& path) { LayoutFileOverride() = path; }

bool GridLayout(ListGrid& grid, const QString& section, bool restore) {
  return GridLayout(grid, section, restore, GridLayoutFile());
}

bool GridLayout(ListGrid& grid, const QString& section, bool restore, const QString& iniPath) {
  if (section.isEmpty()) return false;
  // A file that is there but cannot be read would be rewritten with this section
  // alone, losing every other grid's layout.
  if (!restore && QFileInfo::exists(iniPath)) {
    QFile f(iniPath);
    if (!f.open(QIODevice::ReadOnly)) {
      SayUnread(iniPath);
      return false;
    }
  }
  IniFile ini(iniPath);
  if (ini.Unread()) SayUnread(iniPath);
  return restore ? Restore(grid, ini, section) : Save(grid, ini, section);
}

QStringList GridLayoutWidths(const QString& section) { return GridLayoutWidths(section, GridLayoutFile()); }

QStringList GridLayoutWidths(const QString& section, const QString& iniPath) {
  QStringList fields;
  if (section.isEmpty() || !QFileInfo::exists(iniPath)) return fields;
  const IniFile ini(iniPath);
  for (const QString& field : ini.ReadSectionKeys(section)) {
    int position = 0, width = 0;
    if (UsableKey(field) && ParseEntry(ini.ReadString(section, field), position, width) && width > 0)
      fields << field;
  }
  return fields;
}
