#pragma once
// The account-book statistics: the income, expenses and balance of the open set's
// entries over a date range, grouped by the columns the user picked. The page and its
// setting dialog are the grouped bill statistics; what differs is the data below.
#include "bills/stats/tf_tongji.h"

struct WindowContext;

namespace ledger {

// The exact columns and expressions an account-book statistic may group by.
SqlAllowList LedgerStatsAllowList(Db& db);

// The open set's entries: its settings under "tongjijzb" in the set's own settings
// object, stored in its row of jy_fenlei (and in the sets' cache, when one is kept).
stats::GroupedStatsSource LedgerStatsSource(const WindowContext& ctx);

stats::TongjiSide LedgerTongji(const WindowContext& ctx);

}  // namespace ledger

class Tf_jzbtongji : public stats::TongjiPage {
  Q_OBJECT
 public:
  Tf_jzbtongji(QWidget* parent, const WindowContext& ctx) : TongjiPage(ledger::LedgerTongji(ctx), parent, ctx) {}
};
