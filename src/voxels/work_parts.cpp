/*
 * Splits an index range into fixed-size parts, runs them as batches on the job workers, and either
 * waits for them or hands back a handle. A batch carries only its range, so the part number is
 * worked out from where it begins. While they run, parts can share a PartStarts, whose two atomic
 * tables let each one work out its own output offset.
 */
#include "voxels/work_parts.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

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
    // Batches begin at multiples of partSize, so the division is exact: with parts of 8192, begin
    // 16384 is part 2.
    body(begin / partSize, begin, end);
  }).Complete();
}

host::JobHandle StartInParts(int items, int partSize, std::function<void(int part, int begin, int end)> body) {
  if (partSize < 1) throw std::invalid_argument("StartInParts: a part holds at least one item");
  if (items <= 0) return {};
  if (items <= partSize) {
    body(0, 0, items);
    return {};
  }
  return host::ScheduleParallelForBatches(
      items, partSize, [body = std::move(body), partSize](int begin, int end) { body(begin / partSize, begin, end); });
}

PartStarts::PartStarts(int parts)
    : counts_(new std::atomic<int64_t>[size_t(std::max(parts, 1))]),
      totals_(new std::atomic<int64_t>[size_t(std::max(parts, 1))]) {
  for (int part = 0; part < std::max(parts, 1); ++part) {
    counts_[size_t(part)].store(-1, std::memory_order_relaxed);
    totals_[size_t(part)].store(-1, std::memory_order_relaxed);
  }
}

int64_t PartStarts::Publish(int part, int64_t count) {
  counts_[size_t(part)].store(count, std::memory_order_release);
  int64_t before = 0;
  // With counts 5, 3 and 4 and only part 0's total known, part 2 adds 3, then the total 5, and
  // returns 8.
  for (int earlier = part - 1; earlier >= 0; --earlier) {
    int64_t total = totals_[size_t(earlier)].load(std::memory_order_acquire);
    if (total >= 0) {
      before += total;
      break;
    }
    int64_t counted;
    while ((counted = counts_[size_t(earlier)].load(std::memory_order_acquire)) < 0) std::this_thread::yield();
    before += counted;
  }
  totals_[size_t(part)].store(before + count, std::memory_order_release);
  return before;
}

}  // namespace crumble
