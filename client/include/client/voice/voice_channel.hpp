#pragma once

// A bounded single-producer, single-consumer channel without locks: the only link between the
// main thread and a capture or audio thread. Either end can go away; the other end then sees the
// channel as disconnected. Neither side ever blocks.
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "game/scalars.hpp"

namespace varlen::client {

enum class SendResult : game::u8 { Accepted, Full, Disconnected };

template <class T>
class BoundedChannel {
 public:
  explicit BoundedChannel(game::usize capacity) : slots_(capacity + 1) {}

  // Producer side.
  SendResult send(T value) {
    if (!receiver_alive_.load(std::memory_order_acquire)) return SendResult::Disconnected;
    const game::usize tail = tail_.load(std::memory_order_relaxed);
    const game::usize next = (tail + 1) % slots_.size();
    if (next == head_.load(std::memory_order_acquire)) return SendResult::Full;
    slots_[tail] = std::move(value);
    tail_.store(next, std::memory_order_release);
    return SendResult::Accepted;
  }
  // Consumer side.
  std::optional<T> recv() {
    const game::usize head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return std::nullopt;
    std::optional<T> value(std::move(slots_[head]));
    head_.store((head + 1) % slots_.size(), std::memory_order_release);
    return value;
  }
  // Producer side: how many sends will be accepted at least (the consumer can only free more).
  game::usize room() const {
    const game::usize queued =
        (tail_.load(std::memory_order_relaxed) + slots_.size() - head_.load(std::memory_order_acquire)) %
        slots_.size();
    return capacity() - queued;
  }
  void close_receiver() { receiver_alive_.store(false, std::memory_order_release); }
  void close_sender() { sender_alive_.store(false, std::memory_order_release); }
  bool receiver_alive() const { return receiver_alive_.load(std::memory_order_acquire); }
  bool sender_alive() const { return sender_alive_.load(std::memory_order_acquire); }
  game::usize capacity() const { return slots_.size() - 1; }

 private:
  std::vector<T> slots_;
  alignas(64) std::atomic<game::usize> head_{0};
  alignas(64) std::atomic<game::usize> tail_{0};
  std::atomic<bool> receiver_alive_{true};
  std::atomic<bool> sender_alive_{true};
};

// The sending end: dropping it tells the receiver no more values come.
template <class T>
class ChannelSender {
 public:
  ChannelSender() = default;
  explicit ChannelSender(std::shared_ptr<BoundedChannel<T>> channel) : channel_(std::move(channel)) {}
  ChannelSender(ChannelSender&&) noexcept = default;
  ChannelSender& operator=(ChannelSender&& other) noexcept {
    if (this != &other) {
      release();
      channel_ = std::move(other.channel_);
    }
    return *this;
  }
  ~ChannelSender() { release(); }

  SendResult send(T value) { return channel_ ? channel_->send(std::move(value)) : SendResult::Disconnected; }
  bool connected() const { return channel_ && channel_->receiver_alive(); }
  game::usize room() const { return channel_ ? channel_->room() : 0; }

 private:
  void release() {
    if (channel_) channel_->close_sender();
    channel_.reset();
  }
  std::shared_ptr<BoundedChannel<T>> channel_;
};

// The receiving end: dropping it tells the sender its values are no longer wanted.
template <class T>
class ChannelReceiver {
 public:
  ChannelReceiver() = default;
  explicit ChannelReceiver(std::shared_ptr<BoundedChannel<T>> channel) : channel_(std::move(channel)) {}
  ChannelReceiver(ChannelReceiver&&) noexcept = default;
  ChannelReceiver& operator=(ChannelReceiver&& other) noexcept {
    if (this != &other) {
      release();
      channel_ = std::move(other.channel_);
    }
    return *this;
  }
  ~ChannelReceiver() { release(); }

  std::optional<T> recv() { return channel_ ? channel_->recv() : std::nullopt; }
  // Drops every waiting value.
  void drain() {
    while (recv()) {
    }
  }

 private:
  void release() {
    if (channel_) channel_->close_receiver();
    channel_.reset();
  }
  std::shared_ptr<BoundedChannel<T>> channel_;
};

template <class T>
struct ChannelPair {
  ChannelSender<T> sender;
  ChannelReceiver<T> receiver;
};

template <class T>
ChannelPair<T> bounded_channel(game::usize capacity) {
  auto channel = std::make_shared<BoundedChannel<T>>(capacity);
  return {ChannelSender<T>(channel), ChannelReceiver<T>(channel)};
}

}  // namespace varlen::client
