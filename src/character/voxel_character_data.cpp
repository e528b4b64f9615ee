/*
 * Lays out a stage's shell as grid slots and converts a slot index back to a point around the
 * body's centre. Both directions derive from the same two sizes, CharacterSize and VoxelSize.
 * GenerateVoxels writes the slots when authoring, while loading an asset lays them out again on a
 * copy and refuses stored slots that differ. The order of the slots is part of the layout, because
 * other code addresses a slot by its index.
 */
#include "character/voxel_character_data.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "host/asset_store.h"
#include "host/field_codec.h"
#include "host/read_context.h"

namespace crumble {

namespace {
const bool voxelRegistered = host::RegisterStruct<CharacterVoxel>(
    "CharacterVoxel", [](auto& type) { type.Field("GridPosition", &CharacterVoxel::GridPosition); });
const bool dataRegistered = host::RegisterDataAsset<VoxelCharacterData>("VoxelCharacterData", [](auto& type) {
  type.Field("InitialSize", &VoxelCharacterData::InitialSize, host::Above(0).AtMost(1000))
      .Field("VoxelInitialSize", &VoxelCharacterData::VoxelInitialSize, host::Above(0).AtMost(1000))
      .Field("CharacterSizePower", &VoxelCharacterData::CharacterSizePower, host::Between(0, 30))
      .Field("VoxelsSizePower", &VoxelCharacterData::VoxelsSizePower, host::Between(0, 30))
      .Field("Voxels", &VoxelCharacterData::Voxels)
      .Check([](const VoxelCharacterData& data, host::ReadContext& ctx) {
        // The flag is read at each load, so it has to be turned off before the stages to be
        // rewritten are loaded.
        if (VoxelCharacterData::CheckVoxelsOnLoad) data.CheckStoredVoxels(ctx);
      });
});
}  // namespace

Vec3 VoxelCharacterData::GetLocalVoxelPosition(int index) const {
  if (index < 0 || size_t(index) >= Voxels.size()) throw std::out_of_range("Index was out of range");
  float voxelSize = VoxelSize();
  float half = (CharacterSize() + voxelSize) / 2.0f;
  // With sizes 0.25 and 0.125 the half is 0.1875, so grid cells 0 to 3 land at −0.1875 to 0.1875,
  // symmetric about the centre.
  return Voxels[size_t(index)].GridPosition.ToVec3() * voxelSize - Vec3(half);
}

void VoxelCharacterData::GenerateVoxels() {
  // A zero (or negative) voxel size would divide by zero, and a ratio past MaxShellEdge would
  // overflow the slot count: both are authoring mistakes, refused before anything is replaced.
  float voxelSize = VoxelSize();
  // Written as a negated comparison so that NaN is refused too; the ratio check below does the
  // same.
  if (!(voxelSize > 0.0f)) throw std::invalid_argument("VoxelSize must be greater than zero");
  float ratio = CharacterSize() / voxelSize;
  if (!(std::fabs(ratio) <= float(MaxShellEdge)))
    throw std::invalid_argument("CharacterSize is too large for its VoxelSize (more than " +
                                std::to_string(MaxShellEdge) + " voxels an edge)");
  // Truncates, so a cube 2.9 voxels wide is laid out as 2. The shell adds one voxel on each side,
  // hence m = n + 2.
  int32_t n = int32_t(ratio);
  int32_t m = n + 2;
  // Slot count as m³ − n³, each cube computed as a float power and truncated.
  int32_t count = int32_t(std::pow(float(m), 3.0f)) - int32_t(std::pow(float(n), 3.0f));
  std::vector<CharacterVoxel> slots;
  slots.reserve(size_t(count > 0 ? count : 0));
  for (int32_t y = 0; y < m; ++y)
    for (int32_t x = 0; x < m; ++x)
      for (int32_t z = 0; z < m; ++z) {
        bool shell = x == 0 || y == 0 || z == 0 || x == m - 1 || y == m - 1 || z == m - 1;
        if (shell) slots.push_back(CharacterVoxel{Vec3i(x, y, z)});
      }
  // Replaced last, so an exception on the way leaves the old slots in place.
  Voxels = std::move(slots);
}

void VoxelCharacterData::CheckStoredVoxels(host::ReadContext& ctx) const {
  float voxelSize = VoxelSize();
  float ratio = voxelSize > 0.0f ? CharacterSize() / voxelSize : 0.0f;
  if (!(voxelSize > 0.0f) || !(ratio <= float(MaxShellEdge)))
    ctx.Fail("the stage's sizes lay out no shell (CharacterSize " + host::NumberText(CharacterSize()) + ", VoxelSize " +
             host::NumberText(voxelSize) + ", at most " + std::to_string(MaxShellEdge) + " voxels an edge)");
  int64_t m = int64_t(ratio) + 2;
  // Computed in 64-bit integers, so the expected count is exact and free of the float rounding
  // above.
  int64_t expected = m * m * m - (m - 2) * (m - 2) * (m - 2);
  // Count first: a stage that claims a huge size with few stored slots costs nothing to refuse.
  bool same = int64_t(Voxels.size()) == expected;
  if (same) {
    // Generates on a copy, since this check is const; the comparison then covers the order of the
    // slots as well as their cells.
    VoxelCharacterData generated = *this;
    generated.GenerateVoxels();
    same = generated.Voxels == Voxels;
  }
  if (!same)
    ctx.Fail("Voxels (" + std::to_string(Voxels.size()) + " slots) are not the layout of this stage's sizes (" +
             std::to_string(expected) + " slots); run crumble-stages to lay them out again");
}

}  // namespace crumble
