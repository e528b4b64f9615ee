// Makes the level's voxel structures part of its navigation mesh: before the first frame every
// voxel mesh collider on the StructureLayers becomes a geometry source (its static voxels, as
// boxes), and each time a structure loses voxels the tiles around what it lost are queued for a
// rebuild, so that opponents walk into a structure once it has been broken open. Loose pieces and
// bodies, which come later, are never part of it.
#pragma once

#include <memory>
#include <vector>

#include "host/component.h"

namespace crumble {

class VoxelStructureNavSource;

class NavigationStructures : public host::Component {
 public:
  /// Layers whose voxel structures stand in the navigation.
  uint32_t StructureLayers = 1u << 6;

  NavigationStructures();
  ~NavigationStructures() override;
  void Start() override;
  void OnDestroy() override;

  int SourceCount() const { return int(sources.size()); }

 private:
  std::vector<std::unique_ptr<VoxelStructureNavSource>> sources;
};

}  // namespace crumble
