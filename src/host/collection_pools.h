// Shared pools of lists, sets and maps, for temporary containers that routines and searches borrow
// and return, so that their memory is reused instead of reallocated every time.
//
//   auto visited = host::HashSetPool<Vec3i>::Get();   // an empty set, borrowed
//   visited->insert(v);
//   visited.Release();                                // back to the pool (also when `visited` dies)
//
// Sets and maps enumerate in insertion order. A borrowed container goes back to its pool when its
// handle is released or destroyed (a stopped routine's frame returns what it borrowed); it comes
// back cleared and keeps its capacity. A pool keeps at most MaxPooledBytes of such storage: what
// does not fit is freed when it is returned, so that a burst of big borrowers (many island searches
// at once) does not leave its storage held for the rest of the run. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <tsl/ordered_map.h>
#include <tsl/ordered_set.h>

namespace crumble::host {

template <class Container>
class CollectionPool;

/// A container borrowed from a pool; returns it when released or destroyed. Move-only.
template <class Container>
class Pooled {
 public:
  Pooled() = default;
  Pooled(const Pooled&) = delete;
  Pooled& operator=(const Pooled&) = delete;
  Pooled(Pooled&& o) noexcept : item_(std::move(o.item_)) {}
  Pooled& operator=(Pooled&& o) noexcept {
    if (this != &o) {
      Release();
      item_ = std::move(o.item_);
    }
    return *this;
  }
  ~Pooled() { Release(); }

  Container& operator*() const { return *item_; }
  Container* operator->() const { return item_.get(); }
  Container* Get() const { return item_.get(); }
  explicit operator bool() const { return bool(item_); }

  /// Returns the container to its pool; the handle is empty afterwards. Safe to repeat.
  void Release() {
    if (item_) CollectionPool<Container>::Return(std::move(item_));
  }
  void Swap(Pooled& o) noexcept { item_.swap(o.item_); }

 private:
  friend class CollectionPool<Container>;
  explicit Pooled(std::unique_ptr<Container> item) : item_(std::move(item)) {}
  std::unique_ptr<Container> item_;
};

/// The bytes a cleared container keeps for reuse: a list's capacity, a set's or map's buckets.
template <class T>
size_t RetainedBytes(const std::vector<T>& list) {
  // For lists of pointers the pointer's size is what each slot keeps, which is meant here.
  return list.capacity() * sizeof(T);  // NOLINT(bugprone-sizeof-expression)
}
template <class Container>
requires requires(const Container& c) { c.bucket_count(); }
size_t RetainedBytes(const Container& table) {
  // A bucket of a tsl table is an index and a truncated hash; its values live in a deque that
  // clearing frees.
  return table.bucket_count() * 2 * sizeof(uint32_t);
}

template <class Container>
class CollectionPool {
 public:
  /// Containers kept for reuse; more than this many returned at once are freed.
  static constexpr size_t MaxPooled = 32;
  /// Storage the waiting containers may keep, together. [Units: B]
  static constexpr size_t MaxPooledBytes = size_t(256) * 1024;

  static Pooled<Container> Get() {
    auto& free = FreeList();
    if (free.empty()) return Pooled<Container>(std::make_unique<Container>());
    std::unique_ptr<Container> item = std::move(free.back());
    free.pop_back();
    PooledBytesRef() -= RetainedBytes(*item);
    return Pooled<Container>(std::move(item));
  }
  /// Containers waiting in the pool (for tests).
  static size_t PooledCount() { return FreeList().size(); }
  /// The storage they keep (for tests). [Units: B]
  static size_t PooledBytes() { return PooledBytesRef(); }

 private:
  friend class Pooled<Container>;
  static void Return(std::unique_ptr<Container> item) {
    item->clear();
    auto& free = FreeList();
    size_t bytes = RetainedBytes(*item);
    if (free.size() >= MaxPooled || PooledBytesRef() + bytes > MaxPooledBytes) return;  // freed here
    PooledBytesRef() += bytes;
    free.push_back(std::move(item));
  }
  static size_t& PooledBytesRef() {
    static size_t bytes = 0;
    return bytes;
  }
  static std::vector<std::unique_ptr<Container>>& FreeList() {
    static std::vector<std::unique_ptr<Container>> free;
    return free;
  }
};

template <class T>
using ListPool = CollectionPool<std::vector<T>>;
template <class T>
using HashSetPool = CollectionPool<tsl::ordered_set<T>>;
template <class K, class V>
using DictionaryPool = CollectionPool<tsl::ordered_map<K, V>>;

}  // namespace crumble::host
