#pragma once
// Google Benchmark's console table with every figure it prints through the one check
// (bench_timing.h): the times and counters of each run, and of the mean and median
// over repetitions (their spread may well be zero and is shown unchecked). The
// figures are kept by benchmark for a program's own tables: the median when there were
// repetitions, else the single run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_timing.h"

namespace benchfig {

inline double UnitToMillis(double v, benchmark::TimeUnit u) {
  switch (u) {
    case benchmark::kNanosecond:
      return v / 1e6;
    case benchmark::kMicrosecond:
      return v / 1e3;
    case benchmark::kMillisecond:
      return v;
    case benchmark::kSecond:
      return v * 1e3;
  }
  return v;
}

class CheckedReporter : public benchmark::ConsoleReporter {
 public:
  CheckedReporter() : ConsoleReporter(isatty(1) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    // Printed first, so that the row of a refused figure is on screen above the refusal.
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const std::string key = r.run_name.function_name + "/" + r.run_name.args;
      ran_.insert(key);
      // A failed run has no figures; Google Benchmark prints "ERROR OCCURRED", which
      // fails the smoke run.
      if (r.error_occurred) continue;
      const bool single = r.run_type == Run::RT_Iteration;
      if (!single && r.aggregate_name != "mean" && r.aggregate_name != "median") continue;
      const std::string name = r.benchmark_name();
      const double ms = Checked(UnitToMillis(r.GetAdjustedRealTime(), r.time_unit), name + " time");
      Checked(r.GetAdjustedCPUTime(), name + " CPU time");
      for (const auto& [counter, value] : r.counters) Checked(value.value, name + " " + counter);
      // With repetitions the median comes after the runs and wins.
      if (single || r.aggregate_name == "median") {
        figures_[key] = ms;
        for (const auto& [counter, value] : r.counters) figures_[key + ":" + counter] = value.value;
      }
    }
  }

  // Whether the benchmark "name/args" ran (a filter may leave it out).
  bool Ran(const std::string& key) const { return ran_.count(key) > 0; }

  // "name/args" -> ms, "name/args:counter" -> the counter; NAN when there is none,
  // which the check refuses.
  double Get(const std::string& key) const {
    const auto it = figures_.find(key);
    return it == figures_.end() ? NAN : it->second;
  }

 private:
  std::set<std::string> ran_;
  std::map<std::string, double> figures_;
};

// The benchmarks registered, run with the checked table; what main returns.
inline int RunBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CheckedReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return Finish();
}

}  // namespace benchfig
