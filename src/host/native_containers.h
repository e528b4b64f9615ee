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
//   NativeHashMap<K, V>                open addressing, linear probing
//
// Threads: create, grow and dispose a container on the main thread only; worker jobs touch its
// elements through views, never the container itself.
#pragma once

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
/// Uninitialised block (null for 0 bytes). Fails with std::bad_alloc.
inline void* Allocate(size_t count, size_t elementSize) {
  if (count == 0) return nullptr;
  if (count > SIZE_MAX / elementSize) throw std::bad_alloc();
  void* p = std::malloc(count * elementSize);
  if (!p) throw std::bad_alloc();
  LiveAllocations().fetch_add(1, std::memory_order_relaxed);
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

/// Hash map with open addressing and linear probing; removal shifts later entries back, so there
/// are no tombstones. Enumeration order is the slot order (unspecified).
template <class K, class V, class Hash = std::hash<K>>
class NativeHashMap final : public Disposable {
  static_assert(std::is_trivially_copyable_v<K> && std::is_trivially_copyable_v<V>,
                "native containers hold plain values");

 public:
  NativeHashMap() = default;
  explicit NativeHashMap(int initialCapacity, Allocator allocator = Allocator::Persistent) : allocator_(allocator) {
    if (initialCapacity < 0) throw std::invalid_argument("NativeHashMap: negative capacity");
    created_ = true;
    int slots = 16;
    while (slots < initialCapacity * 2) slots *= 2;  // keep the load at most one half
    Allocate(slots);
  }
  NativeHashMap(const NativeHashMap&) = delete;
  NativeHashMap& operator=(const NativeHashMap&) = delete;
  NativeHashMap(NativeHashMap&& o) noexcept { *this = std::move(o); }
  NativeHashMap& operator=(NativeHashMap&& o) noexcept {
    if (this != &o) {
      Dispose();
      slots_ = std::exchange(o.slots_, nullptr);
      slotCount_ = std::exchange(o.slotCount_, 0);
      count_ = std::exchange(o.count_, 0);
      created_ = std::exchange(o.created_, false);
      allocator_ = o.allocator_;
    }
    return *this;
  }
  ~NativeHashMap() override { Dispose(); }

  void Dispose() override {
    native_detail::Free(slots_);
    slots_ = nullptr;
    slotCount_ = count_ = 0;
    created_ = false;
  }
  bool IsCreated() const { return created_; }
  int Count() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }

  /// Inserts or replaces.
  void Set(const K& key, const V& value) {
    RequireCreated();
    if ((count_ + 1) * 2 > slotCount_) Allocate(slotCount_ * 2);
    int i = Find(key);
    if (slots_[i].used) {
      slots_[i].value = value;
      return;
    }
    slots_[i] = Slot{key, value, true};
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
    int i = Find(key);
    if (!slots_[i].used) return false;
    value = slots_[i].value;
    return true;
  }
  bool ContainsKey(const K& key) const {
    if (count_ == 0) return false;
    return slots_[Find(key)].used;
  }
  bool Remove(const K& key) {
    if (count_ == 0) return false;
    int i = Find(key);
    if (!slots_[i].used) return false;
    // Backward-shift deletion: move later members of the probe run into the hole.
    int mask = slotCount_ - 1;
    int hole = i;
    for (int j = (i + 1) & mask; slots_[j].used; j = (j + 1) & mask) {
      int home = Home(slots_[j].key);
      // The entry at j may move into the hole when its home is not inside (hole, j].
      bool homeBetween = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
      if (!homeBetween) {
        slots_[hole] = slots_[j];
        hole = j;
      }
    }
    slots_[hole] = Slot{};
    --count_;
    return true;
  }
  void Clear() {
    if (slots_) std::memset(static_cast<void*>(slots_), 0, size_t(slotCount_) * sizeof(Slot));
    count_ = 0;
  }
  /// Calls f(key, value) for every entry.
  template <class F>
  void ForEach(F&& f) const {
    for (int i = 0; i < slotCount_; ++i)
      if (slots_[i].used) f(slots_[i].key, slots_[i].value);
  }
  /// Copies every value into a new array (in slot order).
  NativeArray<V> GetValueArray(Allocator allocator) const {
    NativeArray<V> values(count_, allocator);
    int n = 0;
    ForEach([&](const K&, const V& v) { values[n++] = v; });
    return values;
  }

 private:
  struct Slot {
    K key;
    V value;
    bool used;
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
  /// The slot holding `key`, or the empty slot where it would go.
  int Find(const K& key) const {
    int mask = slotCount_ - 1;
    int i = Home(key);
    while (slots_[i].used && !(slots_[i].key == key)) i = (i + 1) & mask;
    return i;
  }
  void Allocate(int slotCount) {
    Slot* old = slots_;
    int oldCount = slotCount_;
    slots_ = static_cast<Slot*>(native_detail::AllocateZeroed(size_t(slotCount), sizeof(Slot)));
    slotCount_ = slotCount;
    count_ = 0;
    for (int i = 0; i < oldCount; ++i)
      if (old[i].used) {
        int j = Find(old[i].key);
        slots_[j] = old[i];
        ++count_;
      }
    native_detail::Free(old);
  }

  Slot* slots_ = nullptr;
  int slotCount_ = 0;
  int count_ = 0;
  bool created_ = false;
  Allocator allocator_ = Allocator::Persistent;
};

}  // namespace crumble::host
