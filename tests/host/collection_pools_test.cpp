// Pools of borrowed lists, sets and maps: one typed suite for what every pool promises (a borrowed
// container comes back cleared and is lent again, a full pool frees the rest, storage beyond the
// pool's byte budget is freed, handles release once),
// then the insertion order that sets and maps keep.
#include "host/collection_pools.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/math.h"

namespace crumble::host {
namespace {

struct ListKind {
  using Container = std::vector<Vec3i>;
  static void Put(Container& c, Vec3i v) { c.push_back(v); }
};
struct SetKind {
  using Container = tsl::ordered_set<Vec3i>;
  static void Put(Container& c, Vec3i v) { c.insert(v); }
};
struct MapKind {
  using Container = tsl::ordered_map<Vec3i, float>;
  static void Put(Container& c, Vec3i v) { c[v] = float(v.x); }
};

template <class Kind>
class CollectionPoolTest : public ::testing::Test {
 protected:
  using Pool = CollectionPool<typename Kind::Container>;
  using Handle = Pooled<typename Kind::Container>;

  // Earlier tests may have filled the pool to its limit, where a returned container is freed; the
  // containers borrowed here empty it for the test and go back when the test ends.
  void SetUp() override {
    while (Pool::PooledCount() > 0) heldByOthers.push_back(Pool::Get());
  }
  std::vector<Handle> heldByOthers;
};

using PooledKinds = ::testing::Types<ListKind, SetKind, MapKind>;
TYPED_TEST_SUITE(CollectionPoolTest, PooledKinds);

TYPED_TEST(CollectionPoolTest, ABorrowedContainerComesBackClearedAndIsLentAgain) {
  using Pool = typename TestFixture::Pool;
  size_t pooled = Pool::PooledCount();
  typename TypeParam::Container* address = nullptr;
  {
    auto borrowed = Pool::Get();
    address = borrowed.Get();
    TypeParam::Put(*borrowed, Vec3i(3, 0, 0));
    EXPECT_EQ(borrowed->size(), 1u);
  }  // returned when the handle goes
  EXPECT_EQ(Pool::PooledCount(), pooled + 1);
  auto again = Pool::Get();
  EXPECT_EQ(again.Get(), address) << "reused";
  EXPECT_TRUE(again->empty());
  again.Release();
  again.Release();
  EXPECT_FALSE(again);
  EXPECT_EQ(Pool::PooledCount(), pooled + 1) << "released once";
}

TYPED_TEST(CollectionPoolTest, AFullPoolFreesWhatComesBackBeyondItsLimit) {
  using Pool = typename TestFixture::Pool;
  std::vector<typename TestFixture::Handle> many;
  for (size_t i = 0; i < Pool::MaxPooled + 3; ++i) many.push_back(Pool::Get());
  many.clear();
  EXPECT_EQ(Pool::PooledCount(), Pool::MaxPooled);
}

TYPED_TEST(CollectionPoolTest, StorageBeyondThePoolsByteBudgetIsFreedWhenItComesBack) {
  using Pool = typename TestFixture::Pool;
  using Handle = typename TestFixture::Handle;
  auto grow = [](Handle& h, size_t bytes) {
    for (int i = 0; RetainedBytes(*h) < bytes; ++i) TypeParam::Put(*h, Vec3i(i, 0, 0));
  };
  ASSERT_EQ(Pool::PooledBytes(), 0u);
  // One container holding more than the whole budget is never kept.
  {
    auto huge = Pool::Get();
    grow(huge, Pool::MaxPooledBytes + 1);
  }
  EXPECT_EQ(Pool::PooledCount(), 0u);
  EXPECT_EQ(Pool::PooledBytes(), 0u);
  // A burst of big ones: the pool keeps what fits in its budget and frees the rest.
  std::vector<Handle> burst;
  for (int i = 0; i < 6; ++i) {
    burst.push_back(Pool::Get());
    grow(burst.back(), Pool::MaxPooledBytes / 4);
  }
  burst.clear();
  EXPECT_GT(Pool::PooledCount(), 0u);
  EXPECT_LT(Pool::PooledCount(), 6u);
  EXPECT_LE(Pool::PooledBytes(), Pool::MaxPooledBytes);
  // What it lends again is counted out of the budget, and small containers are still kept.
  while (Pool::PooledCount() > 0) burst.push_back(Pool::Get());
  EXPECT_EQ(Pool::PooledBytes(), 0u);
  burst.clear();
  { auto small = Pool::Get(); }
  EXPECT_GE(Pool::PooledCount(), 1u);
}

TYPED_TEST(CollectionPoolTest, SwappedHandlesExchangeTheirContainers) {
  using Pool = typename TestFixture::Pool;
  auto filled = Pool::Get();
  TypeParam::Put(*filled, Vec3i(1, 1, 1));
  auto other = Pool::Get();
  filled.Swap(other);
  EXPECT_TRUE(filled->empty());
  EXPECT_EQ(other->size(), 1u);
}

TEST(CollectionPoolsTest, SetsAndMapsEnumerateInInsertionOrder) {
  auto set = HashSetPool<Vec3i>::Get();
  for (Vec3i v : {Vec3i(3, 0, 0), Vec3i(1, 0, 0), Vec3i(2, 0, 0)}) set->insert(v);
  EXPECT_EQ(*set->begin(), Vec3i(3, 0, 0));
  auto map = DictionaryPool<Vec3i, float>::Get();
  (*map)[Vec3i(9, 0, 0)] = 1.0f;
  (*map)[Vec3i(0, 0, 0)] = 2.0f;
  EXPECT_EQ(map->begin()->first, Vec3i(9, 0, 0));
}

}  // namespace
}  // namespace crumble::host
