#pragma once

// An unbounded multi-producer channel from the updater's worker threads to the main thread. The
// receiving end owns the queue; a sender only watches it, so a message sent after every receiver
// is gone is dropped, and a worker whose check was abandoned cannot keep its queue alive. Copies of
// a receiver share one queue: each message reaches whichever copy drains first.
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace varlen::client::updater {

template <class T>
class ChannelReceiver;

template <class T>
class ChannelSender {
 public:
  ChannelSender() = default;

  // False when no receiver is left (the message is dropped).
  bool send(T value) const {
    std::shared_ptr<State> state = state_.lock();
    if (!state) return false;
    std::lock_guard lock(state->mutex);
    state->queue.push_back(std::move(value));
    return true;
  }

 private:
  struct State {
    std::mutex mutex;
    std::deque<T> queue;
  };
  template <class U>
  friend std::pair<ChannelSender<U>, ChannelReceiver<U>> make_channel();
  friend class ChannelReceiver<T>;

  explicit ChannelSender(std::weak_ptr<State> state) : state_(std::move(state)) {}
  std::weak_ptr<State> state_;
};

template <class T>
class ChannelReceiver {
 public:
  // The oldest waiting message, without blocking.
  std::optional<T> try_recv() const {
    std::lock_guard lock(state_->mutex);
    if (state_->queue.empty()) return std::nullopt;
    std::optional<T> value(std::move(state_->queue.front()));
    state_->queue.pop_front();
    return value;
  }

 private:
  using State = typename ChannelSender<T>::State;
  template <class U>
  friend std::pair<ChannelSender<U>, ChannelReceiver<U>> make_channel();

  explicit ChannelReceiver(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

template <class T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> make_channel() {
  auto state = std::make_shared<typename ChannelSender<T>::State>();
  return {ChannelSender<T>(state), ChannelReceiver<T>(state)};
}

}  // namespace varlen::client::updater
