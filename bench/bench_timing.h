#pragma once
// Timing every benchmark takes the same way: wall times in milliseconds, medians of
// them, and the process's resident size; the smoke run; the one check every printed
// figure passes, and the end of a run that printed none.
// Depends on nothing of the program.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace benchfig {

// The smoke run (TARVEX_BENCH_SMOKE set; CTest's bench-smoke label runs every benchmark
// so): each benchmark at its smallest size, once, to show that it still runs to its
// figures. Its figures mean nothing.
inline bool Smoke() {
  static const bool on = std::getenv("TARVEX_BENCH_SMOKE") != nullptr;
  return on;
}

// full, or smoke in the smoke run.
template <typename T>
T Sized(T full, T smoke) {
  return Smoke() ? smoke : full;
}

// How many figures passed Checked so far.
inline std::atomic<long>& FiguresChecked() {
  static std::atomic<long> n{0};
  return n;
}

// The one check every printed figure goes through. A figure that cannot be: a time,
// size or count that is not above zero (or not a number) means the work it stands for
// did not happen. The benchmark says so and ends with exit code 3 rather than print it.
inline double Checked(double v, const char* what) {
  if (!(v > 0) || !std::isfinite(v)) {
    std::fprintf(stderr, "impossible figure: %s is %g\n", what, v);
    // At once: the program's windows and threads are still up, and their teardown
    // from inside a figure would only add a crash to the refusal.
    std::fflush(nullptr);
    std::_Exit(3);
  }
  ++FiguresChecked();
  // The smoke run sees every figure that passed, whatever the benchmark prints of it:
  // one the check let through as zero or less fails the run there (smoke_run.cmake).
  if (Smoke()) std::printf("checked figure: %s = %.17g\n", what, v);
  return v;
}

inline double Checked(double v, const std::string& what) { return Checked(v, what.c_str()); }

// What every benchmark's main returns; its last line says how many figures passed
// the check, which the smoke run requires to see. A smoke run that printed no figure
// measured nothing and fails (exit code 3); a full run may have been told to time
// nothing (a filter that matches no benchmark, to generate the seeded database).
inline int Finish() {
  const long n = FiguresChecked();
  if (n == 0 && Smoke()) {
    std::fprintf(stderr, "impossible figure: no figure was printed\n");
    return 3;
  }
  std::printf("figures checked: %ld\n", n);
  std::fflush(stdout);
  return 0;
}

// ours / floor, both checked: a ratio against a floor of zero is no figure.
inline double Ratio(double ours, double floor, const char* what) {
  Checked(floor, what);
  return Checked(ours, what) / floor;
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline double Millis(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Median of runs timings after one warm-up run.
inline double MedianMillis(int runs, const std::function<void()>& f) {
  f();
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) t.push_back(Millis(f));
  return Median(t);
}

// Resident size of this process in MB, from the kernel's own figures.
inline double ResidentMB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      double kb = 0;
      status >> kb;
      return kb / 1024.0;
    }
    status.ignore(4096, '\n');
  }
  return NAN;
}

}  // namespace benchfig
