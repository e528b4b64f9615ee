/*
 * Runs the registered benchmarks from the command line: static initialisers fill a map by name
 * before main starts, then main walks it in name order and each selected body prints its own
 * figures.
 */
#include "bench.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace crumble::bench {
namespace {

// A function-local static is built on first use, so registrations from other source files work
// whatever order their initialisers run in.
std::map<std::string, BenchmarkFunction>& Registry() {
  static std::map<std::string, BenchmarkFunction> registry;
  return registry;
}

}  // namespace

bool Register(std::string name, BenchmarkFunction run) {
  // emplace keeps the first entry when a name is repeated; the later body is dropped, yet the
  // result is still true.
  Registry().emplace(std::move(name), std::move(run));
  return true;
}

void Print(std::string_view name, double value, std::string_view unit) {
  // string_view need not end in a null, hence the explicit lengths.
  std::printf("%.*s: %.4g %.*s\n", int(name.size()), name.data(), value, int(unit.size()), unit.data());
  std::fflush(stdout);
}

void PrintAgainst(std::string_view name, double value, double baseline, std::string_view unit) {
  // A zero baseline prints a ratio of 0 instead of dividing by it.
  double ratio = baseline != 0.0 ? value / baseline : 0.0;
  std::printf("%.*s: %.4g %.*s (baseline: %.4g %.*s, ratio: %.3g)\n", int(name.size()), name.data(), value,
              int(unit.size()), unit.data(), baseline, int(unit.size()), unit.data(), ratio);
  std::fflush(stdout);
}

double MedianSeconds(int repetitions, const std::function<void()>& work, const std::function<void()>& setUp) {
  std::vector<double> samples;
  samples.reserve(std::max(1, repetitions));
  for (int i = 0; i < std::max(1, repetitions); ++i) {
    if (setUp) setUp();
    auto begin = std::chrono::steady_clock::now();
    work();
    auto end = std::chrono::steady_clock::now();
    samples.push_back(std::chrono::duration<double>(end - begin).count());
  }
  std::sort(samples.begin(), samples.end());
  // With an even count this is the upper middle: 4 samples give index 2, the third smallest.
  return samples[samples.size() / 2];
}

}  // namespace crumble::bench

int main(int argc, char** argv) {
  std::vector<std::string> filters(argv + 1, argv + argc);
  for (auto& entry : crumble::bench::Registry()) {
    const std::string& name = entry.first;
    // Arguments match as case-sensitive substrings, and one match is enough.
    bool selected = filters.empty() || std::any_of(filters.begin(), filters.end(), [&](const std::string& f) {
                      return name.find(f) != std::string::npos;
                    });
    if (selected) entry.second();
  }
  return 0;
}
