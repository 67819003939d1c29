#pragma once

// Picks one item of a list, shown between a previous-item and a next-item button; exactly the
// current item is visible. `SelectorMessage::Current` selects from code and reports the choice.
#include <optional>
#include <variant>
#include <vector>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/control.hpp"

namespace torvu {

struct SelectorMessage {
  struct AddItem { Handle<UiNode> item; friend bool operator==(const AddItem&, const AddItem&) = default; };
  struct RemoveItem { Handle<UiNode> item; friend bool operator==(const RemoveItem&, const RemoveItem&) = default; };
  struct SetItems {
    std::vector<Handle<UiNode>> items;
    bool remove_previous = false;
    friend bool operator==(const SetItems&, const SetItems&) = default;
  };
  struct Current { std::optional<usize> index; friend bool operator==(const Current&, const Current&) = default; };

  using Cases = std::variant<AddItem, RemoveItem, SetItems, Current>;
  Cases value;

  template <class C>
    requires(!std::is_same_v<std::remove_cvref_t<C>, SelectorMessage>)
  SelectorMessage(C c) : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  friend bool operator==(const SelectorMessage&, const SelectorMessage&) = default;
  std::string debug() const;
};

class Selector final : public ControlOf<Selector> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::selector::Selector");

  Widget widget;
  InheritableVariable<std::vector<Handle<UiNode>>> items;
  InheritableVariable<Handle<UiNode>> items_panel;
  InheritableVariable<std::optional<usize>> current;
  InheritableVariable<Handle<Button>> prev;
  InheritableVariable<Handle<Button>> next;

  Selector() = default;
  explicit Selector(Widget base) : widget(std::move(base)) {}

  // Its own requests only, addressed to it: those of a nested selector are not its business.
  // Removing an item keeps `current` on the same item, or none when that item goes.
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(Selector, "torvu_ui::selector::Selector", "torvu-ui",
                reflect_doc(" Selector is a simple container widget that allows selecting an item from a fixed "
                            "set of items.\n\n SelectorBuilder(WidgetBuilder())\n     .with_items({a, b, c})\n"
                            "     .with_current_item(1)\n     .build(ctx);\n\n A `SelectorMessage::Current` coming "
                            "from the selector reports the newly selected index."),
                TORVU_FIELD(widget).display_name("Widget"), TORVU_FIELD(items).display_name("Items"),
                TORVU_FIELD(items_panel).display_name("Items Panel"), TORVU_FIELD(current).display_name("Current"),
                TORVU_FIELD(prev).display_name("Prev"), TORVU_FIELD(next).display_name("Next"))
};

class SelectorBuilder {
 public:
  explicit SelectorBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  SelectorBuilder&& with_items(std::vector<Handle<UiNode>> items) && { items_ = std::move(items); return std::move(*this); }
  SelectorBuilder&& with_current_item(usize index) && { current_ = index; return std::move(*this); }
  // Shows only the current item; with none current every item starts hidden.
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  std::vector<Handle<UiNode>> items_;
  std::optional<usize> current_;
};

TORVU_EXTERN_WIDGET(Selector)

}  // namespace torvu
