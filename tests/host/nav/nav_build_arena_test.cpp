// Recast's allocations during a tile build come from the build's arena and leave with it; those
// made with no arena in use still come from, and go back to, the heap. Freed chunks wait in a pool
// that keeps a bounded number of bytes.
#include "host/nav/nav_build_arena.h"

#include <RecastAlloc.h>
#include <gtest/gtest.h>

#include <cstring>

namespace crumble::host {
namespace {

TEST(NavBuildArena, RecastAllocationsInAUseComeFromTheArenaAndGoWithIt) {
  void* fromHeap = nullptr;
  {
    NavBuildArena arena;
    EXPECT_EQ(arena.HeldBytes(), 0u);
    void* small = nullptr;
    void* large = nullptr;
    {
      NavBuildArena::Use use(arena);
      small = rcAlloc(100, RC_ALLOC_TEMP);
      large = rcAlloc(NavBuildArena::ChunkBytes + 1, RC_ALLOC_PERM);
    }
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(small) % 16, 0u);
    EXPECT_GE(arena.HeldBytes(), 2 * NavBuildArena::ChunkBytes) << "the large piece has a chunk of its own";
    std::memset(small, 1, 100);
    std::memset(large, 2, NavBuildArena::ChunkBytes + 1);
    rcFree(small);  // outside the Use: still the arena's, freed with it
    rcFree(large);
    fromHeap = rcAlloc(64, RC_ALLOC_TEMP);
    ASSERT_NE(fromHeap, nullptr);
    std::memset(fromHeap, 3, 64);
  }
  rcFree(fromHeap);  // the heap's own: the sanitizers see it freed once
  rcFree(nullptr);
  EXPECT_LE(NavBuildArena::PooledBytes(), NavBuildArena::PoolBudget);
}

TEST(NavBuildArena, TheNextArenaTakesPooledChunksAndThePoolStaysInItsBudget) {
  size_t pooled = 0;
  {
    NavBuildArena arena;
    NavBuildArena::Use use(arena);
    for (int i = 0; i < 20; ++i) ASSERT_NE(rcAlloc(NavBuildArena::ChunkBytes / 2 + 16, RC_ALLOC_TEMP), nullptr);
    EXPECT_GE(arena.HeldBytes(), 10 * NavBuildArena::ChunkBytes);
  }
  pooled = NavBuildArena::PooledBytes();
  EXPECT_GT(pooled, 0u);
  EXPECT_LE(pooled, NavBuildArena::PoolBudget);
  {
    NavBuildArena arena;
    NavBuildArena::Use use(arena);
    ASSERT_NE(rcAlloc(64, RC_ALLOC_TEMP), nullptr);
    EXPECT_EQ(NavBuildArena::PooledBytes(), pooled - arena.HeldBytes()) << "a pooled chunk was taken";
  }
  EXPECT_EQ(NavBuildArena::PooledBytes(), pooled);
}

}  // namespace
}  // namespace crumble::host
