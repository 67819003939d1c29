/*
 * Gives UI messages their copy, reply, comparison and debug text. The payload sits behind a
 * unique_ptr, so a copy or a reply clones it through clone_box instead of sharing the pointer.
 */
#include "torvu-ui/message.hpp"

#include <fmt/format.h>

namespace torvu {

UiMessage::UiMessage(std::unique_ptr<MessageData> data, Handle<UiNode> destination, MessageDirection direction)
    : data_(std::move(data)), destination_(destination), direction_(direction) {}

// A copy goes back to FullCycle whatever the source had, so a SyncOnly message does not stay
// SyncOnly when copied or assigned.
UiMessage::UiMessage(const UiMessage& other)
    : data_(other.data_->clone_box()),
      destination_(other.destination_),
      flags_(other.flags_),
      handled_(other.handled_),
      direction_(other.direction_),
      routing_(other.routing_),
      delivery_(MessageDelivery::FullCycle) {}

UiMessage& UiMessage::operator=(const UiMessage& other) {
  if (this != &other) *this = UiMessage(other);
  return *this;
}

// A SyncOnly message gets no reply, and neither does one already FromWidget, so a reply cannot
// produce another reply.
std::optional<UiMessage> UiMessage::response() const {
  if (delivery_ == MessageDelivery::SyncOnly || direction_ == MessageDirection::FromWidget) return std::nullopt;
  UiMessage answer(data_->clone_box(), destination_, MessageDirection::FromWidget);
  answer.flags_ = flags_;
  answer.handled_ = handled_;
  answer.routing_ = routing_;
  answer.delivery_ = delivery_;
  return answer;
}

// The delivery mode is left out, so it alone never makes two messages differ.
bool operator==(const UiMessage& a, const UiMessage& b) {
  return a.handled_ == b.handled_ && a.data_->compare(*b.data_) && a.destination_ == b.destination_ &&
         a.routing_ == b.routing_ && a.direction_ == b.direction_ && a.flags_ == b.flags_;
}

std::string UiMessage::debug(bool) const {
  std::string out = fmt::format("UiMessage({}:({})", direction_ == MessageDirection::ToWidget ? "To" : "From",
                                destination_);
  if (handled_) out += ",handled";
  if (flags_ != 0) out += fmt::format(",flags:{}", flags_);
  out += delivery_ == MessageDelivery::SyncOnly ? ",sync only" : ",full cycle";
  out += "):";
  out += data_->fmt();
  return out;
}

}  // namespace torvu
