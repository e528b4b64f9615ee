// Parallel jobs: every iteration runs once in whole batches, dependencies order jobs, errors surface at
// completion; small jobs run inline, workers are capped and settable per engine.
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

// Writes through a raw pointer, so the vector behind it must outlive the job and keep its size
// until Complete. Each iteration touches only its own slot, which lets them run in parallel
// without locks.
struct Fill {
  int* values;
  int value;
  void Execute(int i) const { values[i] = value + i; }
};

TEST(JobsTest, ParallelForRunsEveryIterationOnce) {
  // 10007 is 1250 batches of 8 and 7 left over, so the short batch at the end is covered too. The
  // -1 would show an iteration that never ran.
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
  // 1000 iterations must stay above InlineIterationLimit, or the job would run on the calling
  // thread. The flags are atomic because the workers write them; they are checked here after
  // Complete.
  JobHandle h = ScheduleParallelForBatches(1000, 8, [&](int begin, int end) {
    // Flags a range longer than 8, and one shorter than 4 unless it is the last.
    if (end - begin > 8 || (end - begin < 8 && end != 1000 && end - begin < 4)) wrongSize = true;
    if (std::this_thread::get_id() == caller) onCaller = true;
    ++batches;
  });
  h.Complete();
  EXPECT_FALSE(wrongSize);
  EXPECT_FALSE(onCaller);
  // With at most 8 iterations a call, 1000 iterations take at least 125 calls.
  EXPECT_GE(batches.load(), 1000 / 8);
}

TEST(JobsTest, ADependentJobStartsAfterItsDependency) {
  // A wrong order would show only now and then, hence the repeated rounds.
  for (int round = 0; round < 20; ++round) {
    std::vector<int> values(4096, 0);
    std::atomic<bool> sawUnfinished{false};
    JobHandle first = ScheduleParallelForBatches(4096, 8, [&](int begin, int end) {
      for (int i = begin; i < end; ++i) values[size_t(i)] = 1;
    });
    JobHandle second = ScheduleParallelForBatches(
        4096, 8,
        [&](int begin, int end) {
          for (int i = begin; i < end; ++i)
            if (values[size_t(i)] != 1) sawUnfinished = true;
        },
        first);
    // Only the second job is completed by hand; that must carry its dependency with it.
    second.Complete();
    EXPECT_TRUE(first.IsCompleted());
    ASSERT_FALSE(sawUnfinished);
  }
}

TEST(JobsTest, EmptyJobsAndHandlesCompleteAndErrorsSurfaceOnce) {
  JobHandle none;
  none.Complete();
  EXPECT_TRUE(none.IsCompleted());
  // With no iterations the body must not be called at all.
  ScheduleParallelForBatches(0, 8, [](int, int) { FAIL(); }).Complete();
  JobHandle failing = ScheduleParallelForBatches(16, 8, [](int, int) { throw std::runtime_error("boom"); });
  EXPECT_THROW(failing.Complete(), std::runtime_error);
  EXPECT_NO_THROW(failing.Complete());
  // A batch size of 0 is refused by the scheduling call itself, so no Complete is needed to see
  // the error.
  EXPECT_THROW(ScheduleParallelForBatches(4, 0, [](int, int) {}), std::invalid_argument);
}

TEST(JobsTest, WorkerCountCanBeSetForMeasurements) {
  int all = JobWorkerCount();
  SetJobWorkerCount(1);
  EXPECT_EQ(JobWorkerCount(), 1);
  std::vector<int> values(100, 0);
  ScheduleParallelFor(Fill{values.data(), 1}, 100, 8).Complete();
  EXPECT_EQ(values[99], 100);
  // 0 brings back the default. The count belongs to the process, not to a test, so a test that
  // changes it has to reset it for the ones that follow.
  SetJobWorkerCount(0);
  EXPECT_EQ(JobWorkerCount(), all);
}

TEST(JobsTest, ASmallJobRunsAtOnceOnTheSchedulingThread) {
  std::thread::id caller = std::this_thread::get_id();
  // The limit itself still counts as small.
  for (int count : {0, 1, InlineIterationLimit}) {
    std::atomic<int> ran{0}, elsewhere{0};
    JobHandle h = ScheduleParallelForBatches(count, 8, [&](int begin, int end) {
      ran += end - begin;
      if (std::this_thread::get_id() != caller) ++elsewhere;
    });
    // Asked before Complete: the work was done inside the scheduling call.
    EXPECT_TRUE(h.IsCompleted()) << count << " iterations";
    EXPECT_EQ(ran.load(), count);
    EXPECT_EQ(elsewhere.load(), 0);
    h.Complete();
  }
}

TEST(JobsTest, ASmallJobWaitsForItsDependencyAndAnErrorInlineSurfacesAtCompletion) {
  // Four times the limit, so this job goes to the workers, and the sleep in each batch keeps it
  // busy while the small one is scheduled.
  std::vector<int> values(size_t(4) * InlineIterationLimit, 0);
  std::atomic<bool> sawUnfinished{false};
  JobHandle large = ScheduleParallelForBatches(int(values.size()), 8, [&](int begin, int end) {
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    for (int i = begin; i < end; ++i) values[size_t(i)] = 1;
  });
  // Eight iterations would run inline at once; with a dependency they must wait, or they would
  // read zeros.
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

  // The body runs during scheduling, yet its exception is kept in the handle and thrown by the
  // first Complete.
  JobHandle failing = ScheduleParallelForBatches(4, 8, [](int, int) { throw std::runtime_error("boom"); });
  EXPECT_THROW(failing.Complete(), std::runtime_error);
  EXPECT_NO_THROW(failing.Complete());
}

TEST(JobsTest, TheEngineSetsTheWorkerCountAndResultsDoNotDependOnIt) {
  std::vector<int> expected;
  // 0 stands for the default count.
  for (int workers : {1, 8, 0}) {
    EngineOptions options;
    options.jobWorkers = workers;
    Engine engine(options);
    EXPECT_EQ(JobWorkerCount(), workers > 0 ? workers : DefaultJobWorkerCount());
    std::vector<int> values(20000, 0);
    ScheduleParallelForBatches(int(values.size()), 8, [&](int begin, int end) {
      for (int i = begin; i < end; ++i) values[size_t(i)] = i * 3;
    }).Complete();
    // The first pass, with one worker, sets the reference for the others.
    if (expected.empty()) expected = values;
    EXPECT_EQ(values, expected) << workers << " workers";
  }
  EXPECT_GE(DefaultJobWorkerCount(), 1);
  EXPECT_LE(DefaultJobWorkerCount(), MaxDefaultJobWorkers);
  // Too large a count is cut to the maximum, not refused.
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
  // Neither handle is completed here, so the change itself has to wait for both jobs, 4000 + 4000
  // iterations, before it replaces the workers.
  SetJobWorkerCount(JobWorkerCount() + 1);  // a different count: the workers are replaced
  EXPECT_TRUE(first.IsCompleted());
  EXPECT_TRUE(second.IsCompleted());
  EXPECT_EQ(ran.load(), 8000);
  SetJobWorkerCount(0);
}

}  // namespace
}  // namespace crumble::host
