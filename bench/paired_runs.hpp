// Paired runs for benchmarks on a shared, noisy machine: each run measures the subject and its
// baseline back to back, and the ratios of the runs give a median and a spread.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace nalvo::bench {

struct Spread {
  double median = 0;
  double low = 0;   // the smallest value
  double high = 0;  // the largest value
};

inline Spread spread_of(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  return {values[values.size() / 2], values.front(), values.back()};
}

// A value at fraction `q` (0..1) of the sorted values.
inline double quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(q * values.size()))];
}

struct PairedResult {
  Spread subject;   // per-run medians, in the unit the callbacks answer
  Spread baseline;
  Spread ratio;     // subject / baseline, run by run
};

// `runs` times: the baseline, then the subject; each callback answers one run's figure.
inline PairedResult paired_runs(int runs, const std::function<double()>& subject,
                                const std::function<double()>& baseline) {
  std::vector<double> subjects, baselines, ratios;
  for (int run = 0; run < runs; ++run) {
    const double base = baseline();
    const double measured = subject();
    baselines.push_back(base);
    subjects.push_back(measured);
    ratios.push_back(measured / base);
  }
  return {spread_of(subjects), spread_of(baselines), spread_of(ratios)};
}

// Median wall time of `count` calls of `once`, in microseconds.
inline double median_micros(int count, const std::function<void()>& once) {
  std::vector<double> times;
  for (int i = 0; i < count; ++i) {
    const auto start = std::chrono::steady_clock::now();
    once();
    times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  return spread_of(times).median;
}

inline void print_spread(const char* unit, const Spread& spread) {
  std::printf("%.3f%s (%.3f..%.3f)", spread.median, unit, spread.low, spread.high);
}

// The rest of a table row: the subject, its baseline and their ratio, then the line's end.
inline void print_paired_row(const PairedResult& result) {
  print_spread("", result.subject);
  std::printf("  ");
  print_spread("", result.baseline);
  std::printf("  ");
  print_spread("x", result.ratio);
  std::printf("\n");
}

// One line: `name`, then the median and the extremes of `values`.
inline void print_spread_line(const char* name, const std::vector<double>& values) {
  Spread s = spread_of(values);
  std::printf("%-44s median %9.3f  (min %9.3f, max %9.3f)\n", name, s.median, s.low, s.high);
}

}  // namespace nalvo::bench
