#include "host/mesh.h"

#include <algorithm>
#include <stdexcept>

namespace crumble::host {
namespace {

int StrideOf(std::span<const VertexAttribute> layout) {
  int stride = 0;
  for (const VertexAttribute& a : layout) stride += a.dimension * int(sizeof(float));
  return stride;
}

// Adds `r` to a sorted list of disjoint ranges, merging it with the ranges it overlaps or touches.
// Writes mostly come in ascending order, so the usual case extends or follows the last range.
void AddRange(std::vector<ByteRange>& ranges, ByteRange r) {
  if (r.Size() == 0) return;
  if (ranges.empty() || ranges.back().end < r.begin) {
    ranges.push_back(r);
    return;
  }
  // The first range that ends at or after r's start is the first one r can touch.
  auto first = std::lower_bound(ranges.begin(), ranges.end(), r.begin,
                                [](const ByteRange& range, size_t begin) { return range.end < begin; });
  auto last = first;
  while (last != ranges.end() && last->begin <= r.end) {
    r.begin = std::min(r.begin, last->begin);
    r.end = std::max(r.end, last->end);
    ++last;
  }
  if (first == last) {
    ranges.insert(first, r);
  } else {
    *first = r;
    ranges.erase(first + 1, last);
  }
}

// Follows a buffer from `oldSize` to `newSize` bytes: a shrunk buffer drops the ranges beyond its
// end, a grown one adds its new tail, which the device copy has never been sent.
void ResizeRanges(std::vector<ByteRange>& ranges, size_t oldSize, size_t newSize) {
  if (newSize < oldSize) {
    while (!ranges.empty() && ranges.back().begin >= newSize) ranges.pop_back();
    if (!ranges.empty()) ranges.back().end = std::min(ranges.back().end, newSize);
  } else {
    AddRange(ranges, {oldSize, newSize});
  }
}

size_t IndexSize(IndexFormat f) { return f == IndexFormat::UInt16 ? 2 : 4; }

}  // namespace

void Mesh::Clear(bool keepVertexLayout) {
  if (!keepVertexLayout) {
    layout_.clear();
    stride_ = 0;
    vertexLayoutChanged_ = true;
  }
  vertexCount_ = 0;
  vertexBytes_.clear();
  indexCount_ = 0;
  indexBytes_.clear();
  subMeshes_.clear();
  changedVertexRanges_.clear();
  changedIndexRanges_.clear();
  deviceBuffersResized_ = true;
}

void Mesh::SetVertexBufferParams(int vertexCount, std::span<const VertexAttribute> layout) {
  if (vertexCount < 0) throw std::invalid_argument("Mesh: negative vertex count");
  bool sameLayout = std::equal(layout.begin(), layout.end(), layout_.begin(), layout_.end());
  if (!sameLayout) {
    // Bytes of another layout mean nothing now: the whole buffer is new.
    layout_.assign(layout.begin(), layout.end());
    stride_ = StrideOf(layout);
    vertexBytes_.clear();
    changedVertexRanges_.clear();
    vertexLayoutChanged_ = true;
  }
  size_t bytes = size_t(vertexCount) * size_t(stride_);
  if (!sameLayout || bytes != vertexBytes_.size()) deviceBuffersResized_ = true;
  ResizeRanges(changedVertexRanges_, vertexBytes_.size(), bytes);
  vertexBytes_.resize(bytes);
  vertexCount_ = vertexCount;
}

void Mesh::SetVertexBufferData(std::span<const std::byte> bytes, int firstVertex) {
  size_t offset = size_t(firstVertex) * size_t(stride_);
  if (firstVertex < 0 || offset + bytes.size() > vertexBytes_.size())
    throw std::out_of_range("Mesh: vertex data does not fit the vertex buffer");
  bytesReceived_ += bytes.size();
  CopyTracked(vertexBytes_, offset, bytes, changedVertexRanges_);
}

void Mesh::SetIndexBufferParams(int indexCount, IndexFormat format) {
  if (indexCount < 0) throw std::invalid_argument("Mesh: negative index count");
  size_t bytes = size_t(indexCount) * IndexSize(format);
  if (format != indexFormat_) {
    // Indices of the other width mean nothing now: the whole buffer is new.
    indexBytes_.clear();
    changedIndexRanges_.clear();
    deviceBuffersResized_ = true;
    indexFormatChanged_ = true;
  }
  if (bytes != indexBytes_.size()) deviceBuffersResized_ = true;
  ResizeRanges(changedIndexRanges_, indexBytes_.size(), bytes);
  indexFormat_ = format;
  indexBytes_.resize(bytes);
  indexCount_ = indexCount;
}

void Mesh::SetIndexBufferData(std::span<const uint16_t> indices, int firstIndex) {
  if (indexFormat_ != IndexFormat::UInt16) throw std::invalid_argument("Mesh: index buffer is not 16-bit");
  size_t offset = size_t(firstIndex) * 2;
  if (firstIndex < 0 || offset + indices.size_bytes() > indexBytes_.size())
    throw std::out_of_range("Mesh: index data does not fit the index buffer");
  bytesReceived_ += indices.size_bytes();
  CopyTracked(indexBytes_, offset, std::as_bytes(indices), changedIndexRanges_);
}

void Mesh::SetIndexBufferData(std::span<const uint32_t> indices, int firstIndex) {
  if (indexFormat_ != IndexFormat::UInt32) throw std::invalid_argument("Mesh: index buffer is not 32-bit");
  size_t offset = size_t(firstIndex) * 4;
  if (firstIndex < 0 || offset + indices.size_bytes() > indexBytes_.size())
    throw std::out_of_range("Mesh: index data does not fit the index buffer");
  bytesReceived_ += indices.size_bytes();
  CopyTracked(indexBytes_, offset, std::as_bytes(indices), changedIndexRanges_);
}

void Mesh::SetSubMeshCount(int count) { subMeshes_.resize(size_t(std::max(0, count))); }

void Mesh::SetSubMesh(int index, SubMeshDescriptor descriptor) {
  if (index < 0) throw std::out_of_range("Mesh: negative sub-mesh index");
  if (size_t(index) >= subMeshes_.size()) subMeshes_.resize(size_t(index) + 1);
  subMeshes_[size_t(index)] = descriptor;
}

void Mesh::UploadMeshData() { ++uploadVersion_; }

uint32_t Mesh::Index(int i) const {
  if (i < 0 || i >= indexCount_) throw std::out_of_range("Mesh: index out of range");
  if (indexFormat_ == IndexFormat::UInt16) {
    uint16_t v;
    std::memcpy(&v, indexBytes_.data() + size_t(i) * 2, 2);
    return v;
  }
  uint32_t v;
  std::memcpy(&v, indexBytes_.data() + size_t(i) * 4, 4);
  return v;
}

void Mesh::MarkDeviceSynchronised() {
  changedVertexRanges_.clear();
  changedIndexRanges_.clear();
  deviceBuffersResized_ = false;
  vertexLayoutChanged_ = false;
  indexFormatChanged_ = false;
}

void Mesh::CopyTracked(std::vector<std::byte>& target, size_t offset, std::span<const std::byte> bytes,
                       std::vector<ByteRange>& changes) {
  // Compare block by block so an unchanged upload of a large buffer records nothing.
  size_t done = 0;
  while (done < bytes.size()) {
    size_t begin = offset + done;
    size_t blockEnd = std::min((begin / ChangeBlockBytes + 1) * ChangeBlockBytes, offset + bytes.size());
    size_t length = blockEnd - begin;
    std::byte* dst = target.data() + begin;
    const std::byte* src = bytes.data() + done;
    if (std::memcmp(dst, src, length) != 0) {
      std::memcpy(dst, src, length);
      AddRange(changes, {begin, blockEnd});
    }
    done += length;
  }
}

}  // namespace crumble::host
