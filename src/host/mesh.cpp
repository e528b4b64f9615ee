#include "host/mesh.h"

#include <algorithm>
#include <atomic>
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

// Takers alive in the process (renderers, CPU copies). Atomic only so that a taker may be made or
// dropped while another thread reads the count; meshes themselves are main-thread objects.
std::atomic<int> takersAlive{0};

}  // namespace

MeshDataTaker::MeshDataTaker() { takersAlive.fetch_add(1, std::memory_order_relaxed); }
MeshDataTaker::~MeshDataTaker() { takersAlive.fetch_sub(1, std::memory_order_relaxed); }
bool MeshDataTaker::AnyAlive() { return takersAlive.load(std::memory_order_relaxed) > 0; }

void Mesh::Clear(bool keepVertexLayout) {
  if (!keepVertexLayout) {
    layout_.clear();
    stride_ = 0;
    vertexLayoutChanged_ = true;
  }
  vertexCount_ = 0;
  staged_.clear();
  indexCount_ = 0;
  indexBytes_ = std::vector<std::byte>();  // frees the storage (assigning {} would keep it)
  sharedIndices_.reset();
  subMeshes_.clear();
  changedVertexRanges_.clear();
  changedIndexRanges_.clear();
  deviceBuffersResized_ = true;
  SetStagingWhole();
}

void Mesh::SetStagingWhole() {
  stagingIsWhole_ = true;
  wholeDataRequested_ = false;
}

void Mesh::SetVertexBufferParams(int vertexCount, std::span<const VertexAttribute> layout) {
  if (vertexCount < 0) throw std::invalid_argument("Mesh: negative vertex count");
  bool sameLayout = std::equal(layout.begin(), layout.end(), layout_.begin(), layout_.end());
  size_t oldBytes = VertexBufferBytes();
  if (!sameLayout) {
    // Bytes of another layout mean nothing now: the whole buffer is new, and zeros until written.
    layout_.assign(layout.begin(), layout.end());
    stride_ = StrideOf(layout);
    staged_.clear();
    changedVertexRanges_.clear();
    vertexLayoutChanged_ = true;
    oldBytes = 0;
    SetStagingWhole();
  }
  size_t bytes = size_t(vertexCount) * size_t(stride_);
  if (!sameLayout || bytes != oldBytes) deviceBuffersResized_ = true;
  ResizeRanges(changedVertexRanges_, oldBytes, bytes);
  if (bytes < oldBytes) CutStagingAt(bytes);
  vertexCount_ = vertexCount;
}

void Mesh::SetVertexBufferData(std::span<const std::byte> bytes, int firstVertex) {
  size_t offset = size_t(firstVertex) * size_t(stride_);
  if (firstVertex < 0 || offset + bytes.size() > VertexBufferBytes())
    throw std::out_of_range("Mesh: vertex data does not fit the vertex buffer");
  bytesReceived_ += bytes.size();
  if (bytes.empty()) return;
  AddRange(changedVertexRanges_, {offset, offset + bytes.size()});
  if (writerKeepsData_ && !MeshDataTaker::AnyAlive()) {
    // Nothing will ever take these bytes. A device copy made later cannot be made from this mesh
    // until it is written whole again, which it asks of the writer.
    stagingIsWhole_ = false;
    ++lineage_;
    return;
  }
  Stage(offset, bytes);
  if (offset == 0 && bytes.size() == VertexBufferBytes()) SetStagingWhole();
}

void Mesh::Stage(size_t begin, std::span<const std::byte> bytes) {
  size_t end = begin + bytes.size();
  // The pieces that overlap or touch [begin, end): first .. last (exclusive).
  auto first = std::lower_bound(staged_.begin(), staged_.end(), begin,
                                [](const StagedBytes& piece, size_t at) { return piece.End() < at; });
  auto last = first;
  while (last != staged_.end() && last->begin <= end) ++last;
  if (first == last) {
    staged_.insert(first, StagedBytes{begin, std::vector<std::byte>(bytes.begin(), bytes.end())});
    return;
  }
  if (last - first == 1 && first->begin <= begin) {
    std::vector<std::byte>& held = first->bytes;
    if (end <= first->End()) {
      std::memcpy(held.data() + (begin - first->begin), bytes.data(), bytes.size());
    } else {
      // Extends the piece (the usual case of writes in ascending order).
      held.resize(begin - first->begin);
      held.insert(held.end(), bytes.begin(), bytes.end());
    }
    return;
  }
  // Several pieces, or one that starts later: one piece over all of them, the new bytes last.
  size_t mergedBegin = std::min(begin, first->begin);
  size_t mergedEnd = std::max(end, std::prev(last)->End());
  std::vector<std::byte> merged(mergedEnd - mergedBegin);
  for (auto piece = first; piece != last; ++piece)
    std::memcpy(merged.data() + (piece->begin - mergedBegin), piece->bytes.data(), piece->bytes.size());
  std::memcpy(merged.data() + (begin - mergedBegin), bytes.data(), bytes.size());
  *first = StagedBytes{mergedBegin, std::move(merged)};
  staged_.erase(first + 1, last);
}

void Mesh::CutStagingAt(size_t end) {
  while (!staged_.empty() && staged_.back().begin >= end) staged_.pop_back();
  if (!staged_.empty() && staged_.back().End() > end) {
    staged_.back().bytes.resize(end - staged_.back().begin);
    staged_.back().bytes.shrink_to_fit();
  }
}

size_t Mesh::HeldBytes() const { return OwnedBytes() + (sharedIndices_ ? IndexBytes().size() : 0); }

size_t Mesh::OwnedBytes() const {
  size_t bytes = indexBytes_.capacity();
  for (const StagedBytes& piece : staged_) bytes += piece.bytes.capacity();
  return bytes;
}

void Mesh::CopySharedIndices() {
  if (!sharedIndices_) return;
  std::span<const std::byte> shared = IndexBytes();
  indexBytes_.assign(shared.begin(), shared.end());
  sharedIndices_.reset();
}

void Mesh::SetSharedIndexBuffer(SharedIndexBytes shared, int indexCount, IndexFormat format) {
  if (!shared) throw std::invalid_argument("Mesh: no shared index buffer");
  if (indexCount < 0) throw std::invalid_argument("Mesh: negative index count");
  size_t bytes = size_t(indexCount) * IndexSize(format);
  if (bytes > shared->size()) throw std::out_of_range("Mesh: the indices do not fit the shared index buffer");
  size_t currentBytes = IndexBytes().size();
  if (bytes != currentBytes || format != indexFormat_) deviceBuffersResized_ = true;
  // The bytes a device copy may keep: none when the indices come from elsewhere now.
  size_t keptBytes = currentBytes;
  if (format != indexFormat_ || shared != sharedIndices_) {
    changedIndexRanges_.clear();
    keptBytes = 0;
  }
  if (format != indexFormat_) indexFormatChanged_ = true;
  ResizeRanges(changedIndexRanges_, keptBytes, bytes);
  indexBytes_ = std::vector<std::byte>();  // frees the storage (assigning {} would keep it)
  sharedIndices_ = std::move(shared);
  indexFormat_ = format;
  indexCount_ = indexCount;
}

void Mesh::SetIndexBufferParams(int indexCount, IndexFormat format) {
  if (indexCount < 0) throw std::invalid_argument("Mesh: negative index count");
  CopySharedIndices();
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
  CopySharedIndices();
  if (indexFormat_ != IndexFormat::UInt16) throw std::invalid_argument("Mesh: index buffer is not 16-bit");
  size_t offset = size_t(firstIndex) * 2;
  if (firstIndex < 0 || offset + indices.size_bytes() > indexBytes_.size())
    throw std::out_of_range("Mesh: index data does not fit the index buffer");
  bytesReceived_ += indices.size_bytes();
  CopyIndices(offset, std::as_bytes(indices));
}

void Mesh::SetIndexBufferData(std::span<const uint32_t> indices, int firstIndex) {
  CopySharedIndices();
  if (indexFormat_ != IndexFormat::UInt32) throw std::invalid_argument("Mesh: index buffer is not 32-bit");
  size_t offset = size_t(firstIndex) * 4;
  if (firstIndex < 0 || offset + indices.size_bytes() > indexBytes_.size())
    throw std::out_of_range("Mesh: index data does not fit the index buffer");
  bytesReceived_ += indices.size_bytes();
  CopyIndices(offset, std::as_bytes(indices));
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
  const std::byte* bytes = IndexBytes().data();
  if (indexFormat_ == IndexFormat::UInt16) {
    uint16_t v;
    std::memcpy(&v, bytes + size_t(i) * 2, 2);
    return v;
  }
  uint32_t v;
  std::memcpy(&v, bytes + size_t(i) * 4, 4);
  return v;
}

void Mesh::MarkDeviceSynchronised() {
  staged_.clear();
  ++lineage_;
  stagingIsWhole_ = VertexBufferBytes() == 0;
  changedVertexRanges_.clear();
  changedIndexRanges_.clear();
  deviceBuffersResized_ = false;
  vertexLayoutChanged_ = false;
  indexFormatChanged_ = false;
}

void Mesh::CopyIndices(size_t offset, std::span<const std::byte> bytes) {
  if (bytes.empty()) return;
  std::memcpy(indexBytes_.data() + offset, bytes.data(), bytes.size());
  AddRange(changedIndexRanges_, {offset, offset + bytes.size()});
}

}  // namespace crumble::host
