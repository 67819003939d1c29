#pragma once

// A drag handle that does not move itself: it captures the mouse on a left press and reports the
// start of the drag, the pointer's movement since the press in its own local space, and the end.
// Its owner moves whatever it stands for.
#include <glm/vec2.hpp>

#include "torvu-core/reflect/glm.hpp"
#include "torvu-ui/control.hpp"

namespace torvu {

struct ThumbMessage {
  struct DragStarted { glm::vec2 position{0.0f}; friend bool operator==(const DragStarted&, const DragStarted&) = default; };
  struct DragDelta { glm::vec2 offset{0.0f}; friend bool operator==(const DragDelta&, const DragDelta&) = default; };
  struct DragCompleted { glm::vec2 position{0.0f}; friend bool operator==(const DragCompleted&, const DragCompleted&) = default; };

  using Cases = std::variant<DragStarted, DragDelta, DragCompleted>;
  Cases value;

  template <class C>
    requires(!std::is_same_v<std::remove_cvref_t<C>, ThumbMessage>)
  ThumbMessage(C c) : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  friend bool operator==(const ThumbMessage&, const ThumbMessage&) = default;
  // "DragDelta { offset: [1.0, 2.0] }"
  std::string debug() const;
};

class Thumb final : public ControlOf<Thumb> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::thumb::Thumb");

  Widget widget;
  glm::vec2 click_pos{0.0f};  // screen position of the press that started the drag

  Thumb() = default;
  explicit Thumb(Widget base) : widget(std::move(base)) {}

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(Thumb, "torvu_ui::thumb::Thumb", "torvu-ui",
                reflect_doc(" A helper widget that captures the mouse when pressed and reports how far the pointer "
                            "moved since the press. It does not move itself: whoever listens to its reports moves "
                            "it, or the thing it stands for."),
                TORVU_FIELD(widget).display_name("Widget"), TORVU_FIELD(click_pos).display_name("Click Pos"))
};

class ThumbBuilder {
 public:
  explicit ThumbBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
};

TORVU_EXTERN_WIDGET(Thumb)

}  // namespace torvu
