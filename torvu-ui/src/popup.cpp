/*
 * Runs a popup whose state changes through messages: Open shows, raises, places and focuses it,
 * and Close hides it and gives up what Open took. A placement value decides the corner it opens
 * at, relative to a target widget, the screen, the cursor or a fixed point. A press outside the
 * popup or the Escape key sends the same Close message that other code would use. Messages still
 * unhandled after the popup's own processing are wrapped and passed on to its owner, if that
 * widget exists.
 */
#include "torvu-ui/popup.hpp"

#include <cmath>

#include "control_helpers.hpp"
#include "torvu-core/variable/inheritable_visit.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visit_variant.hpp"
#include "torvu-ui/border.hpp"

namespace torvu {

namespace popup_cpp {

// Indexed by the active alternative of the placement variant, so the order here must match the
// order of the alternatives.
constexpr std::string_view kPlacementNames[] = {"LeftTop",     "RightTop", "Center",  "LeftBottom",
                                                "RightBottom", "Cursor",   "Position"};

// The top-left corner the popup opens at, in screen space. A target that is gone leaves the
// corner relative to the screen and the popup's own size.
glm::vec2 open_position(const UserInterface& ui, const Placement& p, glm::vec2 own_size) {
  using K = Placement::Kind;
  // The cursor and fixed-point cases return before the target is looked up, so their target has no
  // influence on the position.
  if (p.kind() == K::Cursor) return ui.cursor_position;
  if (const auto* at = std::get_if<Placement::Position>(&p.cases())) return at->position;
  // With a live target the popup's own size is not used: its top-left corner goes exactly on the
  // chosen point. For a target at (100, 50) sized 80 by 20, RightTop gives (180, 50), RightBottom
  // (180, 70) and Center (140, 60).
  if (const UiNode* target = ui.try_get(p.target())) {
    const glm::vec2 at = target->widget().screen_position();
    const glm::vec2 size = target->widget().screen_bounds().size;
    switch (p.kind()) {
      case K::LeftTop:
        return at;
      case K::RightTop:
        return {at.x + size.x, at.y};
      case K::Center:
        return at + size * 0.5f;
      case K::LeftBottom:
        return {at.x, at.y + size.y};
      case K::RightBottom:
        return at + size;
      default:
        break;
    }
  }
  // Here the popup's size is subtracted so that it fits against the screen edge. On an 800 by 600
  // screen, a 200 by 100 popup gets (600, 500) for RightBottom and (300, 250) for Center.
  const glm::vec2 screen = ui.screen_size;
  switch (p.kind()) {
    case K::RightTop:
      return {screen.x - own_size.x, 0.0f};
    case K::Center:
      return (screen - own_size) * 0.5f;
    case K::LeftBottom:
      return {0.0f, screen.y - own_size.y};
    case K::RightBottom:
      return screen - own_size;
    default:
      return {0.0f, 0.0f};
  }
}

bool finite(glm::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Edges count as inside.
bool contains_inclusive(const Rect<f32>& r, glm::vec2 p) {
  return p.x >= r.x() && p.x <= r.x() + r.w() && p.y >= r.y() && p.y <= r.y() + r.h();
}

}  // namespace popup_cpp

// The position matters only for Kind::Position; the other kinds drop it. That case breaks out of
// the switch, so the function has a return on every path.
Placement Placement::of(Kind kind, Handle<UiNode> target, glm::vec2 position) {
  switch (kind) {
    case Kind::LeftTop:
      return LeftTop{target};
    case Kind::RightTop:
      return RightTop{target};
    case Kind::Center:
      return Center{target};
    case Kind::LeftBottom:
      return LeftBottom{target};
    case Kind::RightBottom:
      return RightBottom{target};
    case Kind::Cursor:
      return Cursor{target};
    case Kind::Position:
      break;
  }
  return Position{position, target};
}

// Works without a switch because each alternative has a member called target; a new alternative
// needs one too.
Handle<UiNode> Placement::target() const {
  return std::visit([](const auto& c) { return c.target; }, cases_);
}

std::string Placement::debug() const {
  const std::string_view name = popup_cpp::kPlacementNames[cases_.index()];
  if (const auto* at = std::get_if<Position>(&cases_)) {
    return fmt::format("Position {{ position: [{}, {}], target: {} }}", ui_text::float_text(at->position.x),
                       ui_text::float_text(at->position.y), at->target);
  }
  return fmt::format("{}({})", name, target());
}

VisitResult Placement::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // The id goes first because the visit below picks its fields by the alternative cases_ holds at
  // that moment. When reading, the right alternative has to be in place before its fields are
  // filled.
  TORVU_VISIT_TRY(visit_variant_id(cases_, "Placement", visitor));
  return std::visit(
      [&](auto& c) -> VisitResult {
        if constexpr (std::is_same_v<std::decay_t<decltype(c)>, Position>) {
          TORVU_VISIT_TRY(torvu::visit("Position", c.position, visitor));
          return torvu::visit("Target", c.target, visitor);
        } else {
          // Placements with nothing but a target store it under "0", while Position uses named
          // fields. Both layouts are part of the saved form.
          return torvu::visit("0", c.target, visitor);
        }
      },
      cases_);
}

bool operator==(const PopupMessage&, const PopupMessage&) = default;

std::string PopupMessage::debug() const {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Open>) return "Open";
        if constexpr (std::is_same_v<C, Close>) return "Close";
        if constexpr (std::is_same_v<C, Content>) return fmt::format("Content({})", c.content);
        // Inside this class the name Placement means the message case, which wraps the placement
        // value whose own debug text is used.
        if constexpr (std::is_same_v<C, Placement>) return "Placement(" + c.placement.debug() + ")";
        if constexpr (std::is_same_v<C, AdjustPosition>) return "AdjustPosition";
        if constexpr (std::is_same_v<C, Owner>) return fmt::format("Owner({})", c.owner);
        if constexpr (std::is_same_v<C, RelayedMessage>) return "RelayedMessage(" + c.message.debug() + ")";
        return "";
      },
      value);
}

// Runs in three stages: the base widget, then either a popup request or the Escape key, then
// relaying to the owner. The branches do not return early, so popup requests also reach the relay
// stage unless they are marked handled.
void Popup::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const Handle<UiNode> self = widget.handle;
  const PopupMessage* msg = control_helpers::request_for<PopupMessage>(message, self);
  if (msg != nullptr) {
    if (msg->as<PopupMessage::Open>()) {
      // A repeated Open changes nothing and gets no response, so the picking restriction is not
      // pushed again.
      if (!is_open.get()) {
        is_open.replace_and_mark(true);
        ui.send(self, WidgetMessage(WidgetMessage::Visibility{true}));
        // A saved interface may already hold this popup on top; a second entry is refused.
        if (restrict_picking.get() && (ui.picking_stack.empty() || ui.picking_stack.back().handle != self)) {
          ui.push_picking_restriction(RestrictionEntry{self, false});
        }
        ui.send(self, WidgetMessage(WidgetMessage::Topmost{}));
        const glm::vec2 at = popup_cpp::open_position(ui, placement.get(), widget.screen_bounds().size);
        // A point that is not finite would leave the layout NaN for good.
        if (popup_cpp::finite(at)) {
          // Placement is worked out in screen space, while the desired position is given in root
          // canvas space, hence the conversion.
          ui.send(self, WidgetMessage(WidgetMessage::DesiredPosition{ui.screen_to_root_canvas_space(at)}));
        }
        // Content gets the focus when there is some; otherwise the popup takes it, so that key
        // presses such as Escape can reach it.
        ui.send(content.get().is_some() ? content.get() : self, WidgetMessage(WidgetMessage::Focus{}));
        // Sent after the desired position, since the correction starts from the bounds the popup
        // has when that message is handled.
        if (smart_placement.get()) ui.send(self, PopupMessage(PopupMessage::AdjustPosition{}));
        ui.try_send_response(message);
      }
    } else if (msg->as<PopupMessage::Close>()) {
      if (is_open.get()) {
        is_open.replace_and_mark(false);
        ui.send(self, WidgetMessage(WidgetMessage::Visibility{false}));
        // Undoes the restriction taken on Open, then hands the focus to the widget now on top of
        // the stack, for example an outer popup that this one covered.
        if (restrict_picking.get()) {
          ui.remove_picking_restriction(self);
          if (!ui.picking_stack.empty())
            ui.send(ui.picking_stack.back().handle, WidgetMessage(WidgetMessage::Focus{}));
        }
        // A hidden popup must not keep the mouse capture, or input would go on being directed to
        // it.
        if (ui.captured_node == self) ui.captured_node = Handle<UiNode>();
        ui.try_send_response(message);
      }
    } else if (const auto* m = msg->as<PopupMessage::Content>()) {
      if (m->content != content.get()) {
        // The old content is removed from the interface, not just unlinked, so its handle must not
        // be used after a replacement.
        if (content.get().is_some()) ui.send(content.get(), WidgetMessage(WidgetMessage::Remove{}));
        content.replace_and_mark(m->content);
        ui.send(m->content, WidgetMessage(WidgetMessage::LinkWith{body.get()}));
        ui.try_send_response(message);
      }
    } else if (const auto* m = msg->as<PopupMessage::Placement>()) {
      if (!(m->placement == placement.get())) {
        // This stores the value for later use: open_position is consulted only when the popup
        // opens, and no new position is sent here.
        placement.replace_and_mark(m->placement);
        widget.invalidate_layout();
        ui.try_send_response(message);
      }
    } else if (msg->as<PopupMessage::AdjustPosition>()) {
      const Rect<f32> bounds = widget.screen_bounds();
      glm::vec2 corrected = bounds.position;
      const glm::vec2 screen = ui.screen_size;
      // Shifts the popup back by the amount it overhangs the right or bottom edge. On a screen 800
      // wide, a popup at x 700 with width 200 ends at 900, overhangs by 100 and moves to 600.
      if (corrected.x + bounds.w() > screen.x) corrected.x -= corrected.x + bounds.w() - screen.x;
      if (corrected.y + bounds.h() > screen.y) corrected.y -= corrected.y + bounds.h() - screen.y;
      // When nothing had to be shifted, no position message is sent.
      if (corrected != widget.screen_position() && popup_cpp::finite(corrected)) {
        ui.send(self,
                WidgetMessage(WidgetMessage::DesiredPosition{ui.screen_to_root_canvas_space(corrected)}));
      }
    } else if (const auto* m = msg->as<PopupMessage::Owner>()) {
      // An owner inside the popup would get every relayed message back to relay again.
      if (m->owner != self && !widget.has_descendant(m->owner, ui)) owner = m->owner;
    }
  } else if (const WidgetMessage* w = message.data<WidgetMessage>()) {
    // No check of is_open is needed, because the Close branch ignores a closed popup. Marking the
    // key as handled also stops the relay below, so the owner does not see this Escape.
    const auto* key = w->as<WidgetMessage::KeyDown>();
    if (key != nullptr && key->key == KeyCode::Escape && !message.handled()) {
      ui.send(self, PopupMessage(PopupMessage::Close{}));
      message.set_handled(true);
    }
  }

  // Relayed messages are never relayed again: an owner at or below the popup would loop.
  const PopupMessage* own = message.data<PopupMessage>();
  const bool relayed = own != nullptr && own->as<PopupMessage::RelayedMessage>() != nullptr;
  // The lookup covers both an owner that was not set and one that has since been removed.
  if (relayed || message.handled() || ui.try_get(owner) == nullptr) return;
  UiMessage copy(message);
  copy.set_handled(false);
  ui.send(owner, PopupMessage(PopupMessage::RelayedMessage{std::move(copy)}));
}

// Closes the popup on a mouse press outside its bounds. It goes through a Close message rather
// than changing state here, so hiding, the picking stack and the focus are dealt with in one
// place.
void Popup::handle_os_event(Handle<UiNode> self, UserInterface& ui, const UiInputEvent& event) {
  if (!is_open.get()) return;
  const auto* press = std::get_if<UiInputEvent::MouseInput>(&event.value);
  // Button releases are ignored, so letting go of the button after a click that opened the popup
  // does not close it.
  if (press == nullptr || press->state != ButtonState::Pressed) return;
  // A popup covered by another restricting widget leaves the press to that one.
  if (restrict_picking.get() && !ui.picking_stack.empty() && ui.picking_stack.back().handle != self) return;
  if (popup_cpp::contains_inclusive(widget.screen_bounds(), ui.cursor_position)) return;
  if (!stays_open.get()) ui.send(self, PopupMessage(PopupMessage::Close{}));
}

VisitResult Popup::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // Values are written and read by these names, so a renamed key no longer matches interfaces
  // saved earlier.
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(placement.visit("Placement", visitor));
  TORVU_VISIT_TRY(stays_open.visit("StaysOpen", visitor));
  TORVU_VISIT_TRY(is_open.visit("IsOpen", visitor));
  TORVU_VISIT_TRY(content.visit("Content", visitor));
  TORVU_VISIT_TRY(body.visit("Body", visitor));
  TORVU_VISIT_TRY(smart_placement.visit("SmartPlacement", visitor));
  TORVU_VISIT_TRY(torvu::visit("Owner", owner, visitor));
  return restrict_picking.visit("RestrictPicking", visitor);
}

WidgetConstructor Popup::constructor() {
  return WidgetConstructor::of<Popup>()
      .with_variant("Popup",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          PopupBuilder(WidgetBuilder().with_name("Popup")).build(BuildContext(ui)));
                    })
      .with_group("Layout");
}

// Returns the popup by value without adding it to the interface, although its body has already
// been built through ctx. build() does the adding.
Popup PopupBuilder::build_popup(const BuildContext& ctx) && {
  WidgetBuilder body_base = WidgetBuilder()
                                .with_background(style_brush(ctx.style, "Global.Brush.Primary"))
                                .with_foreground(style_brush(ctx.style, "Global.Brush.Darkest"));
  // Content hangs under the body, not directly under the popup. The Content message links
  // replacements to the same body.
  if (content_.is_some()) std::move(body_base).with_child(content_);
  const Handle<UiNode> body =
      BorderBuilder(std::move(body_base)).with_stroke_thickness(Thickness::uniform(1.0f)).build(ctx);
  // Starts hidden to agree with is_open being false below. If the two differed, the first Open or
  // Close could be ignored as already done.
  Popup popup(std::move(widget_builder_)
                  .with_child(body)
                  .with_visibility(false)
                  .with_handle_os_events(true)
                  .build(ctx));
  popup.placement = InheritableVariable<Placement>(placement_);
  popup.stays_open = InheritableVariable<bool>(stays_open_);
  popup.smart_placement = InheritableVariable<bool>(smart_placement_);
  popup.restrict_picking = InheritableVariable<bool>(restrict_picking_);
  popup.content = InheritableVariable<Handle<UiNode>>(content_);
  popup.owner = owner_;
  // The body handle is kept because later Content messages need it as the parent for new content.
  popup.body = InheritableVariable<Handle<UiNode>>(body);
  popup.is_open = InheritableVariable<bool>(false);
  return popup;
}

Handle<UiNode> PopupBuilder::build(const BuildContext& ctx) && {
  return ctx.add(std::move(*this).build_popup(ctx));
}

TORVU_INSTANTIATE_WIDGET(Popup)

}  // namespace torvu
