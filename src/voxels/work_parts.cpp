#include "voxels/work_parts.h"

#include <algorithm>
#include <stdexcept>

#include "host/jobs.h"

namespace crumble {

void RunInParts(int items, int partSize, const std::function<void(int part, int begin, int end)>& body) {
  if (partSize < 1) throw std::invalid_argument("RunInParts: a part holds at least one item");
  if (items <= 0) return;
  if (items <= partSize) {
    body(0, 0, items);
    return;
  }
  // One batch per part: a batch is never split, so each part runs whole on one thread.
  host::ScheduleParallelForBatches(items, partSize, [&body, partSize](int begin, int end) {
    body(begin / partSize, begin, end);
  }).Complete();
}

}  // namespace crumble
