#pragma once

// Resource events and the broadcaster that tells every subscriber of them. A subscriber keeps
// the receiving end of an unbounded channel and gives the sending end to the broadcaster;
// dropping the receiver unsubscribes it at the next broadcast.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "torvu-core/pool/pool.hpp"
#include "torvu-core/visitor/visit_shared.hpp"
#include "torvu-resource/untyped_resource.hpp"

namespace torvu {

struct ResourceEvent {
  enum class Kind : u8 {
    Loaded,    // a first load ended successfully
    Reloaded,  // a reload ended successfully
    Added,     // the manager created and recorded a resource
    Removed,   // an unused resource was dropped; `path` is its registered path
  };

  Kind kind = Kind::Added;
  UntypedResource resource;    // Loaded, Reloaded, Added
  std::filesystem::path path;  // Removed

  static ResourceEvent loaded(UntypedResource r) { return {Kind::Loaded, std::move(r), {}}; }
  static ResourceEvent reloaded(UntypedResource r) { return {Kind::Reloaded, std::move(r), {}}; }
  static ResourceEvent added(UntypedResource r) { return {Kind::Added, std::move(r), {}}; }
  static ResourceEvent removed(std::filesystem::path p) { return {Kind::Removed, UntypedResource(), std::move(p)}; }
};

namespace event_detail {
struct ChannelState {
  std::mutex mutex;
  std::condition_variable available;
  std::deque<ResourceEvent> queue;
  bool receiver_alive = true;
};
}  // namespace event_detail

// Sending end of an unbounded channel of events; copies send into the same channel.
class ResourceEventSender {
 public:
  explicit ResourceEventSender(std::shared_ptr<event_detail::ChannelState> state) : state_(std::move(state)) {}
  // Never waits; gives the event back when the receiver is gone.
  std::expected<void, ResourceEvent> send(ResourceEvent event) const;

 private:
  std::shared_ptr<event_detail::ChannelState> state_;
};

class ResourceEventReceiver {
 public:
  explicit ResourceEventReceiver(std::shared_ptr<event_detail::ChannelState> state) : state_(std::move(state)) {}
  ResourceEventReceiver(ResourceEventReceiver&&) noexcept = default;
  ResourceEventReceiver& operator=(ResourceEventReceiver&&) noexcept = default;
  ~ResourceEventReceiver();

  std::optional<ResourceEvent> try_recv();
  // Waits up to `timeout` for an event.
  std::optional<ResourceEvent> recv_timeout(std::chrono::milliseconds timeout);
  usize pending() const;

 private:
  std::shared_ptr<event_detail::ChannelState> state_;
};

std::pair<ResourceEventSender, ResourceEventReceiver> resource_event_channel();

// Copies share the subscribers. Each broadcast sends every subscriber its own copy, in slot
// order, under the broadcaster's lock, which keeps the order of events the same for everyone.
class ResourceEventBroadcaster {
 public:
  ResourceEventBroadcaster();

  Handle<ResourceEventSender> add(ResourceEventSender sender) const;
  // A subscriber whose receiver is gone is removed; its slot is reused by the next `add`.
  void broadcast(ResourceEvent event) const;
  usize subscriber_count() const;
  // Copies of one broadcaster reach the same subscribers.
  friend bool operator==(const ResourceEventBroadcaster&, const ResourceEventBroadcaster&) = default;

 private:
  std::shared_ptr<Locked<Pool<ResourceEventSender>>> senders_;
};

}  // namespace torvu
