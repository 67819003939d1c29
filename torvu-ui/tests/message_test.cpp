/*
 * Pins down the contract of UiMessage and its type-erased payload: equality, copying, responses,
 * text form, sending order, layout flag and cloning. Most tests build a request with width() and
 * alter it through the with_ setters, so each expectation isolates one property. OtherPayload
 * stands beside WidgetMessage as a second payload type wherever type identity matters. One test
 * goes through a live UserInterface and compares the polled messages by their debug text, which
 * makes the exact strings part of the contract.
 */
#include "torvu-ui/message.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/widget_message.hpp"

namespace torvu {
namespace {

// Has no fields, so two instances are always equal and any inequality against another payload must
// come from the type.
struct OtherPayload {
  friend bool operator==(const OtherPayload&, const OtherPayload&) = default;
  std::string debug() const { return "OtherPayload"; }
};

// Shows up as 3:1 in the debug strings below, so changing it breaks the text expectations.
const Handle<UiNode> kTarget(3, 1);

UiMessage width(f32 value) { return UiMessage::to_widget(kTarget, WidgetMessage(WidgetMessage::Width{value})); }

TEST(UiMessage, EqualityIgnoresDeliveryButNotDirectionFlagsOrPayloadType) {
  const UiMessage request = width(10.0f);
  // Delivery is left out of equality: a sync-only request equals its full-cycle twin.
  EXPECT_EQ(request, UiMessage(width(10.0f)).with_delivery(MessageDelivery::SyncOnly));
  EXPECT_NE(request, UiMessage(width(10.0f)).with_direction(MessageDirection::FromWidget));
  EXPECT_NE(request, UiMessage(width(10.0f)).with_flags(1));
  EXPECT_NE(request, UiMessage(width(10.0f)).with_handled(true));
  EXPECT_NE(request, width(11.0f));
  // Two field-less variants of different payload types never compare equal.
  EXPECT_NE(UiMessage::to_widget(kTarget, WidgetMessage(WidgetMessage::Focus{})),
            UiMessage::to_widget(kTarget, OtherPayload{}));
  // Payload values are compared as floats, and NaN differs from itself, so even the same message
  // object is unequal to itself.
  const UiMessage nan = width(std::nanf(""));
  EXPECT_NE(nan, nan);
}

// Copying keeps flags and payload but resets delivery to full cycle, so a sync-only mark does not
// spread to copies.
TEST(UiMessage, CopyIsFullCycleAndTypedAccessChecksTheType) {
  const UiMessage sync = UiMessage(width(5.0f)).with_delivery(MessageDelivery::SyncOnly).with_flags(7);
  const UiMessage copy = sync;
  EXPECT_EQ(copy.delivery(), MessageDelivery::FullCycle);
  EXPECT_EQ(copy.flags(), 7u);
  ASSERT_NE(copy.data<WidgetMessage>(), nullptr);
  EXPECT_EQ(copy.data<WidgetMessage>()->as<WidgetMessage::Width>()->value, 5.0f);
  EXPECT_EQ(copy.data<OtherPayload>(), nullptr);
}

// The answer flips the direction and carries over destination, flags, handled state and routing. A
// sync-only request, or a message already coming from a widget, yields an empty optional.
TEST(UiMessage, ResponseIsAFromWidgetCopyOfAFullCycleRequestOnly) {
  const UiMessage request = UiMessage(width(2.0f)).with_flags(4).with_handled(true).with_routing(MessageRouting::DestinationOnly);
  const std::optional<UiMessage> answer = request.response();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->direction(), MessageDirection::FromWidget);
  EXPECT_EQ(answer->destination(), kTarget);
  EXPECT_EQ(answer->flags(), 4u);
  EXPECT_TRUE(answer->handled());
  EXPECT_EQ(answer->routing(), MessageRouting::DestinationOnly);
  EXPECT_FALSE(UiMessage(width(2.0f)).with_delivery(MessageDelivery::SyncOnly).response());
  EXPECT_FALSE(UiMessage(width(2.0f)).with_direction(MessageDirection::FromWidget).response());
}

// Handled and flags appear only when set, in a fixed order before the delivery. Whole floats keep
// one decimal, so 10 prints as 10.0.
TEST(UiMessage, TextForm) {
  EXPECT_EQ(width(10.0f).debug(), "UiMessage(To:(3:1),full cycle):Width(10.0)");
  EXPECT_EQ(UiMessage(width(1.5f)).with_handled(true).with_flags(9).with_delivery(MessageDelivery::SyncOnly).debug(),
            "UiMessage(To:(3:1),handled,flags:9,sync only):Width(1.5)");
  EXPECT_EQ(UiMessage::from_widget(kTarget, WidgetMessage(WidgetMessage::Focus{})).debug(),
            "UiMessage(From:(3:1),full cycle):Focus");
}

TEST(UiMessage, SendingOperationsFillTheRecordAndKeepTheOrder) {
  UserInterface ui(glm::vec2(100.0f));
  const Handle<UiNode> dead(40, 1);  // never live: delivered unrouted, in order
  ui.send(dead, WidgetMessage(WidgetMessage::Width{1.0f}));
  // Unlike send, post yields a message marked From the widget.
  ui.post(dead, WidgetMessage(WidgetMessage::Width{1.0f}));
  ui.send_sync(dead, WidgetMessage(WidgetMessage::Width{2.0f}));
  ui.send_handled(dead, WidgetMessage(WidgetMessage::Width{3.0f}));
  ui.send_with_flags(dead, WidgetMessage(WidgetMessage::Width{4.0f}), 1);
  // The two payloads become two separate messages, queued in array order.
  ui.send_many(dead, std::array{WidgetMessage(WidgetMessage::Topmost{}), WidgetMessage(WidgetMessage::Lowermost{})});
  std::vector<std::string> seen;
  while (auto m = ui.poll_message()) seen.push_back(m->debug());
  const std::vector<std::string> expected{
      "UiMessage(To:(40:1),full cycle):Width(1.0)",        "UiMessage(From:(40:1),full cycle):Width(1.0)",
      "UiMessage(To:(40:1),sync only):Width(2.0)",         "UiMessage(To:(40:1),handled,full cycle):Width(3.0)",
      "UiMessage(To:(40:1),flags:1,full cycle):Width(4.0)", "UiMessage(To:(40:1),full cycle):Topmost",
      "UiMessage(To:(40:1),full cycle):Lowermost",
  };
  // Comparing the whole vector checks count, order and each field at once.
  EXPECT_EQ(seen, expected);
}

TEST(UiMessage, NeedPerformLayoutOnlyForPlacementRequests) {
  for (u8 kind = 0; kind < 56; ++kind) {
    // These three kinds get their own message in the switch below. Every other value keeps the
    // Focus payload, for which no layout is expected.
    const bool layout = kind == 37 || kind == 39 || kind == 40;
    WidgetMessage message = WidgetMessage(WidgetMessage::Focus{});
    switch (kind) {
      case 37: message = WidgetMessage(WidgetMessage::Align{}); break;
      case 39: message = WidgetMessage(WidgetMessage::Center{}); break;
      case 40: message = WidgetMessage(WidgetMessage::AdjustPositionToFit{}); break;
      default: break;
    }
    const UiMessage request = UiMessage::to_widget(kTarget, message);
    // The cast makes a failure print a number, since u8 would be streamed as a character.
    EXPECT_EQ(request.payload().need_perform_layout(), layout) << int(kind);
    // A copied message and a cloned payload answer as the original.
    EXPECT_EQ(UiMessage(request).payload().need_perform_layout(), layout) << int(kind);
    EXPECT_EQ(request.payload().clone_box()->need_perform_layout(), layout) << int(kind);
  }
}

TEST(UiMessage, PayloadsCompareByTypeThenValueAndClonesKeepBoth) {
  const UiMessage five = width(5.0f);
  const UiMessage five_again = width(5.0f);
  const UiMessage six = width(6.0f);
  const UiMessage other = UiMessage::to_widget(kTarget, OtherPayload{});
  const UiMessage other_again = UiMessage::to_widget(kTarget, OtherPayload{});
  // Holds references, so the cases compare the original messages rather than copies; the messages
  // above must outlive the table.
  struct Case {
    const UiMessage& a;
    const UiMessage& b;
    bool equal;
  };
  const Case cases[] = {
      {five, five_again, true}, {five, six, false}, {five, other, false}, {other, other_again, true},
  };
  for (const Case& c : cases) {
    // Both orders are checked because compare is called on one payload's dynamic type with the
    // other as argument, and the result has to be symmetric.
    EXPECT_EQ(c.a.payload().compare(c.b.payload()), c.equal) << c.a.debug() << " against " << c.b.debug();
    EXPECT_EQ(c.b.payload().compare(c.a.payload()), c.equal) << c.b.debug() << " against " << c.a.debug();
  }

  // Iterates over pointers to avoid copying the messages, which keeps the address checks below
  // about the original payloads.
  for (const UiMessage* message : {&five, &other}) {
    const MessageData& payload = message->payload();
    const std::unique_ptr<MessageData> clone = payload.clone_box();
    // A clone is a separate object with its own stored value: type, text and comparison agree,
    // while both addresses differ.
    EXPECT_NE(clone.get(), &payload);
    EXPECT_EQ(clone->type_id(), payload.type_id());
    EXPECT_EQ(clone->fmt(), payload.fmt());
    EXPECT_TRUE(clone->compare(payload));
    EXPECT_NE(clone->as_any(), payload.as_any());
  }
  EXPECT_EQ(five.payload().type_id(), TypeId::of<WidgetMessage>());
  EXPECT_EQ(other.payload().type_id(), TypeId::of<OtherPayload>());
  // The typed view is the payload's own value.
  EXPECT_EQ(static_cast<const void*>(five.data<WidgetMessage>()), five.payload().as_any());
  // Equal addresses show that data() hands out a view into the payload and not a copy.
  EXPECT_EQ(static_cast<const void*>(other.data<OtherPayload>()), other.payload().as_any());
  EXPECT_EQ(other.data<WidgetMessage>(), nullptr);
  // Asking for a type that the message does not hold gives null, even for one that is no payload
  // type here.
  EXPECT_EQ(five.data<int>(), nullptr);
}

}  // namespace
}  // namespace torvu
