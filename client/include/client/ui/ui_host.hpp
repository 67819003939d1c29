#pragma once

// A torvu-ui user interface as the engine hosts it: updated every step, fed the window's input,
// its messages routed, and its frame handed to the renderer as a `UiDrawList`.
//
//   auto host = std::make_unique<varlen::client::UserInterfaceHost>(glm::vec2(1280, 720));
//   ButtonBuilder(...).build(host->user_interface());
//   engine.user_interfaces.spawn(std::move(host));
//
// The UI toolkit's headers and the engine's window headers name different types alike (input
// events, key codes, mouse buttons), so this header keeps the toolkit behind a forward declaration.
#include <deque>
#include <memory>

#include "torvu-impl/engine/ui_host.hpp"

namespace torvu {
class UserInterface;
}

namespace varlen::client {

namespace ui_bridge {
class Bridge;
}

// A message the interface routed for the application, as its text.
class UiMessageText final : public torvu::UiAppMessage {
 public:
  explicit UiMessageText(std::string text) : text_(std::move(text)) {}
  std::string debug() const override { return text_; }

 private:
  std::string text_;
};

class UserInterfaceHost final : public torvu::UiHost {
 public:
  explicit UserInterfaceHost(glm::vec2 screen_size);
  ~UserInterfaceHost() override;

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
  std::unique_ptr<ui_bridge::Bridge> bridge_;
};

}  // namespace varlen::client
