// RunInParts: one pass over a large range of items (the voxels of an asset, the cells of a grid)
// split into parts of a fixed size, run on the job workers.
//
// The parts depend only on the item count and the part size, never on how many workers there are,
// so a pass whose parts write only what they own (their items, their own slot of a per-part table)
// gives the same result whatever the worker count. A range that fits in one part runs here at once,
// without a round trip to the workers. Call from outside the workers' own jobs: a job that waited
// for parts would keep a worker from running them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "host/jobs.h"

namespace crumble {

/// Voxels in one part of a pass over an asset: a part outweighs handing it to a worker by far, and
/// a level structure of tens of thousands of voxels still splits across every worker.
inline constexpr int VoxelsPerPart = 8192;

/// Parts of `partSize` items that cover `items` items. [Limit: items >= 0, partSize >= 1]
inline int PartCount(int items, int partSize) { return int((int64_t(items) + partSize - 1) / partSize); }

/// Runs body(part, begin, end) for every part of [0, items): part p covers items p × partSize up to
/// (p + 1) × partSize or `items`, whichever is less. Returns when every part has run; an error
/// raised by a part is rethrown here (after the others ran). [Limit: items >= 0, partSize >= 1]
/// Parts are taken in increasing order, each by a thread that runs it next, so a part may wait for
/// what an earlier part publishes (PartStarts relies on it).
void RunInParts(int items, int partSize, const std::function<void(int part, int begin, int end)>& body);

/// As RunInParts, but returns at once: the handle completes once every part has run (an empty
/// handle when the range fits in one part, which then ran here). `body` is kept until then; what it
/// points at must outlive the handle's completion.
host::JobHandle StartInParts(int items, int partSize, std::function<void(int part, int begin, int end)> body);

/// Where each part's run of output starts, for a pass of RunInParts whose parts first count what
/// they will write (the quads of their voxels) and then write it after the output of every part
/// before them, without a second pass over the items. A part publishes its count and adds up those
/// of the parts before it, waiting for any not yet published: those parts have started already,
/// and publish their count before they wait for anything themselves, so the wait is short and
/// always ends. Each part's running total is kept too, so the look back stops at the first part
/// whose total is known.
class PartStarts {
 public:
  explicit PartStarts(int parts);

  /// Publishes that `part` writes `count` items and returns how many the parts before it write.
  /// Once per part, from the thread that runs it. [Limit: 0 <= part < parts, count >= 0]
  int64_t Publish(int part, int64_t count);

 private:
  /// Per part: its count, and the counts of it and every part before it; -1 until known.
  std::unique_ptr<std::atomic<int64_t>[]> counts_;
  std::unique_ptr<std::atomic<int64_t>[]> totals_;
};

}  // namespace crumble
