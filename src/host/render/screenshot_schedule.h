// When the periodic pictures are due and what they are called: one every `interval` seconds of
// unscaled time from the start, numbered from 1 (shot_0001.png, ...). A long frame that crosses several due times
// takes one picture, not a burst of identical ones.
#pragma once

#include <filesystem>

namespace crumble::host {

class ScreenshotSchedule {
 public:
  ScreenshotSchedule() = default;
  /// [Units: seconds] [Limit: > 0, otherwise nothing is ever due]
  ScreenshotSchedule(double interval, std::filesystem::path folder) : interval_(interval), folder_(std::move(folder)) {}

  /// True when a picture is due at time `now`; the next one is then due one interval after the
  /// latest due time passed.
  bool Due(double now);
  /// The file for the picture last found due.
  std::filesystem::path LatestPath() const;
  int Taken() const { return taken_; }

 private:
  double interval_ = 0.0;
  std::filesystem::path folder_;
  int taken_ = 0;
  double nextTime_ = -1.0;
};

}  // namespace crumble::host
