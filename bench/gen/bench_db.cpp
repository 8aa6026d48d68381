/*
 * Builds the benchmark database deterministically. GenerateBenchDatabase creates the schema file
 * under a temporary name, then Fill writes everything inside one transaction: products, then
 * partners, then the planned and shuffled bills with their lines, the numbering rules, and the
 * account sets with their entries. It finishes with ANALYZE, and the file is then renamed into
 * place. One Rng is drawn from in a fixed order throughout Fill, so adding, removing or reordering
 * any draw changes every row generated after it. FileName encodes the options so that
 * EnsureBenchDatabase can reuse a file that was built earlier.
 */
#include "bench/gen/bench_db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "core/data/db.h"
#include "schema/seed.h"

namespace {

// splitmix64: the same numbers on every platform and standard library, unlike the
// standard distributions.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  // Each call advances the state once by a fixed odd increment and mixes the result, so the output
  // depends only on the seed and on how many calls came before.
  uint64_t Next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. n-1
  int Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  // Both ends are inclusive: Between(1, 60) is 1 + Below(60), giving 1..60. When hi < lo, Below
  // gets n <= 0 and returns 0, so the result is lo.
  int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }

 private:
  // The only state, advanced by every Next, Below and Between call.
  uint64_t s_;
};

const char* const kCities[] = {"北京", "上海", "广州", "深圳", "杭州", "南京", "成都", "武汉",
                               "西安", "天津", "苏州", "重庆", "青岛", "厦门", "长沙", "郑州"};
const char* const kMarks[] = {"华兴", "宏达", "鑫源", "恒通", "永盛", "金泰", "瑞丰", "德顺",
                              "安和", "新宇", "东方", "佳美", "嘉禾", "盛世", "百川", "中天"};
// One in eight names carries kBenchKeyword.
const char* const kTrades[] = {"科技", "商贸", "实业", "电子", "建材", "五金", "贸易", "包装"};
const char* const kGoods[] = {"螺丝", "螺母", "垫片", "轴承", "齿轮", "电机", "开关", "插座", "电缆", "胶带",
                              "纸箱", "托盘", "手套", "油漆", "阀门", "水管", "灯管", "支架", "弹簧", "链条"};
const char* const kMaterials[] = {"不锈钢", "碳钢", "铜质", "铝合金", "塑料", "尼龙", "橡胶", "镀锌"};
const char* const kUnits[] = {"个", "箱", "件", "米", "千克", "套", "卷", "包"};

// Wraps the index modulo the array length, so a raw 64-bit Next() value is a valid index. For
// example, Pick(kUnits, 11) gives kUnits[3].
template <class T, size_t N>
const char* Pick(const T (&a)[N], size_t i) {
  return a[i % N];
}

// The sign is printed separately so that the remainder stays non-negative: -1205 becomes "-12.05"
// and 7 becomes "0.07".
std::string Cents(long long c) {
  char buf[40];
  const char* sign = c < 0 ? "-" : "";
  const long long a = c < 0 ? -c : c;
  std::snprintf(buf, sizeof buf, "%s%lld.%02lld", sign, a / 100, a % 100);
  return buf;
}

// Pads with zeros to the given width but never truncates: Digits(1, 4) is "0001", while
// Digits(12345, 4) stays "12345".
std::string Digits(long long v, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*lld", width, v);
  return buf;
}

std::string DateText(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")).toStdString(); }

// Prices are kept as integer cents so that line totals and bill totals add up exactly before Cents
// formats them.
struct Product {
  std::string name, spec, unit;
  long long rk, ck, cb;  // cents
};

struct Partner {
  std::string name;
};

// The reset after each exec lets the same prepared statement be bound and run again for the next
// row; reset keeps earlier bindings.
void Insert(SQLite::Statement& st) {
  st.exec();
  st.reset();
}

void Fill(Db& db, const BenchDbOptions& opt) {
  Rng rng(opt.seed);
  SQLite::Database& d = db.raw();
  d.exec("PRAGMA synchronous = OFF");
  // Every insert runs in this transaction. A SQLiteCpp Transaction rolls back if it is destroyed
  // without commit, so an exception leaves no partial rows.
  SQLite::Transaction tx(d);

  // Products
  std::vector<Product> products;
  products.reserve(static_cast<size_t>(opt.products));
  {
    SQLite::Statement ins(d,
                          "INSERT INTO jy_spbase (s_spname, s_txt1, s_txt2, s_txt3, s_rkprice, s_cbprice, s_ckprice) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < opt.products; ++i) {
      Product p;
      // The material advances once every 20 products, and the goods word cycles with each product.
      // For i = 21 the name is "碳钢螺母 0022"; the number suffix keeps names distinct.
      p.name = std::string(Pick(kMaterials, static_cast<size_t>(i) / std::size(kGoods))) +
               Pick(kGoods, static_cast<size_t>(i)) + " " + Digits(i + 1, 4);
      p.spec = "规格" + std::to_string(rng.Between(1, 60)) + "x" + std::to_string(rng.Between(1, 200));
      p.unit = Pick(kUnits, rng.Next());
      p.rk = rng.Between(50, 99999);
      // The cost price is the inbound price plus up to a tenth of it: rk = 1000 adds Below(101),
      // which is 0..100 cents.
      p.cb = p.rk + rng.Below(p.rk / 10 + 1);
      // The outbound price is 110% to 160% of the inbound price, truncated: rk = 999 with factor
      // 133 gives 132867 / 100 = 1328 cents.
      p.ck = p.rk * rng.Between(110, 160) / 100;
      ins.bind(1, p.name);
      ins.bind(2, p.spec);
      ins.bind(3, p.unit);
      ins.bind(4, "产地" + std::string(Pick(kCities, rng.Next())));
      ins.bind(5, Cents(p.rk));
      ins.bind(6, Cents(p.cb));
      ins.bind(7, Cents(p.ck));
      Insert(ins);
      products.push_back(std::move(p));
    }
  }

  // Lines need a product to name even when none was asked for (not stored).
  if (products.empty()) products.push_back({"商品", "", "个", 100, 100, 100});

  // Partners: customers ("ck") first, then suppliers ("rk").
  std::vector<Partner> sides[2];
  {
    SQLite::Statement ins(d,
                          "INSERT INTO jy_company (f_type, f_com, f_txt1, f_txt2, f_txt3) VALUES (?, ?, ?, ?, ?)");
    for (int i = 0; i < opt.partners; ++i) {
      // The first half, rounded up, are customers (side 0): with 5 partners, i = 0..2 are "ck" and
      // i = 3..4 are "rk".
      const int side = i < (opt.partners + 1) / 2 ? 0 : 1;
      const size_t k = static_cast<size_t>(i);
      Partner p;
      // The city cycles with each partner, the mark advances every 16 partners, and the trade
      // index shifts as well. For k = 17 the name is "上海宏达商贸有限公司".
      p.name = std::string(Pick(kCities, k)) + Pick(kMarks, k / std::size(kCities)) +
               Pick(kTrades, k / (std::size(kCities) * std::size(kMarks)) + k) + "有限公司";
      // Past 16 x 16 = 256 partners the city and mark pairs repeat, so the index is appended to
      // keep each name distinct.
      if (k >= std::size(kCities) * std::size(kMarks)) p.name += std::to_string(k);
      ins.bind(1, side == 0 ? "ck" : "rk");
      ins.bind(2, p.name);
      ins.bind(3, "联系人" + std::to_string(i + 1));
      ins.bind(4, "13" + Digits(static_cast<long long>(rng.Next() % 1000000000ull), 9));
      ins.bind(5, std::string(Pick(kCities, k)) + "市工业路" + std::to_string(rng.Between(1, 999)) + "号");
      Insert(ins);
      sides[side].push_back(std::move(p));
    }
    // These fallbacks are never inserted; they only guarantee that bills and entries always find a
    // partner name to pick.
    if (sides[0].empty()) sides[0].push_back({"散客"});
    if (sides[1].empty()) sides[1].push_back({"散户供应商"});
  }

  // Bills and lines. Each bill's date, side, key, number and line count are planned in
  // date order (numbers run on per day and side, line counts balance out), then the
  // bills are written in a shuffled order: in real use bills are entered late and
  // edited, so neither row ids nor the pages of a file follow the dates.
  if (opt.bills > 0) {
    struct PlannedBill {
      QDate date;
      int side;
      long long lines;
      std::string key, number;
    };
    std::vector<PlannedBill> plan;
    plan.reserve(static_cast<size_t>(opt.bills));
    {
      const QDate first = BenchFirstDay(opt);
      const long long days = first.daysTo(opt.lastDay) + 1;
      // The mean is floored, and the remainder becomes extra. With lines = 25 and bills = 10, the
      // mean is 2 and the first 5 bills get 3 lines. When lines < bills, every bill still gets 1
      // line.
      const long long meanLines = std::max(1LL, opt.lines / opt.bills);
      long long extra = std::max(0LL, opt.lines - meanLines * opt.bills);  // one more line for the first bills
      long long pairDelta = 0;
      long long dayIndex = -1, inDay = 0;
      int seq[2] = {0, 0};
      for (int i = 0; i < opt.bills; ++i) {
        // Spreads the bills evenly over the days in date order. With 10 bills over 4 days the day
        // indexes are 0,0,0,1,1,2,2,2,3,3.
        const long long di = static_cast<long long>(i) * days / opt.bills;
        // A new day restarts the in-day counter and both sides' sequence numbers, so bill numbers
        // restart at 001 each day.
        if (di != dayIndex) {
          dayIndex = di;
          inDay = 0;
          seq[0] = seq[1] = 0;
        }
        PlannedBill b;
        b.date = first.addDays(di);
        b.side = static_cast<int>(rng.Next() & 1);

        // Line counts come in pairs around the mean (mean + d, mean - d), so the total
        // is exact and the counts still vary from 1 to 2 x mean - 1.
        if (i % 2 == 0) {
          // Delta stays within ±(mean - 1), so both bills of a pair keep at least one line. With
          // mean 10 and delta 4, the pair gets 14 and 6.
          pairDelta =
              meanLines > 1 ? rng.Between(static_cast<int>(1 - meanLines), static_cast<int>(meanLines - 1)) : 0;
          b.lines = meanLines + pairDelta;
          // With an odd bill count the last bill has no partner bill to balance it, so it takes
          // exactly the mean.
          if (i + 1 == opt.bills) b.lines = meanLines;
        } else {
          b.lines = meanLines - pairDelta;
        }
        if (extra > 0) {
          ++b.lines;
          --extra;
        }

        // Key as the program makes it: "D" + yymmddhhnnsszzz + 1000..9999.
        const long long secs = 8 * 3600 + inDay * 7;
        // Times start at 08:00:00 and step 7 seconds per bill within the day. For inDay = 3 the
        // key holds 080021, then "003", then 1000 + i % 9000.
        b.key = "D" + b.date.toString(QStringLiteral("yyMMdd")).toStdString() + Digits(secs / 3600 % 24, 2) +
                Digits(secs / 60 % 60, 2) + Digits(secs % 60, 2) + Digits(inDay % 1000, 3) +
                std::to_string(1000 + i % 9000);
        ++inDay;
        // Numbers run per side within a day, for example "CK20250630001" followed by
        // "CK20250630002".
        b.number = (b.side == 0 ? "CK" : "RK") + b.date.toString(QStringLiteral("yyyyMMdd")).toStdString() +
                   Digits(++seq[b.side], 3);
        plan.push_back(std::move(b));
      }
    }
    // Fisher-Yates with our own numbers, so the order is the same everywhere.
    for (size_t k = plan.size() - 1; k > 0; --k)
      std::swap(plan[k], plan[static_cast<size_t>(rng.Below(static_cast<int>(k + 1)))]);

    SQLite::Statement head(d,
                           "INSERT INTO jy_kuf (f_no, f_number, f_type, f_com, f_date, f_money, f_txt1, f_txt2, "
                           "f_txt12) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '')");
    SQLite::Statement line(d,
                           "INSERT INTO jy_kus (s_fno, s_ftype, s_spname, s_number, s_price, s_money, s_cbprice, "
                           "s_txt1, s_txt2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // A bill's lines are drawn before its header is written, because the header's f_money needs
    // the total of all its lines.
    struct PendingLine {
      const Product* p;
      int number;
      long long price, money;
    };
    std::vector<PendingLine> pending;
    for (const PlannedBill& b : plan) {
      const char* type = b.side == 0 ? "ck" : "rk";
      pending.clear();
      long long total = 0;
      for (long long l = 0; l < b.lines; ++l) {
        const Product& p = products[static_cast<size_t>(rng.Below(static_cast<int>(products.size())))];
        const int qty = rng.Between(1, 100);
        // Outbound bills are priced at the product's outbound price and inbound bills at its
        // inbound price; the cost price goes into each line as well.
        const long long price = b.side == 0 ? p.ck : p.rk;
        pending.push_back({&p, qty, price, price * qty});
        total += price * qty;
      }
      const auto& partners = sides[b.side];
      head.bind(1, b.key);
      head.bind(2, b.number);
      head.bind(3, type);
      head.bind(4, partners[static_cast<size_t>(rng.Below(static_cast<int>(partners.size())))].name);
      head.bind(5, DateText(b.date));
      head.bind(6, Cents(total));
      // One bill in five gets a remark. The others bind an empty string explicitly, since reset
      // would otherwise keep the previous bill's remark.
      if (rng.Below(5) == 0)
        head.bind(7, "备注" + std::to_string(rng.Below(100)));
      else
        head.bind(7, "");
      head.bind(8, "经办人" + std::to_string(rng.Between(1, 12)));
      Insert(head);
      for (const PendingLine& pl : pending) {
        line.bind(1, b.key);
        line.bind(2, type);
        line.bind(3, pl.p->name);
        line.bind(4, std::to_string(pl.number));
        line.bind(5, Cents(pl.price));
        line.bind(6, Cents(pl.money));
        line.bind(7, Cents(pl.p->cb));
        line.bind(8, pl.p->spec);
        line.bind(9, pl.p->unit);
        Insert(line);
      }
    }
  }

  // The delivered numbering rules of both sides, last used on the last day of the
  // data, so the editors number new bills on from there.
  {
    // Sets both sides' numbering rules to the data's last day.
    SQLite::Statement up(d, "UPDATE order_number_rules SET last_generate_date = ? WHERE module_code IN ('ck', 'rk')");
    up.bind(1, DateText(opt.lastDay));
    up.exec();
  }

  // The account sets with their entries, taken in turn so each set spans the years.
  if (opt.entries > 0) {
    // Each set copies its settings from system row 1; ?1 fills both the name and f_zt.
    SQLite::Statement set(d,
                          "INSERT INTO jy_fenlei (fname, ftype, f_zt, f_mobsr, f_mobzc, f_jzbset, f_jzbdef) "
                          "SELECT ?1, 'f_zhangtao', ?1, s_mobsr, s_mobzc, s_jzb, 0 FROM jy_sys WHERE s_id = 1");
    for (const char* name : kBenchAccountSets) {
      set.bind(1, name);
      set.exec();
      set.reset();
    }
    SQLite::Statement ins(d,
                          "INSERT INTO jy_jzb (f_zhangtao, f_s2z, f_date, f_com, f_no, f_money, f_txt1) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?)");
    const QDate first = BenchFirstDay(opt);
    const long long days = first.daysTo(opt.lastDay) + 1;
    const char* const kinds[] = {"办公用品", "房租", "水电", "工资", "货款", "运费", "其他"};
    constexpr int kSets = static_cast<int>(std::size(kBenchAccountSets));
    for (int i = 0; i < opt.entries; ++i) {
      // Entry dates are spread over the same days as the bills, using the same i * days / n
      // mapping.
      const QDate date = first.addDays(static_cast<long long>(i) * days / opt.entries);
      const bool income = rng.Below(3) == 0;
      const long long cents = rng.Between(100, 5000000);
      // Round robin over the sets: the first set gets entries 0, 3, 6 and so on, so every set
      // spans all the years.
      ins.bind(1, kBenchAccountSets[i % kSets]);
      ins.bind(2, income ? "收入" : "支出");
      ins.bind(3, DateText(date));
      const auto& partners = sides[income ? 0 : 1];
      ins.bind(4, partners[static_cast<size_t>(rng.Below(static_cast<int>(partners.size())))].name);
      ins.bind(5, "JZ" + date.toString(QStringLiteral("yyyyMMdd")).toStdString() + Digits(i % 1000, 3));
      // Expenses are stored as negative amounts, so "支出" of 1234 cents becomes "-12.34".
      ins.bind(6, Cents(income ? cents : -cents));
      ins.bind(7, Pick(kinds, rng.Next()));
      Insert(ins);
    }
  }

  tx.commit();
  // Runs after commit so that the query planner's statistics describe the complete data.
  d.exec("ANALYZE");
}

}  // namespace

// A factor of 0 or less, or exactly 1.0, returns the defaults. A factor of 0.01 gives 1000 bills,
// 10000 lines and 2000 entries, and bills never drop below 1.
BenchDbOptions BenchDbOptions::Scaled(double factor) {
  BenchDbOptions o;
  if (factor <= 0 || factor == 1.0) return o;
  const double mean = static_cast<double>(o.lines) / o.bills;
  o.bills = std::max(1, static_cast<int>(std::llround(o.bills * factor)));
  o.lines = std::llround(o.bills * mean);
  o.entries = std::max(0, static_cast<int>(std::llround(o.entries * factor)));
  return o;
}

// Every option appears in the name, including the number of account sets, so files built with
// different options never share a name.
QString BenchDbOptions::FileName() const {
  // "v2": bills written in shuffled date order; a file of the older, date-ordered
  // layout keeps its own name and is never taken for this one.
  return QStringLiteral("bench-v2-%1-%2-%3-%4-%5-%6-%7-%8.dll")
      .arg(bills)
      .arg(lines)
      .arg(products)
      .arg(partners)
      .arg(QStringLiteral("%1x%2").arg(entries).arg(std::size(kBenchAccountSets)))
      .arg(years)
      .arg(lastDay.toString(QStringLiteral("yyyyMMdd")))
      .arg(seed);
}

// With the defaults this is 2025-06-30 minus 5 years plus one day, which is 2020-07-01. Years
// below 1 count as 1.
QDate BenchFirstDay(const BenchDbOptions& opt) { return opt.lastDay.addYears(-std::max(1, opt.years)).addDays(1); }

bool GenerateBenchDatabase(const QString& path, const BenchDbOptions& opt, std::string* error) {
  if (QFileInfo::exists(path)) {
    if (error) *error = "the file exists already: " + path.toStdString();
    return false;
  }
  if (opt.bills < 0 || opt.lines < 0 || opt.products < 0 || opt.partners < 0 || opt.entries < 0 ||
      !opt.lastDay.isValid()) {
    if (error) *error = "invalid generator options";
    return false;
  }
  // Built under another name and renamed at the end: a file at path is always complete.
  const QString tmp = path + QStringLiteral(".generating");
  // Clears a temporary file left behind by an earlier failed run before the schema is built into
  // it.
  QFile::remove(tmp);
  if (!BuildDatabaseFile(tmp, SeedOptions{}, {}, error)) return false;
  bool ok = false;
  // SQLiteCpp reports failures by throwing, so an exception from Fill is turned into the error
  // text and a false result.
  try {
    Db db;
    if (db.Open(tmp.toStdString(), error)) {
      Fill(db, opt);
      ok = true;
    }
  } catch (const std::exception& e) {
    if (error) *error = e.what();
  }
  if (ok && !QFile::rename(tmp, path)) {
    ok = false;
    if (error) *error = "cannot rename the generated database into place";
  }
  // On any failure the temporary file is removed, so neither the temporary name nor path is left
  // with a partial database.
  if (!ok) QFile::remove(tmp);
  return ok;
}

bool EnsureBenchDatabase(const QString& dir, const BenchDbOptions& opt, QString* path, std::string* error) {
  QDir().mkpath(dir);
  const QString p = QDir(dir).filePath(opt.FileName());
  if (path) *path = p;
  // An existing file with this name is returned as it is, without being opened or checked.
  if (QFileInfo::exists(p)) return true;
  return GenerateBenchDatabase(p, opt, error);
}
