#pragma once

// UI messages: a typed payload, the widget it concerns and the routing bytes. Widgets and the
// application never call each other; they queue messages on a user interface's channel.
//
// A payload type T is plain data that offers `operator==` (IEEE for floats), `std::string
// debug() const` and, when some of its variants need an up-to-date layout first,
// `bool need_perform_layout() const`. `MessagePayload<T>` is the one implementation of the
// payload interface; no payload type writes it by hand.
#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "torvu-core/pool/handle.hpp"
#include "torvu-core/reflect/type_id.hpp"
#include "torvu-core/types.hpp"

namespace torvu {

class UiNode;

enum class MessageDirection : u8 { ToWidget = 0, FromWidget = 1 };
enum class MessageRouting : u8 { Bubble = 0, DestinationOnly = 1 };
enum class MessageDelivery : u8 { FullCycle = 0, SyncOnly = 1 };

class MessageData {
 public:
  virtual ~MessageData() = default;
  // The payload's text form: its variant name and fields.
  virtual std::string fmt() const = 0;
  TypeId type_id() const { return type_; }
  // The payload's address; read `type_id` before casting it.
  virtual const void* as_any() const = 0;
  // Same concrete type and equal value.
  virtual bool compare(const MessageData& other) const = 0;
  virtual std::unique_ptr<MessageData> clone_box() const = 0;
  // Whether handling the payload needs an up-to-date layout first.
  bool need_perform_layout() const { return need_perform_layout_; }

 protected:
  // What every payload type would answer alike is kept here, read without a call: the type is
  // asked by each widget a message is routed past.
  MessageData(TypeId type, bool need_perform_layout) : type_(type), need_perform_layout_(need_perform_layout) {}

 private:
  TypeId type_;
  bool need_perform_layout_;
};

template <class T>
concept MessagePayloadType = std::copy_constructible<T> && std::equality_comparable<T> && requires(const T& v) {
  { v.debug() } -> std::convertible_to<std::string>;
};

template <MessagePayloadType T>
class MessagePayload final : public MessageData {
 public:
  explicit MessagePayload(T value)
      : MessageData(TypeId::of<T>(), needs_layout(value)), value_(std::move(value)) {}

  const T& value() const { return value_; }

  std::string fmt() const override { return value_.debug(); }
  const void* as_any() const override { return &value_; }
  bool compare(const MessageData& other) const override {
    // Payloads of one type are all this class.
    return other.type_id() == TypeId::of<T>() && static_cast<const MessagePayload&>(other).value_ == value_;
  }
  // Owned as the interface straight away: a std::make_unique of each payload type would build
  // that type's own unique_ptr and its conversion in every unit that sends or copies it.
  std::unique_ptr<MessageData> clone_box() const override {
    return std::unique_ptr<MessageData>(new MessagePayload(value_));
  }

 private:
  static bool needs_layout(const T& value) {
    if constexpr (requires { { value.need_perform_layout() } -> std::convertible_to<bool>; }) {
      return value.need_perform_layout();
    } else {
      return false;
    }
  }

  T value_;
};

class UiMessage {
 public:
  template <MessagePayloadType T>
  UiMessage(Handle<UiNode> destination, T payload, MessageDirection direction = MessageDirection::ToWidget)
      : data_(new MessagePayload<T>(std::move(payload))),  // owned as the interface, as in clone_box
        destination_(destination),
        direction_(direction) {}
  UiMessage(std::unique_ptr<MessageData> data, Handle<UiNode> destination, MessageDirection direction);

  UiMessage(UiMessage&&) noexcept = default;
  UiMessage& operator=(UiMessage&&) noexcept = default;
  // The payload is cloned; a copy is always delivered full cycle.
  UiMessage(const UiMessage& other);
  UiMessage& operator=(const UiMessage& other);

  // ---- Builders ------------------------------------------------------------------------------
  template <MessagePayloadType T>
  static UiMessage to_widget(Handle<UiNode> destination, T payload) {
    return UiMessage(destination, std::move(payload), MessageDirection::ToWidget);
  }
  template <MessagePayloadType T>
  static UiMessage from_widget(Handle<UiNode> destination, T payload) {
    return UiMessage(destination, std::move(payload), MessageDirection::FromWidget);
  }
  UiMessage&& with_flags(u64 flags) && {
    flags_ = flags;
    return std::move(*this);
  }
  UiMessage&& with_handled(bool handled) && {
    handled_ = handled;
    return std::move(*this);
  }
  UiMessage&& with_routing(MessageRouting routing) && {
    routing_ = routing;
    return std::move(*this);
  }
  UiMessage&& with_delivery(MessageDelivery delivery) && {
    delivery_ = delivery;
    return std::move(*this);
  }
  UiMessage&& with_direction(MessageDirection direction) && {
    direction_ = direction;
    return std::move(*this);
  }

  // ---- Access --------------------------------------------------------------------------------
  // The payload as a T when its concrete type is T.
  template <class T>
  const T* data() const {
    if constexpr (!MessagePayloadType<std::remove_cv_t<T>>) {
      return nullptr;  // no payload is of such a type
    } else {
      if (data_->type_id() != TypeId::of<T>()) return nullptr;
      return &static_cast<const MessagePayload<std::remove_cv_t<T>>*>(data_.get())->value();
    }
  }
  const MessageData& payload() const { return *data_; }
  Handle<UiNode> destination() const { return destination_; }
  MessageDirection direction() const { return direction_; }
  MessageRouting routing() const { return routing_; }
  MessageDelivery delivery() const { return delivery_; }
  u64 flags() const { return flags_; }
  void set_flags(u64 flags) { flags_ = flags; }
  // Handlers get the message read-only and still mark it.
  bool handled() const { return handled_; }
  void set_handled(bool handled) const { handled_ = handled; }
  // A request addressed to `widget`.
  bool is_for(Handle<UiNode> widget) const {
    return destination_ == widget && direction_ == MessageDirection::ToWidget;
  }
  // A report made by `widget`.
  bool is_from(Handle<UiNode> widget) const {
    return destination_ == widget && direction_ == MessageDirection::FromWidget;
  }

  // The answer to this request with the same payload, or none for a report or a sync-only request.
  std::optional<UiMessage> response() const;

  // handled, payloads, destination, routing, direction and flags; delivery takes no part.
  friend bool operator==(const UiMessage& a, const UiMessage& b);

  // "UiMessage(To:(3:1),flags:4,full cycle):Width(10.0)"
  std::string debug(bool alternate = false) const;

 private:
  std::unique_ptr<MessageData> data_;
  Handle<UiNode> destination_;
  u64 flags_ = 0;
  mutable bool handled_ = false;
  MessageDirection direction_ = MessageDirection::ToWidget;
  MessageRouting routing_ = MessageRouting::Bubble;
  MessageDelivery delivery_ = MessageDelivery::FullCycle;
};

}  // namespace torvu
