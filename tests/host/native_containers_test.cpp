// Unmanaged containers: one typed suite for what every container promises about its memory (owned,
// zero-filled or empty, moved not copied, disposed once, refused after Dispose), then what each
// container alone does.
#include "host/native_containers.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include "host/math.h"

namespace crumble::host {
namespace {

// How the typed suite makes, fills and reads each container.
struct ArrayOps {
  using Container = NativeArray<int>;
  static Container Make(int size) { return Container(size, Allocator::TempJob); }
  static int Size(const Container& c) { return c.Length(); }
  // Checks the contents rather than the length, because a new array already has all its elements.
  static bool IsZeroOrEmpty(const Container& c) {
    for (int i = 0; i < c.Length(); ++i)
      if (c[i] != 0) return false;
    return true;
  }
  // Each container's Fill puts i + 1 at index or key i, so the shared tests can expect 4 at 3.
  static void Fill(Container& c) {
    for (int i = 0; i < c.Length(); ++i) c[i] = i + 1;
  }
  static int Read(const Container& c, int i) { return c[i]; }
  /// An array never grows: nothing it offers can be used after Dispose.
  static constexpr bool RefusesUseAfterDispose = false;
  static void Use(Container&) {}
};

struct ListOps {
  using Container = NativeList<int>;
  // The size is room to start with, not a length: a list made with 5 is still empty.
  static Container Make(int size) { return Container(size); }
  static int Size(const Container& c) { return c.Length(); }
  static bool IsZeroOrEmpty(const Container& c) { return c.IsEmpty(); }
  static void Fill(Container& c) {
    // Goes well past the 5 places the tests ask for, so moving and disposing are also checked on a
    // list that has grown.
    for (int i = 0; i < 100; ++i) c.Add(i + 1);
  }
  static int Read(const Container& c, int i) { return c[i]; }
  static constexpr bool RefusesUseAfterDispose = true;
  static void Use(Container& c) { c.Add(1); }
};

struct HashMapOps {
  using Container = NativeHashMap<int, int>;
  static Container Make(int size) { return Container(size); }
  static int Size(const Container& c) { return c.Count(); }
  static bool IsZeroOrEmpty(const Container& c) { return c.IsEmpty(); }
  static void Fill(Container& c) {
    for (int i = 0; i < 100; ++i) c.Set(i, i + 1);
  }
  static int Read(const Container& c, int i) {
    // Fill never stores -1, so a missing key cannot pass for a stored value.
    int value = -1;
    c.TryGetValue(i, value);
    return value;
  }
  static constexpr bool RefusesUseAfterDispose = true;
  static void Use(Container& c) { c.Set(0, 1); }
};

// Each test below runs once per Ops type and reaches its container only through that type's static
// functions.
template <class Ops>
class NativeContainerTest : public ::testing::Test {};

using ContainerKinds = ::testing::Types<ArrayOps, ListOps, HashMapOps>;
TYPED_TEST_SUITE(NativeContainerTest, ContainerKinds);

TYPED_TEST(NativeContainerTest, ADefaultOneIsNotCreatedAndANewOneIsZeroOrEmpty) {
  typename TypeParam::Container none;
  EXPECT_FALSE(none.IsCreated());
  EXPECT_EQ(TypeParam::Size(none), 0);
  auto made = TypeParam::Make(5);
  EXPECT_TRUE(made.IsCreated());
  EXPECT_TRUE(TypeParam::IsZeroOrEmpty(made));
  // A negative size must be refused for every kind.
  EXPECT_THROW(TypeParam::Make(-1), std::invalid_argument);
}

TYPED_TEST(NativeContainerTest, MovingHandsOverTheElementsAndLeavesTheSourceNotCreated) {
  auto source = TypeParam::Make(5);
  TypeParam::Fill(source);
  int size = TypeParam::Size(source);
  typename TypeParam::Container moved = std::move(source);
  EXPECT_FALSE(source.IsCreated());       // NOLINT(bugprone-use-after-move): the moved-from state is the point
  EXPECT_EQ(TypeParam::Size(source), 0);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(TypeParam::Size(moved), size);
  EXPECT_EQ(TypeParam::Read(moved, 3), 4);
  typename TypeParam::Container assigned = TypeParam::Make(1);
  // The target already holds memory of its own, unlike in the move construction above.
  assigned = std::move(moved);
  EXPECT_EQ(TypeParam::Read(assigned, 3), 4);
  EXPECT_FALSE(moved.IsCreated());  // NOLINT(bugprone-use-after-move)
}

TYPED_TEST(NativeContainerTest, DisposeFreesEverythingOnceAndIsSafeToRepeat) {
  // Later counts are compared with this one instead of zero, so allocations alive elsewhere do not
  // matter.
  int64_t before = NativeAllocationCount();
  {
    auto c = TypeParam::Make(5);
    TypeParam::Fill(c);
    EXPECT_GT(NativeAllocationCount(), before);
    c.Dispose();
    EXPECT_EQ(NativeAllocationCount(), before);
    // The second call must change nothing; a repeated release would also upset the count checked
    // after the block.
    c.Dispose();
    EXPECT_FALSE(c.IsCreated());
    EXPECT_EQ(TypeParam::Size(c), 0);
    // Leaves the check out for arrays, whose Use does nothing and so could never throw.
    if constexpr (TypeParam::RefusesUseAfterDispose) {
      EXPECT_THROW(TypeParam::Use(c), std::logic_error);
    }
    auto dropped = TypeParam::Make(5);
    // Nothing disposes this one, so the count after the block shows whether the destructor
    // released it.
    TypeParam::Fill(dropped);  // freed by its destructor
  }
  EXPECT_EQ(NativeAllocationCount(), before);
}

TEST(NativeArrayTest, ElementsAreZeroFilledAndViewsCoverTheLength) {
  NativeArray<int> a(5, Allocator::TempJob);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a[i], 0);
  EXPECT_EQ(a.GetAllocator(), Allocator::TempJob);
  EXPECT_EQ(a.AsSpan().size(), 5u);
  EXPECT_EQ(a.AsSpan().data(), a.Data());
}

TEST(NativeListTest, GrowsKeepingItsElements) {
  // Starts with no room, so the very first Add has to grow the list.
  NativeList<int> l(0);
  for (int i = 0; i < 100; ++i) l.Add(i);
  EXPECT_EQ(l.Length(), 100);
  EXPECT_GE(l.Capacity(), 100);
  EXPECT_EQ(l[99], 99);
  EXPECT_EQ(l[50], 50);
  l.ResizeUninitialized(120);
  EXPECT_EQ(l.Length(), 120);
  // Elements below the old length survive the resize; the 20 new ones are not read, since their
  // contents are not set.
  EXPECT_EQ(l[99], 99);
  EXPECT_THROW(l.ResizeUninitialized(-1), std::invalid_argument);
  l.Clear();
  EXPECT_TRUE(l.IsEmpty());
}

TEST(NativeHashMapTest, AgreesWithAStandardMap) {
  std::mt19937 rng(5);
  // Gives 17 values per axis, so at most 289 keys over 20000 steps: overwrites, removals and hits
  // all come up often.
  std::uniform_int_distribution<int> coord(-8, 8);
  NativeHashMap<Vec3i, int> map(4);
  std::unordered_map<Vec3i, int> expected;
  for (int step = 0; step < 20000; ++step) {
    Vec3i k(coord(rng), coord(rng), 0);
    // Half the steps write, a quarter remove and a quarter look up.
    switch (rng() % 4) {
      case 0:
      case 1:
        map.Set(k, step);
        expected[k] = step;
        break;
      // Removes from both maps in one step; they must agree on whether the key was there.
      case 2: ASSERT_EQ(map.Remove(k), expected.erase(k) == 1); break;
      default: {
        int v = 0;
        auto it = expected.find(k);
        ASSERT_EQ(map.TryGetValue(k, v), it != expected.end());
        if (it != expected.end()) {
          ASSERT_EQ(v, it->second);
        }
      }
    }
    ASSERT_EQ(map.Count(), int(expected.size()));
  }
  NativeArray<int> values = map.GetValueArray(Allocator::TempJob);
  // Sorts both sets of values, because the two maps need not list them in the same order.
  std::multiset<int> a(values.Data(), values.Data() + values.Length()), b;
  for (auto& [k, v] : expected) b.insert(v);
  EXPECT_EQ(a, b);
  // The key is still present, so TryAdd must refuse it.
  EXPECT_FALSE(map.TryAdd(expected.begin()->first, 1));
  map.Clear();
  EXPECT_TRUE(map.IsEmpty());
  map.Dispose();
  map.Dispose();
  EXPECT_THROW(map.Set({0, 0, 0}, 1), std::logic_error);
}

}  // namespace
}  // namespace crumble::host
