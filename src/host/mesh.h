// A renderable mesh: one interleaved vertex stream, one index buffer (16- or 32-bit), sub-meshes
// of triangles and bounds. The vertex data is a staging area, not a copy: what a writer hands over
// is held only until a device copy (the renderer's, or a MeshCopy) takes it, so a mesh never holds
// its vertices once they are on the device. A writer that keeps the data itself (a voxel mesh's
// quad list) can let the mesh drop it at once while nothing that takes meshes exists (a headless
// run). Layout, counts, indices, sub-meshes and bounds stay readable.
// The mesh tells its device copy which byte ranges changed since the copy last took it: the staged
// bytes, and the new tails of a grown buffer, which read as zeros until written.
// Indices are the mesh's own, or a prefix of a buffer that many meshes read in common (meshes whose
// indices follow one pattern: each holds no copy of them).
// Main thread only; a mesh is shared (shared_ptr) by the holders that show it, and the spans and
// lists it reads back are views valid until its next Set*, Clear or MarkDeviceSynchronised call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "host/math.h"

namespace crumble::host {

enum class VertexAttributeKind : uint8_t { Position, Normal, Color, TexCoord0 };

/// One float32 attribute of the interleaved vertex: its meaning and its number of components.
struct VertexAttribute {
  VertexAttributeKind kind;
  int dimension;  // [Limit: 1..4]
  bool operator==(const VertexAttribute&) const = default;
};

enum class IndexFormat : uint8_t { UInt16, UInt32 };

struct SubMeshDescriptor {
  int indexStart = 0;
  int indexCount = 0;
  bool operator==(const SubMeshDescriptor&) const = default;
};

/// A half-open byte range [begin, end).
struct ByteRange {
  size_t begin = 0;
  size_t end = 0;
  size_t Size() const { return end - begin; }
  bool operator==(const ByteRange&) const = default;
};

/// Bytes handed to a mesh for its device copy: `bytes` belong at byte `begin` of the vertex buffer.
struct StagedBytes {
  size_t begin = 0;
  std::vector<std::byte> bytes;
  size_t End() const { return begin + bytes.size(); }
};

/// An index buffer read by several meshes at once; never changed once made.
using SharedIndexBytes = std::shared_ptr<const std::vector<std::byte>>;

/// Held by whatever takes meshes' vertex data (the renderer, a MeshCopy). While none is alive,
/// nothing would read what meshes whose writer keeps its data are handed, and they drop it at once.
class MeshDataTaker {
 public:
  MeshDataTaker();
  ~MeshDataTaker();
  MeshDataTaker(const MeshDataTaker&) = delete;
  MeshDataTaker& operator=(const MeshDataTaker&) = delete;
  static bool AnyAlive();
};

class Mesh {
 public:
  /// Empties vertex, index and sub-mesh data; the vertex layout stays when `keepVertexLayout`.
  void Clear(bool keepVertexLayout = true);

  /// Sizes the vertex buffer to `vertexCount` vertices of the given layout. Bytes that still fit
  /// keep what they held; a grown tail reads as zeros until written. Allocates nothing.
  void SetVertexBufferParams(int vertexCount, std::span<const VertexAttribute> layout);
  /// Hands `bytes` over for vertex `firstVertex` on: staged for the device copy (or dropped, see
  /// SetWriterKeepsData). [Limit: must fit the buffer]
  void SetVertexBufferData(std::span<const std::byte> bytes, int firstVertex = 0);
  template <class Vertex>
  void SetVertexBufferData(std::span<const Vertex> vertices, int firstVertex = 0) {
    SetVertexBufferData(std::as_bytes(vertices), firstVertex);
  }

  /// The writer keeps the vertex data itself and hands the whole of it over again when a device
  /// copy asks (WholeDataRequested): while no MeshDataTaker is alive, the mesh then keeps nothing of
  /// what it is handed. Off by default: a mesh stages its data until a device copy takes it.
  void SetWriterKeepsData(bool keeps) { writerKeepsData_ = keeps; }

  /// Sizes the mesh's own index buffer (a shared one is copied first: see SetSharedIndexBuffer).
  void SetIndexBufferParams(int indexCount, IndexFormat format);
  void SetIndexBufferData(std::span<const uint16_t> indices, int firstIndex = 0);
  void SetIndexBufferData(std::span<const uint32_t> indices, int firstIndex = 0);
  /// Reads its first `indexCount` indices of `format` from `shared` instead of a buffer of its own,
  /// which it frees. Changed ranges follow as for SetIndexBufferParams when `shared` is the buffer
  /// the mesh already reads (a grown count adds its tail); another buffer changes every index. A
  /// later SetIndexBufferParams or SetIndexBufferData works on a copy of the shared indices.
  /// [Limit: shared not null; 0 <= indexCount, and the indices fit `shared`]
  void SetSharedIndexBuffer(SharedIndexBytes shared, int indexCount, IndexFormat format);
  /// True while the indices are read from a shared buffer.
  bool IndexBufferIsShared() const { return sharedIndices_ != nullptr; }

  void SetSubMeshCount(int count);
  void SetSubMesh(int index, SubMeshDescriptor descriptor);

  /// Marks the current data as ready for the device (the renderer uploads it when it next draws).
  void UploadMeshData();

  const Aabb& Bounds() const { return bounds_; }
  void SetBounds(const Aabb& bounds) { bounds_ = bounds; }

  // --- Reading back ------------------------------------------------------------------------
  int VertexCount() const { return vertexCount_; }
  /// Bytes per vertex of the current layout.
  int VertexStride() const { return stride_; }
  const std::vector<VertexAttribute>& VertexLayout() const { return layout_; }
  /// Size of the vertex buffer the device holds. [Units: B]
  size_t VertexBufferBytes() const { return size_t(vertexCount_) * size_t(stride_); }
  int IndexCount() const { return indexCount_; }
  IndexFormat GetIndexFormat() const { return indexFormat_; }
  std::span<const std::byte> IndexBytes() const {
    if (sharedIndices_) return {sharedIndices_->data(), size_t(indexCount_) * BytesPerIndex()};
    return indexBytes_;
  }
  /// Index i of the index buffer, whatever its format.
  uint32_t Index(int i) const;
  const std::vector<SubMeshDescriptor>& SubMeshes() const { return subMeshes_; }
  /// Memory the mesh's data takes: staged vertex bytes and the index buffer it reads, shared or
  /// not. [Units: B]
  size_t HeldBytes() const;
  /// What of HeldBytes the mesh alone holds: a shared index buffer is left out. [Units: B]
  size_t OwnedBytes() const;

  /// Increases on every UploadMeshData.
  uint64_t UploadVersion() const { return uploadVersion_; }
  /// Total bytes handed to SetVertexBufferData/SetIndexBufferData since creation.
  uint64_t BytesReceived() const { return bytesReceived_; }

  // --- Device synchronisation (for device copies) ------------------------------------------
  /// Vertex and index byte ranges that changed since the last MarkDeviceSynchronised: sorted,
  /// disjoint and inside the buffer. Together they cover every byte a device copy synchronised then
  /// lacks: a grown buffer adds its new tail, a shrunk one drops what lay beyond its end, and a
  /// layout or format change makes the whole buffer one range.
  const std::vector<ByteRange>& ChangedVertexRanges() const { return changedVertexRanges_; }
  const std::vector<ByteRange>& ChangedIndexRanges() const { return changedIndexRanges_; }
  /// The vertex bytes staged since the last synchronisation: sorted, disjoint, each inside one
  /// changed range. The rest of the changed ranges reads as zeros.
  const std::vector<StagedBytes>& StagedVertexData() const { return staged_; }
  /// Calls write(begin, bytes) for each staged piece and zeros(begin, size) for each stretch of the
  /// changed ranges that no piece covers, in ascending order.
  template <class Write, class Zeros>
  void VisitVertexChanges(Write&& write, Zeros&& zeros) const;
  /// True when the changed ranges, their staged bytes and zeros give the whole vertex buffer:
  /// nothing was handed to a device copy or dropped since it was last laid out, cleared or written
  /// whole. Only then can a device copy that missed earlier changes be made from the mesh.
  bool StagingIsWhole() const { return stagingIsWhole_; }
  /// Increases whenever staged data leaves the mesh (taken by a device copy or dropped): a device
  /// copy that took the mesh at this count, and finds it again, has missed nothing.
  uint64_t Lineage() const { return lineage_; }
  /// A device copy that missed changes asks for the whole data again; the writer should hand over
  /// the whole buffer at its next upload. Cleared once the staging is whole.
  void RequestWholeData() { wholeDataRequested_ = !stagingIsWhole_; }
  bool WholeDataRequested() const { return wholeDataRequested_; }
  /// True when the size, layout or format of either buffer changed since the last synchronisation.
  bool DeviceBuffersResized() const { return deviceBuffersResized_; }
  /// True when the vertex layout changed since the last synchronisation (or there was none): the
  /// device's reading of the vertex buffer must be set up again.
  bool VertexLayoutChanged() const { return vertexLayoutChanged_; }
  /// True when the index format changed since the last synchronisation (or there was none).
  bool IndexFormatChanged() const { return indexFormatChanged_; }
  /// A device copy took the changes: the staged bytes are released.
  void MarkDeviceSynchronised();

 private:
  void Stage(size_t begin, std::span<const std::byte> bytes);
  void CopyIndices(size_t offset, std::span<const std::byte> bytes);
  void CutStagingAt(size_t end);
  void SetStagingWhole();
  size_t BytesPerIndex() const { return indexFormat_ == IndexFormat::UInt16 ? 2 : 4; }
  /// Makes the shared indices the mesh's own, so that they can be changed.
  void CopySharedIndices();

  std::vector<VertexAttribute> layout_;
  int stride_ = 0;
  int vertexCount_ = 0;
  std::vector<StagedBytes> staged_;
  int indexCount_ = 0;
  IndexFormat indexFormat_ = IndexFormat::UInt16;
  std::vector<std::byte> indexBytes_;
  SharedIndexBytes sharedIndices_;
  std::vector<SubMeshDescriptor> subMeshes_;
  Aabb bounds_{};
  uint64_t uploadVersion_ = 0;
  uint64_t bytesReceived_ = 0;
  uint64_t lineage_ = 0;
  std::vector<ByteRange> changedVertexRanges_;
  std::vector<ByteRange> changedIndexRanges_;
  bool writerKeepsData_ = false;
  bool stagingIsWhole_ = true;
  bool wholeDataRequested_ = false;
  bool deviceBuffersResized_ = true;
  bool vertexLayoutChanged_ = true;
  bool indexFormatChanged_ = true;
};

template <class Write, class Zeros>
void Mesh::VisitVertexChanges(Write&& write, Zeros&& zeros) const {
  auto piece = staged_.begin();
  for (const ByteRange& range : changedVertexRanges_) {
    size_t at = range.begin;
    for (; piece != staged_.end() && piece->begin < range.end; ++piece) {
      if (piece->begin > at) zeros(at, piece->begin - at);
      write(piece->begin, std::span<const std::byte>(piece->bytes));
      at = piece->End();
    }
    if (at < range.end) zeros(at, range.end - at);
  }
}

}  // namespace crumble::host
