#pragma once

// Asynchronous work of the engine: lazy coroutine tasks and the executors that drive them.
//
//  - `Task<T>`: an owned coroutine that does nothing until it is driven. A task awaits another
//    task with `co_await std::move(task)` (the awaited task runs inline, on the same thread).
//  - `Waker`: the handle by which something a task waits for reschedules it. Two wakers are
//    equal when they wake the same task, so a waiter list can refuse duplicates.
//  - `poll_fn`: the bridge from a poll-style source (a resource that is still loading, a
//    channel) to a task: the source answers a value, or keeps the waker and answers none.
//  - `TaskPool`: a fixed set of threads that run spawned tasks (the task executor).
//  - `block_on`: drives one task to its end on the calling thread (the blocking executor).
//
// Waiting never blocks a pool thread: a task whose source is not ready suspends, its thread
// goes on with other tasks, and the waker queues the task again when the source is ready. So
// a task that waits for work queued behind it on the same pool (a model waiting for its
// textures on a one-thread pool) cannot deadlock. Never call `block_on` from a pool thread.
//
// A task is resumed by one thread at a time: a wake that arrives while the task runs is
// remembered and the task is queued again once it has suspended.
//
// The threads, the queue and the blocking executor's wake-up live in the source: nearly every
// unit reads this header, and <thread> and <condition_variable> bring stop tokens and semaphores.
#include <atomic>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "torvu-core/types.hpp"

namespace torvu {

class TaskContext;

namespace task_detail {

// Memory for task frames and contexts. A block freed on another thread than the one that made
// it goes back to its maker without a lock, so the workers that end tasks do not queue on the
// heap of the thread that spawns them.
void* allocate_block(usize size);
void free_block(void* block) noexcept;
// Blocks taken from malloc and not yet given back to it, on every thread.
usize live_task_blocks();

}  // namespace task_detail

// Reschedules one task. A pair of an operation table and a data word, like a fat pointer;
// copies share the task.
class Waker {
 public:
  struct VTable {
    void (*clone)(const void* data);  // one more reference
    void (*wake)(const void* data);   // wakes, keeps the reference
    void (*drop)(const void* data);   // releases one reference
  };

  Waker() = default;
  // Adopts one reference to `data`.
  Waker(const VTable* vtable, const void* data) : vtable_(vtable), data_(data) {}
  Waker(const Waker& other) : vtable_(other.vtable_), data_(other.data_) {
    if (vtable_) vtable_->clone(data_);
  }
  Waker(Waker&& other) noexcept
      : vtable_(std::exchange(other.vtable_, nullptr)), data_(std::exchange(other.data_, nullptr)) {}
  Waker& operator=(Waker other) noexcept {
    std::swap(vtable_, other.vtable_);
    std::swap(data_, other.data_);
    return *this;
  }
  ~Waker() {
    if (vtable_) vtable_->drop(data_);
  }

  bool is_empty() const { return vtable_ == nullptr; }
  void wake_by_ref() const {
    if (vtable_) vtable_->wake(data_);
  }
  // Wakes and releases this waker's reference.
  void wake() && {
    Waker consumed = std::move(*this);
    consumed.wake_by_ref();
  }

  const VTable* vtable() const { return vtable_; }
  const void* data() const { return data_; }
  friend bool operator==(const Waker& a, const Waker& b) { return a.vtable_ == b.vtable_ && a.data_ == b.data_; }

 private:
  const VTable* vtable_ = nullptr;
  const void* data_ = nullptr;
};

// The executor's side of one running top-level task: where to resume it and how to queue it.
// Reference-counted: the executor and every waker of the task hold a reference.
class TaskContext {
 public:
  static void* operator new(std::size_t size) { return task_detail::allocate_block(size); }
  static void operator delete(void* context) noexcept { task_detail::free_block(context); }

  TaskContext(const TaskContext&) = delete;
  TaskContext& operator=(const TaskContext&) = delete;

  Waker waker();
  void wake();
  // Resumes the task once; only the executor calls this, for a queued task.
  void run();

  // Set by a suspending awaiter: the innermost coroutine, resumed by the next run.
  void set_resume_point(std::coroutine_handle<> handle) { resume_point_ = handle; }
  // Called from the top-level coroutine's final suspension.
  void finished(std::exception_ptr exception) {
    done_ = true;
    exception_ = std::move(exception);
  }
  bool is_done() const { return done_; }

  void add_ref() { refs_.fetch_add(1, std::memory_order_relaxed); }
  void release() {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

 protected:
  TaskContext() = default;
  virtual ~TaskContext() = default;
  // Queues the task for a run.
  virtual void schedule() = 0;
  virtual void on_done() {}

  std::exception_ptr exception_;

 private:
  enum State : u8 { Idle, Scheduled, Running, Notified, Done };

  std::atomic<usize> refs_{1};
  std::atomic<u8> state_{Scheduled};
  std::coroutine_handle<> resume_point_;
  bool done_ = false;
};

template <class T = void>
class Task;

namespace task_detail {

[[noreturn]] void panic_no_executor();

struct PromiseBase {
  std::coroutine_handle<> continuation;
  TaskContext* context = nullptr;
  std::exception_ptr exception;

  static void* operator new(std::size_t size) { return allocate_block(size); }
  static void operator delete(void* frame) noexcept { free_block(frame); }

  std::suspend_always initial_suspend() noexcept { return {}; }

  // An awaited task and its awaiter race to this flag: whoever comes second resumes the
  // awaiter, so a task that ends before its awaiter has suspended returns to it by plain
  // return instead of a nested resume (no stack growth when awaiting many quick tasks, even
  // where the compiler does not turn symmetric transfer into a tail call).
  std::atomic<bool> awaiter_or_end_arrived{false};

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> handle) noexcept {
      PromiseBase& promise = handle.promise();
      if (promise.continuation) {
        if (promise.awaiter_or_end_arrived.exchange(true, std::memory_order_acq_rel)) return promise.continuation;
        return std::noop_coroutine();
      }
      if (promise.context) promise.context->finished(promise.exception);
      return std::noop_coroutine();
    }
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void unhandled_exception() noexcept { exception = std::current_exception(); }

  void rethrow_if_failed() {
    if (exception) std::rethrow_exception(std::exchange(exception, nullptr));
  }
};

template <class T>
struct Promise : PromiseBase {
  std::optional<T> value;

  Task<T> get_return_object() noexcept;
  template <class U>
  void return_value(U&& result) {
    value.emplace(std::forward<U>(result));
  }
  T take() {
    rethrow_if_failed();
    return std::move(*value);
  }
};

template <>
struct Promise<void> : PromiseBase {
  Task<void> get_return_object() noexcept;
  void return_void() noexcept {}
  void take() { rethrow_if_failed(); }
};

}  // namespace task_detail

template <class T>
class [[nodiscard]] Task {
 public:
  using promise_type = task_detail::Promise<T>;
  using Handle = std::coroutine_handle<promise_type>;
  using value_type = T;

  Task() = default;
  explicit Task(Handle handle) : handle_(handle) {}
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { reset(); }

  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return handle_ && handle_.done(); }
  Handle handle() const { return handle_; }
  Handle release() { return std::exchange(handle_, {}); }

  // The result of a finished task (rethrows what escaped it).
  T take_result() { return handle_.promise().take(); }

  struct Awaiter {
    Handle handle;
    bool await_ready() const noexcept { return !handle || handle.done(); }
    // Runs the awaited task inline; stays suspended only when it did not end in that run.
    template <class P>
    bool await_suspend(std::coroutine_handle<P> parent) noexcept {
      handle.promise().context = parent.promise().context;
      handle.promise().continuation = parent;
      handle.resume();
      return !handle.promise().awaiter_or_end_arrived.exchange(true, std::memory_order_acq_rel);
    }
    T await_resume() { return handle.promise().take(); }
  };
  Awaiter operator co_await() && noexcept { return Awaiter{handle_}; }
  Awaiter operator co_await() & noexcept { return Awaiter{handle_}; }

 private:
  void reset() {
    if (handle_) std::exchange(handle_, {}).destroy();
  }

  Handle handle_;
};

namespace task_detail {

template <class T>
Task<T> Promise<T>::get_return_object() noexcept {
  return Task<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}
inline Task<void> Promise<void>::get_return_object() noexcept {
  return Task<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}

template <class R>
using PollFunction = std::function<std::optional<R>(const Waker&)>;

template <class R>
struct PollOnce {
  PollFunction<R>& poll;
  std::optional<R> result;

  bool await_ready() noexcept { return false; }
  template <class P>
  bool await_suspend(std::coroutine_handle<P> handle) {
    TaskContext* context = handle.promise().context;
    if (context == nullptr) panic_no_executor();
    context->set_resume_point(handle);
    std::optional<R> answer = poll(context->waker());
    if (!answer) return true;  // the waker is registered; `this` may be resumed at any moment
    result = std::move(answer);
    return false;
  }
  std::optional<R> await_resume() { return std::move(result); }
};

}  // namespace task_detail

// A task that polls `poll(const Waker&) -> std::optional<R>` until it answers a value. A poll
// that answers none must have arranged for the waker to be woken when polling again is useful;
// a wake that comes too early only costs another poll.
// (Type-erased: a coroutine frame holding a lambda would carry a type without linkage.)
template <class R>
Task<R> poll_fn(task_detail::PollFunction<R> poll) {
  for (;;) {
    std::optional<R> answer = co_await task_detail::PollOnce<R>{poll, std::nullopt};
    if (answer) co_return std::move(*answer);
  }
}

// A task that is ready at once with `value` (for interfaces whose implementation has nothing
// to wait for).
template <class T>
Task<std::decay_t<T>> ready_task(T value) {
  co_return std::move(value);
}

// A fixed set of worker threads that run spawned tasks; a suspended task leaves its thread
// free. Dropping the pool stops the threads after their current run; tasks still queued or
// suspended are dropped with their last waker.
class TaskPool {
 public:
  // `threads` workers; 0 means one per hardware thread.
  explicit TaskPool(usize threads = 0);
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  usize thread_count() const;

  // Runs `task` on one of the threads, after the tasks queued before it.
  void spawn(Task<void> task);
  // Runs a plain function as a task.
  void spawn_fn(std::function<void()> f);

  struct Shared;
  struct Workers;

 private:
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<Workers> workers_;
};

namespace task_detail {

// The blocking executor's context (one reference, the caller's): the calling thread sleeps
// until a waker fires.
TaskContext* new_blocking_context();
// Sleeps until the task of a blocking context is queued again.
void wait_scheduled(TaskContext& blocking);

}  // namespace task_detail

// Drives `task` to its end on the calling thread and gives its result; the thread sleeps
// while the task waits. Whatever escaped the task is rethrown here.
template <class T>
T block_on(Task<T> task) {
  TaskContext* context = task_detail::new_blocking_context();
  auto handle = task.handle();
  handle.promise().context = context;
  context->set_resume_point(handle);
  for (;;) {
    context->run();
    if (context->is_done()) break;
    task_detail::wait_scheduled(*context);
  }
  context->release();
  return task.take_result();
}

}  // namespace torvu
