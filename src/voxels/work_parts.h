// RunInParts: one pass over a large range of items (the voxels of an asset, the cells of a grid)
// split into parts of a fixed size, run on the job workers.
//
// The parts depend only on the item count and the part size, never on how many workers there are,
// so a pass whose parts write only what they own (their items, their own slot of a per-part table)
// gives the same result whatever the worker count. A range that fits in one part runs here at once,
// without a round trip to the workers.
#pragma once

#include <cstdint>
#include <functional>

namespace crumble {

/// Voxels in one part of a pass over an asset: a part outweighs handing it to a worker by far, and
/// a level structure of tens of thousands of voxels still splits across every worker.
inline constexpr int VoxelsPerPart = 8192;

/// Parts of `partSize` items that cover `items` items. [Limit: items >= 0, partSize >= 1]
inline int PartCount(int items, int partSize) { return int((int64_t(items) + partSize - 1) / partSize); }

/// Runs body(part, begin, end) for every part of [0, items): part p covers items p × partSize up to
/// (p + 1) × partSize or `items`, whichever is less. Returns when every part has run; an error
/// raised by a part is rethrown here (after the others ran). [Limit: items >= 0, partSize >= 1]
void RunInParts(int items, int partSize, const std::function<void(int part, int begin, int end)>& body);

}  // namespace crumble
