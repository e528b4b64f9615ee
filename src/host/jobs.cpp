#include "host/jobs.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

namespace crumble::host {

namespace detail {

struct JobState {
  std::function<void(int, int)> body;
  int iterationCount = 0;
  int batchSize = 1;

  std::mutex mutex;
  std::condition_variable finishedSignal;
  bool finished = false;
  std::exception_ptr error;
  // Jobs waiting for this one; launched when it finishes.
  std::vector<std::shared_ptr<JobState>> dependents;
};

}  // namespace detail

namespace {

using detail::JobState;

struct Workers {
  int count = 0;
  std::unique_ptr<tbb::task_arena> arena;

  Workers() { Reset(0); }
  void Reset(int workers) {
    // The main thread waits instead of joining in, so every slot is a worker's; TBB keeps one
    // hardware thread for the main thread.
    int available = std::max(1, tbb::info::default_concurrency() - 1);
    count = workers > 0 ? std::min(workers, available) : available;
    // No slot is reserved for the main thread: enqueued jobs run on workers only, and the main
    // thread never runs game code while it waits.
    arena = std::make_unique<tbb::task_arena>(count, 0);
  }
};

Workers& TheWorkers() {
  static Workers workers;
  return workers;
}

void Launch(const std::shared_ptr<JobState>& state);

void Run(const std::shared_ptr<JobState>& state) {
  try {
    if (state->iterationCount > 0) {
      tbb::parallel_for(
          tbb::blocked_range<int>(0, state->iterationCount, size_t(state->batchSize)),
          [&](const tbb::blocked_range<int>& range) { state->body(range.begin(), range.end()); },
          tbb::simple_partitioner());
    }
  } catch (...) {
    state->error = std::current_exception();
  }
  std::vector<std::shared_ptr<JobState>> dependents;
  {
    std::lock_guard lock(state->mutex);
    state->finished = true;
    dependents.swap(state->dependents);
    // The body may hold copies of what the caller frees after completion; drop it now.
    state->body = nullptr;
  }
  state->finishedSignal.notify_all();
  for (const auto& dependent : dependents) Launch(dependent);
}

void Launch(const std::shared_ptr<JobState>& state) {
  TheWorkers().arena->enqueue([state] { Run(state); });
}

}  // namespace

void JobHandle::Complete() {
  if (!state_) return;
  std::exception_ptr error;
  {
    std::unique_lock lock(state_->mutex);
    state_->finishedSignal.wait(lock, [&] { return state_->finished; });
    error = std::exchange(state_->error, nullptr);
  }
  if (error) std::rethrow_exception(error);
}

bool JobHandle::IsCompleted() const {
  if (!state_) return true;
  std::lock_guard lock(state_->mutex);
  return state_->finished;
}

JobHandle ScheduleParallelForBatches(int iterationCount, int batchSize, std::function<void(int, int)> body,
                                     JobHandle dependency) {
  if (batchSize < 1) throw std::invalid_argument("ScheduleParallelFor: batch size must be at least 1");
  if (iterationCount < 0) throw std::invalid_argument("ScheduleParallelFor: negative iteration count");
  auto state = std::make_shared<JobState>();
  state->body = std::move(body);
  state->iterationCount = iterationCount;
  state->batchSize = batchSize;
  if (dependency.state_) {
    std::lock_guard lock(dependency.state_->mutex);
    if (!dependency.state_->finished) {
      dependency.state_->dependents.push_back(state);
      return JobHandle(state);
    }
  }
  Launch(state);
  return JobHandle(state);
}

int JobWorkerCount() { return TheWorkers().count; }

void SetJobWorkerCount(int workers) { TheWorkers().Reset(workers); }

}  // namespace crumble::host
