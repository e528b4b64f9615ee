// Unmanaged containers with explicit ownership: arrays, growable lists and hash maps of plain
// (trivially copyable) values in one block of memory each, so that parallel jobs can read and write
// them through raw views without locks.
//
// Ownership: the object that created a container owns its memory and frees it with Dispose(), which
// is safe to repeat (the destructor disposes too, as a last resort). Containers move but do not
// copy; a job receives a view (Data()/AsSpan()) that is valid until the owner's next Dispose or
// growing operation.
//
// Index:
//   Allocator, NativeAllocationCount   where memory comes from, and a live-allocation counter
//   Disposable                         what DisposeAll-style owners keep in lists
//   NativeArray<T>                     fixed length, zero-filled
//   NativeList<T>                      growable
//   NativeHashMap<K, V>                dense entries behind an open-addressing index
//
// Threads: create, grow and dispose a container on the main thread only; worker jobs touch its
// elements through views, never the container itself.
#pragma once

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace crumble::host {

// --- Allocator and NativeAllocationCount ---------------------------------------------------------

/// Where a container's memory comes from. Both come from the C heap; the label says the intended
/// lifetime: Persistent for containers owned by components, TempJob for job inputs freed within a
/// frame or two.
enum class Allocator : uint8_t { Persistent, TempJob };

namespace native_detail {
inline std::atomic<int64_t>& LiveAllocations() {
  static std::atomic<int64_t> count{0};
  return count;
}
/// Zero-filled block of `count` elements (null for 0). Fails with std::bad_alloc.
inline void* AllocateZeroed(size_t count, size_t elementSize) {
  if (count == 0) return nullptr;
  void* p = std::calloc(count, elementSize);
  if (!p) throw std::bad_alloc();
  LiveAllocations().fetch_add(1, std::memory_order_relaxed);
  return p;
}
/// Blocks from this size on are large lists (a big structure's quads, written all at once by its
/// build). [Units: B]
inline constexpr size_t HugePageBlockBytes = size_t(4) << 20;
/// Asks the system to back a large block with huge pages. Large blocks are mapped fresh from the
/// system (see the engine), so a build that writes one touches every page for the first time: with
/// 4 KB pages the page faults cost more than the build's own work. Only whole pages inside the
/// block are marked; the hint is dropped where the system does not take it.
inline void PreferHugePages(void* block, size_t bytes) {
#if defined(__linux__)
  constexpr uintptr_t pageMask = 4095;
  uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + pageMask) & ~pageMask;
  uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~pageMask;
  if (end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}
/// Uninitialised block (null for 0 bytes). Fails with std::bad_alloc.
inline void* Allocate(size_t count, size_t elementSize) {
  if (count == 0) return nullptr;
  if (count > SIZE_MAX / elementSize) throw std::bad_alloc();
  void* p = std::malloc(count * elementSize);
  if (!p) throw std::bad_alloc();
  LiveAllocations().fetch_add(1, std::memory_order_relaxed);
  if (count * elementSize >= HugePageBlockBytes) PreferHugePages(p, count * elementSize);
  return p;
}
inline void Free(void* p) {
  if (!p) return;
  std::free(p);
  LiveAllocations().fetch_sub(1, std::memory_order_relaxed);
}
}  // namespace native_detail

/// Number of unmanaged blocks currently allocated by native containers (and the spatial
/// dictionary). Lets tests check that an owner freed everything.
inline int64_t NativeAllocationCount() { return native_detail::LiveAllocations().load(std::memory_order_relaxed); }

// --- Disposable ----------------------------------------------------------------------------------

/// Something an owner frees explicitly.
class Disposable {
 public:
  virtual ~Disposable() = default;
  virtual void Dispose() = 0;
};

// --- NativeArray ---------------------------------------------------------------------------------

template <class T>
class NativeArray final : public Disposable {
  static_assert(std::is_trivially_copyable_v<T>, "native containers hold plain values");

 public:
  NativeArray() = default;
  /// `length` zero-filled elements.
  explicit NativeArray(int length, Allocator allocator = Allocator::Persistent) : allocator_(allocator) {
    if (length < 0) throw std::invalid_argument("NativeArray: negative length");
    data_ = static_cast<T*>(native_detail::AllocateZeroed(size_t(length), sizeof(T)));
    length_ = length;
    created_ = true;
  }
  NativeArray(const NativeArray&) = delete;
  NativeArray& operator=(const NativeArray&) = delete;
  NativeArray(NativeArray&& o) noexcept { *this = std::move(o); }
  NativeArray& operator=(NativeArray&& o) noexcept {
    if (this != &o) {
      Dispose();
      data_ = std::exchange(o.data_, nullptr);
      length_ = std::exchange(o.length_, 0);
      created_ = std::exchange(o.created_, false);
      allocator_ = o.allocator_;
    }
    return *this;
  }
  ~NativeArray() override { Dispose(); }

  void Dispose() override {
    native_detail::Free(data_);
    data_ = nullptr;
    length_ = 0;
    created_ = false;
  }
  bool IsCreated() const { return created_; }
  int Length() const { return length_; }
  T* Data() { return data_; }
  const T* Data() const { return data_; }
  std::span<T> AsSpan() { return {data_, size_t(length_)}; }
  std::span<const T> AsSpan() const { return {data_, size_t(length_)}; }
  T& operator[](int i) { return data_[i]; }
  const T& operator[](int i) const { return data_[i]; }
  Allocator GetAllocator() const { return allocator_; }

 private:
  T* data_ = nullptr;
  int length_ = 0;
  bool created_ = false;
  Allocator allocator_ = Allocator::Persistent;
};

// --- NativeList ----------------------------------------------------------------------------------

template <class T>
class NativeList final : public Disposable {
  static_assert(std::is_trivially_copyable_v<T>, "native containers hold plain values");

 public:
  NativeList() = default;
  explicit NativeList(int initialCapacity, Allocator allocator = Allocator::Persistent) : allocator_(allocator) {
    if (initialCapacity < 0) throw std::invalid_argument("NativeList: negative capacity");
    created_ = true;
    Reserve(initialCapacity);
  }
  NativeList(const NativeList&) = delete;
  NativeList& operator=(const NativeList&) = delete;
  NativeList(NativeList&& o) noexcept { *this = std::move(o); }
  NativeList& operator=(NativeList&& o) noexcept {
    if (this != &o) {
      Dispose();
      data_ = std::exchange(o.data_, nullptr);
      length_ = std::exchange(o.length_, 0);
      capacity_ = std::exchange(o.capacity_, 0);
      created_ = std::exchange(o.created_, false);
      allocator_ = o.allocator_;
    }
    return *this;
  }
  ~NativeList() override { Dispose(); }

  void Dispose() override {
    native_detail::Free(data_);
    data_ = nullptr;
    length_ = capacity_ = 0;
    created_ = false;
  }
  bool IsCreated() const { return created_; }
  int Length() const { return length_; }
  int Capacity() const { return capacity_; }
  bool IsEmpty() const { return length_ == 0; }
  T* Data() { return data_; }
  const T* Data() const { return data_; }
  std::span<T> AsSpan() { return {data_, size_t(length_)}; }
  std::span<const T> AsSpan() const { return {data_, size_t(length_)}; }
  T& operator[](int i) { return data_[i]; }
  const T& operator[](int i) const { return data_[i]; }

  /// Appends; may move the elements (views taken before are invalid afterwards).
  void Add(const T& value) {
    if (length_ == capacity_) Reserve(capacity_ < 8 ? 8 : capacity_ * 2);
    data_[length_++] = value;
  }
  void Clear() { length_ = 0; }
  /// Sets the length, growing the capacity as needed; elements past the old length are not
  /// initialised: the caller writes every one of them before they are read.
  void ResizeUninitialized(int length) {
    if (length < 0) throw std::invalid_argument("NativeList: negative length");
    Reserve(length);
    length_ = length;
  }
  void Reserve(int capacity) {
    if (!created_) throw std::logic_error("NativeList: used after Dispose");
    if (capacity <= capacity_) return;
    // Elements past the length are never read, so the new block need not be zeroed.
    T* grown = static_cast<T*>(native_detail::Allocate(size_t(capacity), sizeof(T)));
    if (length_ > 0 && grown) std::memcpy(static_cast<void*>(grown), data_, size_t(length_) * sizeof(T));
    native_detail::Free(data_);
    data_ = grown;
    capacity_ = capacity;
  }

 private:
  T* data_ = nullptr;
  int length_ = 0;
  int capacity_ = 0;
  bool created_ = false;
  Allocator allocator_ = Allocator::Persistent;
};

// --- NativeHashMap -------------------------------------------------------------------------------

/// Hash map whose entries sit densely in one array, found through an open-addressing index (linear
/// probing; removal shifts later index entries back, so there are no tombstones, and moves the last
/// entry into the hole). Enumerating, copying out and clearing therefore touch only the entries in
/// use, not every slot of the index: a map that holds a handful of commands costs a handful, however
/// large it once grew. Enumeration order is unspecified (it changes with removals).
template <class K, class V, class Hash = std::hash<K>>
class NativeHashMap final : public Disposable {
  static_assert(std::is_trivially_copyable_v<K> && std::is_trivially_copyable_v<V>,
                "native containers hold plain values");

 public:
  NativeHashMap() = default;
  /// Room for `initialCapacity` entries in the index; the entries' own array grows as they come.
  explicit NativeHashMap(int initialCapacity, Allocator allocator = Allocator::Persistent) : allocator_(allocator) {
    if (initialCapacity < 0) throw std::invalid_argument("NativeHashMap: negative capacity");
    created_ = true;
    int slots = 16;
    while (slots < initialCapacity * 2) slots *= 2;  // keep the load at most one half
    Rehash(slots);
  }
  NativeHashMap(const NativeHashMap&) = delete;
  NativeHashMap& operator=(const NativeHashMap&) = delete;
  NativeHashMap(NativeHashMap&& o) noexcept { *this = std::move(o); }
  NativeHashMap& operator=(NativeHashMap&& o) noexcept {
    if (this != &o) {
      Dispose();
      index_ = std::exchange(o.index_, nullptr);
      slotCount_ = std::exchange(o.slotCount_, 0);
      entries_ = std::exchange(o.entries_, nullptr);
      count_ = std::exchange(o.count_, 0);
      capacity_ = std::exchange(o.capacity_, 0);
      created_ = std::exchange(o.created_, false);
      allocator_ = o.allocator_;
    }
    return *this;
  }
  ~NativeHashMap() override { Dispose(); }

  void Dispose() override {
    native_detail::Free(index_);
    native_detail::Free(entries_);
    index_ = nullptr;
    entries_ = nullptr;
    slotCount_ = count_ = capacity_ = 0;
    created_ = false;
  }
  bool IsCreated() const { return created_; }
  int Count() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }

  /// Inserts or replaces.
  void Set(const K& key, const V& value) {
    RequireCreated();
    if ((count_ + 1) * 2 > slotCount_) Rehash(slotCount_ * 2);
    int i = Find(key);
    if (index_[i]) {
      entries_[index_[i] - 1].value = value;
      return;
    }
    if (count_ == capacity_) Grow(capacity_ < 16 ? 16 : capacity_ * 2);
    entries_[count_] = Entry{key, value, i};
    index_[i] = count_ + 1;
    ++count_;
  }
  /// Inserts when the key is absent; returns whether it did.
  bool TryAdd(const K& key, const V& value) {
    if (ContainsKey(key)) return false;
    Set(key, value);
    return true;
  }
  bool TryGetValue(const K& key, V& value) const {
    if (count_ == 0) return false;
    int32_t at = index_[Find(key)];
    if (!at) return false;
    value = entries_[at - 1].value;
    return true;
  }
  bool ContainsKey(const K& key) const {
    if (count_ == 0) return false;
    return index_[Find(key)] != 0;
  }
  bool Remove(const K& key) {
    if (count_ == 0) return false;
    int i = Find(key);
    if (!index_[i]) return false;
    int removed = index_[i] - 1;
    // Backward-shift deletion in the index: move later members of the probe run into the hole.
    int mask = slotCount_ - 1;
    int hole = i;
    for (int j = (i + 1) & mask; index_[j]; j = (j + 1) & mask) {
      int home = Home(entries_[index_[j] - 1].key);
      // The entry at j may move into the hole when its home is not inside (hole, j].
      bool homeBetween = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
      if (!homeBetween) {
        index_[hole] = index_[j];
        entries_[index_[hole] - 1].slot = hole;
        hole = j;
      }
    }
    index_[hole] = 0;
    // The last entry fills the removed one's place.
    int last = count_ - 1;
    if (removed != last) {
      entries_[removed] = entries_[last];
      index_[entries_[removed].slot] = removed + 1;
    }
    --count_;
    return true;
  }
  /// Empties the map; costs the entries in use.
  void Clear() {
    for (int k = 0; k < count_; ++k) index_[entries_[k].slot] = 0;
    count_ = 0;
  }
  /// Calls f(key, value) for every entry.
  template <class F>
  void ForEach(F&& f) const {
    for (int k = 0; k < count_; ++k) f(entries_[k].key, entries_[k].value);
  }
  /// Copies every value into a new array.
  NativeArray<V> GetValueArray(Allocator allocator) const {
    NativeArray<V> values(count_, allocator);
    for (int k = 0; k < count_; ++k) values[k] = entries_[k].value;
    return values;
  }

 private:
  struct Entry {
    K key;
    V value;
    int32_t slot;  // where the index refers to this entry
  };

  void RequireCreated() const {
    if (!created_) throw std::logic_error("NativeHashMap: used after Dispose");
  }
  int Home(const K& key) const { return int(Mix(Hash{}(key)) & size_t(slotCount_ - 1)); }
  static size_t Mix(size_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
  }
  /// The index slot referring to `key`, or the empty slot where it would go.
  int Find(const K& key) const {
    int mask = slotCount_ - 1;
    int i = Home(key);
    while (index_[i] && !(entries_[index_[i] - 1].key == key)) i = (i + 1) & mask;
    return i;
  }
  void Rehash(int slotCount) {
    int32_t* grown = static_cast<int32_t*>(native_detail::AllocateZeroed(size_t(slotCount), sizeof(int32_t)));
    native_detail::Free(index_);
    index_ = grown;
    slotCount_ = slotCount;
    int mask = slotCount_ - 1;
    for (int k = 0; k < count_; ++k) {
      int i = Home(entries_[k].key);
      while (index_[i]) i = (i + 1) & mask;
      index_[i] = k + 1;
      entries_[k].slot = i;
    }
  }
  void Grow(int capacity) {
    Entry* grown = static_cast<Entry*>(native_detail::Allocate(size_t(capacity), sizeof(Entry)));
    if (count_ > 0) std::memcpy(static_cast<void*>(grown), entries_, size_t(count_) * sizeof(Entry));
    native_detail::Free(entries_);
    entries_ = grown;
    capacity_ = capacity;
  }

  int32_t* index_ = nullptr;  // entry number + 1, or 0 for an empty slot
  int slotCount_ = 0;
  Entry* entries_ = nullptr;
  int count_ = 0;
  int capacity_ = 0;
  bool created_ = false;
  Allocator allocator_ = Allocator::Persistent;
};

}  // namespace crumble::host
