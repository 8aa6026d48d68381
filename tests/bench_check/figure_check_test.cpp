// The one check every benchmark figure passes: a figure that cannot be (nothing, less
// than nothing, not a number, without end) ends the benchmark with exit code 3 and
// its name, and a real figure passes unchanged and is counted.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "bench/bench_timing.h"

namespace {

TEST(FigureCheck, AFigureThatCannotBeEndsTheBenchmark) {
  const struct {
    const char* what;
    double value;
  } refused[] = {
      {"zero", 0.0},
      {"negative zero", -0.0},
      {"negative", -1.5},
      {"nan", std::nan("")},
      {"infinite", std::numeric_limits<double>::infinity()},
      {"negative infinite", -std::numeric_limits<double>::infinity()},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.what);
    EXPECT_EXIT(benchfig::Checked(r.value, "search time"), ::testing::ExitedWithCode(3),
                "impossible figure: search time is");
    // A ratio against a floor that cannot be is no figure either.
    EXPECT_EXIT(benchfig::Ratio(2.0, r.value, "ratio"), ::testing::ExitedWithCode(3), "impossible figure: ratio");
  }
}

TEST(FigureCheck, ARealFigurePassesAndIsCounted) {
  const long before = benchfig::FiguresChecked();
  for (double v : {1e-9, 0.5, 3.0, 1e12}) EXPECT_EQ(benchfig::Checked(v, "figure"), v);
  EXPECT_EQ(benchfig::Ratio(3.0, 1.5, "ratio"), 2.0);
  EXPECT_EQ(benchfig::FiguresChecked(), before + 6);
}

}  // namespace
