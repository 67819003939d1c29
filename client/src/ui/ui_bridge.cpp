/*
 * Wraps the toolkit's user interface so that the rest of the client can drive it through plain
 * types. Input goes in through feed, update routes the waiting messages, advances the interface
 * and refills the draw list, and the application then drains the routed messages with
 * take_pending. The queue, the draw list and the interface belong to the Bridge and live as long
 * as it does. read_saved loads a stored interface into the same object.
 */
#include "ui/ui_bridge.hpp"

#include <unordered_map>

#include "client/ui/ui_draw_list.hpp"
#include "torvu-core/dyn_type.hpp"
#include "torvu-core/visitor/visitor.hpp"
#include "torvu-impl/renderer/ui_renderer.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-ui/constructor.hpp"
#include "torvu-ui/input_event.hpp"
#include "torvu-ui/key_code.hpp"
#include "torvu-ui/user_interface.hpp"

namespace varlen::client::ui_bridge {

namespace {

// The table is built once, on the first call, by asking the toolkit for the name of each key code
// from 0 to 194. If two codes shared a name, emplace would keep the lower one.
std::optional<torvu::KeyCode> key_by_name(const std::string& name) {
  static const std::unordered_map<std::string, torvu::KeyCode> keys = [] {
    std::unordered_map<std::string, torvu::KeyCode> map;
    for (torvu::u32 i = 0; i < 195; ++i) {
      const auto key = static_cast<torvu::KeyCode>(i);
      map.emplace(std::string(torvu::as_ref(key)), key);
    }
    return map;
  }();
  const auto it = keys.find(name);
  return it == keys.end() ? std::nullopt : std::optional(it->second);
}

torvu::MouseButton mouse_button_of(const InputEvent& e) {
  using Kind = torvu::MouseButton::Kind;
  switch (e.mouse_button) {
    case 0: return torvu::MouseButton(Kind::Left);
    case 1: return torvu::MouseButton(Kind::Right);
    case 2: return torvu::MouseButton(Kind::Middle);
    case 3: return torvu::MouseButton(Kind::Back);
    case 4: return torvu::MouseButton(Kind::Forward);
    // Any number above 4 counts as an other button and is told apart by mouse_code alone.
    default: return torvu::MouseButton::other(e.mouse_code);
  }
}

}  // namespace

RoutedMessage::RoutedMessage(torvu::UiMessage message)
    : message_(std::make_unique<torvu::UiMessage>(std::move(message))) {}
// The move operations and the destructor are defined here because the header only declares
// UiMessage, and unique_ptr needs the full type to delete it.
RoutedMessage::RoutedMessage(RoutedMessage&&) noexcept = default;
RoutedMessage& RoutedMessage::operator=(RoutedMessage&&) noexcept = default;
RoutedMessage::~RoutedMessage() = default;
std::string RoutedMessage::text() const { return message_->debug(); }

std::shared_ptr<WidgetConstructors> make_widget_constructors() {
  return std::make_shared<WidgetConstructors>(torvu::new_widget_constructor_container());
}

Bridge::Bridge(glm::vec2 screen_size)
    : ui_(std::make_unique<torvu::UserInterface>(screen_size)), list_(std::make_unique<torvu::UiDrawList>()) {}

Bridge::~Bridge() = default;

glm::vec2 Bridge::screen_size() const { return ui_->screen_size; }
void Bridge::set_screen_size(glm::vec2 size) { ui_->screen_size = size; }

void Bridge::route_waiting_messages() {
  // Bounded: a widget answering every message with another cannot hold the step forever.
  for (torvu::usize i = 0; i < 65536; ++i) {
    // Messages are queued in the order the interface returns them. If the bound is reached, the
    // rest stay in the interface until the next update.
    std::optional<torvu::UiMessage> message = ui_->poll_message();
    if (!message) return;
    pending_.emplace_back(std::move(*message));
  }
}

// Messages sent since the last call are routed before the layout pass, so it already sees their
// effect. Those raised during the pass wait for the next update. The draw list is filled last,
// from the finished pass.
void Bridge::update(glm::vec2 screen_size, torvu::f32 dt) {
  route_waiting_messages();
  ui_->update(screen_size, dt);
  if (drawn_) fill_ui_draw_list(ui_->render_data(), *list_);
}

void Bridge::set_drawn(bool drawn) {
  drawn_ = drawn;
  ui_->set_drawing_enabled(drawn);
  // update no longer fills the list while drawing is off, so the last frame would otherwise stay
  // in it. After switching on again it is empty until the next update.
  if (!drawn) *list_ = torvu::UiDrawList{};
}

// Hands out the oldest message first and gives nullopt once none is left. Messages pile up until
// they are taken here.
std::optional<RoutedMessage> Bridge::take_pending() {
  if (pending_.empty()) return std::nullopt;
  RoutedMessage message = std::move(pending_.front());
  pending_.pop_front();
  return message;
}

void Bridge::feed(const InputEvent& e) {
  using torvu::UiInputEvent;
  const auto state = e.pressed ? torvu::ButtonState::Pressed : torvu::ButtonState::Released;
  switch (e.kind) {
    case InputEvent::Kind::MouseInput:
      ui_->process_os_event(UiInputEvent(UiInputEvent::MouseInput{mouse_button_of(e), state}));
      return;
    case InputEvent::Kind::CursorMoved:
      ui_->process_os_event(UiInputEvent(UiInputEvent::CursorMoved{e.position}));
      return;
    case InputEvent::Kind::KeyboardInput:
      // A name missing from the table is sent as Unknown rather than dropped, so its text still
      // arrives.
      ui_->process_os_event(UiInputEvent(
          UiInputEvent::KeyboardInput{key_by_name(e.key_name).value_or(torvu::KeyCode::Unknown), state, e.text}));
      return;
    case InputEvent::Kind::Modifiers: {
      torvu::KeyboardModifiers modifiers;
      modifiers.alt = e.alt;
      modifiers.shift = e.shift;
      modifiers.control = e.control;
      modifiers.system = e.system;
      ui_->process_os_event(UiInputEvent(UiInputEvent::KeyboardModifiersChanged{modifiers}));
      return;
    }
    case InputEvent::Kind::MouseWheel:
      ui_->process_os_event(UiInputEvent(UiInputEvent::MouseWheel{e.wheel.x, e.wheel.y}));
      return;
    case InputEvent::Kind::Touch: {
      UiInputEvent::Touch touch;
      // Clamped so that the cast stays within the four phases; a 7 is treated as 3, Cancelled.
      touch.phase = static_cast<torvu::TouchPhase>(std::min<torvu::u8>(e.touch_phase, 3));
      touch.location = e.position;
      if (e.force) touch.force = torvu::Force::normalized(*e.force);
      touch.id = e.touch_id;
      ui_->process_os_event(UiInputEvent(touch));
      return;
    }
  }
}

void Bridge::set_elapsed_time(torvu::f32 elapsed_time) { ui_->drawing_context.elapsed_time = elapsed_time; }

std::expected<void, std::string> Bridge::read_saved(std::string_view saved, const torvu::ResourceManager& resources,
                                                   std::shared_ptr<WidgetConstructors> constructors,
                                                   std::shared_ptr<torvu::DynTypeConstructorContainer> dyn_types) {
  // The objects on the blackboard must be registered before visit, since the widgets look them up
  // while being read. A failed visit returns its error text without calling resolve and does not
  // restore the interface's earlier state.
  auto reader = torvu::Visitor::load_from_memory(saved);
  if (!reader) return std::unexpected(reader.error().to_string());
  // What a widget's record needs to read itself: the registry, the interface's own sender for its
  // shared widget handles, the resource manager and the dynamic types.
  reader->blackboard().register_object(std::move(constructors));
  reader->blackboard().register_object(std::make_shared<torvu::UiMessageSender>(ui_->sender()));
  // Registers a copy of the manager object, so the reader does not depend on the caller's
  // reference. Missing dyn_types are replaced by an empty container below, but constructors get no
  // such substitute.
  reader->blackboard().register_object(std::make_shared<torvu::ResourceManager>(resources));
  reader->blackboard().register_object(
      dyn_types ? std::move(dyn_types) : std::make_shared<torvu::DynTypeConstructorContainer>());
  if (torvu::VisitResult read = ui_->visit("Ui", *reader); !read) return std::unexpected(read.error().to_string());
  // As after every read of a saved interface: handles and layout links restored, prefab
  // properties inherited.
  ui_->resolve();
  return {};
}

bool Bridge::renders_every_frame() const { return ui_->render_mode == torvu::RenderMode::EveryFrame; }

bool Bridge::take_render_request() {
  // Reading clears the flag, so several requests made between two calls are reported as one.
  const bool requested = ui_->need_render;
  ui_->need_render = false;
  return requested;
}

std::optional<torvu::UntypedResource> Bridge::render_target() const {
  if (!ui_->render_target) return std::nullopt;
  return ui_->render_target->untyped;
}

}  // namespace varlen::client::ui_bridge
