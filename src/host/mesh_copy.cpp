/*
 * Keeps a CPU buffer in step with a mesh by replaying its staged changes, or by starting over from
 * whole data when the chain of changes is broken.
 */
#include "host/mesh_copy.h"

#include <cstring>

namespace crumble::host {

bool MeshCopy::Synchronise(Mesh& mesh) {
  bool continuous = !fresh_ && !missedData_ && mesh.Lineage() == lineage_;
  bool anew = !continuous || mesh.VertexLayoutChanged();
  if (anew && !mesh.StagingIsWhole()) {
    missedData_ = true;
    mesh.RequestWholeData();
    return false;
  }
  // Emptying first makes the resize zero every byte, so nothing of the old contents survives.
  if (anew) vertices_.clear();
  vertices_.resize(mesh.VertexBufferBytes());
  mesh.VisitVertexChanges(
      [&](size_t begin, std::span<const std::byte> bytes) {
        std::memcpy(vertices_.data() + begin, bytes.data(), bytes.size());
      },
      [&](size_t begin, size_t size) { std::memset(vertices_.data() + begin, 0, size); });
  fresh_ = false;
  missedData_ = false;
  mesh.MarkDeviceSynchronised();
  lineage_ = mesh.Lineage();
  return true;
}

}  // namespace crumble::host
