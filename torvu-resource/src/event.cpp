#include "torvu-resource/event.hpp"

#include <deque>
#include <mutex>

namespace torvu {

std::expected<void, ResourceEvent> ResourceEventSender::send(ResourceEvent event) const {
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->receiver_alive) return std::unexpected(std::move(event));
    state_->queue.push_back(std::move(event));
  }
  state_->available.notify_one();
  return {};
}

ResourceEventReceiver::~ResourceEventReceiver() {
  if (!state_) return;
  std::deque<ResourceEvent> dropped;
  std::lock_guard lock(state_->mutex);
  state_->receiver_alive = false;
  dropped.swap(state_->queue);
}

std::optional<ResourceEvent> ResourceEventReceiver::try_recv() {
  std::lock_guard lock(state_->mutex);
  if (state_->queue.empty()) return std::nullopt;
  ResourceEvent event = std::move(state_->queue.front());
  state_->queue.pop_front();
  return event;
}

std::optional<ResourceEvent> ResourceEventReceiver::recv_timeout(std::chrono::milliseconds timeout) {
  std::unique_lock lock(state_->mutex);
  if (!state_->available.wait_for(lock, timeout, [&] { return !state_->queue.empty(); })) return std::nullopt;
  ResourceEvent event = std::move(state_->queue.front());
  state_->queue.pop_front();
  return event;
}

usize ResourceEventReceiver::pending() const {
  std::lock_guard lock(state_->mutex);
  return state_->queue.size();
}

std::pair<ResourceEventSender, ResourceEventReceiver> resource_event_channel() {
  auto state = std::make_shared<event_detail::ChannelState>();
  return {ResourceEventSender(state), ResourceEventReceiver(state)};
}

ResourceEventBroadcaster::ResourceEventBroadcaster()
    : senders_(std::make_shared<Locked<Pool<ResourceEventSender>>>()) {}

Handle<ResourceEventSender> ResourceEventBroadcaster::add(ResourceEventSender sender) const {
  return senders_->lock()->spawn(std::move(sender));
}

void ResourceEventBroadcaster::broadcast(ResourceEvent event) const {
  auto senders = senders_->lock();
  senders->retain([&](const ResourceEventSender& sender) {
    ResourceEvent copy{event.kind, event.resource, event.path};
    return sender.send(std::move(copy)).has_value();
  });
}

usize ResourceEventBroadcaster::subscriber_count() const { return senders_->lock()->alive_count(); }

}  // namespace torvu
