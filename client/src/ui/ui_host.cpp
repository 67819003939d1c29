#include "client/ui/ui_host.hpp"

#include <type_traits>

#include "ui/ui_bridge.hpp"

namespace varlen::client {

namespace {

// Formats the message when its text is first asked for.
class RoutedUiMessage final : public torvu::UiAppMessage {
 public:
  explicit RoutedUiMessage(ui_bridge::RoutedMessage message) : message_(std::move(message)) {}
  std::string debug() const override { return message_.text(); }

 private:
  ui_bridge::RoutedMessage message_;
};

ui_bridge::InputEvent bridged(const torvu::UiHostInputEvent& event) {
  using E = torvu::UiHostInputEvent;
  ui_bridge::InputEvent out;
  std::visit(
      [&](const auto& e) {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, E::MouseInput>) {
          out.kind = ui_bridge::InputEvent::Kind::MouseInput;
          out.mouse_button = static_cast<torvu::u8>(e.button.kind);
          out.mouse_code = e.button.other;
          out.pressed = e.state == torvu::ElementState::Pressed;
        } else if constexpr (std::is_same_v<T, E::CursorMoved>) {
          out.kind = ui_bridge::InputEvent::Kind::CursorMoved;
          out.position = e.position;
        } else if constexpr (std::is_same_v<T, E::KeyboardInput>) {
          out.kind = ui_bridge::InputEvent::Kind::KeyboardInput;
          out.key_name = std::string(torvu::to_string(e.button));
          out.pressed = e.state == torvu::ElementState::Pressed;
          out.text = e.text;
        } else if constexpr (std::is_same_v<T, E::KeyboardModifiers>) {
          out.kind = ui_bridge::InputEvent::Kind::Modifiers;
          out.alt = e.alt;
          out.shift = e.shift;
          out.control = e.control;
          out.system = e.system;
        } else if constexpr (std::is_same_v<T, E::MouseWheel>) {
          out.kind = ui_bridge::InputEvent::Kind::MouseWheel;
          out.wheel = {e.x, e.y};
        } else {
          out.kind = ui_bridge::InputEvent::Kind::Touch;
          out.touch_phase = static_cast<torvu::u8>(e.phase);
          out.position = e.location;
          out.force = e.force;
          out.touch_id = e.id;
        }
      },
      event.value);
  return out;
}

}  // namespace

UserInterfaceHost::UserInterfaceHost(glm::vec2 screen_size)
    : UserInterfaceHost(screen_size, ui_bridge::make_widget_constructors()) {}
UserInterfaceHost::UserInterfaceHost(glm::vec2 screen_size, std::shared_ptr<WidgetConstructors> widget_constructors)
    : widget_constructors_(std::move(widget_constructors)), bridge_(std::make_unique<ui_bridge::Bridge>(screen_size)) {}
UserInterfaceHost::~UserInterfaceHost() = default;

torvu::UserInterface& UserInterfaceHost::user_interface() { return bridge_->ui(); }
const torvu::UserInterface& UserInterfaceHost::user_interface() const { return bridge_->ui(); }
glm::vec2 UserInterfaceHost::screen_size() const { return bridge_->screen_size(); }
void UserInterfaceHost::set_screen_size(glm::vec2 size) { bridge_->set_screen_size(size); }
void UserInterfaceHost::update(glm::vec2 screen_size, torvu::f32 dt) { bridge_->update(screen_size, dt); }
std::expected<void, std::string> UserInterfaceHost::read_saved(
    std::string_view saved, const torvu::ResourceManager& resources,
    std::shared_ptr<torvu::DynTypeConstructorContainer> dyn_types) {
  return bridge_->read_saved(saved, resources, widget_constructors_, std::move(dyn_types));
}
torvu::usize UserInterfaceHost::queued_message_count() const { return bridge_->pending_count(); }

std::unique_ptr<torvu::UiAppMessage> UserInterfaceHost::route_next_message() {
  std::optional<ui_bridge::RoutedMessage> message = bridge_->take_pending();
  if (!message) return nullptr;
  return std::make_unique<RoutedUiMessage>(std::move(*message));
}

void UserInterfaceHost::process_input_event(const torvu::UiHostInputEvent& event) { bridge_->feed(bridged(event)); }
void UserInterfaceHost::set_drawing_elapsed_time(torvu::f32 elapsed_time) { bridge_->set_elapsed_time(elapsed_time); }

torvu::UiHost::RenderMode UserInterfaceHost::render_mode() const {
  return bridge_->renders_every_frame() ? RenderMode::EveryFrame : RenderMode::OnChanges;
}

bool UserInterfaceHost::take_render_request() { return bridge_->take_render_request(); }
const torvu::UiDrawList* UserInterfaceHost::draw_list() const { return &bridge_->draw_list(); }
std::optional<torvu::UntypedResource> UserInterfaceHost::render_target() const { return bridge_->render_target(); }
void UserInterfaceHost::set_drawn(bool drawn) { bridge_->set_drawn(drawn); }
bool UserInterfaceHost::drawn() const { return bridge_->drawn(); }

}  // namespace varlen::client
