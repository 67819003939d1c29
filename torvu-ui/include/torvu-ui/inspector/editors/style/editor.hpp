#pragma once

// The editor of a style-bound value: the value type's own editor with a bind button beside it.
// The button's icon and tooltip tell whether the property follows a style entry; a click opens a
// selector over the target style's entries of the same kind, and the entry confirmed there comes
// back as `BindProperty` from this editor. The value editor's reports are passed on under this
// editor's handle, since the inspector knows only the wrapper.
#include <optional>
#include <string>

#include "torvu-core/immutable_string.hpp"
#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-texture/texture.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/inspector/editors/style/selector.hpp"
#include "torvu-ui/style.hpp"

namespace torvu {

struct StyledPropertyEditorMessage {
  // The style entry to bind to (FromWidget, from the editor).
  struct BindProperty {
    ImmutableString name;
    friend bool operator==(const BindProperty&, const BindProperty&) = default;
  };
  BindProperty value;

  StyledPropertyEditorMessage(BindProperty b) : value(std::move(b)) {}  // NOLINT: the one case
  friend bool operator==(const StyledPropertyEditorMessage&, const StyledPropertyEditorMessage&) = default;
  // BindProperty("Global.Font.Size")
  std::string debug() const;
};

class StyledPropertyEditor final : public ControlOf<StyledPropertyEditor, ComponentQueries::OwnTypeOnly> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::inspector::editors::style::StyledPropertyEditor");

  Widget widget;
  Handle<Button> bind;
  Handle<UiNode> inner_editor;  // value requests go here
  Handle<StyledPropertySelector> selector;  // the last one opened; not cleared when it closes
  std::optional<StyleResource> target_style;  // none: binding is unavailable
  ImmutableString style_property_name;  // the binding when built; empty when unbound
  TypeId target_type_id = TypeId::of<void>();  // the value type; not saved, so a loaded editor lists nothing

  StyledPropertyEditor() = default;
  explicit StyledPropertyEditor(Widget base) : widget(std::move(base)) {}

  // A bind click opens a selector (with a target style); the value editor's reports go out
  // again from this editor with their delivery kept, so a synchronisation's echo stays one.
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  // The selector's confirmed name becomes `BindProperty`.
  void preview_message(const UserInterface& ui, UiMessage& message) override;
  // Region `name` with "Widget", "Bind", "InnerEditor", "Selector", "TargetStyle", "StylePropertyName".
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(StyledPropertyEditor, "torvu_ui::inspector::editors::style::StyledPropertyEditor", "torvu-ui",
                reflect_derived<UiNode>(), TORVU_FIELD(widget).display_name("Widget"),
                TORVU_FIELD(bind).display_name("Bind"), TORVU_FIELD(inner_editor).display_name("Inner Editor"),
                TORVU_FIELD(selector).display_name("Selector"),
                TORVU_FIELD(target_style).display_name("Target Style"),
                TORVU_FIELD(style_property_name).display_name("Style Property Name"))
};

class StyledPropertyEditorBuilder {
 public:
  explicit StyledPropertyEditorBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  StyledPropertyEditorBuilder&& with_style_property_name(ImmutableString name) && {
    style_property_name_ = std::move(name);
    return std::move(*this);
  }
  // The node value requests go to.
  StyledPropertyEditorBuilder&& with_inner_editor(Handle<UiNode> editor) && {
    inner_editor_ = editor;
    return std::move(*this);
  }
  // The node placed left of the button (the editor, or the row holding it); none places nothing.
  StyledPropertyEditorBuilder&& with_inner_root(Handle<UiNode> root) && {
    inner_root_ = root;
    return std::move(*this);
  }
  StyledPropertyEditorBuilder&& with_target_style(std::optional<StyleResource> style) && {
    target_style_ = std::move(style);
    return std::move(*this);
  }
  StyledPropertyEditorBuilder&& with_target_type_id(TypeId type) && {
    target_type_id_ = type;
    return std::move(*this);
  }
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  ImmutableString style_property_name_;
  Handle<UiNode> inner_editor_;
  Handle<UiNode> inner_root_;
  std::optional<StyleResource> target_style_;
  TypeId target_type_id_ = TypeId::of<void>();
};

TORVU_EXTERN_WIDGET(StyledPropertyEditor, OwnTypeOnly)

}  // namespace torvu
