#pragma once

// What the colour widget tests share: a user interface with a watcher that sees every routed
// message (sync-only ones too) as transcript lines naming widgets as the test names them, the
// saved form of a widget without its base, and registry lookups.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "controls_test_support.hpp"
#include "editors_test_support.hpp"
#include "torvu-ui/constructor.hpp"

namespace torvu::color_test {

inline constexpr f32 kNan = std::numeric_limits<f32>::quiet_NaN();

class Watcher final : public ControlOf<Watcher> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("5d2f7a61-0b4e-4c1a-8e3d-71a9c64f2b05");
  Widget widget;
  std::function<void(const UiMessage&)> seen;

  Watcher() = default;
  explicit Watcher(Widget base) : widget(std::move(base)) {}
  void preview_message(const UserInterface&, UiMessage& m) override {
    if (seen) seen(m);
  }
  VisitResult visit(std::string_view name, Visitor& visitor) override { return widget.visit(name, visitor); }
  TORVU_REFLECT(Watcher, "torvu_ui::test::ColorWatcher", "torvu-ui", TORVU_FIELD(widget))
};

class ColorUi {
 public:
  UserInterface ui{glm::vec2(800.0f, 600.0f)};

  ColorUi() {
    Watcher w(WidgetBuilder().with_preview_messages(true).build(BuildContext(ui)));
    w.seen = [this](const UiMessage& m) { note(m); };
    watcher_ = ui.add_node(UiNode(std::move(w)));
  }
  BuildContext ctx() { return BuildContext(ui); }
  void name(Handle<UiNode> h, std::string text) { names_[h] = std::move(text); }
  std::string name_of(Handle<UiNode> h) const {
    const auto found = names_.find(h);
    return found != names_.end() ? found->second : fmt::format("{}", h);
  }
  void place(Handle<UiNode> h) { ASSERT_TRUE(ui.link_nodes(h, ui.root_canvas).has_value()); }

  // Which payload types the transcript keeps (all when none are given).
  template <class... Ms>
  void record() {
    keep_ = [](const UiMessage& m) { return ((m.data<Ms>() != nullptr) || ...); };
  }
  // Routes until the queue is empty.
  void pump() {
    while (ui.poll_message()) {
    }
  }
  // Layout and routing until settled.
  void settle() {
    for (int i = 0; i < 4; ++i) {
      ui.update(ui.screen_size, 0.0f);
      pump();
    }
  }
  std::vector<std::string> take() { return std::exchange(log_, {}); }
  // Copies of every message routed since the last call.
  std::vector<UiMessage> take_messages() { return std::exchange(messages_, {}); }
  // The payloads of type M that `from` reported (FromWidget) since the last take_messages.
  template <class M>
  std::vector<M> reports_from(Handle<UiNode> from) {
    std::vector<M> out;
    for (const UiMessage& m : take_messages())
      if (m.is_from(from))
        if (const M* payload = m.data<M>()) out.push_back(*payload);
    return out;
  }
  // The transcript of routing what is queued.
  std::vector<std::string> routed() {
    log_.clear();
    pump();
    return take();
  }

  void post_input(Handle<UiNode> h, WidgetMessage m) { ui.post(h, std::move(m)); }
  void press(Handle<UiNode> h, MouseButton b = MouseButton::left()) {
    post_input(h, WidgetMessage(WidgetMessage::MouseDown{glm::vec2(0.0f), b}));
  }
  void release(Handle<UiNode> h, MouseButton b = MouseButton::left()) {
    post_input(h, WidgetMessage(WidgetMessage::MouseUp{glm::vec2(0.0f), b}));
  }
  void move(Handle<UiNode> h, glm::vec2 p) {
    MouseState state;
    state.left = ButtonState::Pressed;
    post_input(h, WidgetMessage(WidgetMessage::MouseMove{p, state}));
  }

  // The operating system's side: pointer and buttons through the input path.
  void os_move(glm::vec2 p) {
    ui.process_os_event(UiInputEvent::CursorMoved{p});
    settle();
  }
  void os_button(MouseButton b, ButtonState s) {
    ui.process_os_event(UiInputEvent::MouseInput{b, s});
    settle();
  }
  void os_click(glm::vec2 p, MouseButton b = MouseButton::left()) {
    os_move(p);
    os_button(b, ButtonState::Pressed);
    os_button(b, ButtonState::Released);
  }
  glm::vec2 centre(Handle<UiNode> h) const {
    const Rect<f32> r = ui.node(h).widget().screen_bounds();
    return r.position + r.size * 0.5f;
  }

 private:
  void note(const UiMessage& m) {
    messages_.push_back(m);
    if (keep_ && !keep_(m)) return;
    std::string line = fmt::format("{} {} {}", m.direction() == MessageDirection::ToWidget ? "To" : "From",
                                   name_of(m.destination()), m.payload().fmt());
    if (m.handled()) line += " [handled]";
    if (m.flags() != 0) line += fmt::format(" [flags {}]", m.flags());
    if (m.delivery() == MessageDelivery::SyncOnly) line += " [sync]";
    log_.push_back(std::move(line));
  }

  Handle<UiNode> watcher_;
  std::unordered_map<Handle<UiNode>, std::string> names_;
  std::function<bool(const UiMessage&)> keep_;
  std::vector<std::string> log_;
  std::vector<UiMessage> messages_;
};

// The text form of `widget`'s saved form under `region`, with the region of its base (the
// "Widget" entry, large and the same for every widget) cut out.
inline std::string saved_without_base(Control& widget, std::string_view region) {
  Visitor writer;
  if (!widget.visit(region, writer)) return "<failed>";
  std::string text = writer.save_ascii_to_string();
  const usize start = text.find("\tWidget[");
  if (start == std::string::npos) return text;
  usize at = text.find('{', start);
  int depth = 0;
  for (; at < text.size(); ++at) {
    if (text[at] == '{') ++depth;
    if (text[at] == '}' && --depth == 0) break;
  }
  usize end = at + 1;
  if (end < text.size() && text[end] == '\n') ++end;
  usize line = text.rfind('\n', start);
  line = line == std::string::npos ? start : line + 1;
  return text.erase(line, end - line);
}

// The registry's entry for widget type T.
template <class T>
const WidgetConstructor& registry_entry() {
  static const WidgetConstructorContainer registry = new_widget_constructor_container();
  static const WidgetConstructor* entry = [] {
    auto map = const_cast<WidgetConstructorContainer&>(registry).map();
    const auto found = map->find(T::kTypeUuid);
    return found == map->end() ? nullptr : &found->second;
  }();
  if (entry == nullptr) panic(fmt::format("no registry entry for {}", type_name_v<T>));
  return *entry;
}

// The colour of vertex `i` as "(r, g, b, a)".
inline std::string rgba(const RenderData& data, usize i) {
  const Color c = data.vertex_buffer.at(i).color;
  return fmt::format("({}, {}, {}, {})", c.r, c.g, c.b, c.a);
}

inline std::string color_text(Color c) { return fmt::format("({}, {}, {}, {})", c.r, c.g, c.b, c.a); }

}  // namespace torvu::color_test
