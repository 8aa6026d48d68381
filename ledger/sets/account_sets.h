#pragma once
// Account sets: their rows in `jy_fenlei`, the cache of their texts (`zhangtao_list`)
// and the open set held parsed in the settings object.
#include <QString>
#include <vector>

#include "core/data/tf_data.h"

class Db;
struct Tsysmain;

inline constexpr int kMaxAccountSets = 20;

// The set rows in ascending id; rows with an empty name are left out.
std::vector<TZhangtaoConfig> ReadAccountSets(Db& db);

// Index of the first element named exactly name (case and width count), or -1.
int FindAccountSet(const std::vector<TZhangtaoConfig>& list, const QString& name);

// Makes the three texts the open set's parsed objects. All three are parsed before
// anything changes: an empty text means absent, any other text must give a JSON
// object, otherwise this throws and the settings object is left exactly as it was.
void LoadAccountSetJson(Tsysmain& s, const QString& jzbset, const QString& mobsr, const QString& mobzc);

// Writes the open set's parsed objects back into its cache element; the element's
// index, or -1 (nothing changed) when no element carries the open set's name.
int StoreAccountSetJson(const Tsysmain& s, std::vector<TZhangtaoConfig>& list);

// Makes name the open set from its cached texts. A set that is already open keeps
// its objects in memory (they may be newer than the cache). Throws, leaving the open
// set in place, when a stored text does not parse.
void OpenAccountSet(Tsysmain& s, const std::vector<TZhangtaoConfig>& list, const QString& name);

// Leaves no set open.
void CloseAccountSet(Tsysmain& s);

// A new set row named name with the given texts.
void InsertAccountSet(Db& db, const QString& name, const QString& jzbset, const QString& mobsr, const QString& mobzc);

// A new set with the defaults of the settings row (all empty when it is missing).
void CreateAccountSet(Db& db, const QString& name);

// A new set named name with the cached texts of source. False, and nothing written,
// when source is not in the list.
bool CopyAccountSet(Db& db, const std::vector<TZhangtaoConfig>& list, const QString& source, const QString& name);

// Removes the set row, its value lists and its entries in one transaction; the open
// set is closed when it is the one removed. An empty name removes nothing.
void DeleteAccountSet(Db& db, Tsysmain& s, const QString& name);
