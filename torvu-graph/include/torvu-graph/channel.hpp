#pragma once

// An unbounded multi-producer, single-consumer queue: the node-message, script-message and
// graph-event channels of a scene graph. Senders may be copied and used from any thread; a send
// fails (and hands the value back) once the receiving end is gone, so a node that outlives its
// graph never queues into nothing.
#include <sched.h>

#include <atomic>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "torvu-core/types.hpp"

namespace torvu {

template <class T>
struct SendError {
  T value;  // the value that could not be delivered

  std::string to_string() const { return "sending on a closed channel"; }
};

namespace channel_detail {
// Guards the queue's short critical sections. Uncontended it is one exchange and one store,
// where a mutex costs two library calls: nodes send a message for every transform they change.
// A contended lock spins briefly, then gives the core away so that a preempted holder can finish.
class QueueLock {
 public:
  void lock() noexcept {
    while (locked_.exchange(true, std::memory_order_acquire)) wait_until_free();
  }
  void unlock() noexcept { locked_.store(false, std::memory_order_release); }

 private:
  void wait_until_free() const noexcept {
    for (int spin = 0; locked_.load(std::memory_order_relaxed); ++spin) {
      if (spin < 128) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
      } else {
        sched_yield();
      }
    }
  }

  std::atomic<bool> locked_{false};
};

// Values live in a vector read from `head`: once drained it is cleared, keeping its capacity, so
// a channel that is emptied every frame stops allocating after its first busy frame.
template <class T>
struct State {
  QueueLock guard;
  std::vector<T> queue;
  usize head = 0;
  bool receiver_alive = true;

  usize size() const { return queue.size() - head; }
  void clear() {
    queue.clear();
    head = 0;
  }
};
}  // namespace channel_detail

template <class T>
class Receiver;

template <class T>
class Sender {
 public:
  std::expected<void, SendError<T>> send(T value) const {
    std::lock_guard lock(state_->guard);
    if (!state_->receiver_alive) return std::unexpected(SendError<T>{std::move(value)});
    state_->queue.push_back(std::move(value));
    return {};
  }

  // Whether both senders feed the same receiver.
  bool same_channel(const Sender& other) const { return state_ == other.state_; }

  std::string debug(bool = false) const { return "Sender { .. }"; }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel();
  explicit Sender(std::shared_ptr<channel_detail::State<T>> state) : state_(std::move(state)) {}

  std::shared_ptr<channel_detail::State<T>> state_;
};

template <class T>
class Receiver {
 public:
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { close(); }

  // The oldest queued value, without waiting.
  std::optional<T> try_recv() {
    std::lock_guard lock(state_->guard);
    auto& state = *state_;
    if (state.size() == 0) return std::nullopt;
    T value = std::move(state.queue[state.head++]);
    if (state.head == state.queue.size()) {
      state.clear();
    } else if (state.head >= 64 && state.head * 2 >= state.queue.size()) {
      // A receiver that never quite drains must not keep its read prefix for ever.
      state.queue.erase(state.queue.begin(), state.queue.begin() + static_cast<std::ptrdiff_t>(state.head));
      state.head = 0;
    }
    return value;
  }

  // Moves everything queued so far to the back of `out`; false when nothing was queued. One
  // lock per batch instead of one per value; an empty `out` trades buffers with the channel, so
  // a caller that clears `out` after each batch keeps both capacities.
  bool try_recv_all(std::vector<T>& out) {
    std::lock_guard lock(state_->guard);
    auto& state = *state_;
    if (state.size() == 0) return false;
    if (out.empty() && state.head == 0) {
      out.swap(state.queue);
    } else {
      for (usize i = state.head; i < state.queue.size(); ++i) out.push_back(std::move(state.queue[i]));
    }
    state.clear();
    return true;
  }

  usize pending() const {
    std::lock_guard lock(state_->guard);
    return state_->size();
  }

  std::string debug(bool = false) const { return "Receiver { .. }"; }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel();
  explicit Receiver(std::shared_ptr<channel_detail::State<T>> state) : state_(std::move(state)) {}

  void close() {
    if (!state_) return;
    std::vector<T> dropped;
    {
      std::lock_guard lock(state_->guard);
      state_->receiver_alive = false;
      dropped.swap(state_->queue);
      state_->head = 0;
    }
    state_.reset();
  }

  std::shared_ptr<channel_detail::State<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto state = std::make_shared<channel_detail::State<T>>();
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace torvu
