// Jobs that pay for themselves: small jobs inline, workers capped and settable per engine.
#include "host/jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "host/engine.h"

namespace crumble::host {
namespace {

TEST(JobsTest, ASmallJobRunsAtOnceOnTheSchedulingThread) {
  std::thread::id caller = std::this_thread::get_id();
  for (int count : {0, 1, InlineIterationLimit}) {
    std::atomic<int> ran{0}, elsewhere{0};
    JobHandle h = ScheduleParallelForBatches(count, 8, [&](int begin, int end) {
      ran += end - begin;
      if (std::this_thread::get_id() != caller) ++elsewhere;
    });
    EXPECT_TRUE(h.IsCompleted()) << count << " iterations";
    EXPECT_EQ(ran.load(), count);
    EXPECT_EQ(elsewhere.load(), 0);
    h.Complete();
  }
}

TEST(JobsTest, ASmallJobWaitsForItsDependencyAndAnErrorInlineSurfacesAtCompletion) {
  std::vector<int> values(4 * InlineIterationLimit, 0);
  std::atomic<bool> sawUnfinished{false};
  JobHandle large = ScheduleParallelForBatches(int(values.size()), 8, [&](int begin, int end) {
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    for (int i = begin; i < end; ++i) values[size_t(i)] = 1;
  });
  JobHandle small = ScheduleParallelForBatches(
      8, 8,
      [&](int begin, int end) {
        for (int i = begin; i < end; ++i)
          if (values[size_t(i)] != 1) sawUnfinished = true;
      },
      large);
  small.Complete();
  EXPECT_TRUE(large.IsCompleted());
  EXPECT_FALSE(sawUnfinished);

  JobHandle failing = ScheduleParallelForBatches(4, 8, [](int, int) { throw std::runtime_error("boom"); });
  EXPECT_THROW(failing.Complete(), std::runtime_error);
  EXPECT_NO_THROW(failing.Complete());
}

TEST(JobsTest, TheEngineSetsTheWorkerCountAndResultsDoNotDependOnIt) {
  std::vector<int> expected;
  for (int workers : {1, 8, 0}) {
    EngineOptions options;
    options.jobWorkers = workers;
    Engine engine(options);
    EXPECT_EQ(JobWorkerCount(), workers > 0 ? workers : DefaultJobWorkerCount());
    std::vector<int> values(20000, 0);
    ScheduleParallelForBatches(int(values.size()), 8, [&](int begin, int end) {
      for (int i = begin; i < end; ++i) values[size_t(i)] = i * 3;
    }).Complete();
    if (expected.empty()) expected = values;
    EXPECT_EQ(values, expected) << workers << " workers";
  }
  EXPECT_GE(DefaultJobWorkerCount(), 1);
  EXPECT_LE(DefaultJobWorkerCount(), MaxDefaultJobWorkers);
  SetJobWorkerCount(MaxJobWorkers + 100);
  EXPECT_EQ(JobWorkerCount(), MaxJobWorkers);
  SetJobWorkerCount(0);
  EXPECT_EQ(JobWorkerCount(), DefaultJobWorkerCount());
}

TEST(JobsTest, ChangingTheWorkerCountFinishesScheduledJobsFirst) {
  std::atomic<int> ran{0};
  JobHandle first = ScheduleParallelForBatches(4000, 8, [&](int begin, int end) {
    std::this_thread::sleep_for(std::chrono::microseconds(20));
    ran += end - begin;
  });
  JobHandle second = ScheduleParallelForBatches(
      4000, 8, [&](int begin, int end) { ran += end - begin; }, first);
  SetJobWorkerCount(JobWorkerCount() + 1);  // a different count: the workers are replaced
  EXPECT_TRUE(first.IsCompleted());
  EXPECT_TRUE(second.IsCompleted());
  EXPECT_EQ(ran.load(), 8000);
  SetJobWorkerCount(0);
}

}  // namespace
}  // namespace crumble::host
