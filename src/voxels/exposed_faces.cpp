#include "voxels/exposed_faces.h"

#include <bit>

namespace crumble {

BoxInt ExposedFaces::BoxOf(const VoxelDataMap& voxels) {
  if (voxels.empty()) return BoxInt{Vec3i::Zero(), Vec3i::Zero()};
  Vec3i lo = voxels.begin()->first, hi = lo;
  for (const auto& [v, data] : voxels) {
    lo = Min(lo, v);
    hi = Max(hi, v);
  }
  return BoxInt{lo, hi - lo};
}

ExposedFaces::ExposedFaces(const VoxelDataMap& voxels, BoxInt box)
    : lowest_(box.min), size_(box.size + Vec3i(1, 1, 1)) {
  if (voxels.empty()) return;
  wordsPerRow_ = (int64_t(size_.x) + 63) / 64;
  // One bit per cell; beyond a row's last word, x is empty too.
  std::vector<uint64_t> occupied(size_t(OccupancyRow(-1, int64_t(size_.z) + 1)), 0);
  for (const auto& [v, data] : voxels) {
    Vec3i c = v - lowest_;
    occupied[size_t(OccupancyRow(c.y, c.z) + (c.x >> 6))] |= uint64_t(1) << (c.x & 63);
  }

  faces_.resize(size_t(6 * int64_t(size_.y) * int64_t(size_.z) * wordsPerRow_));
  uint64_t* out = faces_.data();
  for (int64_t z = 0; z < size_.z; ++z)
    for (int64_t y = 0; y < size_.y; ++y) {
      const uint64_t* here = &occupied[size_t(OccupancyRow(y, z))];
      const uint64_t* up = &occupied[size_t(OccupancyRow(y + 1, z))];
      const uint64_t* down = &occupied[size_t(OccupancyRow(y - 1, z))];
      const uint64_t* front = &occupied[size_t(OccupancyRow(y, z + 1))];
      const uint64_t* back = &occupied[size_t(OccupancyRow(y, z - 1))];
      for (int64_t w = 0; w < wordsPerRow_; ++w, out += 6) {
        uint64_t bits = here[w];
        uint64_t next = w + 1 < wordsPerRow_ ? here[w + 1] : 0;
        uint64_t previous = w > 0 ? here[w - 1] : 0;
        // Bit i of a shifted word is the neighbour of voxel i on that side.
        out[0] = bits & ~up[w];
        out[1] = bits & ~down[w];
        out[2] = bits & ~((bits >> 1) | (next << 63));
        out[3] = bits & ~((bits << 1) | (previous >> 63));
        out[4] = bits & ~front[w];
        out[5] = bits & ~back[w];
        for (int i = 0; i < 6; ++i) count_ += std::popcount(out[i]);
      }
    }
}

}  // namespace crumble
