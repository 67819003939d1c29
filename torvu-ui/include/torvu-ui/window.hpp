#pragma once

// A titled panel that opens over the interface, centred or at a point, optionally modal (only it
// can be picked while open). Only what the path editor's file selector needs is here: no
// dragging, resizing, minimising or title buttons yet.
#include <string>
#include <variant>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-ui/control.hpp"

namespace torvu {

struct WindowAlignment {
  enum class Kind : u8 { None, Center, Position };
  Kind kind = Kind::None;
  glm::vec2 position{0.0f};
  friend bool operator==(const WindowAlignment&, const WindowAlignment&) = default;
};

struct WindowMessage {
  struct Open {
    WindowAlignment alignment;
    bool modal = false;
    bool focus_content = false;
    friend bool operator==(const Open&, const Open&) = default;
  };
  struct Close { friend bool operator==(const Close&, const Close&) = default; };

  using Cases = std::variant<Open, Close>;
  Cases value;

  template <class C>
    requires(!std::is_same_v<std::remove_cvref_t<C>, WindowMessage>)
  WindowMessage(C c) : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  friend bool operator==(const WindowMessage&, const WindowMessage&) = default;
  std::string debug() const;
};

// What a window keeps besides its widget; widgets that are windows hold one.
struct WindowState {
  std::string title;
  Handle<UiNode> content;
  bool is_open = false;
  bool modal = false;

  // Applies an Open or Close request addressed to `self`; true when it was one.
  bool handle_request(UserInterface& ui, const Widget& self, const UiMessage& message);
  // "Title", "Content", "IsOpen", "Modal".
  VisitResult visit(Visitor& visitor);
};

class Window final : public ControlOf<Window> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::window::Window");

  Widget widget;
  WindowState state;

  Window() = default;
  explicit Window(Widget base) : widget(std::move(base)) {}

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(Window, "torvu_ui::window::Window", "torvu-ui",
                reflect_doc(" Window is a titled panel opened over the other widgets."),
                TORVU_FIELD(widget).display_name("Widget"))
};

class WindowBuilder {
 public:
  explicit WindowBuilder(WidgetBuilder widget_builder) : widget_builder(std::move(widget_builder)) {}
  WindowBuilder&& with_title(std::string_view text) && { title = std::string(text); return std::move(*this); }
  WindowBuilder&& with_content(Handle<UiNode> h) && { content = h; return std::move(*this); }
  WindowBuilder&& open(bool value) && { is_open = value; return std::move(*this); }

  // The widget base of a window: a frame with the title above the content, shown when open.
  Widget build_window(const BuildContext& ctx, WindowState& state) &&;
  Handle<UiNode> build(const BuildContext& ctx) &&;

  WidgetBuilder widget_builder;
  std::string title;
  Handle<UiNode> content;
  bool is_open = true;
};

}  // namespace torvu
