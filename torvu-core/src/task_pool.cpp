#include "torvu-core/task_pool.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "torvu-core/panic.hpp"
#include "torvu-core/pool_jobs.hpp"

namespace torvu {
namespace task_pool_detail {

const Waker::VTable kContextWakerVTable{
    [](const void* data) { static_cast<TaskContext*>(const_cast<void*>(data))->add_ref(); },
    [](const void* data) { static_cast<TaskContext*>(const_cast<void*>(data))->wake(); },
    [](const void* data) { static_cast<TaskContext*>(const_cast<void*>(data))->release(); },
};

}  // namespace task_pool_detail

namespace task_detail {

void panic_no_executor() { panic("A task awaited a source while no executor was driving it!"); }

namespace {

class BlockingContext final : public TaskContext {
 public:
  void wait_scheduled() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return scheduled_; });
    scheduled_ = false;
  }

 protected:
  void schedule() override {
    {
      std::lock_guard lock(mutex_);
      scheduled_ = true;
    }
    ready_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  bool scheduled_ = false;
};

}  // namespace

TaskContext* new_blocking_context() { return new BlockingContext(); }
void wait_scheduled(TaskContext& blocking) { static_cast<BlockingContext&>(blocking).wait_scheduled(); }

}  // namespace task_detail

Waker TaskContext::waker() {
  add_ref();
  return Waker(&task_pool_detail::kContextWakerVTable, this);
}

void TaskContext::wake() {
  u8 state = state_.load(std::memory_order_acquire);
  for (;;) {
    if (state == Idle) {
      if (state_.compare_exchange_weak(state, Scheduled, std::memory_order_acq_rel)) {
        schedule();
        return;
      }
    } else if (state == Running) {
      // Remembered; the run in progress queues the task again when it suspends.
      if (state_.compare_exchange_weak(state, Notified, std::memory_order_acq_rel)) return;
    } else {
      return;  // already queued, already remembered, or finished
    }
  }
}

void TaskContext::run() {
  state_.store(Running, std::memory_order_release);
  resume_point_.resume();
  if (done_) {
    state_.store(Done, std::memory_order_release);
    on_done();
    return;
  }
  u8 expected = Running;
  if (state_.compare_exchange_strong(expected, Idle, std::memory_order_acq_rel)) return;
  state_.store(Scheduled, std::memory_order_release);
  schedule();
}

struct TaskPool::Shared {
  // A worker that finds the queue empty looks again this many times before it sleeps: waking
  // a sleeping thread costs more than a burst of short tasks.
  static constexpr int kSpinsBeforeSleep = 64;
  // The queue's lock is held for a push or a pop: a thread that finds it taken tries again for
  // a moment before it sleeps, so that a spawner and its workers meeting there do not each pay
  // for a sleep and a wake-up.
  static constexpr int kLockSpins = 100;

  std::unique_lock<std::mutex> lock_queue() {
    for (int spin = 0; spin < kLockSpins; ++spin) {
      if (mutex.try_lock()) return std::unique_lock(mutex, std::adopt_lock);
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    return std::unique_lock(mutex);
  }

  std::mutex mutex;
  std::condition_variable available;
  std::deque<TaskContext*> queue;  // each entry owns one reference
  std::atomic<usize> queued{0};
  usize sleepers = 0;  // workers waiting on `available`, counted under `mutex`
  // Sleepers notified that have not woken yet, counted under `mutex`: each will take a task.
  usize waking = 0;
  // Workers looking at the queue before they sleep; changed under `mutex` when they give up, so
  // that a push either sees a looking worker (which then finds the task) or a sleeper to wake.
  std::atomic<usize> spinning{0};
  bool stopping = false;

  // False when the pool is stopping; the caller keeps its reference.
  bool push(TaskContext* context) {
    bool wake = false;
    {
      const auto lock = lock_queue();
      if (stopping) return false;
      queue.push_back(context);
      queued.fetch_add(1, std::memory_order_relaxed);
      wake = wake_for_queue();
    }
    if (wake) available.notify_one();
    return true;
  }

  // True when a sleeper is to be woken for the tasks queued: each looking or already notified
  // worker takes one, and a sleeper wakes for every task past them. A burst of spawns (a round of
  // pool jobs) so wakes all its helpers at once instead of one after another. Under `mutex`.
  bool wake_for_queue() {
    if (sleepers <= waking || queue.size() <= spinning.load(std::memory_order_relaxed) + waking) return false;
    ++waking;
    return true;
  }

  TaskContext* pop() {
    spinning.fetch_add(1, std::memory_order_relaxed);
    for (int spin = 0; spin < kSpinsBeforeSleep && queued.load(std::memory_order_relaxed) == 0; ++spin) {
      std::this_thread::yield();
    }
    auto lock = lock_queue();
    spinning.fetch_sub(1, std::memory_order_relaxed);
    while (!stopping && queue.empty()) {
      ++sleepers;
      available.wait(lock);
      --sleepers;
      // A spurious wake-up may take a notified sleeper's count: that costs one wake-up too many.
      if (waking > 0) --waking;
    }
    if (stopping) return nullptr;
    TaskContext* context = queue.front();
    queue.pop_front();
    queued.fetch_sub(1, std::memory_order_relaxed);
    // Tasks left behind with too few workers to take them (a looking worker that gave up): one
    // more joins in, and it does the same.
    const bool wake = wake_for_queue();
    lock.unlock();
    if (wake) available.notify_one();
    return context;
  }
};

namespace task_pool_detail {

class PoolContext final : public TaskContext {
 public:
  PoolContext(std::shared_ptr<TaskPool::Shared> shared, std::coroutine_handle<> root)
      : shared_(std::move(shared)), root_(root) {}

 protected:
  // A task nobody can wake any more is dropped with its frames.
  ~PoolContext() override {
    if (root_) root_.destroy();
  }

  void schedule() override {
    add_ref();
    if (!shared_->push(this)) release();
  }

  void on_done() override {
    std::exchange(root_, {}).destroy();
    if (exception_) panic("A task on the task pool ended with an exception!");
  }

 private:
  std::shared_ptr<TaskPool::Shared> shared_;
  std::coroutine_handle<> root_;
};

}  // namespace task_pool_detail

struct TaskPool::Workers {
  std::vector<std::thread> threads;
};

TaskPool::TaskPool(usize threads)
    : shared_(std::make_shared<Shared>()), workers_(std::make_unique<Workers>()) {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  workers_->threads.reserve(threads);
  for (usize i = 0; i < threads; ++i) {
    workers_->threads.emplace_back([shared = shared_] {
      while (TaskContext* context = shared->pop()) {
        context->run();
        context->release();
      }
    });
  }
}

TaskPool::~TaskPool() {
  std::deque<TaskContext*> dropped;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
    dropped.swap(shared_->queue);
  }
  shared_->available.notify_all();
  for (std::thread& thread : workers_->threads) {
    // The last owner can be a task on this very pool (a load finishing after the game let go of
    // its manager): that worker cannot wait for itself, and leaves once it sees the pool stopping.
    if (thread.get_id() == std::this_thread::get_id())
      thread.detach();
    else
      thread.join();
  }
  for (TaskContext* context : dropped) context->release();
}

usize TaskPool::thread_count() const { return workers_->threads.size(); }

namespace task_pool_detail {

Task<void> call_once(std::function<void()> f) {
  f();
  co_return;
}

}  // namespace task_pool_detail

void TaskPool::spawn_fn(std::function<void()> f) { spawn(task_pool_detail::call_once(std::move(f))); }

void TaskPool::spawn(Task<void> task) {
  auto handle = task.release();
  if (!handle) return;
  auto* context = new task_pool_detail::PoolContext(shared_, handle);
  handle.promise().context = context;
  context->set_resume_point(handle);
  // The context's first reference is the queue entry's.
  if (!shared_->push(context)) context->release();
}

namespace task_pool_detail {

// Held by the caller and each helper: a helper that starts late still finds it alive, and claims
// nothing.
struct PoolJobs {
  PoolJobs(usize count, FunctionRef<void(usize)> job) : count(count), job(job) {}
  const usize count;
  const FunctionRef<void(usize)> job;
  std::atomic<usize> next{0};
  std::atomic<usize> finished{0};
  std::mutex mutex;
  std::condition_variable all_done;

  void work() {
    for (;;) {
      const usize claimed = next.fetch_add(1, std::memory_order_relaxed);
      if (claimed >= count) return;
      run(claimed);
    }
  }

  void run(usize claimed) {
    job(claimed);
    if (finished.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
      const std::lock_guard lock(mutex);
      all_done.notify_all();
    }
  }
};

}  // namespace task_pool_detail

void run_pool_jobs(TaskPool* pool, usize count, FunctionRef<void(usize)> job, usize max_helpers) {
  const usize helpers = pool == nullptr || count < 2 ? 0 : std::min({pool->thread_count(), count - 1, max_helpers});
  if (helpers == 0) {
    for (usize i = 0; i < count; ++i) job(i);
    return;
  }
  const auto shared = std::make_shared<task_pool_detail::PoolJobs>(count, job);
  // The first job is the caller's before any helper can take it: a helper may be slow to get a
  // core on a busy machine, and the first job is often the largest.
  shared->next.store(1, std::memory_order_relaxed);
  for (usize i = 0; i < helpers; ++i) pool->spawn_fn([shared] { shared->work(); });
  shared->run(0);
  shared->work();
  std::unique_lock lock(shared->mutex);
  shared->all_done.wait(lock, [&] { return shared->finished.load(std::memory_order_acquire) == count; });
}

}  // namespace torvu
