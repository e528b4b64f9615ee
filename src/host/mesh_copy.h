// A device copy of a mesh's vertex buffer held on the CPU: what a renderer would hold, for tests,
// tools and benchmarks that read back what was drawn. It takes a mesh's staged changes exactly as
// the renderer's device copy does, so while one exists meshes stage their vertex data.
// Main thread only; one copy follows one mesh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/mesh.h"

namespace crumble::host {

class MeshCopy {
 public:
  /// Takes the changes of `mesh` since this copy last did (all of it the first time). False, and
  /// the whole data asked of the mesh, when the copy cannot be made: it missed changes (another
  /// copy took them, or they were dropped while nothing took meshes).
  bool Synchronise(Mesh& mesh);
  /// The vertex buffer as last synchronised.
  std::span<const std::byte> VertexBytes() const { return vertices_; }

 private:
  MeshDataTaker taker_;
  bool fresh_ = true;
  bool missedData_ = false;
  uint64_t lineage_ = 0;
  std::vector<std::byte> vertices_;
};

}  // namespace crumble::host
