// A small benchmark harness whose every figure is one line:
//   name: value unit
//   name: value unit (baseline: value unit, ratio: x)
// Benchmarks register themselves with CRUMBLE_BENCHMARK and print their own figures, so that a
// figure can be whatever a user feels (a share of a frame, bytes per frame) rather than a loop time.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace crumble::bench {

using BenchmarkFunction = std::function<void()>;

/// Registers a benchmark; returns true so it can initialise a static.
bool Register(std::string name, BenchmarkFunction run);

/// Prints `name: value unit`.
void Print(std::string_view name, double value, std::string_view unit);

/// Prints `name: value unit (baseline: baseline unit, ratio: value / baseline)`.
void PrintAgainst(std::string_view name, double value, double baseline, std::string_view unit);

/// The duration of a 60 Hz frame, in milliseconds, for figures given as a share of a frame.
inline constexpr double FrameMilliseconds = 1000.0 / 60.0;

/// Seconds taken by one call of `work`, the median of `repetitions` calls. `setUp` runs before each
/// call and is not timed.
double MedianSeconds(int repetitions, const std::function<void()>& work, const std::function<void()>& setUp = {});

/// Keeps the optimiser from deleting a computation whose result is otherwise unused.
template <class T>
inline void KeepAlive(T const& value) {
  asm volatile("" : : "r,m"(value) : "memory");
}

}  // namespace crumble::bench

#define CRUMBLE_BENCH_CONCAT_INNER(a, b) a##b
#define CRUMBLE_BENCH_CONCAT(a, b) CRUMBLE_BENCH_CONCAT_INNER(a, b)
#define CRUMBLE_BENCHMARK(name)                                                      \
  static void CRUMBLE_BENCH_CONCAT(BenchBody_, __LINE__)();                          \
  static const bool CRUMBLE_BENCH_CONCAT(benchRegistered_, __LINE__) =               \
      ::crumble::bench::Register(name, &CRUMBLE_BENCH_CONCAT(BenchBody_, __LINE__)); \
  static void CRUMBLE_BENCH_CONCAT(BenchBody_, __LINE__)()
