/*
 * Checks a dictionary over integer cells that stores its entries in one dense box, with a set flag
 * beside each value. A default-constructed grid is given its first cell by Clear before keys are
 * added, while the constructors that take a box cover it at once. Adding a key outside the box
 * grows it; reading, deleting and indexing leave the box as it is. The tests also cover who owns
 * the cells, by counting native allocations around Dispose and around copies, and compare random
 * edits with a standard hash map.
 */
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <stdexcept>
#include <unordered_map>

#include "voxels/spatial_dictionary.h"
#include "voxels/voxel_info.h"

namespace crumble {
namespace {

TEST(SpatialDictionaryTest, ClearedCoversOnlyTheOriginAndAddsThere) {
  SpatialDictionary<int> d;
  d.Clear();
  EXPECT_EQ(d.Min(), Vec3i(0, 0, 0));
  EXPECT_EQ(d.Max(), Vec3i(0, 0, 0));
  EXPECT_EQ(d.Size(), Vec3i(1, 1, 1));
  EXPECT_FALSE(d.ContainsKey({0, 0, 0}));
  EXPECT_TRUE(d.TryAdd({0, 0, 0}, 7));
  EXPECT_EQ(d.Length(), 1);
  // False means that the key was already present, not that the value was refused: the 9 replaces
  // the 7.
  EXPECT_FALSE(d.TryAdd({0, 0, 0}, 9));
  int value = 0;
  EXPECT_TRUE(d.TryGetValue({0, 0, 0}, value));
  EXPECT_EQ(value, 9);
}

TEST(SpatialDictionaryTest, GrowsExactlyToTheNewKeyAndKeepsEntries) {
  SpatialDictionary<int> d;
  d.Clear();
  d.TryAdd({0, 0, 0}, 1);
  // The box grows to x 0..5, y -2..0 and z 0, which is 6 × 3 × 1 = 18 cells, with no spare room.
  // The old entry must move to its new index.
  EXPECT_TRUE(d.TryAdd({5, -2, 0}, 2));
  EXPECT_EQ(d.Min(), Vec3i(0, -2, 0));
  EXPECT_EQ(d.Max(), Vec3i(5, 0, 0));
  EXPECT_EQ(d.Size(), Vec3i(6, 3, 1));
  EXPECT_EQ(d.Length(), 18);
  EXPECT_EQ(d.min, Vec3i(0, -2, 0));
  EXPECT_EQ(d.size, Vec3i(6, 3, 1));
  // The const indexer reads the value; the other one returns something that can be assigned to.
  EXPECT_EQ(std::as_const(d)[Vec3i(0, 0, 0)], 1);
  EXPECT_EQ(std::as_const(d)[Vec3i(5, -2, 0)], 2);
  // Cells gained by growing must start out unset.
  EXPECT_FALSE(d.ContainsKey({1, -1, 0}));

  // Negative coordinates on both sides of the origin.
  SpatialDictionary<bool> b;
  b.Clear();
  b.TryAdd({-3, 0, 0}, true);
  b.TryAdd({3, 0, 0}, true);
  EXPECT_EQ(b.Min().x, -3);
  EXPECT_EQ(b.Max().x, 3);
  EXPECT_TRUE(b.ContainsKey({-3, 0, 0}));
  EXPECT_TRUE(b.ContainsKey({3, 0, 0}));
  // The origin is inside the box from Clear onwards but was never added, so being covered is not
  // the same as being present.
  EXPECT_FALSE(b.ContainsKey({0, 0, 0}));
}

TEST(SpatialDictionaryTest, BoxConstructorCoversOneCellMorePerAxis) {
  // The upper corner is included: a size of 2 covers 0, 1 and 2 on each axis, so 3 × 3 × 3 = 27
  // cells.
  SpatialDictionary<bool> d(BoxInt{{0, 0, 0}, {2, 2, 2}});
  EXPECT_EQ(d.Length(), 27);
  EXPECT_TRUE(d.IsInsideCurrentBounds({2, 2, 2}));
  EXPECT_FALSE(d.IsInsideCurrentBounds({3, 0, 0}));
  EXPECT_FALSE(d.ContainsKey({2, 2, 2}));
  EXPECT_TRUE(d.TryAdd({2, 2, 2}, true));
  EXPECT_EQ(d.Length(), 27) << "an inside key must not grow the box";
}

// A grid filled by its builder: cleared in pieces and given values, it reads as if built zeroed.
TEST(SpatialDictionaryTest, AnUnfilledGridClearedInPiecesReadsAsEmptyBesideItsValues) {
  // The cells have to be cleared before they are read. There are (3 + 1) × (2 + 1) × (1 + 1) = 24
  // of them.
  SpatialDictionary<int> d(BoxInt{{-1, 0, 0}, {3, 2, 1}}, SpatialDictionary<int>::CellsUnfilled{});
  ASSERT_EQ(d.Length(), 24);
  d.ClearCells(0, 10);
  // The second argument is a count, not an end: 10 cells from 0, none, then 14 from 10 make up the
  // 24.
  d.ClearCells(10, 0);
  d.ClearCells(10, 14);
  d.SetAt(d.CellIndexOf({2, 1, 1}), 5);
  int value = -1;
  EXPECT_TRUE(d.TryGetValue({2, 1, 1}, value));
  EXPECT_EQ(value, 5);
  for (int64_t i = 0; i < d.Length(); ++i) {
    if (i != d.CellIndexOf({2, 1, 1})) {
      EXPECT_FALSE(d.Data()[size_t(i)].IsSet) << "cell " << i;
    }
  }
}

TEST(SpatialDictionaryTest, OutsideReadsAndDeletesAnswerAbsentWithoutGrowing) {
  SpatialDictionary<VoxelInfo> d;
  d.Clear();
  d.TryAdd({1, 1, 1}, VoxelInfo({1, 1, 1}));
  Vec3i size = d.Size();

  // Starts with nines so that a failed lookup visibly overwrites it.
  VoxelInfo info(Vec3i(9, 9, 9));
  EXPECT_FALSE(d.TryGetValue({50, 0, 0}, info));
  EXPECT_EQ(info.Voxel, Vec3i(0, 0, 0)) << "the out value is reset to all zeros";
  EXPECT_EQ(info.first, 0);
  EXPECT_FALSE(d.Delete({50, 0, 0}));
  EXPECT_FALSE(d.Delete({0, 1, 0})) << "absent but inside";
  EXPECT_EQ(d.Size(), size);

  EXPECT_TRUE(d.Delete({1, 1, 1}));
  EXPECT_FALSE(d.ContainsKey({1, 1, 1}));
  EXPECT_FALSE(d.Delete({1, 1, 1}));
}

TEST(SpatialDictionaryTest, IndexerWritesPresentValuesAndIgnoresOutsideKeys) {
  SpatialDictionary<int> d(BoxInt{{-1, -1, -1}, {2, 2, 2}});
  // Assigning through the indexer also marks the cell as set, provided that the key is inside the
  // box.
  d[Vec3i(1, -1, 0)] = 5;
  EXPECT_TRUE(d.ContainsKey({1, -1, 0}));
  EXPECT_EQ(int(d[Vec3i(1, -1, 0)]), 5);
  d[Vec3i(100, 0, 0)] = 3;  // outside: no write, no growth
  EXPECT_FALSE(d.ContainsKey({100, 0, 0}));
  EXPECT_EQ(std::as_const(d)[Vec3i(100, 0, 0)], 0);
  EXPECT_EQ(d.Length(), 27);
}

TEST(SpatialDictionaryTest, LinearIndexRunsXFastest) {
  // The index is x + 4y + 12z, so the far corner (3, 2, 1) gives 3 + 8 + 12 = 23, the last of 24
  // cells.
  Vec3i size(4, 3, 2);
  EXPECT_EQ(SpatialDictionary<bool>::GetLinearIndex({1, 0, 0}, size), 1);
  EXPECT_EQ(SpatialDictionary<bool>::GetLinearIndex({0, 1, 0}, size), 4);
  EXPECT_EQ(SpatialDictionary<bool>::GetLinearIndex({0, 0, 1}, size), 12);
  EXPECT_EQ(SpatialDictionary<bool>::GetLinearIndex({3, 2, 1}, size), 23);

  // The cells are laid out by that index, relative to the minimum corner.
  SpatialDictionary<int> d(BoxInt{Vec3i(-1, 0, 5), Vec3i(3, 2, 1)});
  ASSERT_EQ(d.Data().size(), size_t(4 * 3 * 2));
  d.TryAdd({2, 1, 6}, 42);
  // Key (2, 1, 6) less the corner (-1, 0, 5) is (3, 1, 1), which is index 3 + 4 + 12 = 19.
  const auto& cell = d.Data()[size_t(SpatialDictionary<int>::GetLinearIndex(Vec3i(3, 1, 1), d.size))];
  EXPECT_TRUE(cell.IsSet);
  EXPECT_EQ(cell.Value, 42);
  int set = 0;
  for (const auto& node : d.Data()) set += node.IsSet ? 1 : 0;
  EXPECT_EQ(set, 1);
}

// Keys so far apart that the box could not be indexed (or its size would wrap) are refused, and
// the dictionary keeps what it held.
TEST(SpatialDictionaryTest, AKeyTooFarToIndexIsRefusedAndChangesNothing) {
  // With -1 already held on x, the first two keys need a side of 2^31 + 1 cells. The third has
  // sides that fit, but 2 × 70001 × 70001 cells are far more than 32 bits can count.
  for (Vec3i far : {Vec3i(INT32_MAX, 0, 0), Vec3i(INT32_MIN, 0, 0), Vec3i(0, 70000, 70000)}) {
    SpatialDictionary<int> d;
    d.Clear();
    d.TryAdd({-1, 0, 0}, 3);
    // The refusal must come before the box or the cells are touched, as the checks below read
    // both.
    EXPECT_THROW(d.TryAdd(far, 1), std::length_error);
    EXPECT_EQ(d.Min(), Vec3i(-1, 0, 0));
    EXPECT_EQ(d.Max(), Vec3i(0, 0, 0));
    int v = 0;
    EXPECT_TRUE(d.TryGetValue({-1, 0, 0}, v));
    EXPECT_EQ(v, 3);
    EXPECT_FALSE(d.ContainsKey(far));
  }
  // A size of -2 plus the one extra cell would leave -1 cells along x.
  EXPECT_THROW(SpatialDictionary<bool>(BoxInt{Vec3i(0, 0, 0), Vec3i(-2, 1, 1)}), std::length_error);
}

TEST(SpatialDictionaryTest, DisposeTwiceIsHarmlessAndFreesTheBuffer) {
  int64_t before = host::NativeAllocationCount();
  {
    SpatialDictionary<bool> d;
    d.Clear();
    d.TryAdd({4, 4, 4}, true);
    // One buffer remains after growing, so the one that Clear made must not be left behind.
    EXPECT_EQ(host::NativeAllocationCount(), before + 1);
    d.Dispose();
    d.Dispose();
    EXPECT_EQ(host::NativeAllocationCount(), before);
    EXPECT_FALSE(d.ContainsKey({4, 4, 4}));
    // Starts as true to show that a lookup in a disposed grid still resets the value.
    bool value = true;
    EXPECT_FALSE(d.TryGetValue({4, 4, 4}, value));
    EXPECT_FALSE(value);
    EXPECT_FALSE(d.Delete({4, 4, 4}));
  }
  EXPECT_EQ(host::NativeAllocationCount(), before);
}

TEST(SpatialDictionaryTest, CopiesAliasTheOwnersCellsAndNeverFreeThem) {
  int64_t before = host::NativeAllocationCount();
  SpatialDictionary<int> owner;
  owner.Clear();
  owner.TryAdd({2, 0, 0}, 4);
  {
    // Copying shares the owner's cells and allocates nothing, as the count after this block
    // confirms.
    SpatialDictionary<int> view = owner;
    int v = 0;
    EXPECT_TRUE(view.TryGetValue({2, 0, 0}, v));
    EXPECT_EQ(v, 4);
    // The box already spans 0..2 on x, so the owner writes into the shared cells without having to
    // grow.
    owner.TryAdd({1, 0, 0}, 6);  // inside: the alias sees it
    EXPECT_TRUE(view.ContainsKey({1, 0, 0}));
    view.Dispose();  // lets go of the alias only
  }
  EXPECT_TRUE(owner.ContainsKey({2, 0, 0}));
  EXPECT_EQ(host::NativeAllocationCount(), before + 1);
  owner.Dispose();
  EXPECT_EQ(host::NativeAllocationCount(), before);
}

TEST(SpatialDictionaryTest, AgreesWithAHashMapOverRandomEdits) {
  std::mt19937 rng(7);
  // Keys fall in a box of 13 × 13 × 13 = 2197 cells, so 3000 steps meet both new and present keys.
  std::uniform_int_distribution<int> coord(-6, 6);
  std::uniform_int_distribution<int> op(0, 2);
  SpatialDictionary<int> d;
  d.Clear();
  std::unordered_map<Vec3i, int> expected;
  for (int step = 0; step < 3000; ++step) {
    Vec3i k(coord(rng), coord(rng), coord(rng));
    switch (op(rng)) {
      case 0:
        // The presence check comes before the map is updated. The value is stored in both cases,
        // as TryAdd overwrites a key it already holds.
        EXPECT_EQ(d.TryAdd(k, step), !expected.count(k));
        expected[k] = step;
        break;
      case 1: EXPECT_EQ(d.Delete(k), expected.erase(k) == 1); break;
      default: {
        int v = -1;
        auto it = expected.find(k);
        EXPECT_EQ(d.TryGetValue(k, v), it != expected.end());
        if (it != expected.end()) {
          EXPECT_EQ(v, it->second);
        }
      }
    }
  }
  for (const auto& [k, v] : expected) EXPECT_EQ(std::as_const(d)[k], v);
  // The box spans the origin and the farthest key added on each axis.
  EXPECT_LE(d.Min().x, 0);
  EXPECT_GE(d.Max().x, 0);
  // Max is the last covered cell, not one past it, hence the added one.
  EXPECT_EQ(d.Size(), d.Max() - d.Min() + Vec3i::One());
}

}  // namespace
}  // namespace crumble
