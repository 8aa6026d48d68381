/*
 * Builds the JSON that fills a print template. The two design helpers turn caption/text pairs into
 * one master object or into numbered detail objects. PrintObjectOf adds the configured columns of
 * a statement's current row to an object it is given. All three write through PutSample, so a
 * caption that repeats within one object throws and never overwrites the earlier one.
 */
#include "core/printdata/print_data.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <stdexcept>

#include "core/data/db.h"

namespace {

void PutSample(ojson& o, const SampleField& f) {
  const std::string key = f.first.toStdString();
  // The check must come before the assignment, because o[key] on an existing key would silently
  // replace its value.
  if (o.contains(key)) throw std::runtime_error("标题重复: " + key);
  o[key] = f.second.toStdString();
}

}  // namespace

std::string DesignMasterJson(const std::vector<SampleField>& header) {
  ojson master = ojson::object();
  for (const SampleField& f : header) PutSample(master, f);
  return ojson::array({master}).dump();
}

std::string DesignDetailJson(const std::vector<std::vector<SampleField>>& lines) {
  ojson detail = ojson::array();
  int no = 0;
  for (const auto& line : lines) {
    ojson o = ojson::object();
    o["序号"] = ++no;
    for (const SampleField& f : line) PutSample(o, f);
    detail.push_back(std::move(o));
  }
  return detail.dump();
}

ojson PrintObjectOf(SQLite::Statement& row, const TFieldConfigArray& titles, ojson o) {
  for (const TFieldConfig& f : titles) {
    const std::string name = f.name.toStdString();
    int index = -1;
    for (int c = 0; c < row.getColumnCount(); ++c)
      if (name == row.getColumnName(c)) {
        index = c;
        break;
      }
    if (index < 0) continue;
    PutSample(o, SampleField(f.title, ColumnText(row.getColumn(index))));
  }
  return o;
}
