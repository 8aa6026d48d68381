#pragma once
// A realistic database for the benchmarks: the delivered schema filled with products,
// partners, inbound and outbound bills with their lines spread over several years
// (written in random date order, as bills entered late and edited are), and
// account-book entries. The same options always give the same data.
#include <QDate>
#include <QString>
#include <cstdint>
#include <string>

struct BenchDbOptions {
  int bills = 100000;
  long long lines = 1000000;  // spread over the bills, 1 to 2 x the mean per bill
  int products = 2000;
  int partners = 500;  // half customers, half suppliers
  int entries = 200000;  // account-book entries, spread over kBenchAccountSets sets
  int years = 5;
  QDate lastDay = QDate(2025, 6, 30);  // the newest bill's date
  uint64_t seed = 20250630;

  // Scales bills, lines and entries down from the full size (factor 1.0), keeping
  // the mean lines per bill; products and partners stay.
  static BenchDbOptions Scaled(double factor);
  // Name that tells the options apart, for cached files: "bench-v2-100000-1000000-....dll".
  QString FileName() const;
};

// Date of the first bill.
QDate BenchFirstDay(const BenchDbOptions& opt);

// Writes a new database file at path (refuses to replace an existing one): the schema
// script, then all rows in one transaction through prepared statements. On failure
// nothing is left at path and error says why.
bool GenerateBenchDatabase(const QString& path, const BenchDbOptions& opt, std::string* error = nullptr);

// The file for opt in dir, generated first when it is not there yet.
bool EnsureBenchDatabase(const QString& dir, const BenchDbOptions& opt, QString* path, std::string* error = nullptr);

// Names the generator gives partners contain one of a few trade words, so a keyword
// such as "科技" matches a known share of the bills.
inline constexpr const char* kBenchKeyword = "科技";

// The account sets the entries are spread over, every set across all the years; the
// first holds every third entry from the first one on.
inline constexpr const char* kBenchAccountSets[] = {"基准账套", "家庭账套", "门店账套"};
