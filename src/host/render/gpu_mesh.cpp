#include "host/render/gpu_mesh.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include "host/render/shaders.h"

namespace crumble::host {
namespace {

// The largest index in bytes [r.begin, r.end) of the mesh's index buffer.
uint32_t MaxIndexIn(const Mesh& mesh, ByteRange r) {
  uint32_t result = 0;
  std::span<const std::byte> bytes = mesh.IndexBytes();
  size_t end = std::min(r.end, bytes.size());
  if (mesh.GetIndexFormat() == IndexFormat::UInt16) {
    for (size_t i = r.begin & ~size_t(1); i + 2 <= end; i += 2) {
      uint16_t v;
      std::memcpy(&v, bytes.data() + i, 2);
      result = std::max<uint32_t>(result, v);
    }
  } else {
    for (size_t i = r.begin & ~size_t(3); i + 4 <= end; i += 4) {
      uint32_t v;
      std::memcpy(&v, bytes.data() + i, 4);
      result = std::max(result, v);
    }
  }
  return result;
}

uint32_t MaxIndex(const Mesh& mesh) { return MaxIndexIn(mesh, {0, mesh.IndexBytes().size()}); }

// Device storage for `needed` bytes in a buffer that has `room`. A new copy gets an exact fit (most
// meshes never change size); growth past the room adds half again, so that a mesh growing a little
// every frame is re-sent whole only now and then, at a bounded cost in memory.
size_t RoomFor(size_t needed, size_t room, bool fresh) {
  if (fresh) return needed;
  if (needed <= room) return room;
  return needed + needed / 2;
}

}  // namespace

GpuMesh::GpuMesh()
    : vertexArray_(GlObject::Create(GlObjectKind::VertexArray)),
      vertexBuffer_(GlObject::Create(GlObjectKind::Buffer)),
      indexBuffer_(GlObject::Create(GlObjectKind::Buffer)) {}

MeshUpload GpuMesh::Synchronise(Mesh& mesh) {
  bool continuous = !fresh_ && !missedData_ && mesh.Lineage() == lineage_;
  if (continuous && mesh.UploadVersion() == syncedVersion_) return {};
  // Made anew from the mesh alone: what this copy holds is of no use.
  bool anew = !continuous || mesh.VertexLayoutChanged();
  if (anew && !mesh.StagingIsWhole()) {
    MeshUpload refused{!missedData_, 0, 0};
    missedData_ = true;
    problem_ = "its vertex data went elsewhere before this copy took it (waiting for the whole data)";
    mesh.RequestWholeData();
    return refused;
  }
  MeshUpload upload{true, 0, 0};
  UpdateMaxIndex(mesh, anew);
  glBindVertexArray(vertexArray_.Name());
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_.Name());
  bool newBufferObject = SendVertices(mesh, anew, upload);
  // Attribute pointers name the buffer object, not its storage: only a new layout or a new buffer
  // object needs them set again.
  if (fresh_ || anew || newBufferObject) BindLayout(mesh);
  // Bound with the vertex array bound, so the vertex array records it.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_.Name());
  SendIndices(mesh, anew || mesh.IndexFormatChanged(), upload);
  glBindVertexArray(0);
  vertexCount_ = mesh.VertexCount();
  indexCount_ = mesh.IndexCount();
  indexFormat_ = mesh.GetIndexFormat();
  subMeshes_ = mesh.SubMeshes();
  // The kept maximum may be of indices since overwritten or cut off: look at them all before refusing.
  if (indexCount_ > 0 && maxIndex_ >= uint32_t(vertexCount_)) maxIndex_ = MaxIndex(mesh);
  missedData_ = false;
  Validate(mesh);
  fresh_ = false;
  syncedVersion_ = mesh.UploadVersion();
  mesh.MarkDeviceSynchronised();
  lineage_ = mesh.Lineage();
  return upload;
}

void GpuMesh::UpdateMaxIndex(const Mesh& mesh, bool anew) {
  // Called before synchronising, while the changed ranges are known. Looking at the changed
  // indices alone keeps a growing mesh's upload in proportion to its growth; the result is at
  // least the largest index held.
  if (anew || mesh.IndexFormatChanged()) {
    maxIndex_ = MaxIndex(mesh);
    return;
  }
  for (const ByteRange& r : mesh.ChangedIndexRanges()) maxIndex_ = std::max(maxIndex_, MaxIndexIn(mesh, r));
}

bool GpuMesh::SendVertices(const Mesh& mesh, bool anew, MeshUpload& upload) {
  size_t bytes = mesh.VertexBufferBytes();
  bool newBufferObject = false;
  if (anew) {
    // The changed ranges are the whole buffer: storage is made with the data when one staged piece
    // is all of it (a first upload), else the pieces and the zeros between them go in place.
    vertexRoom_ = RoomFor(bytes, vertexRoom_, fresh_);
    const std::vector<StagedBytes>& staged = mesh.StagedVertexData();
    bool onePiece = staged.size() == 1 && staged[0].begin == 0 && staged[0].bytes.size() == bytes;
    if (onePiece && vertexRoom_ == bytes) {
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), staged[0].bytes.data(), GL_DYNAMIC_DRAW);
      upload.bytes += bytes;
    } else {
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexRoom_), nullptr, GL_DYNAMIC_DRAW);
      SendVertexChanges(mesh, upload);
    }
    ++upload.reallocations;
  } else {
    if (bytes > vertexRoom_) {
      // Grown past its room: new storage on the device, holding what the old one did, then the
      // changes (the grown tail among them).
      size_t room = RoomFor(bytes, vertexRoom_, false);
      GlObject grown = GlObject::Create(GlObjectKind::Buffer);
      glBindBuffer(GL_COPY_WRITE_BUFFER, grown.Name());
      glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(room), nullptr, GL_DYNAMIC_DRAW);
      size_t kept = std::min(vertexBytes_, bytes);
      if (kept > 0) {
        glBindBuffer(GL_COPY_READ_BUFFER, vertexBuffer_.Name());
        glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0, GLsizeiptr(kept));
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
      }
      glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
      vertexBuffer_ = std::move(grown);
      glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_.Name());
      vertexRoom_ = room;
      newBufferObject = true;
      ++upload.reallocations;
    }
    SendVertexChanges(mesh, upload);
  }
  vertexBytes_ = bytes;
  return newBufferObject;
}

void GpuMesh::SendVertexChanges(const Mesh& mesh, MeshUpload& upload) {
  // Bytes never written read as zeros: a grown tail, or what came back after a shrink.
  static const std::vector<std::byte> zeros(size_t(64) * 1024);
  mesh.VisitVertexChanges(
      [&](size_t begin, std::span<const std::byte> bytes) {
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(begin), GLsizeiptr(bytes.size()), bytes.data());
        upload.bytes += bytes.size();
      },
      [&](size_t begin, size_t size) {
        for (size_t done = 0; done < size; done += zeros.size()) {
          size_t piece = std::min(zeros.size(), size - done);
          glBufferSubData(GL_ARRAY_BUFFER, GLintptr(begin + done), GLsizeiptr(piece), zeros.data());
        }
        upload.bytes += size;
      });
}

void GpuMesh::SendIndices(const Mesh& mesh, bool anew, MeshUpload& upload) {
  std::span<const std::byte> bytes = mesh.IndexBytes();
  if (fresh_ || anew || bytes.size() > indexRoom_) {
    // New storage, made with the data when it fits exactly (most meshes never change size).
    indexRoom_ = RoomFor(bytes.size(), indexRoom_, fresh_);
    if (indexRoom_ == bytes.size()) {
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(bytes.size()), bytes.empty() ? nullptr : bytes.data(),
                   GL_DYNAMIC_DRAW);
    } else {
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexRoom_), nullptr, GL_DYNAMIC_DRAW);
      if (!bytes.empty()) glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(bytes.size()), bytes.data());
    }
    upload.bytes += bytes.size();
    ++upload.reallocations;
    return;
  }
  // The changed ranges lie inside the buffer and include any tail it grew by.
  for (const ByteRange& r : mesh.ChangedIndexRanges()) {
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, GLintptr(r.begin), GLsizeiptr(r.Size()), bytes.data() + r.begin);
    upload.bytes += r.Size();
  }
}

std::vector<std::byte> GpuMesh::ReadVertexBytes() const {
  std::vector<std::byte> bytes(vertexBytes_);
  if (bytes.empty()) return bytes;
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_.Name());
  const void* mapped = glMapBufferRange(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes.size()), GL_MAP_READ_BIT);
  if (mapped != nullptr) {
    std::memcpy(bytes.data(), mapped, bytes.size());
    glUnmapBuffer(GL_ARRAY_BUFFER);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return bytes;
}

void GpuMesh::BindLayout(const Mesh& mesh) {
  for (VertexAttributeKind kind : {VertexAttributeKind::Position, VertexAttributeKind::Normal,
                                   VertexAttributeKind::Color, VertexAttributeKind::TexCoord0})
    glDisableVertexAttribArray(VertexAttributeLocation(kind));
  // Attributes a mesh lacks read as these constants: white, facing up.
  glVertexAttrib4f(VertexAttributeLocation(VertexAttributeKind::Color), 1.0f, 1.0f, 1.0f, 1.0f);
  glVertexAttrib3f(VertexAttributeLocation(VertexAttributeKind::Normal), 0.0f, 1.0f, 0.0f);
  glVertexAttrib2f(VertexAttributeLocation(VertexAttributeKind::TexCoord0), 0.0f, 0.0f);
  size_t offset = 0;
  for (const VertexAttribute& a : mesh.VertexLayout()) {
    GLuint location = VertexAttributeLocation(a.kind);
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, a.dimension, GL_FLOAT, GL_FALSE, mesh.VertexStride(),
                          reinterpret_cast<const void*>(offset));
    offset += size_t(a.dimension) * sizeof(float);
  }
}

void GpuMesh::Validate(const Mesh& mesh) {
  problem_.clear();
  const auto& layout = mesh.VertexLayout();
  bool hasPosition = std::any_of(layout.begin(), layout.end(),
                                 [](const VertexAttribute& a) { return a.kind == VertexAttributeKind::Position; });
  bool dimensionsValid = std::all_of(layout.begin(), layout.end(),
                                     [](const VertexAttribute& a) { return a.dimension >= 1 && a.dimension <= 4; });
  if (vertexCount_ == 0 && indexCount_ == 0) {
    // Nothing uploaded yet (or cleared): nothing to draw, nothing wrong.
  } else if (!hasPosition) {
    problem_ = "the vertex layout has no position";
  } else if (!dimensionsValid) {
    problem_ = "a vertex attribute has a dimension outside 1..4";
  } else if (indexCount_ > 0 && maxIndex_ >= uint32_t(vertexCount_)) {
    problem_ = "index " + std::to_string(maxIndex_) + " is beyond the " + std::to_string(vertexCount_) + " vertices";
  }
}

uint64_t GpuMesh::Draw(int& drawCalls) const {
  if (!Drawable()) return 0;
  GLenum type = indexFormat_ == IndexFormat::UInt16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
  size_t indexSize = indexFormat_ == IndexFormat::UInt16 ? 2 : 4;
  glBindVertexArray(vertexArray_.Name());
  uint64_t triangles = 0;
  auto drawRange = [&](int start, int count) {
    // Sub-mesh ranges come from game code: keep them inside the index buffer.
    start = std::clamp(start, 0, indexCount_);
    count = std::clamp(count, 0, indexCount_ - start);
    count -= count % 3;
    if (count == 0) return;
    glDrawElements(GL_TRIANGLES, count, type, reinterpret_cast<const void*>(size_t(start) * indexSize));
    ++drawCalls;
    triangles += uint64_t(count / 3);
  };
  if (subMeshes_.empty()) {
    drawRange(0, indexCount_);
  } else {
    for (const SubMeshDescriptor& s : subMeshes_) drawRange(s.indexStart, s.indexCount);
  }
  glBindVertexArray(0);
  return triangles;
}

}  // namespace crumble::host
