#include "host/nav/nav_build_arena.h"

#include <RecastAlloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

namespace crumble::host {
namespace {

// Every piece Recast gets starts after a header saying where it came from, so that freeing it
// knows what to do whichever arena (if any) is in use then.
constexpr size_t HeaderBytes = 16;
constexpr uint32_t FromHeap = 0x48454150;   // "HEAP"
constexpr uint32_t FromArena = 0x4152454e;  // "AREN"

thread_local NavBuildArena* currentArena = nullptr;

struct Pool {
  std::mutex lock;
  std::vector<std::pair<std::byte*, size_t>> chunks;
  size_t bytes = 0;
};
// Never destroyed, so that an arena that outlives the statics still has a pool to go back to (and
// the pooled chunks stay reachable until the process ends).
Pool& SharedPool() {
  static Pool* pool = new Pool;  // NOLINT(cppcoreguidelines-owning-memory)
  return *pool;
}

void* Allocate(size_t size, rcAllocHint /*hint*/) {
  if (size > SIZE_MAX - HeaderBytes) return nullptr;
  std::byte* block = nullptr;
  uint32_t from = FromHeap;
  if (currentArena) {
    try {
      block = static_cast<std::byte*>(currentArena->Allocate(size + HeaderBytes));
      from = FromArena;
    } catch (const std::bad_alloc&) {
      return nullptr;  // Recast reports a failed allocation itself
    }
  } else {
    block = static_cast<std::byte*>(std::malloc(size + HeaderBytes));
    if (!block) return nullptr;
  }
  *reinterpret_cast<uint32_t*>(block) = from;
  return block + HeaderBytes;
}

void Free(void* pointer) {
  if (!pointer) return;
  std::byte* block = static_cast<std::byte*>(pointer) - HeaderBytes;
  if (*reinterpret_cast<const uint32_t*>(block) == FromHeap) std::free(block);
  // A piece of an arena goes with its arena.
}

void InstallOnce() {
  static std::once_flag installed;
  std::call_once(installed, [] { rcAllocSetCustom(&Allocate, &Free); });
}

// Installed before main as well, so that no piece Recast made with its own allocator is ever
// handed to Free (which expects a header).
const bool installedAtStart = (InstallOnce(), true);

}  // namespace

NavBuildArena::NavBuildArena() { InstallOnce(); }

NavBuildArena::~NavBuildArena() {
  Pool& pool = SharedPool();
  std::lock_guard guard(pool.lock);
  for (Chunk& chunk : chunks_) {
    if (pool.bytes + chunk.size <= PoolBudget) {
      pool.chunks.emplace_back(chunk.data, chunk.size);
      pool.bytes += chunk.size;
    } else {
      std::free(chunk.data);
    }
  }
}

NavBuildArena::Use::Use(NavBuildArena& arena) : previous_(currentArena) { currentArena = &arena; }
NavBuildArena::Use::~Use() { currentArena = previous_; }

void* NavBuildArena::Allocate(size_t bytes) {
  size_t rounded = (bytes + 15) & ~size_t(15);
  if (chunks_.empty() || chunks_.back().size - chunks_.back().used < rounded) {
    size_t wanted = std::max(rounded, ChunkBytes);
    Chunk chunk;
    {
      Pool& pool = SharedPool();
      std::lock_guard guard(pool.lock);
      auto fits =
          std::find_if(pool.chunks.begin(), pool.chunks.end(), [wanted](const auto& c) { return c.second >= wanted; });
      if (fits != pool.chunks.end()) {
        chunk.data = fits->first;
        chunk.size = fits->second;
        pool.bytes -= fits->second;
        pool.chunks.erase(fits);
      }
    }
    if (!chunk.data) {
      chunk.data = static_cast<std::byte*>(std::malloc(wanted));
      if (!chunk.data) throw std::bad_alloc();
      chunk.size = wanted;
    }
    chunks_.push_back(chunk);
  }
  Chunk& last = chunks_.back();
  std::byte* piece = last.data + last.used;
  last.used += rounded;
  return piece;
}

size_t NavBuildArena::HeldBytes() const {
  size_t bytes = 0;
  for (const Chunk& chunk : chunks_) bytes += chunk.size;
  return bytes;
}

size_t NavBuildArena::PooledBytes() {
  Pool& pool = SharedPool();
  std::lock_guard guard(pool.lock);
  return pool.bytes;
}

}  // namespace crumble::host
