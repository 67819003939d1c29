/*
 * Hosts one numeric field of scalar type T under the root canvas of its own user interface and
 * turns the messages routed there into lines of text that tests compare whole. Each action helper
 * sends or posts a message and then drains: the queue is polled until empty while a previewing
 * widget records what passes, and the record is filtered, formatted and emptied. The part handles
 * are read from the field on each use, so a test that rewrites them also changes what the helpers
 * address.
 */
#pragma once

// A numeric field in a fresh user interface, and the transcript of what it sends and reports.
#include <string>
#include <vector>

#include <fmt/format.h>

#include "editors_test_support.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"

namespace torvu::numeric_test {

inline constexpr f32 kNan = std::numeric_limits<f32>::quiet_NaN();
inline constexpr f32 kInf = std::numeric_limits<f32>::infinity();

// Sees every routed message first (sync-only ones too, which polling does not hand out).
class Recorder final : public ControlOf<Recorder> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("8b1d5f0e-3c7a-4e59-9a21-6d0c4b7e2f13");
  // The payload is turned into text on arrival and the handled mark copied as it stood then, so
  // what a later handler does to the message does not show.
  struct Seen {
    TypeId type;
    std::string payload;
    Handle<UiNode> destination;
    MessageDirection direction;
    bool handled;
    u64 flags;
    MessageDelivery delivery;
  };

  Widget widget;
  std::vector<Seen> seen;

  Recorder() = default;
  explicit Recorder(Widget base) : widget(std::move(base)) {}
  void preview_message(const UserInterface&, UiMessage& m) override {
    seen.push_back(Seen{m.payload().type_id(), m.payload().fmt(), m.destination(), m.direction(), m.handled(),
                        m.flags(), m.delivery()});
  }
  VisitResult visit(std::string_view name, Visitor& visitor) override { return widget.visit(name, visitor); }

  TORVU_REFLECT(Recorder, "torvu_ui::test::Recorder", "torvu-ui", TORVU_FIELD(widget))
};

template <class T>
struct Field {
  using Message = NumericUpDownMessage<T>;
  UserInterface ui{glm::vec2(400.0f, 300.0f)};
  Handle<UiNode> h;
  Handle<UiNode> recorder;

  explicit Field(NumericUpDownBuilder<T> builder = NumericUpDownBuilder<T>(WidgetBuilder())) {
    h = std::move(builder).build(BuildContext(ui)).template transmute<UiNode>();
    ui_test::link(ui, h, ui.root_canvas);
    recorder =
        ui.add_node(UiNode(Recorder(WidgetBuilder().with_preview_messages(true).build(BuildContext(ui)))));
    // Drops whatever building and linking queued, so the first transcript begins with the test's
    // own first action.
    drain();
  }
  NumericUpDown<T>& get() { return *ui.try_get_of_mut<NumericUpDown<T>>(h); }
  Handle<UiNode> box() { return get().field.get().template transmute<UiNode>(); }
  Handle<UiNode> up() { return get().increase.get().template transmute<UiNode>(); }
  Handle<UiNode> down() { return get().decrease.get().template transmute<UiNode>(); }
  // The node inside an arrow a press lands on: its decorator.
  Handle<UiNode> inside(Handle<UiNode> arrow) { return ui.node(arrow).children()[0]; }
  std::string text() { return editors_test::shown_text(ui, box()); }

  std::string name_of(Handle<UiNode> d) {
    if (d == h) return "self";
    if (d == box()) return "field";
    if (d == up()) return "up";
    if (d == down()) return "down";
    return fmt::format("{}", d);
  }
  // Routes everything queued; keeps the field's own messages, text box writes and clicks.
  std::vector<std::string> drain() {
    while (ui.poll_message()) {
    }
    std::vector<std::string> out;
    // Taking the list and leaving an empty one limits a transcript to what came since the last
    // drain.
    for (const Recorder::Seen& m : std::exchange(ui.try_get_of_mut<Recorder>(recorder)->seen, {})) {
      // Another scalar type makes another message type: an f64 value sent to an f32 field gives no
      // line.
      const bool numeric = m.type == TypeId::of<Message>();
      const bool text = m.type == TypeId::of<TextMessage>() && m.destination == box();
      // Clicks are kept from whichever node they come, so one from the text box reads "From field
      // Click".
      const bool click = m.type == TypeId::of<ButtonMessage>();
      if (!numeric && !text && !click) continue;
      std::string line = fmt::format("{} {} {}", m.direction == MessageDirection::ToWidget ? "To" : "From",
                                     name_of(m.destination), m.payload);
      if (m.handled) line += " handled";
      if (m.flags != 0) line += fmt::format(" flags {}", m.flags);
      if (m.delivery == MessageDelivery::SyncOnly) line += " sync";
      out.push_back(line);
    }
    return out;
  }
  std::vector<std::string> request(typename Message::Cases c) {
    ui.send(h, Message(std::move(c)));
    return drain();
  }
  // The text box reporting `text` as committed, as it does on Enter.
  std::vector<std::string> commit(std::string_view typed) {
    // Puts the typed text into the box first, marked handled, and throws those lines away. The
    // post below is the commit itself, so the transcript starts with "From field Text".
    ui.send_handled(box(), TextMessage(TextMessage::Text{std::string(typed)}));
    drain();
    ui.post(box(), TextMessage(TextMessage::Text{std::string(typed)}));
    return drain();
  }
  std::vector<std::string> click(Handle<UiNode> arrow) {
    ui.post(arrow, ButtonMessage(ButtonMessage::Click{}));
    return drain();
  }
  std::vector<std::string> press(Handle<UiNode> arrow, f32 y) {
    ui.post(inside(arrow), WidgetMessage(WidgetMessage::MouseDown{glm::vec2(0.0f, y), MouseButton::left()}));
    return drain();
  }
  std::vector<std::string> move(f32 y) {
    // The pointer and the message must agree on y. A click carries no position, so tests that end
    // a drag elsewhere set cursor_position alone before clicking.
    ui.cursor_position = glm::vec2(0.0f, y);
    ui.post(box(), WidgetMessage(WidgetMessage::MouseMove{glm::vec2(0.0f, y), MouseState{}}));
    return drain();
  }
  std::vector<std::string> key(KeyCode code) {
    ui.post(box(), WidgetMessage(WidgetMessage::KeyDown{code}));
    return drain();
  }
};

}  // namespace torvu::numeric_test
