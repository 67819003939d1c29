#pragma once

// A torvu-ui user interface as the engine hosts it: updated every step, fed the window's input,
// its messages routed, and its frame handed to the renderer as a `UiDrawList`.
//
//   auto host = std::make_unique<varlen::client::UserInterfaceHost>(glm::vec2(1280, 720));
//   ButtonBuilder(...).build(host->user_interface());
//   engine.user_interfaces.spawn(std::move(host));
//
// The host builds the widget registry once, at its start, and keeps it behind a shared handle:
// saved interfaces read through it name their widgets by type UUID. A second host may share it.
//
// The UI toolkit's headers and the engine's window headers name different types alike (input
// events, key codes, mouse buttons), so this header keeps the toolkit behind a forward declaration.
#include <deque>
#include <expected>
#include <memory>
#include <string_view>

#include "torvu-impl/engine/ui_host.hpp"

namespace torvu {
class UserInterface;
class UiNode;
class ResourceManager;
class DynTypeConstructorContainer;
template <class N, class G>
class GraphNodeConstructorContainer;
}  // namespace torvu

namespace varlen::client {

namespace ui_bridge {
class Bridge;
}

// The widget registry: the constructor of every registered widget type under its type UUID.
using WidgetConstructors = torvu::GraphNodeConstructorContainer<torvu::UiNode, torvu::UserInterface>;

// A message for the application as a ready text (the host's routed messages format theirs only
// when asked).
class UiMessageText final : public torvu::UiAppMessage {
 public:
  explicit UiMessageText(std::string text) : text_(std::move(text)) {}
  std::string debug() const override { return text_; }

 private:
  std::string text_;
};

class UserInterfaceHost final : public torvu::UiHost {
 public:
  // Builds a new widget registry.
  explicit UserInterfaceHost(glm::vec2 screen_size);
  // Shares `widget_constructors` (never null).
  UserInterfaceHost(glm::vec2 screen_size, std::shared_ptr<WidgetConstructors> widget_constructors);
  ~UserInterfaceHost() override;

  const std::shared_ptr<WidgetConstructors>& widget_constructors() const { return widget_constructors_; }
  // Replaces the interface by a saved one (the text or binary form of a "ui" file), its widgets
  // made through the host's registry and its resources requested from `resources`. A failed read
  // leaves the interface as it was and gives the reader's error text.
  std::expected<void, std::string> read_saved(std::string_view saved, const torvu::ResourceManager& resources,
                                              std::shared_ptr<torvu::DynTypeConstructorContainer> dyn_types);

  torvu::UserInterface& user_interface();
  const torvu::UserInterface& user_interface() const;

  glm::vec2 screen_size() const override;
  void set_screen_size(glm::vec2 size) override;
  // Routes the messages waiting, updates layout and widgets, and rebuilds the draw list.
  void update(glm::vec2 screen_size, torvu::f32 dt) override;
  torvu::usize queued_message_count() const override;
  std::unique_ptr<torvu::UiAppMessage> route_next_message() override;
  void process_input_event(const torvu::UiHostInputEvent& event) override;
  void set_drawing_elapsed_time(torvu::f32 elapsed_time) override;
  RenderMode render_mode() const override;
  bool take_render_request() override;
  const torvu::UiDrawList* draw_list() const override;
  std::optional<torvu::UntypedResource> render_target() const override;
  // Off (a window nobody draws into): updates lay out and run the widgets but build no draw
  // list, and the list is emptied.
  void set_drawn(bool drawn);
  bool drawn() const;

 private:
  std::shared_ptr<WidgetConstructors> widget_constructors_;
  std::unique_ptr<ui_bridge::Bridge> bridge_;
};

}  // namespace varlen::client
