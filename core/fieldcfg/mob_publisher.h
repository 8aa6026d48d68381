#pragma once
// Keeps the table of a side's print template in step with the line-field captions:
// the bill's detail data are keyed by those captions, so a renamed, hidden or added
// line field would otherwise print an empty or missing column.
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/settings/fieldconfig.h"

class Db;
struct Tsysmain;
using ojson = nlohmann::ordered_json;

// One column of a table item ("qalpr_gridcol" element).
struct TSubTableColumn {
  int v_no = 0;
  int v_index = 0;
  int v_xh = 0;
  std::string v_field;
  std::string v_caption;
  int v_width = 0;
  int v_headAlign = 0;
  int v_dataAlign = 0;
  int v_precision = 0;
  int v_sum = 0;
};

// The settings of one table item; zero-filled until read.
struct TSubTableConfig {
  std::string v_gridTable;
  int v_gridRowCount = 0;
  int v_gridColCount = 0;
  int v_gridShowHead = 0;
  std::string v_gridHeadFont;
  int v_gridFullnull = 0;
  int v_gridShowSum = 0;
  std::string v_gridSumText;
  int v_gridShowTotal = 0;
  std::string v_gridTotalText;
  int v_gridSumCol = 0;
  int v_gridHeadRow = 0;
  int v_gridHeadheight = 0;
  std::vector<TSubTableColumn> columns;
  // Read for the rebuild, not part of the record's settings: the table's width in
  // millimetres (0: not known) and the caption of the column its total is spelt out
  // for in capitals (written back only where the item has the key).
  double itemWidth = 0;
  std::string v_daxieText;
};

class TMobPublisher {
 public:
  // The side's ("ck" / "rk") template in settings, stored through db.
  TMobPublisher(Db& db, Tsysmain& settings, QString module);

  // The "stitles" entries with this reader's defaults (texts empty, flags false,
  // width 180). No configuration gives none; a configuration without "stitles"
  // raises.
  static TFieldConfigArray LoadFieldConfigs(const std::optional<ojson>& setjson);
  // The first table item (v_itemtype 2) of a template: its settings and columns with
  // their defaults. Nothing found leaves cfg zero-filled; a table item without
  // "qalpr_gridcol" or a text that is not JSON raises.
  static void ReadTemplateGrid(const std::string& templateText, TSubTableConfig& cfg);
  static void ReadTemplateGridFrom(const ojson& templ, TSubTableConfig& cfg);

  // The current side's template ("ck" / "rk"); other codes or no template leave cfg
  // zero-filled.
  void LoadModuleTemplateGrid(TSubTableConfig& cfg);
  // Writes cfg into the first table item of the current side's template, stores the
  // template and then puts it in place in the settings object. False, with nothing
  // stored, when the side has no template or the template no table item.
  bool WriteTemplateGrid(const TSubTableConfig& cfg);
  // One column per visible line field, in order. False when there is no field
  // configuration, no visible line field or nothing could be written. Raises on
  // database errors and unreadable templates.
  // previous: the line fields before the change that called for the rebuild, so a
  // column whose field got a new caption is still known as that field's.
  bool SyncTemplateGridColumns(const TFieldConfigArray& previous = {});

  // The template and its column for a module code, or nulls.
  static const char* TemplateColumn(const QString& module);

 private:
  std::optional<ojson>* Template(const QString& module);

  Db& db_;
  Tsysmain& settings_;
  QString module_;
};
