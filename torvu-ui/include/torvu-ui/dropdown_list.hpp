/*
 * Shows one chosen item and lets another be picked from a popup, with requests and reports
 * travelling as messages. A `DropdownListMessage` carries one case of a variant, and a receiver
 * asks for the case it handles with `as`. The widget holds handles to its inner parts beside the
 * items and the selected index, and works on them in two hooks: a preview that sees the interface
 * as const and a routed handler that may change it. The builder gathers the settings first and
 * turns them into a node in `build`.
 */
#pragma once

// A compact field showing a copy of the selected item beside a small arrow; pressing it opens a
// popup list of every item to pick from. The real items live in the popup's list view.
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-ui/control.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/list_view.hpp"
#include "torvu-ui/popup.hpp"

namespace torvu {

// Two messages are equal when they hold the same case with equal contents, so `Open{}` never
// equals `Close{}`, and two `Items` need the same handles in the same order.
struct DropdownListMessage {
  // An empty `index` means no selection, while 0 is a real index, so test the optional itself and
  // not the number in it.
  struct Selection { std::optional<usize> index; friend bool operator==(const Selection&, const Selection&) = default; };
  struct Items { std::vector<Handle<UiNode>> items; friend bool operator==(const Items&, const Items&) = default; };
  struct AddItem { Handle<UiNode> item; friend bool operator==(const AddItem&, const AddItem&) = default; };
  struct Open { friend bool operator==(const Open&, const Open&) = default; };
  struct Close { friend bool operator==(const Close&, const Close&) = default; };

  using Cases = std::variant<Selection, Items, AddItem, Open, Close>;
  Cases value;

  // Lets a case be passed directly where a message is expected, as in
  // `DropdownListMessage::Open{}`. The constraint keeps this template out of copying and moving a
  // message. It admits every other type, so a type the variant cannot take fails in the
  // initializer, not at overload resolution.
  template <class C>
    requires(!std::is_same_v<std::remove_cvref_t<C>, DropdownListMessage>)
  DropdownListMessage(C c) : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    // The pointer is null when another case is held: a message made from `Close{}` gives null for
    // `as<Open>()`. It points into this message, so it must not outlive it or a new assignment to
    // `value`.
    return std::get_if<C>(&value);
  }
  friend bool operator==(const DropdownListMessage&, const DropdownListMessage&) = default;
  std::string debug() const;
};

class DropdownList final : public ControlOf<DropdownList> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::dropdown_list::DropdownList");

  Widget widget;
  InheritableVariable<Handle<Popup>> popup;
  InheritableVariable<std::vector<Handle<UiNode>>> items;
  InheritableVariable<Handle<ListView>> list_view;
  // The displayed copy, not an entry of `items`; to learn which item is chosen, read `selection`.
  InheritableVariable<Handle<UiNode>> current;
  InheritableVariable<std::optional<usize>> selection;
  InheritableVariable<bool> close_on_selection{false};
  InheritableVariable<Handle<Grid>> main_grid;

  DropdownList() = default;
  // Sets the base widget alone: the handles stay unset, `items` empty and `selection` none until
  // someone assigns them.
  explicit DropdownList(Widget base) : widget(std::move(base)) {}

  // Replaces the shown copy by a fresh copy of the selected item, or none.
  void sync_selected_item_preview(UserInterface& ui);

  void on_remove(const UiMessageSender& sender) override;
  // The interface is mutable here but const in `preview_message`, so work such as
  // `sync_selected_item_preview`, which needs a mutable one, can be called from here and not from
  // there.
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  // Turns the list view's selection reports into its own requests and follows the popup.
  void preview_message(const UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(DropdownList, "torvu_ui::dropdown_list::DropdownList", "torvu-ui",
                reflect_doc(" Dropdown list shows the selected item of a list and opens a popup with every item "
                            "when pressed:\n\n DropdownListBuilder(WidgetBuilder())\n     .with_items({"
                            "make_dropdown_list_option(ctx, \"A\"), make_dropdown_list_option(ctx, \"B\")})\n     "
                            ".with_selected(0)\n     .build(ctx);\n\n Any widget can be an item, e.g. a decorator "
                            "around a text. A `DropdownListMessage::Selection` coming from the list reports a new "
                            "choice; `Items` replaces the items, `Open` and `Close` show and hide the popup."),
                TORVU_FIELD(widget).display_name("Widget").doc(" Base widget of the dropdown list."),
                TORVU_FIELD(popup).display_name("Popup").doc(
                    " A handle of the inner popup of the dropdown list. It holds the actual items of the list."),
                TORVU_FIELD(items).display_name("Items").doc(" A list of handles of items of the dropdown list."),
                TORVU_FIELD(list_view).display_name("List View").doc(
                    " A handle to the `ListView` widget, that holds the items of the dropdown list."),
                TORVU_FIELD(current).display_name("Current").doc(" A handle to a currently selected item."),
                TORVU_FIELD(selection).display_name("Selection").doc(
                    " An index of currently selected item (or [`None`] if there's nothing selected)."),
                TORVU_FIELD(close_on_selection).display_name("Close On Selection").doc(
                    " A flag, that defines whether the dropdown list's popup should close after selection or not."),
                TORVU_FIELD(main_grid).display_name("Main Grid").doc(
                    " A handle to an inner Grid widget, that holds currently selected item and other decorators."))
};

// The usual item: a text in a rounded decorated frame.
Handle<UiNode> make_dropdown_list_option(const BuildContext& ctx, std::string_view text);

// The setters work on an rvalue and return the same object, so they chain on a temporary; a named
// builder needs `std::move` at each call. The returned reference must not be kept past the
// temporary's full expression.
class DropdownListBuilder {
 public:
  explicit DropdownListBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  DropdownListBuilder&& with_items(std::vector<Handle<UiNode>> items) && { items_ = std::move(items); return std::move(*this); }
  // Just stores the index, so it may come before or after `with_items`.
  DropdownListBuilder&& with_selected(usize index) && { selected_ = index; return std::move(*this); }
  DropdownListBuilder&& with_max_list_size(glm::vec2 size) && { max_list_size_ = size; return std::move(*this); }
  DropdownListBuilder&& with_close_on_selection(bool value) && { close_on_selection_ = value; return std::move(*this); }
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  std::vector<Handle<UiNode>> items_;
  std::optional<usize> selected_;
  // The single value fills both x and y, so neither axis is limited until `with_max_list_size`
  // replaces the pair.
  glm::vec2 max_list_size_{std::numeric_limits<f32>::infinity()};
  bool close_on_selection_ = false;
};

TORVU_EXTERN_WIDGET(DropdownList)

}  // namespace torvu
