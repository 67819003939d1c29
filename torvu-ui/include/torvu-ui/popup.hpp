#pragma once

// A floating panel above the rest of the interface, hidden until opened, placed next to a target
// widget, at the cursor or at a point, optionally kept inside the screen and optionally the only
// place the mouse can pick while open. It closes on a press outside it (unless it stays open) and
// on Escape, and can hand every message that passes through it on to an owner.
#include <variant>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-ui/control.hpp"

namespace torvu {

// Where a popup opens. Every kind names a target, so that a receiver of a placement can tell
// for which widget a shared popup was opened.
struct Placement {
  struct LeftTop {
    Handle<UiNode> target;
    friend bool operator==(const LeftTop&, const LeftTop&) = default;
    TORVU_REFLECT_CASE(LeftTop, "LeftTop", TORVU_FIELD_NAMED("0", target).display_name("0"))
  };
  struct RightTop {
    Handle<UiNode> target;
    friend bool operator==(const RightTop&, const RightTop&) = default;
    TORVU_REFLECT_CASE(RightTop, "RightTop", TORVU_FIELD_NAMED("0", target).display_name("0"))
  };
  struct Center {
    Handle<UiNode> target;
    friend bool operator==(const Center&, const Center&) = default;
    TORVU_REFLECT_CASE(Center, "Center", TORVU_FIELD_NAMED("0", target).display_name("0"))
  };
  struct LeftBottom {
    Handle<UiNode> target;
    friend bool operator==(const LeftBottom&, const LeftBottom&) = default;
    TORVU_REFLECT_CASE(LeftBottom, "LeftBottom", TORVU_FIELD_NAMED("0", target).display_name("0"))
  };
  struct RightBottom {
    Handle<UiNode> target;
    friend bool operator==(const RightBottom&, const RightBottom&) = default;
    TORVU_REFLECT_CASE(RightBottom, "RightBottom", TORVU_FIELD_NAMED("0", target).display_name("0"))
  };
  struct Cursor {
    Handle<UiNode> target;
    friend bool operator==(const Cursor&, const Cursor&) = default;
    TORVU_REFLECT_CASE(Cursor, "Cursor", TORVU_FIELD_NAMED("0", target).display_name("0"))
  };
  // A screen-space point; the target is the node behind it, or none.
  struct Position {
    glm::vec2 position{0.0f};
    Handle<UiNode> target;
    friend bool operator==(const Position&, const Position&) = default;
    TORVU_REFLECT_CASE(Position, "Position",
                       TORVU_FIELD(position).display_name("Position").doc("Screen-space position."),
                       TORVU_FIELD(target).display_name("Target"))
  };
  // The saved "Id" is the position in this list.
  using Cases = std::variant<LeftTop, RightTop, Center, LeftBottom, RightBottom, Cursor, Position>;
  enum class Kind : u8 { LeftTop, RightTop, Center, LeftBottom, RightBottom, Cursor, Position };

  Placement() = default;
  template <class C>
  requires(!std::is_same_v<std::remove_cvref_t<C>, Placement> && std::is_constructible_v<Cases, C>)
      Placement(C c)  // NOLINT: each case is a placement
      : cases_(std::move(c)) {}

  static Placement left_top(Handle<UiNode> target) { return LeftTop{target}; }
  static Placement right_top(Handle<UiNode> target) { return RightTop{target}; }
  static Placement center(Handle<UiNode> target) { return Center{target}; }
  static Placement left_bottom(Handle<UiNode> target) { return LeftBottom{target}; }
  static Placement right_bottom(Handle<UiNode> target) { return RightBottom{target}; }
  static Placement cursor(Handle<UiNode> target = {}) { return Cursor{target}; }
  static Placement at(glm::vec2 position, Handle<UiNode> target = {}) { return Position{position, target}; }
  // The kind with its target (and, for Position, its point).
  static Placement of(Kind kind, Handle<UiNode> target, glm::vec2 position = glm::vec2(0.0f));

  const Cases& cases() const { return cases_; }
  Kind kind() const { return static_cast<Kind>(cases_.index()); }
  Handle<UiNode> target() const;

  // Same kind and target; a Position also needs equal coordinates (a NaN is never equal).
  friend bool operator==(const Placement&, const Placement&) = default;
  std::string debug() const;
  // Region with the u32 "Id", then the target under "0", or for Position "Position" and "Target".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT_VARIANT(Placement, "torvu_ui::popup::Placement", "torvu-ui", cases_,
                        reflect_doc("Defines a method of popup placement."))

 private:
  Cases cases_;
};

struct PopupMessage {
  struct Open {
    friend bool operator==(const Open&, const Open&) = default;
  };
  struct Close {
    friend bool operator==(const Close&, const Close&) = default;
  };
  struct Content {
    Handle<UiNode> content;
    friend bool operator==(const Content&, const Content&) = default;
  };
  struct Placement {
    ::torvu::Placement placement;
    friend bool operator==(const Placement&, const Placement&) = default;
  };
  struct AdjustPosition {
    friend bool operator==(const AdjustPosition&, const AdjustPosition&) = default;
  };
  struct Owner {
    Handle<UiNode> owner;
    friend bool operator==(const Owner&, const Owner&) = default;
  };
  // A copy of a message that passed through the popup, for its owner.
  struct RelayedMessage {
    UiMessage message;
    friend bool operator==(const RelayedMessage&, const RelayedMessage&) = default;
  };

  using Cases = std::variant<Open, Close, Content, Placement, AdjustPosition, Owner, RelayedMessage>;
  Cases value;

  template <class C>
  requires(!std::is_same_v<std::remove_cvref_t<C>, PopupMessage>) PopupMessage(C c)
      : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  // Defaulted in popup.cpp, so that a unit reading or sending the message does not build it.
  friend bool operator==(const PopupMessage&, const PopupMessage&);
  std::string debug() const;
  // Smart placement reads the bounds the new position gives.
  bool need_perform_layout() const { return as<AdjustPosition>() != nullptr; }
};

class Popup final : public ControlOf<Popup> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::popup::Popup");

  Widget widget;
  InheritableVariable<::torvu::Placement> placement;
  InheritableVariable<bool> stays_open{false};
  InheritableVariable<bool> is_open{false};
  InheritableVariable<Handle<UiNode>> content;
  InheritableVariable<Handle<UiNode>> body;
  InheritableVariable<bool> smart_placement{false};
  Handle<UiNode> owner;
  InheritableVariable<bool> restrict_picking{false};

  Popup() = default;
  explicit Popup(Widget base) : widget(std::move(base)) {}

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  // Closes on a press outside it while open. Watched as raw input, since while it restricts
  // picking a press elsewhere reaches no widget.
  void handle_os_event(Handle<UiNode> self, UserInterface& ui, const UiInputEvent& event) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(
      Popup, "torvu_ui::popup::Popup", "torvu-ui",
      reflect_doc(
          " Popup is used to display other widgets in floating panel, that could lock input in self bounds."),
      TORVU_FIELD(widget).display_name("Widget").doc("Base widget of the popup."),
      TORVU_FIELD(placement).display_name("Placement").doc("Current placement of the popup."),
      TORVU_FIELD(stays_open)
          .display_name("Stays Open")
          .doc("A flag, that defines whether the popup will stay open if a user click outside its bounds."),
      TORVU_FIELD(is_open).display_name("Is Open").doc(
          "A flag, that defines whether the popup is open or not."),
      TORVU_FIELD(content).display_name("Content").doc("Current content of the popup."),
      TORVU_FIELD(body).display_name("Body").doc(
          "Background widget of the popup. It is used as a container for the content."),
      TORVU_FIELD(smart_placement)
          .display_name("Smart Placement")
          .doc("Smart placement prevents the popup from going outside the screen bounds. It is usually used "
               "for tooltips, dropdown lists, etc. to prevent the content from being outside the screen."),
      TORVU_FIELD(owner).display_name("Owner").doc(
          "The destination for Event messages that relay messages from the children of this popup."),
      TORVU_FIELD(restrict_picking)
          .display_name("Restrict Picking")
          .doc("A flag, that defines whether the popup should restrict all the mouse input or not."))
};

class PopupBuilder {
 public:
  explicit PopupBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  PopupBuilder&& with_content(Handle<UiNode> content) && {
    content_ = content;
    return std::move(*this);
  }
  PopupBuilder&& with_owner(Handle<UiNode> owner) && {
    owner_ = owner;
    return std::move(*this);
  }
  PopupBuilder&& with_placement(Placement placement) && {
    placement_ = placement;
    return std::move(*this);
  }
  PopupBuilder&& stays_open(bool value) && {
    stays_open_ = value;
    return std::move(*this);
  }
  PopupBuilder&& with_smart_placement(bool value) && {
    smart_placement_ = value;
    return std::move(*this);
  }
  PopupBuilder&& with_restrict_picking(bool value) && {
    restrict_picking_ = value;
    return std::move(*this);
  }
  // The body and the popup record, not added (widgets built on a popup embed it).
  Popup build_popup(const BuildContext& ctx) &&;
  // Hidden, under the root canvas.
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  Handle<UiNode> content_;
  Handle<UiNode> owner_;
  Placement placement_ = Placement::cursor();
  bool stays_open_ = false;
  bool smart_placement_ = true;
  bool restrict_picking_ = true;
};

TORVU_EXTERN_WIDGET(Popup)

}  // namespace torvu
