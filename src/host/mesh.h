// A renderable mesh held on the CPU side: one interleaved vertex stream, one index buffer (16- or
// 32-bit), sub-meshes of triangles and bounds. What was uploaded stays readable, so tests read
// exactly what the renderer draws. The mesh also remembers which byte ranges of its vertex and index
// data changed since the renderer last synchronised it, so that only those travel to the device.
// Main thread only; a mesh is shared (shared_ptr) by the holders that show it, and the spans and
// lists it reads back are views valid until its next Set*, Clear or MarkDeviceSynchronised call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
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

class Mesh {
 public:
  /// Empties vertex, index and sub-mesh data; the vertex layout stays when `keepVertexLayout`.
  void Clear(bool keepVertexLayout = true);

  /// Sizes the vertex buffer to `vertexCount` vertices of the given layout. Existing bytes are kept
  /// where they still fit, so that a grown buffer counts as changed only in its new tail.
  void SetVertexBufferParams(int vertexCount, std::span<const VertexAttribute> layout);
  /// Copies `bytes` into the vertex buffer at vertex `firstVertex`. [Limit: must fit the buffer]
  void SetVertexBufferData(std::span<const std::byte> bytes, int firstVertex = 0);
  template <class Vertex>
  void SetVertexBufferData(std::span<const Vertex> vertices, int firstVertex = 0) {
    SetVertexBufferData(std::as_bytes(vertices), firstVertex);
  }

  void SetIndexBufferParams(int indexCount, IndexFormat format);
  void SetIndexBufferData(std::span<const uint16_t> indices, int firstIndex = 0);
  void SetIndexBufferData(std::span<const uint32_t> indices, int firstIndex = 0);

  void SetSubMeshCount(int count);
  void SetSubMesh(int index, SubMeshDescriptor descriptor);

  /// Marks the current data as ready for the device (the renderer uploads it when it next draws).
  void UploadMeshData();

  const Aabb& Bounds() const { return bounds_; }
  void SetBounds(const Aabb& bounds) { bounds_ = bounds; }

  // --- Reading back what was set -----------------------------------------------------------
  int VertexCount() const { return vertexCount_; }
  /// Bytes per vertex of the current layout.
  int VertexStride() const { return stride_; }
  const std::vector<VertexAttribute>& VertexLayout() const { return layout_; }
  std::span<const std::byte> VertexBytes() const { return vertexBytes_; }
  int IndexCount() const { return indexCount_; }
  IndexFormat GetIndexFormat() const { return indexFormat_; }
  std::span<const std::byte> IndexBytes() const { return indexBytes_; }
  /// Index i of the index buffer, whatever its format.
  uint32_t Index(int i) const;
  const std::vector<SubMeshDescriptor>& SubMeshes() const { return subMeshes_; }

  /// Increases on every UploadMeshData.
  uint64_t UploadVersion() const { return uploadVersion_; }
  /// Total bytes handed to SetVertexBufferData/SetIndexBufferData since creation.
  uint64_t BytesReceived() const { return bytesReceived_; }

  // --- Device synchronisation (for the renderer) -------------------------------------------
  /// Vertex and index byte ranges that changed since the last MarkDeviceSynchronised: sorted,
  /// disjoint and inside the buffer. Together they cover every byte a device copy synchronised then
  /// lacks: a grown buffer adds its new tail, a shrunk one drops what lay beyond its end, and a
  /// layout or format change makes the whole buffer one range.
  const std::vector<ByteRange>& ChangedVertexRanges() const { return changedVertexRanges_; }
  const std::vector<ByteRange>& ChangedIndexRanges() const { return changedIndexRanges_; }
  /// True when the size, layout or format of either buffer changed since the last synchronisation.
  bool DeviceBuffersResized() const { return deviceBuffersResized_; }
  /// True when the vertex layout changed since the last synchronisation (or there was none): the
  /// device's reading of the vertex buffer must be set up again.
  bool VertexLayoutChanged() const { return vertexLayoutChanged_; }
  /// True when the index format changed since the last synchronisation (or there was none).
  bool IndexFormatChanged() const { return indexFormatChanged_; }
  void MarkDeviceSynchronised();

  /// Granularity of change tracking: data is compared with what the mesh holds in blocks of this
  /// many bytes and only differing blocks are recorded.
  static constexpr size_t ChangeBlockBytes = 4096;

 private:
  void CopyTracked(std::vector<std::byte>& target, size_t offset, std::span<const std::byte> bytes,
                   std::vector<ByteRange>& changes);

  std::vector<VertexAttribute> layout_;
  int stride_ = 0;
  int vertexCount_ = 0;
  std::vector<std::byte> vertexBytes_;
  int indexCount_ = 0;
  IndexFormat indexFormat_ = IndexFormat::UInt16;
  std::vector<std::byte> indexBytes_;
  std::vector<SubMeshDescriptor> subMeshes_;
  Aabb bounds_{};
  uint64_t uploadVersion_ = 0;
  uint64_t bytesReceived_ = 0;
  std::vector<ByteRange> changedVertexRanges_;
  std::vector<ByteRange> changedIndexRanges_;
  bool deviceBuffersResized_ = true;
  bool vertexLayoutChanged_ = true;
  bool indexFormatChanged_ = true;
};

}  // namespace crumble::host
