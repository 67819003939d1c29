#pragma once

// Menus: a bar of items (`Menu`), items with a content and a sub-menu of further items
// (`MenuItem`) and the popup that holds those sub-items or serves as a widget's right-click menu
// (`ContextMenu`). A bar activates on a press, opens sub-menus on hover while active, follows the
// arrow keys and closes everything on a click on a leaf; free-standing context menus open
// sub-menus on hover alone.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-ui/popup.hpp"
#include "torvu-ui/widget_message.hpp"

namespace torvu {

// Which arrow keys step through a menu's items.
enum class NavigationDirection : u8 { Horizontal = 0, Vertical = 1 };
TORVU_REFLECT_ENUM(NavigationDirection, "torvu_ui::menu::NavigationDirection", "torvu-ui", "Horizontal",
                   "Vertical")
template <>
struct VisitTraits<NavigationDirection> {
  static VisitResult visit(std::string_view name, NavigationDirection& value, Visitor& visitor);
};

// Where an item's sub-menu opens: below the item or to its right.
enum class MenuItemPlacement : u8 { Bottom = 0, Right = 1 };
TORVU_REFLECT_ENUM(MenuItemPlacement, "torvu_ui::menu::MenuItemPlacement", "torvu-ui", "Bottom", "Right")
template <>
struct VisitTraits<MenuItemPlacement> {
  static VisitResult visit(std::string_view name, MenuItemPlacement& value, Visitor& visitor);
};

class MenuItem;

// A menu's items in navigation order.
struct ItemsContainer {
  InheritableVariable<std::vector<Handle<MenuItem>>> items;
  NavigationDirection navigation_direction = NavigationDirection::Vertical;

  // The position of the first listed live MenuItem that is selected.
  std::optional<usize> selected_item_index(const UserInterface& ui) const;
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(ItemsContainer, "torvu_ui::menu::ItemsContainer", "torvu-ui",
                TORVU_FIELD(items).display_name("Items"),
                TORVU_FIELD(navigation_direction).display_name("Navigation Direction"))
};

// The cases of a menu item's content (outside it, so that they are complete where it needs them).
struct MenuItemContentText {
  std::string text;
  std::string shortcut;
  Handle<UiNode> icon;
  bool arrow = false;
  friend bool operator==(const MenuItemContentText&, const MenuItemContentText&) = default;
  TORVU_REFLECT_CASE(MenuItemContentText, "Text", TORVU_FIELD(text).display_name("Text"),
                     TORVU_FIELD(shortcut).display_name("Shortcut"), TORVU_FIELD(icon).display_name("Icon"),
                     TORVU_FIELD(arrow).display_name("Arrow"))
};
struct MenuItemContentTextCentered {
  std::string text;
  friend bool operator==(const MenuItemContentTextCentered&, const MenuItemContentTextCentered&) = default;
  TORVU_REFLECT_CASE(MenuItemContentTextCentered, "TextCentered", TORVU_FIELD_NAMED("0", text))
};
struct MenuItemContentNode {
  Handle<UiNode> node;
  friend bool operator==(const MenuItemContentNode&, const MenuItemContentNode&) = default;
  TORVU_REFLECT_CASE(MenuItemContentNode, "Node", TORVU_FIELD_NAMED("0", node))
};
// What an item shows: a laid-out row of icon, text, shortcut and arrow, a centred text, or any
// widget.
class MenuItemContent {
 public:
  using Text = MenuItemContentText;
  using TextCentered = MenuItemContentTextCentered;
  using Node = MenuItemContentNode;
  using Cases = std::variant<Text, TextCentered, Node>;

  MenuItemContent() = default;
  template <class C>
  requires(!std::is_same_v<std::remove_cvref_t<C>, MenuItemContent> && std::is_constructible_v<Cases, C>)
      MenuItemContent(C c)
      : cases_(std::move(c)) {}  // NOLINT: each case is a content

  // A text with no shortcut, icon or arrow.
  static MenuItemContent text_no_arrow(std::string_view text) {
    return Text{std::string(text), "", {}, false};
  }
  static MenuItemContent text_with_shortcut(std::string_view text, std::string_view shortcut) {
    return Text{std::string(text), std::string(shortcut), {}, false};
  }
  const Cases& cases() const { return cases_; }
  template <class C>
  const C* as() const {
    return std::get_if<C>(&cases_);
  }

  friend bool operator==(const MenuItemContent&, const MenuItemContent&) = default;
  std::string debug() const;
  // Region with "Id" and the case's fields; a known Id first resets the value to that case.
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT_VARIANT(
      MenuItemContent, "torvu_ui::menu::MenuItemContent", "torvu-ui", cases_,
      reflect_doc("Allows you to set a content of a menu item either from a pre-built \"layout\" "
                  "with icon/text/shortcut/arrow or a custom widget."))

 private:
  Cases cases_;
};

struct MenuMessage {
  struct Activate {
    friend bool operator==(const Activate&, const Activate&) = default;
  };
  struct Deactivate {
    friend bool operator==(const Deactivate&, const Deactivate&) = default;
  };
  using Cases = std::variant<Activate, Deactivate>;
  Cases value;

  template <class C>
  requires(!std::is_same_v<std::remove_cvref_t<C>, MenuMessage>) MenuMessage(C c)
      : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  // Defaulted in menu.cpp, so that a unit reading or sending the message does not build it.
  friend bool operator==(const MenuMessage&, const MenuMessage&);
  std::string debug() const;
};

struct MenuItemMessage {
  // Orders two item contents; compared by identity.
  struct SortingPredicate {
    std::shared_ptr<
        std::function<Ordering(const MenuItemContent&, const MenuItemContent&, const UserInterface&)>>
        compare;
    static SortingPredicate make(
        std::function<Ordering(const MenuItemContent&, const MenuItemContent&, const UserInterface&)> f) {
      return SortingPredicate{std::make_shared<decltype(f)>(std::move(f))};
    }
    friend bool operator==(const SortingPredicate& a, const SortingPredicate& b) {
      return a.compare == b.compare;
    }
  };

  struct Open {
    friend bool operator==(const Open&, const Open&) = default;
  };
  struct Close {
    bool deselect = false;
    friend bool operator==(const Close&, const Close&) = default;
  };
  // Posted by the clicked item.
  struct Click {
    friend bool operator==(const Click&, const Click&) = default;
  };
  struct AddItem {
    Handle<UiNode> item;
    friend bool operator==(const AddItem&, const AddItem&) = default;
  };
  struct RemoveItem {
    Handle<UiNode> item;
    friend bool operator==(const RemoveItem&, const RemoveItem&) = default;
  };
  struct Items {
    std::vector<Handle<UiNode>> items;
    friend bool operator==(const Items&, const Items&) = default;
  };
  struct Select {
    bool value = false;
    friend bool operator==(const Select&, const Select&) = default;
  };
  struct Sort {
    SortingPredicate predicate;
    friend bool operator==(const Sort&, const Sort&) = default;
  };
  using Cases = std::variant<Open, Close, Click, AddItem, RemoveItem, Items, Select, Sort>;
  Cases value;

  template <class C>
  requires(!std::is_same_v<std::remove_cvref_t<C>, MenuItemMessage>) MenuItemMessage(C c)
      : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  // Defaulted in menu.cpp, so that a unit reading or sending the message does not build it.
  friend bool operator==(const MenuItemMessage&, const MenuItemMessage&);
  std::string debug() const;
};

class Menu final : public ControlOf<Menu> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::menu::Menu");

  Widget widget;
  bool active = false;
  ItemsContainer items;
  InheritableVariable<bool> restrict_picking{false};

  Menu() = default;
  explicit Menu(Widget base) : widget(std::move(base)) {}

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  // A press outside the bar and its open sub-menus deactivates it.
  void handle_os_event(Handle<UiNode> self, UserInterface& ui, const UiInputEvent& event) override;
  std::optional<AnyRef> query_component_ref(TypeId type) const override;
  std::optional<AnyMut> query_component_mut(TypeId type) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(Menu, "torvu_ui::menu::Menu", "torvu-ui", TORVU_FIELD(widget).display_name("Widget"),
                TORVU_FIELD(active).display_name("Active"), TORVU_FIELD(items).display_name("Items"),
                TORVU_FIELD(restrict_picking)
                    .display_name("Restrict Picking")
                    .doc("A flag, that defines whether the menu should restrict all the mouse input or not."))
};

class MenuItem final : public ControlOf<MenuItem> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::menu::MenuItem");

  Widget widget;
  ItemsContainer items_container;
  InheritableVariable<Handle<UiNode>> items_panel;
  InheritableVariable<Handle<UiNode>> panel;
  InheritableVariable<MenuItemPlacement> placement{MenuItemPlacement::Right};
  InheritableVariable<bool> clickable_when_not_empty{false};
  InheritableVariable<Handle<UiNode>> decorator;
  InheritableVariable<bool> is_selected{false};
  InheritableVariable<Handle<UiNode>> arrow;
  InheritableVariable<std::optional<MenuItemContent>> content;

  MenuItem() = default;
  explicit MenuItem(Widget base) : widget(std::move(base)) {}

  const std::vector<Handle<MenuItem>>& items() const { return items_container.items.get(); }
  // Whether `handle` offers a context menu whose popup is open.
  static bool is_opened(Handle<UiNode> handle, const UserInterface& ui);
  void sync_arrow_visibility(UserInterface& ui) const;

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  // Opening another item closes this one's sub-menu unless that item lies on its chain.
  void preview_message(const UserInterface& ui, UiMessage& message) override;
  // A press outside every free menu closes this free menu's chain.
  void handle_os_event(Handle<UiNode> self, UserInterface& ui, const UiInputEvent& event) override;
  void on_remove(const UiMessageSender& sender) override;
  std::optional<AnyRef> query_component_ref(TypeId type) const override;
  std::optional<AnyMut> query_component_mut(TypeId type) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(
      MenuItem, "torvu_ui::menu::MenuItem", "torvu-ui",
      reflect_doc(
          "Menu item is a widget with arbitrary content, that has a \"floating\" panel (popup) for sub-items "
          "if the menu item. This was menu items can form arbitrary hierarchies. See [`Menu`] docs for "
          "examples."),
      TORVU_FIELD(widget).display_name("Widget").doc("Base widget of the menu item."),
      TORVU_FIELD(items_container).display_name("Items Container").doc("Current items of the menu item"),
      TORVU_FIELD(items_panel)
          .display_name("Items Panel")
          .doc("A handle of a popup that holds the items of the menu item."),
      TORVU_FIELD(panel).display_name("Panel").doc(
          "A handle of a panel widget that arranges items of the menu item."),
      TORVU_FIELD(placement).display_name("Placement").doc("Current placement of the menu item."),
      TORVU_FIELD(clickable_when_not_empty)
          .display_name("Clickable When Not Empty")
          .doc("A flag, that defines whether the menu item is clickable when it has sub-items or not."),
      TORVU_FIELD(decorator).display_name("Decorator").doc("A handle to the decorator of the item."),
      TORVU_FIELD(is_selected).display_name("Is Selected").doc("Is this item selected or not."),
      TORVU_FIELD(arrow).display_name("Arrow").doc(
          "An arrow primitive that is used to indicate that there's sub-items in the menu item."),
      TORVU_FIELD(content).display_name("Content").doc("Content of the menu item with which it was created."))

 private:
  void add_item(UserInterface& ui, Handle<UiNode> item);
};

// A popup used as a menu: the sub-menu of an item (`parent_menu_item`) or a free-standing
// right-click menu. Arrow keys inside it drive its parent item's navigation.
class ContextMenu final : public ControlOf<ContextMenu> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::menu::ContextMenu");

  Popup popup;
  Handle<UiNode> parent_menu_item;

  ContextMenu() = default;
  explicit ContextMenu(Popup inner) : popup(std::move(inner)) {}

  const Widget& base_widget() const { return popup.widget; }
  Widget& base_widget() { return popup.widget; }

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  void handle_os_event(Handle<UiNode> self, UserInterface& ui, const UiInputEvent& event) override {
    popup.handle_os_event(self, ui, event);
  }
  // The popup's summary: code that lists popups finds a context menu as one.
  std::string summary() const override { return popup.summary(); }
  std::optional<AnyRef> query_component_ref(TypeId type) const override;
  std::optional<AnyMut> query_component_mut(TypeId type) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(
      ContextMenu, "torvu_ui::menu::ContextMenu", "torvu-ui",
      reflect_doc("A simple wrapper over [`Popup`] widget, that holds the sub-items of a menu item and "
                  "provides an ability for keyboard navigation."),
      TORVU_FIELD(popup).display_name("Popup").doc("Inner popup widget of the context menu."),
      TORVU_FIELD(parent_menu_item)
          .display_name("Parent Menu Item")
          .doc("Parent menu item of the context menu. Allows you to build chained context menus."))
};

class MenuBuilder {
 public:
  explicit MenuBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  MenuBuilder&& with_items(std::vector<Handle<UiNode>> items) && {
    items_ = std::move(items);
    return std::move(*this);
  }
  MenuBuilder&& with_restrict_picking(bool value) && {
    restrict_picking_ = value;
    return std::move(*this);
  }
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  std::vector<Handle<UiNode>> items_;
  bool restrict_picking_ = false;
};

class MenuItemBuilder {
 public:
  explicit MenuItemBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  MenuItemBuilder&& with_content(MenuItemContent content) && {
    content_ = std::move(content);
    return std::move(*this);
  }
  MenuItemBuilder&& with_items(std::vector<Handle<UiNode>> items) && {
    items_ = std::move(items);
    return std::move(*this);
  }
  MenuItemBuilder&& with_back(Handle<UiNode> back) && {
    back_ = back;
    return std::move(*this);
  }
  MenuItemBuilder&& with_clickable_when_not_empty(bool value) && {
    clickable_when_not_empty_ = value;
    return std::move(*this);
  }
  MenuItemBuilder&& with_restrict_picking(bool value) && {
    restrict_picking_ = value;
    return std::move(*this);
  }
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  std::optional<MenuItemContent> content_;
  std::vector<Handle<UiNode>> items_;
  Handle<UiNode> back_;
  bool clickable_when_not_empty_ = false;
  bool restrict_picking_ = false;
};

class ContextMenuBuilder {
 public:
  explicit ContextMenuBuilder(PopupBuilder popup_builder) : popup_builder_(std::move(popup_builder)) {}
  ContextMenuBuilder&& with_parent_menu_item(Handle<UiNode> item) && {
    parent_menu_item_ = item;
    return std::move(*this);
  }
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  PopupBuilder popup_builder_;
  Handle<UiNode> parent_menu_item_;
};

// Applies an arrow key to the items `owner` offers; true when the key was used.
bool keyboard_navigation(UserInterface& ui, KeyCode key, const UiNode& owner, Handle<UiNode> owner_handle);
bool keyboard_navigation(UserInterface& ui, KeyCode key, const ItemsContainer& items,
                         Handle<UiNode> owner_handle);
// The bar that owns `from` (climbing out of sub-menus into their items), or none.
Handle<UiNode> find_menu(Handle<UiNode> from, const UserInterface& ui);
// Closes the open context menus from `from` up through their parent items.
void close_menu_chain(Handle<UiNode> from, UserInterface& ui);

TORVU_EXTERN_WIDGET(Menu)
TORVU_EXTERN_WIDGET(MenuItem)
TORVU_EXTERN_WIDGET(ContextMenu)

}  // namespace torvu
