#pragma once

// Contents paged by tabs: a strip of header buttons above a content area that shows only the
// active tab's content. Tabs are named by UUID; a header click activates its tab, a close button
// or a middle press asks to close it (the control only reports the request), and headers can be
// dragged sideways to reorder the tabs.
#include <any>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/control.hpp"
#include "torvu-ui/decorator.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/stack_panel.hpp"

namespace torvu {

// Application data carried along with a tab: copies share one value. Neither reflected nor saved.
struct TabUserData {
  std::shared_ptr<std::any> value;

  template <class T>
  static TabUserData of(T v) {
    return TabUserData{std::make_shared<std::any>(std::move(v))};
  }
  // The same shared value.
  friend bool operator==(const TabUserData& a, const TabUserData& b) { return a.value == b.value; }
  std::string debug() const { return "User-defined data"; }
};

// What the application supplies for one tab.
struct TabDefinition {
  Uuid uuid;
  Handle<UiNode> header;
  Handle<UiNode> content;
  bool can_be_closed = false;
  std::optional<TabUserData> user_data;

  friend bool operator==(const TabDefinition&, const TabDefinition&) = default;
  std::string debug() const;
};

// One tab as the control keeps it.
struct Tab {
  Uuid uuid;
  Handle<Button> header_button;
  Handle<UiNode> content;
  Handle<Button> close_button;
  Handle<UiNode> header_container;
  std::optional<TabUserData> user_data;
  Handle<Decorator> decorator;
  Handle<UiNode> header_content;

  friend bool operator==(const Tab&, const Tab&) = default;
  std::string debug() const;
  // Region with "Uuid", "HeaderButton", "Content", "CloseButton", "HeaderContainer", "Decorator",
  // "HeaderContent"; the user data stays behind.
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(
      Tab, "torvu_ui::tab_control::Tab", "torvu-ui",
      reflect_doc("Tab of the [`TabControl`] widget. It stores important tab data that is widely used at "
                  "runtime."),
      TORVU_FIELD(uuid).display_name("Uuid").doc("Unique identifier of this tab."),
      TORVU_FIELD(header_button)
          .display_name("Header Button")
          .doc("A handle of the header button, that is used to switch tabs."),
      TORVU_FIELD(content).display_name("Content").doc("Tab's content."),
      TORVU_FIELD(close_button)
          .display_name("Close Button")
          .doc("A handle of a button, that is used to close the tab."),
      TORVU_FIELD(header_container)
          .display_name("Header Container")
          .doc("A handle to a container widget, that holds the header."),
      TORVU_FIELD(decorator)
          .display_name("Decorator")
          .doc("A handle of a node that is used to highlight tab's state."),
      TORVU_FIELD(header_content)
          .display_name("Header Content")
          .doc("Content of the tab-switching (header) button."))
};

struct TabControlMessage {
  struct ActiveTab {
    std::optional<Uuid> uuid;
    friend bool operator==(const ActiveTab&, const ActiveTab&) = default;
  };
  struct CloseTab {
    Uuid uuid;
    friend bool operator==(const CloseTab&, const CloseTab&) = default;
  };
  struct RemoveTab {
    Uuid uuid;
    friend bool operator==(const RemoveTab&, const RemoveTab&) = default;
  };
  struct AddTab {
    TabDefinition definition;
    friend bool operator==(const AddTab&, const AddTab&) = default;
  };

  using Cases = std::variant<ActiveTab, CloseTab, RemoveTab, AddTab>;
  Cases value;

  template <class C>
  requires(!std::is_same_v<std::remove_cvref_t<C>, TabControlMessage>) TabControlMessage(C c)
      : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  friend bool operator==(const TabControlMessage&, const TabControlMessage&) = default;
  std::string debug() const;
};

class TabControl final : public ControlOf<TabControl> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::tab_control::TabControl");

  Widget widget;
  bool is_tab_drag_allowed = false;
  std::vector<Tab> tabs;
  // Always names a tab or none.
  std::optional<usize> active_tab;
  Handle<Grid> content_container;
  Handle<WrapPanel> headers_container;
  InheritableVariable<StyledProperty<Brush>> active_tab_brush;

  TabControl() = default;
  explicit TabControl(Widget base) : widget(std::move(base)) {}

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  // Shows the tab at `index` (nothing when it names no tab) or hides every tab, then reports the
  // new active tab with `flags` and `delivery`.
  void set_active_tab(std::optional<usize> index, UserInterface& ui, u64 flags, MessageDelivery delivery);
  // The index of the tab with this UUID.
  std::optional<usize> find_tab(const Uuid& uuid) const;

  static WidgetConstructor constructor();

  TORVU_REFLECT(TabControl, "torvu_ui::tab_control::TabControl", "torvu-ui",
                TORVU_FIELD(widget).display_name("Widget").doc("Base widget of the tab control."),
                TORVU_FIELD(is_tab_drag_allowed)
                    .display_name("Is Tab Drag Allowed")
                    .doc("True if the user permitted to change the order of the tabs."),
                TORVU_FIELD(tabs).display_name("Tabs").doc("A set of tabs used by the tab control."),
                TORVU_FIELD(active_tab).display_name("Active Tab").doc("Active tab of the tab control."),
                TORVU_FIELD(content_container)
                    .display_name("Content Container")
                    .doc("A handle of a widget that holds the content of every tab."),
                TORVU_FIELD(headers_container)
                    .display_name("Headers Container")
                    .doc("A handle of a widget, that holds headers of every tab."),
                TORVU_FIELD(active_tab_brush)
                    .display_name("Active Tab Brush")
                    .doc("A brush, that will be used to highlight active tab."))

 private:
  void handle_request(UserInterface& ui, const UiMessage& message, const TabControlMessage& msg);
  void drag_tab(UserInterface& ui, glm::vec2 pos);
};

TORVU_EXTERN_WIDGET(TabControl)

class TabControlBuilder {
 public:
  explicit TabControlBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  TabControlBuilder&& with_tab(TabDefinition tab) && {
    tabs_.push_back(std::move(tab));
    return std::move(*this);
  }
  TabControlBuilder&& with_initial_tab(usize index) && {
    initial_tab_ = index;
    return std::move(*this);
  }
  TabControlBuilder&& with_tab_drag(bool allowed) && {
    tab_drag_ = allowed;
    return std::move(*this);
  }
  TabControlBuilder&& with_active_tab_brush(StyledProperty<Brush> brush) && {
    active_tab_brush_ = std::move(brush);
    return std::move(*this);
  }
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  std::vector<TabDefinition> tabs_;
  usize initial_tab_ = 0;
  bool tab_drag_ = false;
  std::optional<StyledProperty<Brush>> active_tab_brush_;
};

}  // namespace torvu
