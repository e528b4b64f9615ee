// VoxelInfo: which quad slot draws each of a voxel's six sides.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "host/math.h"
#include "voxels/spatial_dictionary.h"

namespace crumble {

struct VoxelInfo {
  Vec3i Voxel;
  // Slot of the quad drawn for side 0 ... 5, or -1 when the side has no quad. 32 bits wide, so
  // that meshes past 16,384 quads (32-bit indices) keep every slot number.
  int32_t first;
  int32_t second;
  int32_t third;
  int32_t fourth;
  int32_t fifth;
  int32_t sixth;

  /// All zeros (what an unset grid cell holds).
  VoxelInfo() : Voxel(), first(0), second(0), third(0), fourth(0), fifth(0), sixth(0) {}
  /// The voxel, with no side drawn.
  explicit VoxelInfo(Vec3i voxel) : Voxel(voxel), first(-1), second(-1), third(-1), fourth(-1), fifth(-1), sixth(-1) {}

  /// The slot of side `index` (0 → first ... 5 → sixth); any other index fails with "Out of range".
  int32_t& operator[](int index) { return *Slot(index); }
  int32_t operator[](int index) const { return *const_cast<VoxelInfo*>(this)->Slot(index); }

 private:
  int32_t* Slot(int index) {
    switch (index) {
      case 0: return &first;
      case 1: return &second;
      case 2: return &third;
      case 3: return &fourth;
      case 4: return &fifth;
      case 5: return &sixth;
      default: throw std::out_of_range("Out of range");
    }
  }
};

/// A voxel's record in its mesh's grid, in 24 bytes instead of 40: the coordinate is the cell's
/// own, and each slot is kept as slot + 2 (1 for no quad), so a zero-filled cell reads as absent
/// while a present voxel with no side drawn does not. Slots stay 32 bits wide.
template <>
struct SpatialCell<VoxelInfo> {
  uint32_t slots[6];

  bool Present() const { return slots[0] != 0; }
  VoxelInfo Read(Vec3i key) const {
    if (!Present()) return VoxelInfo();
    VoxelInfo info(key);
    for (int side = 0; side < 6; ++side) info[side] = int32_t(slots[side] - 2u);
    return info;
  }
  static SpatialCell Holding(const VoxelInfo& info) {
    SpatialCell cell;
    for (int side = 0; side < 6; ++side) cell.slots[side] = uint32_t(info[side]) + 2u;
    return cell;
  }
  static SpatialCell Absent() { return SpatialCell{}; }
};
static_assert(sizeof(SpatialCell<VoxelInfo>) == 24);

}  // namespace crumble
