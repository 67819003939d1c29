#pragma once

// The toolkit side of the UI host, behind types that neither the toolkit's nor the engine's
// headers name, so that each side is compiled without the other's.
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "torvu-core/types.hpp"
#include "torvu-resource/untyped_resource.hpp"

namespace torvu {
class UserInterface;
class UiNode;
class UiMessage;
class ResourceManager;
class DynTypeConstructorContainer;
struct UiDrawList;
template <class N, class G>
class GraphNodeConstructorContainer;
}  // namespace torvu

namespace varlen::client::ui_bridge {

struct InputEvent {
  enum class Kind : torvu::u8 { MouseInput, CursorMoved, KeyboardInput, Modifiers, MouseWheel, Touch };
  Kind kind = Kind::CursorMoved;
  torvu::u8 mouse_button = 0;  // Left, Right, Middle, Back, Forward, Other in this order
  torvu::u16 mouse_code = 0;   // of an Other button
  bool pressed = true;
  glm::vec2 position{0.0f};  // cursor and touch
  std::string key_name;      // the physical key's name ("KeyA"), the same in both key lists
  std::string text;
  bool alt = false, shift = false, control = false, system = false;
  glm::vec2 wheel{0.0f};
  torvu::u8 touch_phase = 0;  // Started, Moved, Ended, Cancelled
  std::optional<torvu::f64> force;
  torvu::u64 touch_id = 0;
};

using WidgetConstructors = torvu::GraphNodeConstructorContainer<torvu::UiNode, torvu::UserInterface>;

// A new widget registry of every registered widget type.
std::shared_ptr<WidgetConstructors> make_widget_constructors();

// A message the interface routed for the application. Its text is made only when asked for:
// most routed messages are read by nobody, and formatting each one cost a bot's step more than
// routing it.
class RoutedMessage {
 public:
  explicit RoutedMessage(torvu::UiMessage message);
  RoutedMessage(RoutedMessage&&) noexcept;
  RoutedMessage& operator=(RoutedMessage&&) noexcept;
  ~RoutedMessage();
  std::string text() const;

 private:
  std::unique_ptr<torvu::UiMessage> message_;
};

class Bridge {
 public:
  explicit Bridge(glm::vec2 screen_size);
  ~Bridge();

  torvu::UserInterface& ui() { return *ui_; }
  const torvu::UserInterface& ui() const { return *ui_; }
  glm::vec2 screen_size() const;
  void set_screen_size(glm::vec2 size);
  void update(glm::vec2 screen_size, torvu::f32 dt);
  torvu::usize pending_count() const { return pending_.size(); }
  std::optional<RoutedMessage> take_pending();
  void feed(const InputEvent& event);
  void set_elapsed_time(torvu::f32 elapsed_time);
  std::expected<void, std::string> read_saved(std::string_view saved, const torvu::ResourceManager& resources,
                                              std::shared_ptr<WidgetConstructors> constructors,
                                              std::shared_ptr<torvu::DynTypeConstructorContainer> dyn_types);
  bool renders_every_frame() const;
  bool take_render_request();
  const torvu::UiDrawList& draw_list() const { return *list_; }
  // Off: updates skip the interface's drawing pass and leave the draw list empty (nothing draws
  // it), so no glyph page becomes a texture.
  void set_drawn(bool drawn);
  bool drawn() const { return drawn_; }
  std::optional<torvu::UntypedResource> render_target() const;

 private:
  void route_waiting_messages();

  std::unique_ptr<torvu::UserInterface> ui_;
  std::unique_ptr<torvu::UiDrawList> list_;
  std::deque<RoutedMessage> pending_;
  bool drawn_ = true;
};

}  // namespace varlen::client::ui_bridge
