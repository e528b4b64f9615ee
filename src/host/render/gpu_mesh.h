// The device copy of one host::Mesh: a vertex array with its vertex and index buffers. It follows
// the CPU mesh by uploads of only what changed, and refuses to draw data that would make the device
// read outside its buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/mesh.h"
#include "host/render/gl_object.h"

namespace crumble::host {

struct MeshUpload {
  bool happened = false;
  /// Bytes sent to the device by this upload.
  uint64_t bytes = 0;
};

class GpuMesh {
 public:
  GpuMesh();

  /// Brings the device buffers up to date with `mesh` when it was marked for upload
  /// (Mesh::UploadMeshData) since the last synchronisation, or when this copy is new. Resized
  /// buffers are sent whole, otherwise only the changed byte ranges. Marks `mesh` synchronised.
  MeshUpload Synchronise(Mesh& mesh);

  /// True when the last synchronised data can be drawn: it has positions, triangles, and every
  /// index inside the vertex buffer.
  bool Drawable() const { return problem_.empty() && indexCount_ > 0; }
  /// Why the mesh is not drawable ("index 70000 is beyond the 4096 vertices"); empty when it is.
  const std::string& Problem() const { return problem_; }

  /// Draws the triangles of every sub-mesh as last synchronised (all indices when there is none). Returns the number of triangles drawn and adds the draw calls made to `drawCalls`.
  uint64_t Draw(int& drawCalls) const;

 private:
  void Reallocate(const Mesh& mesh);
  void BindLayout(const Mesh& mesh);
  void Validate(const Mesh& mesh);

  GlObject vertexArray_;
  GlObject vertexBuffer_;
  GlObject indexBuffer_;
  bool fresh_ = true;
  uint64_t syncedVersion_ = 0;
  int vertexCount_ = 0;
  int indexCount_ = 0;
  IndexFormat indexFormat_ = IndexFormat::UInt16;
  uint32_t maxIndex_ = 0;
  std::vector<SubMeshDescriptor> subMeshes_;
  std::string problem_;
};

}  // namespace crumble::host
