// The host pieces the voxel engine runs on: jobs, unmanaged containers and collection pools.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

#include "host/collection_pools.h"
#include "host/jobs.h"
#include "host/math.h"
#include "host/native_containers.h"

namespace crumble::host {
namespace {

// Each iteration writes only its own slot, so workers need no lock. The value depends on the
// index, which exposes a skipped or misplaced iteration.
struct Fill {
  int* values;
  int value;
  void Execute(int i) const { values[i] = value + i; }
};

TEST(JobsTest, ParallelForRunsEveryIterationOnce) {
  // 10007 is 1250 batches of 8 and a rest of 7, so the short last batch is covered. An iteration
  // that never ran would leave -1.
  std::vector<int> values(10007, -1);
  JobHandle h = ScheduleParallelFor(Fill{values.data(), 5}, int(values.size()), 8);
  h.Complete();
  h.Complete();  // harmless
  EXPECT_TRUE(h.IsCompleted());
  for (int i = 0; i < int(values.size()); ++i) ASSERT_EQ(values[size_t(i)], 5 + i);
}

TEST(JobsTest, BatchesAreNeverSplitAndRunOffTheCallingThread) {
  std::atomic<int> batches{0};
  std::atomic<bool> wrongSize{false}, onCaller{false};
  std::thread::id caller = std::this_thread::get_id();
  JobHandle h = ScheduleParallelForBatches(1000, 8, [&](int begin, int end) {
    // Flags a batch of more than 8, and one of fewer than 4 unless it ends at 1000.
    if (end - begin > 8 || (end - begin < 8 && end != 1000 && end - begin < 4)) wrongSize = true;
    if (std::this_thread::get_id() == caller) onCaller = true;
    ++batches;
  });
  h.Complete();
  EXPECT_FALSE(wrongSize);
  EXPECT_FALSE(onCaller);
  // No batch may exceed 8 iterations, so 1000 of them need at least 125 batches.
  EXPECT_GE(batches.load(), 1000 / 8);
}

TEST(JobsTest, ADependentJobStartsAfterItsDependency) {
  // A job that ignored its dependency would fail only when the timing allows it, hence the
  // repeated rounds.
  for (int round = 0; round < 20; ++round) {
    std::vector<int> values(4096, 0);
    std::atomic<bool> sawUnfinished{false};
    JobHandle first = ScheduleParallelForBatches(4096, 8, [&](int begin, int end) {
      for (int i = begin; i < end; ++i) values[size_t(i)] = 1;
    });
    JobHandle second = ScheduleParallelForBatches(4096, 8, [&](int begin, int end) {
      for (int i = begin; i < end; ++i)
        if (values[size_t(i)] != 1) sawUnfinished = true;
    }, first);
    // Completing the second job has to complete the first as well, since only this handle is
    // waited on. It must also happen inside the round, because both jobs hold references to its
    // locals.
    second.Complete();
    EXPECT_TRUE(first.IsCompleted());
    ASSERT_FALSE(sawUnfinished);
  }
}

TEST(JobsTest, EmptyJobsAndHandlesCompleteAndErrorsSurfaceOnce) {
  JobHandle none;
  none.Complete();
  EXPECT_TRUE(none.IsCompleted());
  // With no iterations the body must not run at all; FAIL would report it if it did.
  ScheduleParallelForBatches(0, 8, [](int, int) { FAIL(); }).Complete();
  // The exception leaves a batch and is kept for Complete, which throws it in the waiting thread.
  // The second Complete finds nothing left to report.
  JobHandle failing = ScheduleParallelForBatches(16, 8, [](int, int) { throw std::runtime_error("boom"); });
  EXPECT_THROW(failing.Complete(), std::runtime_error);
  EXPECT_NO_THROW(failing.Complete());
  // A batch size of zero is refused when scheduling, before there is a handle to complete.
  EXPECT_THROW(ScheduleParallelForBatches(4, 0, [](int, int) {}), std::invalid_argument);
}

TEST(JobsTest, WorkerCountCanBeSetForMeasurements) {
  int all = JobWorkerCount();
  SetJobWorkerCount(1);
  EXPECT_EQ(JobWorkerCount(), 1);
  std::vector<int> values(100, 0);
  ScheduleParallelFor(Fill{values.data(), 1}, 100, 8).Complete();
  EXPECT_EQ(values[99], 100);
  // Zero brings back the default count, so the single worker does not carry over into later tests.
  SetJobWorkerCount(0);
  EXPECT_EQ(JobWorkerCount(), all);
}

TEST(NativeContainersTest, ArraysAndListsAreZeroFilledOwnedAndDisposedOnce) {
  // Later checks compare with this figure and not with zero, as other containers may be alive in
  // the process.
  int64_t before = NativeAllocationCount();
  {
    NativeArray<int> a(5, Allocator::TempJob);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(a[i], 0);
    // Starting from 0 makes the first Add grow the list from nothing.
    NativeList<int> l(0);
    for (int i = 0; i < 100; ++i) l.Add(i);
    EXPECT_EQ(l.Length(), 100);
    EXPECT_EQ(l[99], 99);
    // After a move only the new list owns the memory; the old one reports itself as not created.
    NativeList<int> moved = std::move(l);
    EXPECT_FALSE(l.IsCreated());
    EXPECT_EQ(moved[50], 50);
    a.Dispose();
    a.Dispose();
    EXPECT_FALSE(a.IsCreated());
    EXPECT_EQ(a.Length(), 0);
    moved.Dispose();
    EXPECT_THROW(moved.Add(1), std::logic_error);
  }
  // The destructors have run on containers that were already disposed, and the count must still
  // balance.
  EXPECT_EQ(NativeAllocationCount(), before);
}

TEST(NativeContainersTest, HashMapAgreesWithAStandardMap) {
  std::mt19937 rng(5);
  // These ranges give 17 × 17 = 289 possible keys, so 20000 steps often overwrite, remove and look
  // up keys that are present.
  std::uniform_int_distribution<int> coord(-8, 8);
  NativeHashMap<Vec3i, int> map(4);
  std::unordered_map<Vec3i, int> expected;
  for (int step = 0; step < 20000; ++step) {
    Vec3i k(coord(rng), coord(rng), 0);
    // Half of the steps write, a quarter remove and a quarter look up.
    switch (rng() % 4) {
      case 0:
      case 1:
        map.Set(k, step);
        expected[k] = step;
        break;
      case 2:
        ASSERT_EQ(map.Remove(k), expected.erase(k) == 1);
        break;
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
  // The two maps need not list their values in the same order, so they are compared as multisets.
  std::multiset<int> a(values.Data(), values.Data() + values.Length()), b;
  for (auto& [k, v] : expected) b.insert(v);
  EXPECT_EQ(a, b);
  // Unlike Set, adding a key that is present reports false.
  EXPECT_FALSE(map.TryAdd(expected.begin()->first, 1));
  map.Clear();
  EXPECT_TRUE(map.IsEmpty());
  map.Dispose();
  map.Dispose();
  EXPECT_THROW(map.Set({0, 0, 0}, 1), std::logic_error);
}

TEST(CollectionPoolsTest, BorrowedContainersComeBackClearedAndKeepOrder) {
  // Earlier searches may have filled the pool to its limit, where a returned set is freed; the
  // sets borrowed here empty it for the test and go back when the test ends.
  std::vector<Pooled<tsl::ordered_set<Vec3i>>> heldByOthers;
  while (HashSetPool<Vec3i>::PooledCount() > 0) heldByOthers.push_back(HashSetPool<Vec3i>::Get());
  // This is 0 after the loop above, so the set returned below has room in the pool.
  size_t pooled = HashSetPool<Vec3i>::PooledCount();
  // Kept only to compare addresses after the handle is gone, never to reach the set through it.
  tsl::ordered_set<Vec3i>* address = nullptr;
  {
    auto set = HashSetPool<Vec3i>::Get();
    address = set.Get();
    for (Vec3i v : {Vec3i(3, 0, 0), Vec3i(1, 0, 0), Vec3i(2, 0, 0)}) set->insert(v);
    EXPECT_EQ(*set->begin(), Vec3i(3, 0, 0)) << "insertion order";
  }  // returned when the handle goes
  EXPECT_EQ(HashSetPool<Vec3i>::PooledCount(), pooled + 1);
  auto again = HashSetPool<Vec3i>::Get();
  EXPECT_EQ(again.Get(), address) << "reused";
  EXPECT_TRUE(again->empty());
  again.Release();
  again.Release();
  EXPECT_FALSE(again);

  // A full pool frees what comes back beyond its limit.
  std::vector<Pooled<tsl::ordered_set<Vec3i>>> many;
  // Three more sets than the pool may hold are out at once, so clearing the vector must go past
  // the limit.
  for (size_t i = 0; i < HashSetPool<Vec3i>::MaxPooled + 3; ++i) many.push_back(HashSetPool<Vec3i>::Get());
  many.clear();
  EXPECT_EQ(HashSetPool<Vec3i>::PooledCount(), HashSetPool<Vec3i>::MaxPooled);

  auto map = DictionaryPool<Vec3i, float>::Get();
  (*map)[Vec3i(9, 0, 0)] = 1.0f;
  (*map)[Vec3i(0, 0, 0)] = 2.0f;
  // The key inserted first comes first, although (0, 0, 0) would sort before it.
  EXPECT_EQ(map->begin()->first, Vec3i(9, 0, 0));
  auto list = ListPool<Vec3i>::Get();
  list->push_back({1, 1, 1});
  auto other = ListPool<Vec3i>::Get();
  list.Swap(other);
  EXPECT_TRUE(list->empty());
  EXPECT_EQ(other->size(), 1u);
}

}  // namespace
}  // namespace crumble::host
