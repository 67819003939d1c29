/*
 * Splits a tree view into two widgets with a message family each, linked by node handles rather
 * than pointers. `TreeRoot::items` names the top level and each `Tree::items` the level below it,
 * so a walk of the hierarchy starts at the root and recurses through those lists. Selection is
 * recorded twice, as the root's `selected` list and as a flag in the items; it travels as
 * `TreeRootMessage::Select` to the root and from there as `TreeMessage::Select` to the items. The
 * builders set up the starting items, and later edits have message cases of their own.
 */
#pragma once

// Trees: items (`Tree`) that show an expander and a content over an indented panel of child
// items, under a `TreeRoot` that owns the selection of the whole hierarchy. A click only asks the
// root for a new selection (Ctrl toggles, Shift spans from the first selected item, Alt leaves it
// alone); the root tells every item whether it is selected and moves the selection with the
// arrow keys.
#include <variant>
#include <vector>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-ui/control.hpp"

namespace torvu {

// Travels in an `Expand` message only; neither widget stores it, so it has no entry in their
// reflected fields.
enum class TreeExpansionStrategy : u8 { Direct, RecursiveDescendants, RecursiveAncestors };

struct SelectionState {
  bool value = false;
  friend bool operator==(const SelectionState&, const SelectionState&) = default;
};

struct TreeMessage {
  struct Expand {
    bool expand = false;
    TreeExpansionStrategy expansion_strategy = TreeExpansionStrategy::Direct;
    friend bool operator==(const Expand&, const Expand&) = default;
  };
  struct AddItem {
    Handle<UiNode> item;
    friend bool operator==(const AddItem&, const AddItem&) = default;
  };
  struct RemoveItem {
    Handle<UiNode> item;
    friend bool operator==(const RemoveItem&, const RemoveItem&) = default;
  };
  struct ExpanderVisible {
    bool value = false;
    friend bool operator==(const ExpanderVisible&, const ExpanderVisible&) = default;
  };
  // Equality compares the handles in order: the lists {a, b} and {b, a} make different messages.
  // `remove_previous` is off unless the sender sets it.
  struct SetItems {
    std::vector<Handle<UiNode>> items;
    bool remove_previous = false;
    friend bool operator==(const SetItems&, const SetItems&) = default;
  };
  // Sent by the root; applications select through the root.
  struct Select {
    SelectionState state;
    friend bool operator==(const Select&, const Select&) = default;
  };
  using Cases = std::variant<Expand, AddItem, RemoveItem, ExpanderVisible, SetItems, Select>;
  Cases value;

  // Picks the variant case from the argument's type. `TreeMessage::AddItem` and
  // `TreeRootMessage::AddItem` have the same field but are separate types, so a case of one family
  // does not compile as a message of the other.
  template <class C>
  requires(!std::is_same_v<std::remove_cvref_t<C>, TreeMessage>) TreeMessage(C c)
      : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  friend bool operator==(const TreeMessage&, const TreeMessage&) = default;
  std::string debug() const;
};

struct TreeRootMessage {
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
  // A request, and (FromWidget) the report of an accepted selection.
  struct Select {
    // Request and report have the same payload, so a listener has to look at the message's
    // direction too, or it may take a request for a selection already made.
    std::vector<Handle<UiNode>> selection;
    friend bool operator==(const Select&, const Select&) = default;
  };
  struct ExpandAll {
    friend bool operator==(const ExpandAll&, const ExpandAll&) = default;
  };
  struct CollapseAll {
    friend bool operator==(const CollapseAll&, const CollapseAll&) = default;
  };
  // Posted when the top-level items changed.
  struct ItemsChanged {
    friend bool operator==(const ItemsChanged&, const ItemsChanged&) = default;
  };
  using Cases = std::variant<AddItem, RemoveItem, Items, Select, ExpandAll, CollapseAll, ItemsChanged>;
  Cases value;

  template <class C>
  requires(!std::is_same_v<std::remove_cvref_t<C>, TreeRootMessage>) TreeRootMessage(C c)
      : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  friend bool operator==(const TreeRootMessage&, const TreeRootMessage&) = default;
  std::string debug() const;
};

class Tree final : public ControlOf<Tree, ComponentQueries::OwnTypeOnly> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::tree::Tree");

  Widget widget;
  Handle<UiNode> expander;
  Handle<UiNode> content;
  Handle<UiNode> panel;
  bool is_expanded = true;
  Handle<UiNode> background;
  // Direct children only; deeper items sit in the lists of these. The same children also stand
  // under `panel`, so list and panel have to change together.
  std::vector<Handle<UiNode>> items;
  // Follows the root's `selected` list through `TreeMessage::Select`. Setting it alone would leave
  // the root with a different idea of the selection.
  bool is_selected = false;
  // Matters only while `items` is empty: with one child the expander shows either way.
  bool always_show_expander = false;

  Tree() = default;
  explicit Tree(Widget base) : widget(std::move(base)) {}

  // Shows the expander when there are child items or it is asked to.
  glm::vec2 arrange_override(const UserInterface& ui, glm::vec2 final_size) const override;
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  // Written by hand: a new member stays out of reflection until it is listed here.
  TORVU_REFLECT(
      Tree, "torvu_ui::tree::Tree", "torvu-ui",
      TORVU_FIELD(widget).display_name("Widget").doc(" Base widget of the tree."),
      TORVU_FIELD(expander)
          .display_name("Expander")
          .doc(" Current expander of the tree. Usually, it is just a handle of CheckBox widget."),
      TORVU_FIELD(content).display_name("Content").doc(" Current content of the tree."),
      TORVU_FIELD(panel).display_name("Panel").doc(
          " Current layout panel, that used to arrange children items."),
      TORVU_FIELD(is_expanded)
          .display_name("Is Expanded")
          .doc(" A flag, that indicates whether the tree is expanded or not."),
      TORVU_FIELD(background).display_name("Background").doc(" Current background widget of the tree."),
      TORVU_FIELD(items).display_name("Items").doc(" Current set of items of the tree."),
      TORVU_FIELD(is_selected)
          .display_name("Is Selected")
          .doc(" A flag, that defines whether the tree is selected or not."),
      TORVU_FIELD(always_show_expander)
          .display_name("Always Show Expander")
          .doc(" A flag, that defines whether the tree should always show its expander, even if there's "
               "no children elements, or not."))

 private:
  // Leaves `is_selected` as it is: the click goes to the root as a request, and the flag changes
  // when the root's answer arrives.
  void click(UserInterface& ui, UiMessage& message);
};

class TreeRoot final : public ControlOf<TreeRoot, ComponentQueries::OwnTypeOnly> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::tree::TreeRoot");

  Widget widget;
  Handle<UiNode> panel;
  std::vector<Handle<UiNode>> items;
  // May name items of any depth, unlike `items`. The order counts, since a Shift span starts from
  // the first selected item.
  std::vector<Handle<UiNode>> selected;

  TreeRoot() = default;
  explicit TreeRoot(Widget base) : widget(std::move(base)) {}

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(TreeRoot, "torvu_ui::tree::TreeRoot", "torvu-ui",
                TORVU_FIELD(widget).display_name("Widget").doc(" Base widget of the tree root."),
                TORVU_FIELD(panel).display_name("Panel").doc(
                    " Current layout panel of the tree root, that is used to arrange children trees."),
                TORVU_FIELD(items).display_name("Items").doc(" Current items of the tree root."),
                TORVU_FIELD(selected).display_name("Selected").doc(" Selected items of the tree root."))

 private:
  // Serves the arrow keys; `down` false means a step up.
  void move_selection(UserInterface& ui, bool down, bool expand);
};

class TreeBuilder {
 public:
  explicit TreeBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  // Replaces the list and does not append: {a, b} followed by {c} leaves {c}. Being
  // `&&`-qualified, the setters need `std::move` on a named builder.
  TreeBuilder&& with_items(std::vector<Handle<UiNode>> items) && {
    items_ = std::move(items);
    return std::move(*this);
  }
  // Must name a live widget.
  TreeBuilder&& with_content(Handle<UiNode> content) && {
    content_ = content;
    return std::move(*this);
  }
  TreeBuilder&& with_expanded(bool value) && {
    is_expanded_ = value;
    return std::move(*this);
  }
  TreeBuilder&& with_always_show_expander(bool value) && {
    always_show_expander_ = value;
    return std::move(*this);
  }
  TreeBuilder&& with_back(Handle<UiNode> back) && {
    back_ = back;
    return std::move(*this);
  }
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  std::vector<Handle<UiNode>> items_;
  Handle<UiNode> content_;
  bool is_expanded_ = true;
  bool always_show_expander_ = false;
  // Empty means `with_back` was never called, which `build` can tell apart from a handle that was
  // passed in, even a NONE one.
  std::optional<Handle<UiNode>> back_;
};

// Has no setter for a selection: a starting one is sent to the finished root as
// `TreeRootMessage::Select`.
class TreeRootBuilder {
 public:
  explicit TreeRootBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  TreeRootBuilder&& with_items(std::vector<Handle<UiNode>> items) && {
    items_ = std::move(items);
    return std::move(*this);
  }
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  std::vector<Handle<UiNode>> items_;
};

TORVU_EXTERN_WIDGET(Tree, OwnTypeOnly)
TORVU_EXTERN_WIDGET(TreeRoot, OwnTypeOnly)

}  // namespace torvu
