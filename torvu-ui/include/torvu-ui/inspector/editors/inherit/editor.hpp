#pragma once

// The editor row of an inheritable property: the inner value's own editor beside a "Revert To
// Parent" button that shows while the value is modified. The inspector knows only the row as
// the field's editor, so the row posts the inner editor's reports again as its own.
#include <string>
#include <variant>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/control.hpp"

namespace torvu {

struct InheritablePropertyEditorMessage {
  // Posted by the row when its revert button is clicked.
  struct Revert {
    friend bool operator==(const Revert&, const Revert&) = default;
  };
  // Sent to the row: shows (true) or hides (false) the revert button.
  struct Modified {
    bool value = false;
    friend bool operator==(const Modified&, const Modified&) = default;
  };

  using Cases = std::variant<Revert, Modified>;
  Cases value;

  InheritablePropertyEditorMessage(Revert r) : value(r) {}    // NOLINT: each case is a message
  InheritablePropertyEditorMessage(Modified m) : value(m) {}  // NOLINT
  static InheritablePropertyEditorMessage revert() { return Revert{}; }
  static InheritablePropertyEditorMessage modified(bool flag) { return Modified{flag}; }

  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  friend bool operator==(const InheritablePropertyEditorMessage&, const InheritablePropertyEditorMessage&) = default;
  // Revert, Modified(true)
  std::string debug() const;
};

class InheritablePropertyEditor final : public ControlOf<InheritablePropertyEditor, ComponentQueries::OwnTypeOnly> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::inspector::editors::inherit::InheritablePropertyEditor");

  Widget widget;
  Handle<Button> revert;
  // Not placed by the row: it is the grid's first child or lies inside it.
  Handle<UiNode> inner_editor;

  InheritablePropertyEditor() = default;
  explicit InheritablePropertyEditor(Widget base) : widget(std::move(base)) {}

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  // Region `name` with "Widget", "Revert" and "InnerEditor"; the first failure ends it.
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(InheritablePropertyEditor, "torvu_ui::inspector::editors::inherit::InheritablePropertyEditor",
                "torvu-ui", reflect_derived<UiNode>(), TORVU_FIELD(widget).display_name("Widget"),
                TORVU_FIELD(revert).display_name("Revert"), TORVU_FIELD(inner_editor).display_name("Inner Editor"))
};

class InheritablePropertyEditorBuilder {
 public:
  explicit InheritablePropertyEditorBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  // The widget whose reports the row posts again as its own.
  InheritablePropertyEditorBuilder&& with_inner_editor(Handle<UiNode> inner_editor) && {
    inner_editor_ = inner_editor;
    return std::move(*this);
  }
  // Placed in the grid's first cell; none places nothing.
  InheritablePropertyEditorBuilder&& with_container(Handle<UiNode> container) && {
    container_ = container;
    return std::move(*this);
  }
  // Whether the revert button starts visible.
  InheritablePropertyEditorBuilder&& with_modified(bool modified) && {
    modified_ = modified;
    return std::move(*this);
  }
  // Creates the tooltip, the icon, the button, the grid and then the row.
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  Handle<UiNode> inner_editor_;
  Handle<UiNode> container_;
  bool modified_ = false;
};

TORVU_EXTERN_WIDGET(InheritablePropertyEditor, OwnTypeOnly)

}  // namespace torvu
