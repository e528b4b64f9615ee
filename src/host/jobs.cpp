#include "host/jobs.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace crumble::host {

namespace detail {

struct JobState {
  std::function<void(int, int)> body;
  int iterationCount = 0;
  int batchSize = 1;
  int batchCount = 0;
  // Batches are claimed a few at a time (batchesPerClaim, so that the threads do not queue on the
  // counter) by whichever thread runs the job; the one that finishes the last batch finishes it.
  int batchesPerClaim = 1;
  std::atomic<int> nextBatch{0};
  std::atomic<int> batchesLeft{0};

  std::mutex mutex;  // guards what follows
  std::condition_variable finishedSignal;
  bool finished = false;
  std::exception_ptr error;
  // Jobs waiting for this one; launched when it finishes.
  std::vector<std::shared_ptr<JobState>> dependents;
};

}  // namespace detail

namespace {

using detail::JobState;

/// Runs batches of `job` until none is left to claim; true when this call ran the job's last one.
bool RunBatches(JobState& job) {
  int ran = 0;
  for (;;) {
    int first = job.nextBatch.fetch_add(job.batchesPerClaim, std::memory_order_relaxed);
    if (first >= job.batchCount) break;
    int last = std::min(job.batchCount, first + job.batchesPerClaim);
    for (int batch = first; batch < last; ++batch) {
      int begin = batch * job.batchSize;
      int end = std::min(job.iterationCount, begin + job.batchSize);
      try {
        job.body(begin, end);
      } catch (...) {
        std::lock_guard lock(job.mutex);
        if (!job.error) job.error = std::current_exception();
      }
    }
    ran += last - first;
  }
  return ran > 0 && job.batchesLeft.fetch_sub(ran, std::memory_order_acq_rel) == ran;
}

void Launch(const std::shared_ptr<JobState>& job);

void Finish(const std::shared_ptr<JobState>& job) {
  std::vector<std::shared_ptr<JobState>> dependents;
  std::function<void(int, int)> body;
  {
    std::lock_guard lock(job->mutex);
    job->finished = true;
    dependents.swap(job->dependents);
    // The body may hold copies of what the caller frees after completion; it goes now.
    body.swap(job->body);
  }
  job->finishedSignal.notify_all();
  body = nullptr;
  for (const auto& dependent : dependents) Launch(dependent);
}

/// Worker threads that sleep on a condition variable until a job is queued. A queued job stays at
/// the head of the queue until its batches are all claimed, so every awake worker helps with it.
class WorkerPool {
 public:
  WorkerPool() { Start(DefaultJobWorkerCount()); }
  ~WorkerPool() { Stop(); }

  int Count() const { return count_.load(std::memory_order_relaxed); }

  void Resize(int count) {
    if (count == Count()) return;
    Stop();
    Start(count);
  }

  void Enqueue(std::shared_ptr<JobState> job) {
    int wake = std::min(Count(), job->batchCount);
    {
      std::lock_guard lock(mutex_);
      ready_.push_back(std::move(job));
    }
    if (wake >= Count()) {
      workAvailable_.notify_all();
    } else {
      for (int i = 0; i < wake; ++i) workAvailable_.notify_one();
    }
  }

 private:
  void Start(int count) {
    stopping_ = false;
    count_.store(count, std::memory_order_relaxed);
    for (int i = 0; i < count; ++i) threads_.emplace_back([this] { Work(); });
  }

  /// Workers drain the queue before they end, so scheduled jobs still finish.
  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    workAvailable_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      workAvailable_.wait(lock, [&] { return stopping_ || !ready_.empty(); });
      if (ready_.empty()) return;  // stopping, and nothing left to do
      std::shared_ptr<JobState> job = ready_.front();
      if (job->nextBatch.load(std::memory_order_relaxed) >= job->batchCount) {
        ready_.pop_front();  // every batch claimed; the threads that hold them finish it
        continue;
      }
      lock.unlock();
      if (RunBatches(*job)) Finish(job);
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable workAvailable_;
  std::deque<std::shared_ptr<JobState>> ready_;
  bool stopping_ = false;
  std::atomic<int> count_{0};
  std::vector<std::thread> threads_;
};

WorkerPool& TheWorkers() {
  static WorkerPool workers;
  return workers;
}

void Launch(const std::shared_ptr<JobState>& job) {
  // A small job costs less run here than handed over and waited for.
  if (job->iterationCount <= InlineIterationLimit) {
    if (job->batchCount == 0 || RunBatches(*job)) Finish(job);
    return;
  }
  // About eight claims per worker: few enough to keep the counter quiet, enough to even out.
  job->batchesPerClaim = std::max(1, job->batchCount / (8 * TheWorkers().Count()));
  TheWorkers().Enqueue(job);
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
                                     const JobHandle& dependency) {
  if (batchSize < 1) throw std::invalid_argument("ScheduleParallelFor: batch size must be at least 1");
  if (iterationCount < 0) throw std::invalid_argument("ScheduleParallelFor: negative iteration count");
  auto state = std::make_shared<JobState>();
  state->body = std::move(body);
  state->iterationCount = iterationCount;
  state->batchSize = batchSize;
  state->batchCount = int((int64_t(iterationCount) + batchSize - 1) / batchSize);
  state->batchesLeft.store(state->batchCount, std::memory_order_relaxed);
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

int JobWorkerCount() { return TheWorkers().Count(); }

int DefaultJobWorkerCount() {
  int hardware = int(std::thread::hardware_concurrency());
  return std::clamp(hardware - 1, 1, MaxDefaultJobWorkers);
}

void SetJobWorkerCount(int workers) {
  TheWorkers().Resize(workers > 0 ? std::min(workers, MaxJobWorkers) : DefaultJobWorkerCount());
}

}  // namespace crumble::host
