#pragma once
// The data a print template is filled with, as the print library takes it: JSON arrays
// of objects keyed by the configured captions. The bill editor and the account book
// build theirs with these.
#include <QString>
#include <string>
#include <utility>
#include <vector>

#include "core/settings/fieldconfig.h"

namespace SQLite {
class Statement;
}

// One field shown to the designer as sample data: caption and text.
using SampleField = std::pair<QString, QString>;

// The design data: the master one object of the fields given, the detail one object
// per line, "序号" (counting from 1) first, then the line's fields. All values but
// "序号" are texts. A caption given twice in one object fails with a message naming it
// (an object cannot hold one key twice).
std::string DesignMasterJson(const std::vector<SampleField>& header);
std::string DesignDetailJson(const std::vector<std::vector<SampleField>>& lines);

// One print object from the statement's current row: every entry whose name is a
// column of the row, in entry order, shown or hidden, appended to o keyed by its
// title, its value the column's text (NULL gives ""). A title given twice fails with
// a message naming it.
ojson PrintObjectOf(SQLite::Statement& row, const TFieldConfigArray& titles, ojson o);
