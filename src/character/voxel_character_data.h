// One evolution stage of a body: the inner cube's size, the size of one shell voxel, and the shell
// slots in storage order. Authored as a data asset ("VoxelCharacterData", content/stages/) whose
// `Voxels` were produced by GenerateVoxels (the crumble-stages tool); never changed while playing.
// A stage is shared (shared_ptr) by the asset store and every body that uses it.
#pragma once

#include <cstdint>
#include <vector>

#include "character/character_voxel.h"
#include "host/math.h"

namespace crumble::host {
class ReadContext;
}

namespace crumble {

class VoxelCharacterData {
 public:
  /// Edge of the inner cube before its power is applied. [Units: world]
  float InitialSize = 0.25f;
  /// Edge of one shell voxel before its power is applied. [Units: world]
  float VoxelInitialSize = 0.125f;
  /// Power of two applied to InitialSize. [Limit: 0..30]
  int32_t CharacterSizePower = 0;
  /// Power of two applied to VoxelInitialSize. [Limit: 0..30]
  int32_t VoxelsSizePower = 0;
  /// The shell slots in storage order.
  std::vector<CharacterVoxel> Voxels;

  /// Edge of the inner cube: InitialSize × 2^CharacterSizePower. [Units: world]
  float CharacterSize() const { return InitialSize * PowerOfTwo(CharacterSizePower); }
  /// Edge of one shell voxel: VoxelInitialSize × 2^VoxelsSizePower. [Units: world]
  float VoxelSize() const { return VoxelInitialSize * PowerOfTwo(VoxelsSizePower); }

  /// Centre of slot `index` in the body's local space (origin at the body's centre). Raises
  /// std::out_of_range for an index outside Voxels.
  Vec3 GetLocalVoxelPosition(int index) const;

  /// Largest inner cube edge, in shell voxels, that GenerateVoxels lays out (the slot count of the
  /// next one up would not fit a 32-bit integer).
  static constexpr int32_t MaxShellEdge = 1288;

  /// Authoring: replaces Voxels by the shell of this stage's sizes, bottom layer first, then the
  /// rims of the middle layers, then the top layer (y outermost, then x, then z). Raises
  /// std::invalid_argument, leaving Voxels as they were, when VoxelSize() is not above zero or
  /// CharacterSize() / VoxelSize() exceeds MaxShellEdge.
  void GenerateVoxels();

  /// Fails (through ctx) when Voxels is not the layout GenerateVoxels makes for this stage's
  /// sizes, or the sizes lay out no shell at all. Stage assets are checked this way when loaded.
  void CheckStoredVoxels(host::ReadContext& ctx) const;
  /// Loading checks the stored slots against the sizes; crumble-stages, which rewrites out-of-date
  /// slots, turns this off.
  static inline bool CheckVoxelsOnLoad = true;
};

}  // namespace crumble
