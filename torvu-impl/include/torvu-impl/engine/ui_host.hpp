#pragma once

// What the engine needs of a user interface: the per-step update, the message queue drained in
// the pre-update, input events and the redraw request. The UI toolkit's user interfaces plug in
// through this interface, so the engine frame does not depend on the toolkit.
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <glm/vec2.hpp>

#include "torvu-core/pool/pool.hpp"
#include "torvu-impl/window/event.hpp"
#include "torvu-resource/untyped_resource.hpp"

namespace torvu {

struct UiDrawList;

// A window input event as the user interfaces take it. Named apart from the interface library's
// own event: under one name a program holding both had two definitions, one's destructor run on
// the other's objects.
struct UiHostInputEvent {
  struct MouseInput {
    MouseButton button;
    ElementState state = ElementState::Pressed;
  };
  struct CursorMoved {
    glm::vec2 position{0.0f};
  };
  struct KeyboardInput {
    KeyCode button = KeyCode::KeyA;
    ElementState state = ElementState::Pressed;
    std::string text;
  };
  struct KeyboardModifiers {
    bool alt = false;
    bool shift = false;
    bool control = false;
    bool system = false;
  };
  struct MouseWheel {
    f32 x = 0.0f;
    f32 y = 0.0f;
  };
  struct Touch {
    TouchPhase phase = TouchPhase::Started;
    glm::vec2 location{0.0f};
    std::optional<f64> force;
    u64 id = 0;
  };
  std::variant<MouseInput, CursorMoved, KeyboardInput, KeyboardModifiers, MouseWheel, Touch> value;

  // The user interfaces' form of a window event; none for events they do not take.
  static std::optional<UiHostInputEvent> translate(const WindowEvent& event);
};

// A message a user interface hands on to the application after routing it.
class UiAppMessage {
 public:
  virtual ~UiAppMessage() = default;
  virtual std::string debug() const = 0;
};

class UiHost {
 public:
  enum class RenderMode : u8 { EveryFrame, OnChanges };

  virtual ~UiHost() = default;

  virtual glm::vec2 screen_size() const = 0;
  virtual void set_screen_size(glm::vec2 size) = 0;
  // Advances one step of `dt` seconds at the given screen size.
  virtual void update(glm::vec2 screen_size, f32 dt) = 0;
  // Messages waiting in the queue right now.
  virtual usize queued_message_count() const = 0;
  // Takes, routes and returns the next message meant for the application; none when the queue
  // holds nothing more for it.
  virtual std::unique_ptr<UiAppMessage> route_next_message() = 0;
  virtual void process_input_event(const UiHostInputEvent& event) = 0;
  virtual void set_drawing_elapsed_time(f32 elapsed_time) = 0;
  virtual RenderMode render_mode() const { return RenderMode::EveryFrame; }
  // Whether a redraw was asked for since the last draw; clears the request.
  virtual bool take_render_request() { return true; }
  // What the renderer draws of the interface after the scenes (none: nothing), and the texture
  // it draws into instead of the window.
  virtual const UiDrawList* draw_list() const { return nullptr; }
  virtual std::optional<UntypedResource> render_target() const { return std::nullopt; }
};

using UiBox = std::unique_ptr<UiHost>;
using UiHandle = Handle<UiBox>;
using UiContainer = Pool<UiBox>;

}  // namespace torvu
