// Parallel-for jobs on the engine's worker threads.
//
//   struct Scale { float* values; float factor; void Execute(int i) const { values[i] *= factor; } };
//   host::JobHandle first = host::ScheduleParallelFor(Scale{data, 2.0f}, count, 8);
//   host::JobHandle second = host::ScheduleParallelFor(Other{...}, count, 8, first);  // after `first`
//   second.Complete();  // waits for both
//
// A job is copied when it is scheduled and runs its iterations in batches of `batchSize` (a batch is
// never split, so a batch's iterations run in order on one thread). A job that depends on another
// starts only once that one has finished. The caller owns everything a job points at and must keep
// it alive, unchanged by others, until the job's handle completed.
//
// Jobs that pay for themselves: a job of at most InlineIterationLimit iterations whose dependency
// has run is run at once on the scheduling thread, since handing it to a worker and waiting for it
// costs more than its work (`./bench jobs` measures where the two meet). Larger jobs go to the
// workers, which sleep on a condition variable while there is nothing to do: an idle worker costs
// no CPU time. The main thread never runs iterations of a job it waits for.
#pragma once

#include <functional>
#include <memory>

namespace crumble::host {

namespace detail {
struct JobState;
}

class JobHandle {
 public:
  JobHandle() = default;

  /// Waits until the job and everything it depends on have run. Safe on an empty handle and safe to
  /// repeat. An error raised by an iteration is rethrown here, once.
  void Complete();
  /// True once the job ran (an empty handle counts as completed).
  bool IsCompleted() const;
  explicit operator bool() const { return bool(state_); }

 private:
  friend JobHandle ScheduleParallelForBatches(int, int, std::function<void(int, int)>, const JobHandle&);
  explicit JobHandle(std::shared_ptr<detail::JobState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::JobState> state_;
};

/// Jobs of at most this many iterations run inline on the scheduling thread when nothing holds
/// them back. Measured with the voxel placement job, the heaviest per iteration (`./bench jobs`):
/// a worker's round trip costs as much as 50 to 190 of its iterations on the development machine.
inline constexpr int InlineIterationLimit = 128;

/// Schedules `body(begin, end)` over [0, iterationCount) in batches of `batchSize` iterations, to
/// start once `dependency` has run. Batches are claimed in increasing order, each by a thread that
/// runs it next, so no batch is ever held up behind a later one: a batch may wait for what an
/// earlier batch publishes. [Limit: batchSize >= 1; iterationCount >= 0]
JobHandle ScheduleParallelForBatches(int iterationCount, int batchSize, std::function<void(int, int)> body,
                                     const JobHandle& dependency = {});

/// Schedules `job.Execute(i)` for every i in [0, iterationCount); `job` is copied.
template <class Job>
JobHandle ScheduleParallelFor(const Job& job, int iterationCount, int batchSize, JobHandle dependency = {}) {
  return ScheduleParallelForBatches(
      iterationCount, batchSize,
      [job](int begin, int end) {
        for (int i = begin; i < end; ++i) job.Execute(i);
      },
      std::move(dependency));
}

/// Worker threads that run job iterations.
int JobWorkerCount();
/// The count used when none is set: one per hardware thread but the main thread's, at most
/// MaxDefaultJobWorkers (the jobs of a frame are small; more workers only cost wake-ups).
int DefaultJobWorkerCount();
inline constexpr int MaxDefaultJobWorkers = 4;
/// The most workers that can be set.
inline constexpr int MaxJobWorkers = 64;
/// Sets the number of worker threads: 0 for the default, otherwise 1..MaxJobWorkers (larger values
/// are capped), also more than the machine has threads (for determinism tests). Jobs already
/// scheduled finish on the old workers first. Cheap when the count does not change.
void SetJobWorkerCount(int workers);

}  // namespace crumble::host
