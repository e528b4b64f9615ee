// The device copy of one host::Mesh: a vertex array with its vertex and index buffers. It follows
// the mesh by uploads of only what changed (the mesh stages its vertex bytes only until a copy
// takes them), and refuses to draw data that would make the device read outside its buffers, or
// that it could not be given whole.
// Main thread only, with the renderer's context current; the renderer owns each device copy, and
// Synchronise reads the mesh without keeping it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/mesh.h"
#include "host/render/gl_object.h"

namespace crumble::host {

struct MeshUpload {
  bool happened = false;
  /// Bytes sent to the device by this upload.
  uint64_t bytes = 0;
  /// Device buffers made anew by this upload (0..2): a new copy, growth past the room a buffer
  /// had, or a new vertex layout or index format.
  int reallocations = 0;
};

class GpuMesh {
 public:
  GpuMesh();

  /// Brings the device buffers up to date with `mesh` when it was marked for upload
  /// (Mesh::UploadMeshData) since the last synchronisation, or when this copy is new. Device
  /// buffers keep room to grow: a buffer that still fits gets only the changed byte ranges (a grown
  /// tail among them); a vertex buffer grown past its room is made anew on the device, keeping what
  /// it held, and gets the changes; a new copy and a new vertex layout or index format are made
  /// from the whole data, which is then sent as it stands (no clearing first). Marks `mesh`
  /// synchronised. A copy that missed changes (another copy took them, or they were dropped before
  /// any device existed) is not drawn: it asks the mesh for the whole data and waits for it.
  MeshUpload Synchronise(Mesh& mesh);

  /// The device's vertex buffer, read back (tests). Binds GL_ARRAY_BUFFER.
  std::vector<std::byte> ReadVertexBytes() const;

  /// True when the last synchronised data can be drawn: it has positions, triangles, and every
  /// index inside the vertex buffer.
  bool Drawable() const { return problem_.empty() && indexCount_ > 0; }
  /// Why the mesh is not drawable ("index 70000 is beyond the 4096 vertices"); empty when it is.
  const std::string& Problem() const { return problem_; }

  /// Draws the triangles of every sub-mesh as last synchronised (all indices when there is none). Returns the number of
  /// triangles drawn and adds the draw calls made to `drawCalls`.
  uint64_t Draw(int& drawCalls) const;

 private:
  /// Brings the bound index buffer up to the mesh's indices.
  void SendIndices(const Mesh& mesh, bool anew, MeshUpload& upload);
  /// Brings the bound vertex buffer up to the mesh; true when it is a new buffer object.
  bool SendVertices(const Mesh& mesh, bool anew, MeshUpload& upload);
  void SendVertexChanges(const Mesh& mesh, MeshUpload& upload);
  void UpdateMaxIndex(const Mesh& mesh, bool anew);
  void BindLayout(const Mesh& mesh);
  void Validate(const Mesh& mesh);

  GlObject vertexArray_;
  GlObject vertexBuffer_;
  GlObject indexBuffer_;
  /// Bytes of device storage of each buffer, at least the mesh's bytes as last synchronised.
  size_t vertexRoom_ = 0;
  size_t indexRoom_ = 0;
  bool fresh_ = true;
  /// The mesh's Lineage() when this copy last took it.
  uint64_t lineage_ = 0;
  /// Bytes of the vertex buffer as last synchronised.
  size_t vertexBytes_ = 0;
  /// Set while the copy waits for the whole data of a mesh whose changes it missed.
  bool missedData_ = false;
  uint64_t syncedVersion_ = 0;
  int vertexCount_ = 0;
  int indexCount_ = 0;
  IndexFormat indexFormat_ = IndexFormat::UInt16;
  /// At least the largest index synchronised; exactly it whenever it reaches the vertex count.
  uint32_t maxIndex_ = 0;
  std::vector<SubMeshDescriptor> subMeshes_;
  std::string problem_;
};

}  // namespace crumble::host
