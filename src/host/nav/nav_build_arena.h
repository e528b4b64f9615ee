// NavBuildArena: Recast's working memory for one tile build. A build runs in steps spread over
// frames, and its spans, fields and contours come and go between the game's own allocations: from
// the general heap they would leave holes behind each build. Here they come from a few large chunks
// that the arena hands out in order and takes back all at once when the build ends; the chunks go
// to a pool shared by every arena, which keeps a bounded number of bytes for the next build.
//
// Recast's allocator is process-wide: while a NavBuildArena::Use is alive on a thread, that thread's
// Recast allocations come from its arena, and all others from the heap as before. Freeing a piece
// of an arena does nothing; the arena frees its chunks when destroyed, so everything Recast made
// with it must be freed (or dropped) first. Arenas and their users live on one thread each.
#pragma once

#include <cstddef>
#include <vector>

namespace crumble::host {

class NavBuildArena {
 public:
  /// Chunks are at least this large; a larger request gets a chunk of its own size.
  static constexpr size_t ChunkBytes = size_t(256) * 1024;
  /// Bytes of free chunks the pool keeps for later builds. [Units: B]
  static constexpr size_t PoolBudget = size_t(2) * 1024 * 1024;

  NavBuildArena();
  ~NavBuildArena();
  NavBuildArena(const NavBuildArena&) = delete;
  NavBuildArena& operator=(const NavBuildArena&) = delete;

  /// Routes this thread's Recast allocations to `arena` for the Use's lifetime.
  class Use {
   public:
    explicit Use(NavBuildArena& arena);
    ~Use();
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

   private:
    NavBuildArena* previous_;
  };

  /// `bytes` aligned to 16 from the arena's chunks (a new chunk when the last is full).
  void* Allocate(size_t bytes);
  /// Bytes of the chunks the arena holds. [Units: B]
  size_t HeldBytes() const;
  /// Bytes of free chunks the pool keeps. [Units: B]
  static size_t PooledBytes();

 private:
  struct Chunk {
    std::byte* data = nullptr;
    size_t size = 0;
    size_t used = 0;
  };
  std::vector<Chunk> chunks_;
};

}  // namespace crumble::host
