// The publisher services facade: the analytics calls of the game flow. Events are written as JSON
// lines ({"event": ..., "level": ..., "time": ...}) to analytics.jsonl in the data folder, or
// dropped by the null sink. Nothing travels over a network.
// Main thread only; the engine owns the analytics and its sink, and Reported() is a view that grows
// with every report.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace crumble::host {

struct AnalyticsEvent {
  std::string event;
  std::string level;  // empty when the event has none
  double time = 0.0;  // game time at the call
};

class AnalyticsSink {
 public:
  virtual ~AnalyticsSink() = default;
  virtual void Write(const AnalyticsEvent& e) = 0;
};

/// Appends one JSON line per event to a file.
class JsonLinesSink : public AnalyticsSink {
 public:
  explicit JsonLinesSink(std::filesystem::path file) : file_(std::move(file)) {}
  void Write(const AnalyticsEvent& e) override;

 private:
  std::filesystem::path file_;
};

class NullSink : public AnalyticsSink {
 public:
  void Write(const AnalyticsEvent&) override {}
};

class Analytics {
 public:
  explicit Analytics(std::unique_ptr<AnalyticsSink> sink) : sink_(std::move(sink)) {}

  void MainMenuLoaded() { Report("main menu loaded", ""); }
  void GameplayStarted() { Report("gameplay started", ""); }
  void LevelStarted(const std::string& level) { Report("level started", level); }
  void LevelCompleted(const std::string& level) { Report("level completed", level); }
  void LevelFailed(const std::string& level) { Report("level failed", level); }

  /// Every event reported in this run, in order (tests read it).
  const std::vector<AnalyticsEvent>& Reported() const { return reported_; }

 private:
  void Report(std::string event, std::string level);
  std::unique_ptr<AnalyticsSink> sink_;
  std::vector<AnalyticsEvent> reported_;
};

}  // namespace crumble::host
