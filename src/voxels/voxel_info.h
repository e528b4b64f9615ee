// VoxelInfo: which quad slot draws each of a voxel's six sides.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "host/math.h"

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

}  // namespace crumble
