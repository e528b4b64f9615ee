// SpatialDictionary<T>: the map from voxel coordinate to value used for every per-voxel lookup of
// a voxel mesh. Not a hash map: a dense 3D array over an integer box of coordinates, one cell per
// coordinate, so a lookup is an index computation and one read. The box grows exactly to a new key
// (reallocate and copy) when TryAdd is given a key outside it.
//
// Ownership: the dictionary that built a buffer owns it. A copy aliases the same cells and may be
// read (for example by a parallel job) until the owner's next Dispose, Clear or growing TryAdd, all
// of which free the buffer. A copy never frees the buffer it aliases: if it is cleared, disposed or
// grown itself, it lets go of the alias (and owns whatever it allocates from then on).
//
// Threads: write (Set, TryAdd, Delete, Clear, Dispose) on the main thread only, and never while a
// job still reads a copy.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "host/math.h"
#include "host/native_containers.h"

namespace crumble {

/// How a dictionary stores one value in a cell: a flag beside the value. A value type may
/// specialise it for a smaller cell (VoxelInfo does), keeping the same members. A zero-filled cell
/// must read as not present.
template <class T>
struct SpatialCell {
  bool IsSet;
  T Value;

  SpatialCell() = default;
  SpatialCell(bool isSet, T value) : IsSet(isSet), Value(value) {}
  bool Present() const { return IsSet; }
  /// The value the cell at `key` holds (present or not).
  T Read(Vec3i /*key*/) const { return Value; }
  static SpatialCell Holding(const T& value) { return SpatialCell(true, value); }
  static SpatialCell Absent() { return SpatialCell(false, T{}); }
};

/// A flag (the marks of deleted and detached voxels) in one byte: 0 absent, 1 false, 2 true.
template <>
struct SpatialCell<bool> {
  uint8_t State;

  bool Present() const { return State != 0; }
  bool Read(Vec3i /*key*/) const { return State == 2; }
  static SpatialCell Holding(bool value) { return SpatialCell{uint8_t(value ? 2 : 1)}; }
  static SpatialCell Absent() { return SpatialCell{0}; }
};
static_assert(sizeof(SpatialCell<bool>) == 1);

/// `Cell` is how one value is stored (SpatialCell<T> unless a dictionary asks for another, with the
/// same members).
template <class T, class Cell = SpatialCell<T>>
class SpatialDictionary {
  static_assert(std::is_trivially_copyable_v<T>, "cells are copied as plain bytes");

 public:
  /// One cell. A zero-filled cell reads as not present.
  using Node = Cell;
  static_assert(std::is_trivially_copyable_v<Node>, "cells are copied as plain bytes");

  // The covered box, both corners inclusive; size = max - min + (1, 1, 1). Read them; only the
  // dictionary changes them.
  Vec3i min{};
  Vec3i max{};
  Vec3i size{};

  /// An unusable dictionary (no buffer) until constructed from a box or cleared.
  SpatialDictionary() = default;

  /// Covers the box's minimum corner to its maximum corner (minimum + size), both inclusive: one
  /// cell more than the box on every axis.
  explicit SpatialDictionary(BoxInt bounds) { Install(bounds.min, bounds.min + bounds.size); }

  /// Tag for a dictionary whose cells its builder fills itself.
  struct CellsUnfilled {};
  /// As SpatialDictionary(bounds), but the cells hold whatever the memory held: the builder must
  /// write every cell (SetAt or ClearCells) before the dictionary is read or copied. For grids that
  /// are filled in parts on several threads, so that no cell is written twice.
  SpatialDictionary(BoxInt bounds, CellsUnfilled) { Install(bounds.min, bounds.min + bounds.size, false); }

  SpatialDictionary(const SpatialDictionary& o)
      : min(o.min), max(o.max), size(o.size), data_(o.data_), length_(o.length_), owns_(false) {}
  SpatialDictionary& operator=(const SpatialDictionary& o) {
    if (this != &o) {
      Dispose();
      data_ = o.data_;
      length_ = o.length_;
      min = o.min;
      max = o.max;
      size = o.size;
      owns_ = false;
    }
    return *this;
  }
  SpatialDictionary(SpatialDictionary&& o) noexcept { MoveFrom(o); }
  SpatialDictionary& operator=(SpatialDictionary&& o) noexcept {
    if (this != &o) {
      Dispose();
      MoveFrom(o);
    }
    return *this;
  }
  ~SpatialDictionary() { Dispose(); }

  /// Empty, covering only the origin.
  void Clear() {
    Dispose();
    Install(Vec3i::Zero(), Vec3i::Zero());
  }

  /// Frees the buffer; harmless to repeat. Unusable afterwards until cleared or rebuilt.
  void Dispose() {
    if (owns_) host::native_detail::Free(data_);
    data_ = nullptr;
    length_ = 0;
    owns_ = false;
  }

  bool IsCreated() const { return data_ != nullptr; }
  Vec3i Min() const { return min; }
  Vec3i Max() const { return max; }
  Vec3i Size() const { return size; }
  /// Number of cells in the buffer.
  int64_t Length() const { return length_; }
  /// The cells, x fastest and z slowest (empty when there is no buffer). Read-only: only the
  /// dictionary writes them.
  std::span<const Node> Data() const { return {data_, size_t(length_)}; }

  bool IsInsideCurrentBounds(Vec3i key) const {
    return key.x >= min.x && key.y >= min.y && key.z >= min.z && key.x <= max.x && key.y <= max.y && key.z <= max.z;
  }

  /// Index of a key already made relative to the minimum corner.
  static int32_t GetLinearIndex(Vec3i key, Vec3i size) { return key.x + key.y * size.x + key.z * size.x * size.y; }

  bool ContainsKey(Vec3i key) const {
    if (!data_ || length_ == 0 || !IsInsideCurrentBounds(key)) return false;
    return CellAt(key).Present();
  }

  bool TryGetValue(Vec3i key, T& value) const {
    value = T{};
    if (!data_ || length_ == 0 || !IsInsideCurrentBounds(key)) return false;
    const Node& node = CellAt(key);
    if (node.Present()) value = node.Read(key);
    return node.Present();
  }

  /// The stored value, present or not. [Limit: key inside the current bounds; an outside key
  /// reads a default value and touches no memory]
  T operator[](Vec3i key) const {
    if (!data_ || !IsInsideCurrentBounds(key)) return T{};
    return CellAt(key).Read(key);
  }

  /// Writable access for `dictionary[key] = value`, which stores the value as present.
  class CellWriter {
   public:
    CellWriter(SpatialDictionary& owner, Vec3i key) : owner_(owner), key_(key) {}
    CellWriter& operator=(const T& value) {
      owner_.Set(key_, value);
      return *this;
    }
    operator T() const { return std::as_const(owner_)[key_]; }

   private:
    SpatialDictionary& owner_;
    Vec3i key_;
  };
  CellWriter operator[](Vec3i key) { return CellWriter(*this, key); }

  /// Writes the value as present. [Limit: key inside the current bounds; an outside key is ignored]
  void Set(Vec3i key, const T& value) {
    if (!data_ || !IsInsideCurrentBounds(key)) return;
    CellAt(key) = Node::Holding(value);
  }

  /// Position of a key's cell in Data(), for writing many cells through SetAt without working out
  /// each index twice. [Limit: key inside the current bounds of a created dictionary]
  int64_t CellIndexOf(Vec3i key) const { return GetLinearIndex(key - min, size); }
  /// Writes the value as present into the cell at `cellIndex` (from CellIndexOf), without reading
  /// the cell first. [Limit: 0 <= cellIndex < Length()]
  void SetAt(int64_t cellIndex, const T& value) { data_[cellIndex] = Node::Holding(value); }
  /// Marks `count` cells from `firstCell` (in Data() order) as not present. Threads may clear and
  /// set disjoint cells at once. [Limit: 0 <= firstCell, firstCell + count <= Length()]
  void ClearCells(int64_t firstCell, int64_t count) {
    if (count > 0) std::memset(static_cast<void*>(data_ + firstCell), 0, size_t(count) * sizeof(Node));
  }

  /// Stores the value, growing the box when the key is outside; returns whether the key was new.
  bool TryAdd(Vec3i key, const T& value) {
    if (!data_)
      Install(key, key);  // only after Dispose or default construction
    else if (!IsInsideCurrentBounds(key))
      Grow(key);
    Node& node = CellAt(key);
    bool wasSet = length_ != 0 && node.Present();
    node = Node::Holding(value);
    return !wasSet;
  }

  /// Removes the key; returns whether it was present. Outside keys change nothing.
  bool Delete(Vec3i key) {
    if (!data_ || length_ == 0 || !IsInsideCurrentBounds(key)) return false;
    Node& node = CellAt(key);
    bool wasSet = node.Present();
    node = Node::Absent();
    return wasSet;
  }

 private:
  Node& CellAt(Vec3i key) { return data_[GetLinearIndex(key - min, size)]; }
  const Node& CellAt(Vec3i key) const { return data_[GetLinearIndex(key - min, size)]; }

  /// Cells per axis from `lowest` to `highest` (inclusive), worked out in 64 bits so that far-apart
  /// corners cannot wrap; fails unless every cell can be reached with a 32-bit linear index.
  static Vec3i CellsPerAxis(Vec3i lowest, Vec3i highest, int64_t& cells) {
    int64_t x = int64_t(highest.x) - lowest.x + 1, y = int64_t(highest.y) - lowest.y + 1,
            z = int64_t(highest.z) - lowest.z + 1;
    if (x <= 0 || y <= 0 || z <= 0 || x > INT32_MAX || y > INT32_MAX || z > INT32_MAX || x * y > INT32_MAX ||
        x * y * z > INT32_MAX)
      throw std::length_error("SpatialDictionary: the box is empty or too large to index");
    cells = x * y * z;
    return Vec3i(int32_t(x), int32_t(y), int32_t(z));
  }

  void Install(Vec3i lowest, Vec3i highest, bool zeroed = true) {
    int64_t cells = 0;
    Vec3i cellsPerAxis = CellsPerAxis(lowest, highest, cells);
    data_ = static_cast<Node*>(zeroed ? host::native_detail::AllocateZeroed(size_t(cells), sizeof(Node))
                                      : host::native_detail::Allocate(size_t(cells), sizeof(Node)));
    length_ = cells;
    min = lowest;
    max = highest;
    size = cellsPerAxis;
    owns_ = true;
  }

  void Grow(Vec3i key) {
    Vec3i newMin = crumble::Min(key, min);
    Vec3i newMax = crumble::Max(key, max);
    int64_t cells = 0;
    Vec3i newSize = CellsPerAxis(newMin, newMax, cells);
    Node* grown = static_cast<Node*>(host::native_detail::AllocateZeroed(size_t(cells), sizeof(Node)));
    if (data_ && length_ != 0) {
      // Copy row by row: x runs fastest in both layouts, so each old row is one block.
      for (int32_t z = min.z; z <= max.z; ++z)
        for (int32_t y = min.y; y <= max.y; ++y) {
          const Node* from = &data_[GetLinearIndex(Vec3i(0, y, z) - Vec3i(0, min.y, min.z), size)];
          Node* to = &grown[GetLinearIndex(Vec3i(min.x, y, z) - newMin, newSize)];
          std::memcpy(static_cast<void*>(to), from, size_t(size.x) * sizeof(Node));
        }
    }
    if (owns_) host::native_detail::Free(data_);
    data_ = grown;
    length_ = cells;
    min = newMin;
    max = newMax;
    size = newSize;
    owns_ = true;
  }

  void MoveFrom(SpatialDictionary& o) {
    data_ = std::exchange(o.data_, nullptr);
    length_ = std::exchange(o.length_, 0);
    min = o.min;
    max = o.max;
    size = o.size;
    owns_ = std::exchange(o.owns_, false);
  }

  Node* data_ = nullptr;
  int64_t length_ = 0;
  bool owns_ = false;
};

}  // namespace crumble
