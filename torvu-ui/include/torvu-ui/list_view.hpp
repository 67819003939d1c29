#pragma once

// A vertical list of arbitrary item widgets, each wrapped in a container of its own; a press on
// an item selects it. Only what the dropdown list needs is here: one selection at a time, no
// scrolling and no keyboard navigation yet.
#include <variant>
#include <vector>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-ui/control.hpp"

namespace torvu {

struct ListViewMessage {
  struct Selection { std::vector<usize> indices; friend bool operator==(const Selection&, const Selection&) = default; };
  struct Items { std::vector<Handle<UiNode>> items; friend bool operator==(const Items&, const Items&) = default; };
  struct AddItem { Handle<UiNode> item; friend bool operator==(const AddItem&, const AddItem&) = default; };
  struct RemoveItem { Handle<UiNode> item; friend bool operator==(const RemoveItem&, const RemoveItem&) = default; };

  using Cases = std::variant<Selection, Items, AddItem, RemoveItem>;
  Cases value;

  template <class C>
    requires(!std::is_same_v<std::remove_cvref_t<C>, ListViewMessage>)
  ListViewMessage(C c) : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  friend bool operator==(const ListViewMessage&, const ListViewMessage&) = default;
  std::string debug() const;
};

class ListView final : public ControlOf<ListView> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::list_view::ListView");

  Widget widget;
  std::vector<usize> selection;
  Handle<UiNode> panel;
  std::vector<Handle<UiNode>> items;
  std::vector<Handle<UiNode>> item_containers;  // one per item, in the same order

  ListView() = default;
  explicit ListView(Widget base) : widget(std::move(base)) {}

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(ListView, "torvu_ui::list_view::ListView", "torvu-ui",
                reflect_doc(" List view shows a list of arbitrary widgets, one of which can be selected."),
                TORVU_FIELD(widget).display_name("Widget"), TORVU_FIELD(selection).display_name("Selection"),
                TORVU_FIELD(panel).display_name("Panel"), TORVU_FIELD(items).display_name("Items"),
                TORVU_FIELD(item_containers).display_name("Item Containers"))
};

class ListViewBuilder {
 public:
  explicit ListViewBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  ListViewBuilder&& with_items(std::vector<Handle<UiNode>> items) && { items_ = std::move(items); return std::move(*this); }
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  std::vector<Handle<UiNode>> items_;
};

}  // namespace torvu
