#pragma once

// A floating panel above the rest of the interface, hidden until opened, placed next to a target
// widget, at the cursor or at a point. One that does not stay open closes itself on a click
// outside it. Only what the dropdown list needs is here: no smart repositioning yet.
#include <variant>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-ui/control.hpp"

namespace torvu {

struct Placement {
  enum class Kind : u8 { LeftTop, RightTop, Center, LeftBottom, RightBottom, Cursor, Position };
  Kind kind = Kind::Cursor;
  Handle<UiNode> target;
  glm::vec2 position{0.0f};  // Position only

  static Placement left_bottom(Handle<UiNode> target) { return Placement{Kind::LeftBottom, target}; }
  static Placement cursor(Handle<UiNode> target = {}) { return Placement{Kind::Cursor, target}; }
  static Placement at(glm::vec2 position, Handle<UiNode> target = {}) { return Placement{Kind::Position, target, position}; }

  friend bool operator==(const Placement&, const Placement&) = default;
  std::string debug() const;
  // Region with the u32 "Id" (the kind), "Target" and "Position".
  VisitResult visit(std::string_view name, Visitor& visitor);
};

struct PopupMessage {
  struct Open { friend bool operator==(const Open&, const Open&) = default; };
  struct Close { friend bool operator==(const Close&, const Close&) = default; };
  struct Content { Handle<UiNode> content; friend bool operator==(const Content&, const Content&) = default; };
  struct Placement { ::torvu::Placement placement; friend bool operator==(const Placement&, const Placement&) = default; };

  using Cases = std::variant<Open, Close, Content, Placement>;
  Cases value;

  template <class C>
    requires(!std::is_same_v<std::remove_cvref_t<C>, PopupMessage>)
  PopupMessage(C c) : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  friend bool operator==(const PopupMessage&, const PopupMessage&) = default;
  std::string debug() const;
};

class Popup final : public ControlOf<Popup> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::popup::Popup");

  Widget widget;
  ::torvu::Placement placement;
  bool stays_open = false;
  bool is_open = false;
  Handle<UiNode> content;
  Handle<UiNode> body;
  bool smart_placement = true;
  bool restrict_picking = true;

  Popup() = default;
  explicit Popup(Widget base) : widget(std::move(base)) {}

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  // Closes on a press outside it while open. Watched as raw input, since while it restricts
  // picking a press elsewhere reaches no widget.
  void handle_os_event(Handle<UiNode> self, UserInterface& ui, const UiInputEvent& event) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(Popup, "torvu_ui::popup::Popup", "torvu-ui",
                reflect_doc(" Popup is a panel shown over the other widgets until it is closed."),
                TORVU_FIELD(widget).display_name("Widget"), TORVU_FIELD(stays_open).display_name("Stays Open"),
                TORVU_FIELD(is_open).display_name("Is Open"), TORVU_FIELD(content).display_name("Content"),
                TORVU_FIELD(body).display_name("Body"), TORVU_FIELD(smart_placement).display_name("Smart Placement"),
                TORVU_FIELD(restrict_picking).display_name("Restrict Picking"))
};

class PopupBuilder {
 public:
  explicit PopupBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  PopupBuilder&& with_content(Handle<UiNode> content) && { content_ = content; return std::move(*this); }
  PopupBuilder&& with_placement(Placement placement) && { placement_ = placement; return std::move(*this); }
  PopupBuilder&& stays_open(bool value) && { stays_open_ = value; return std::move(*this); }
  PopupBuilder&& with_smart_placement(bool value) && { smart_placement_ = value; return std::move(*this); }
  PopupBuilder&& with_restrict_picking(bool value) && { restrict_picking_ = value; return std::move(*this); }
  // Hidden, on top, under the root canvas.
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  Handle<UiNode> content_;
  Placement placement_;
  bool stays_open_ = false;
  bool smart_placement_ = true;
  bool restrict_picking_ = true;
};

}  // namespace torvu
