/*
 * Turns a voxel map into a padded grid of occupancy bits and counts exposed sides with whole-word
 * operations. BoxOf supplies the bounds, the constructor sizes the words from them and sets the
 * bits, and Count only reads the result. The first two walk the map in parts by iterator position,
 * so the map must not change meanwhile.
 */
#include "voxels/exposed_faces.h"

#include <atomic>
#include <bit>

#include "voxels/work_parts.h"

namespace crumble {

BoxInt ExposedFaces::BoxOf(const VoxelDataMap& voxels) {
  if (voxels.empty()) return BoxInt{Vec3i::Zero(), Vec3i::Zero()};
  int count = int(voxels.size());
  std::vector<Vec3i> lows(size_t(PartCount(count, VoxelsPerPart))), highs(lows.size());
  RunInParts(count, VoxelsPerPart, [&](int part, int begin, int end) {
    auto it = voxels.begin() + begin;
    // Seeding from the part's first voxel requires begin < end.
    Vec3i lo = it->first, hi = lo;
    for (int i = begin; i < end; ++i, ++it) {
      lo = Min(lo, it->first);
      hi = Max(hi, it->first);
    }
    lows[size_t(part)] = lo;
    highs[size_t(part)] = hi;
  });
  Vec3i lo = lows[0], hi = highs[0];
  for (size_t part = 1; part < lows.size(); ++part) {
    lo = Min(lo, lows[part]);
    hi = Max(hi, highs[part]);
  }
  // Size is the corner difference, not the cell count: x from 3 to 5 gives 2, and the constructor
  // adds 1 to get 3 cells.
  return BoxInt{lo, hi - lo};
}

ExposedFaces::ExposedFaces(const VoxelDataMap& voxels, BoxInt box)
    : lowest_(box.min), size_(box.size + Vec3i(1, 1, 1)) {
  // Rounds up: 64 cells need one word, 65 need two.
  wordsPerRow_ = (int64_t(size_.x) + 63) / 64;
  rowStride_ = wordsPerRow_ + 2;
  sliceStride_ = rowStride_ * (int64_t(size_.y) + 2);
  occupied_.assign(size_t(sliceStride_ * (int64_t(size_.z) + 2)), 0);
  // Parts may share words; each gathers the bits of a run of voxels in one word and ors them in at
  // once, so that a map in row order costs one shared write per 64 voxels.
  RunInParts(int(voxels.size()), VoxelsPerPart, [&](int, int begin, int end) {
    uint64_t* words = occupied_.data();
    int64_t word = -1;
    uint64_t bits = 0;
    auto it = voxels.begin() + begin;
    for (int i = begin; i < end; ++i, ++it) {
      Vec3i c = it->first - lowest_;
      int64_t at = WordOf(c.y, c.z) + (c.x >> 6);
      if (at != word) {
        // Relaxed order is enough because or-ing gives the same word in any order and no part
        // reads the words for its own work.
        if (word >= 0) std::atomic_ref<uint64_t>(words[word]).fetch_or(bits, std::memory_order_relaxed);
        word = at;
        bits = 0;
      }
      bits |= uint64_t(1) << (c.x & 63);
    }
    // Writes the last gathered word, which the loop leaves pending.
    if (word >= 0) std::atomic_ref<uint64_t>(words[word]).fetch_or(bits, std::memory_order_relaxed);
  });
}

int64_t ExposedFaces::Count() const {
  int64_t count = 0;
  for (int64_t z = 0; z < size_.z; ++z)
    for (int64_t y = 0; y < size_.y; ++y) {
      const uint64_t* here = &occupied_[size_t(WordOf(y, z))];
      for (int64_t w = 0; w < wordsPerRow_; ++w) {
        uint64_t bits = here[w];
        if (!bits) continue;
        // Each term keeps the voxels whose neighbour on one side is clear. For +x, bits 0110
        // shifted down give 0011, leaving 0100: only the run's last voxel is exposed. Bit 63 takes
        // its neighbour from bit 0 of the next word.
        count += std::popcount(bits & ~here[w + rowStride_]) + std::popcount(bits & ~here[w - rowStride_]) +
                 std::popcount(bits & ~((bits >> 1) | (here[w + 1] << 63))) +
                 std::popcount(bits & ~((bits << 1) | (here[w - 1] >> 63))) +
                 std::popcount(bits & ~here[w + sliceStride_]) + std::popcount(bits & ~here[w - sliceStride_]);
      }
    }
  return count;
}

}  // namespace crumble
