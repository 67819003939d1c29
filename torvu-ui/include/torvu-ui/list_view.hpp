#pragma once

// A scrolling list of arbitrary item widgets, each wrapped in a `ListViewItem` container that
// turns a click into a selection request. The selection is a list of positions; the list view
// shows it through the decorators inside each item and moves it with the Up and Down arrows.
#include <optional>
#include <variant>
#include <vector>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-ui/control.hpp"

namespace torvu {

struct ListViewMessage {
  // A request, and (FromWidget) the report of an accepted selection.
  struct Selection {
    std::vector<usize> indices;
    friend bool operator==(const Selection&, const Selection&) = default;
  };
  struct Items {
    std::vector<Handle<UiNode>> items;
    friend bool operator==(const Items&, const Items&) = default;
  };
  struct AddItem {
    Handle<UiNode> item;
    friend bool operator==(const AddItem&, const AddItem&) = default;
  };
  struct RemoveItem {
    Handle<UiNode> item;
    friend bool operator==(const RemoveItem&, const RemoveItem&) = default;
  };
  struct BringItemIntoView {
    Handle<UiNode> item;
    friend bool operator==(const BringItemIntoView&, const BringItemIntoView&) = default;
  };

  using Cases = std::variant<Selection, Items, AddItem, RemoveItem, BringItemIntoView>;
  Cases value;

  template <class C>
  requires(!std::is_same_v<std::remove_cvref_t<C>, ListViewMessage>) ListViewMessage(C c)
      : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  // Defaulted in list_view.cpp, so that a unit reading or sending the message does not build it.
  friend bool operator==(const ListViewMessage&, const ListViewMessage&);
  std::string debug() const;
};

class ListView final : public ControlOf<ListView, ComponentQueries::OwnTypeOnly> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::list_view::ListView");

  Widget widget;
  std::vector<usize> selection;
  InheritableVariable<std::vector<Handle<UiNode>>> item_containers;  // one per item, in the same order
  InheritableVariable<Handle<UiNode>> panel;
  InheritableVariable<std::vector<Handle<UiNode>>> items;
  InheritableVariable<Handle<UiNode>> scroll_viewer;

  ListView() = default;
  explicit ListView(Widget base) : widget(std::move(base)) {}

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(
      ListView, "torvu_ui::list_view::ListView", "torvu-ui",
      TORVU_FIELD(widget).display_name("Widget").doc(" Base widget of the list view."),
      TORVU_FIELD(selection).display_name("Selection").doc(" Current selection."),
      TORVU_FIELD(item_containers)
          .display_name("Item Containers")
          .doc(" An array of handle of item containers, which wraps the actual items."),
      TORVU_FIELD(panel).display_name("Panel").doc(
          " Current panel widget that is used to arrange the items."),
      TORVU_FIELD(items).display_name("Items").doc(" Current items of the list view."),
      TORVU_FIELD(scroll_viewer)
          .display_name("Scroll Viewer")
          .doc(" Current scroll viewer instance that is used to provide scrolling functionality, when "
               "items does not fit in the view entirely."))

 private:
  void fix_selection(UserInterface& ui) const;
  void sync_decorators(UserInterface& ui) const;
};

class ListViewItem final : public ControlOf<ListViewItem, ComponentQueries::OwnTypeOnly> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::list_view::ListViewItem");

  Widget widget;

  ListViewItem() = default;
  explicit ListViewItem(Widget base) : widget(std::move(base)) {}

  // A transparent rectangle over the whole container, so that gaps around the item pick too.
  void draw(DrawingContext& ctx) const override;
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(ListViewItem, "torvu_ui::list_view::ListViewItem", "torvu-ui",
                reflect_doc(" A wrapper for list view items, that is used to add selection functionality to "
                            "arbitrary items."),
                TORVU_FIELD(widget).display_name("Widget").doc(" Base widget of the list view item."))
};

// A container for `item` (none: an empty container).
Handle<UiNode> generate_item_container(const BuildContext& ctx, Handle<UiNode> item);

class ListViewBuilder {
 public:
  explicit ListViewBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  ListViewBuilder&& with_items(std::vector<Handle<UiNode>> items) && {
    items_ = std::move(items);
    return std::move(*this);
  }
  ListViewBuilder&& with_selection(std::vector<usize> selection) && {
    selection_ = std::move(selection);
    return std::move(*this);
  }
  ListViewBuilder&& with_items_panel(Handle<UiNode> panel) && {
    panel_ = panel;
    return std::move(*this);
  }
  // Must name a live ScrollViewer.
  ListViewBuilder&& with_scroll_viewer(Handle<UiNode> scroll_viewer) && {
    scroll_viewer_ = scroll_viewer;
    return std::move(*this);
  }
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  std::vector<Handle<UiNode>> items_;
  std::vector<usize> selection_;
  std::optional<Handle<UiNode>> panel_;
  std::optional<Handle<UiNode>> scroll_viewer_;
};

TORVU_EXTERN_WIDGET(ListView, OwnTypeOnly)
TORVU_EXTERN_WIDGET(ListViewItem, OwnTypeOnly)

}  // namespace torvu
