#include "host/render/screenshot_schedule.h"

#include <cmath>
#include <cstdio>

namespace crumble::host {

namespace {
// Frame times add up in single precision: a due time reached within this much counts as reached.
constexpr double Tolerance = 1e-4;
}  // namespace

bool ScreenshotSchedule::Due(double now) {
  if (!(interval_ > 0.0)) return false;
  if (nextTime_ < 0.0) nextTime_ = interval_;
  if (now + Tolerance < nextTime_) return false;
  ++taken_;
  // Skip every due time this frame has already passed.
  nextTime_ = (std::floor((now + Tolerance) / interval_) + 1.0) * interval_;
  return true;
}

std::filesystem::path ScreenshotSchedule::LatestPath() const {
  char name[32];
  std::snprintf(name, sizeof name, "shot_%04d.png", taken_);
  return folder_ / name;
}

}  // namespace crumble::host
