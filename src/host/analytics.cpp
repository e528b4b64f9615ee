/*
 * Stamps events with the game clock, hands them to the sink and keeps them in memory; the JSON
 * sink appends one line per event, reopening the file each time.
 */
#include "host/analytics.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "host/clock.h"
#include "host/engine.h"
#include "host/log.h"

namespace crumble::host {

void JsonLinesSink::Write(const AnalyticsEvent& e) {
  std::error_code ec;
  // The error code is ignored here because a missing directory shows up as a failed open below.
  std::filesystem::create_directories(file_.parent_path(), ec);
  std::ofstream out(file_, std::ios::app);
  if (!out) {
    LogError(file_.string() + ": cannot append analytics");
    return;
  }
  nlohmann::json line = {{"event", e.event}, {"time", e.time}};
  if (!e.level.empty()) line["level"] = e.level;
  out << line.dump() << "\n";
}

void Analytics::Report(std::string event, std::string level) {
  // Events reported without a current engine get time 0.
  double time = Engine::HasCurrent() ? Engine::Current().GetClock().Time() : 0.0;
  AnalyticsEvent e{std::move(event), std::move(level), time};
  // The sink must come first, because the next line moves the event's strings away.
  sink_->Write(e);
  reported_.push_back(std::move(e));
}

}  // namespace crumble::host
