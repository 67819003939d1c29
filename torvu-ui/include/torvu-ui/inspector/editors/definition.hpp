#pragma once

// The contract between the inspector and the editors of value types: a definition, registered
// under the value type it edits, builds a field's editor widget, makes the request that shows a
// new value in it and turns the editor's reports into change records. Definitions keep no state:
// one object serves every field, inspector and thread.
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-ui/inspector/inspector_error.hpp"
#include "torvu-ui/inspector/property_changed.hpp"
#include "torvu-ui/message.hpp"

namespace torvu {

class BuildContext;
class UserInterface;
class PropertyEditorDefinitionContainer;

// The application's object handed, unchanged, through every context; the inspector never
// looks inside. Editors may ask it for parts by type (the styled editors ask for the target
// style, a `std::optional<StyleResource>`); it offers nothing unless a subclass says otherwise.
class EditorEnvironment {
 public:
  virtual ~EditorEnvironment() = default;
  virtual std::optional<AnyRef> query_component_ref(TypeId type) const {
    (void)type;
    return std::nullopt;
  }
};

// A field gets a row only when the predicate is absent (null) or accepts the field's value.
using FieldFilter = std::shared_ptr<const std::function<bool(ReflectRef)>>;
inline bool passes(const FieldFilter& filter, ReflectRef value) { return filter == nullptr || (*filter)(value); }

// What `create_instance` gets; the borrowed parts belong to the caller.
struct PropertyEditorBuildContext {
  BuildContext& build_ctx;
  const FieldRef& property;
  std::shared_ptr<EditorEnvironment> environment{};
  std::shared_ptr<PropertyEditorDefinitionContainer> definition_container{};
  usize layer_index = 0;  // nesting depth; editors that nest pass layer_index + 1
  bool generate_property_string_values = false;
  FieldFilter filter{};
  f32 name_column_width = 0.0f;
  std::string base_path{};  // this field's path: "parent.field", or "field" at the top
  bool has_parent_object = false;

  // The same context over another field: what a wrapper hands the definition of its inner value.
  PropertyEditorBuildContext over(const FieldRef& field) const {
    return {build_ctx,   field,  environment,       definition_container, layer_index, generate_property_string_values,
            filter, name_column_width, base_path, has_parent_object};
  }
};

// What `create_message` gets.
struct PropertyEditorMessageContext {
  Handle<UiNode> editor;  // the field's editor widget: the message's destination
  UserInterface& ui;
  const FieldRef& property;
  std::shared_ptr<PropertyEditorDefinitionContainer> definition_container{};
  usize layer_index = 0;
  std::shared_ptr<EditorEnvironment> environment{};
  bool generate_property_string_values = false;
  FieldFilter filter{};
  f32 name_column_width = 0.0f;
  std::string base_path{};  // the synchronised inspector's own base path
  bool has_parent_object = false;

  // The same context for another editor over another field (a wrapper's inner editor and value).
  PropertyEditorMessageContext over(Handle<UiNode> inner_editor, const FieldRef& field) const& {
    return {inner_editor, ui,     field,  definition_container, layer_index, environment, generate_property_string_values,
            filter,       name_column_width, base_path, has_parent_object};
  }
  PropertyEditorMessageContext over(Handle<UiNode> inner_editor, const FieldRef& field) && {
    return {inner_editor,      ui,
            field,             std::move(definition_container),
            layer_index,       std::move(environment),
            generate_property_string_values, std::move(filter),
            name_column_width, std::move(base_path),
            has_parent_object};
  }
  // The context for the editor of one element of a list or array field: one layer deeper, the
  // element's own field and path.
  PropertyEditorMessageContext element(Handle<UiNode> element_editor, const FieldRef& field, std::string path) const {
    return {element_editor, ui,     field,  definition_container, layer_index + 1, environment,
            generate_property_string_values, filter, name_column_width, std::move(path), has_parent_object};
  }
};

// What `translate_message` gets.
struct PropertyEditorTranslationContext {
  std::string_view name;  // the field's reflected name
  const UiMessage& message;
  std::shared_ptr<PropertyEditorDefinitionContainer> definition_container{};
  std::shared_ptr<EditorEnvironment> environment{};
};

// The editor built for a field: the editor alone (the inspector builds the row around it), or a
// whole row that shows the field's name itself and holds the editor.
struct PropertyEditorInstance {
  struct Simple {
    Handle<UiNode> editor;
    friend bool operator==(const Simple&, const Simple&) = default;
    TORVU_REFLECT_CASE(Simple, "Simple",
                       TORVU_FIELD(editor).display_name("Editor").doc(
                           " A property editor. Could be any widget that is capable of editing a property value."))
  };
  struct Custom {
    Handle<UiNode> container;
    Handle<UiNode> editor;
    friend bool operator==(const Custom&, const Custom&) = default;
    TORVU_REFLECT_CASE(Custom, "Custom",
                       TORVU_FIELD(container)
                           .display_name("Container")
                           .doc(" A widget that contains the editor. It should include a label to identify the "
                                "property being edited."),
                       TORVU_FIELD(editor).display_name("Editor").doc(
                           " A property editor. Could be any widget that is capable of editing a property value."))
  };
  // The saved "Id" is the position in this list.
  using Cases = std::variant<Simple, Custom>;
  Cases value;

  PropertyEditorInstance() = default;
  PropertyEditorInstance(Simple s) : value(s) {}  // NOLINT: each case is an instance
  PropertyEditorInstance(Custom c) : value(c) {}  // NOLINT
  static PropertyEditorInstance simple(Handle<UiNode> editor) { return Simple{editor}; }
  static PropertyEditorInstance custom(Handle<UiNode> container, Handle<UiNode> editor) {
    return Custom{container, editor};
  }

  const Simple* as_simple() const { return std::get_if<Simple>(&value); }
  const Custom* as_custom() const { return std::get_if<Custom>(&value); }
  Handle<UiNode> editor() const;

  friend bool operator==(const PropertyEditorInstance&, const PropertyEditorInstance&) = default;
  // Simple { editor: [Idx: 3; Gen: 1] }, Custom { container: ..., editor: ... }
  std::string debug() const;
  // Region `name` with "Id" (0 Simple, 1 Custom), "Container" for Custom, then "Editor". Another
  // Id fails with "Unknown ID for type `PropertyEditorInstance`: `{id}`" and changes nothing.
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT_VARIANT(PropertyEditorInstance, "torvu_ui::inspector::editors::PropertyEditorInstance", "torvu-ui",
                        value,
                        reflect_doc(" A widget handle that is to be used as a property editor in an inspector, "
                                    "with or without a custom container widget, which is meant to be used to "
                                    "show the name of the property being edited."))
};

using CreateInstanceResult = std::expected<PropertyEditorInstance, InspectorError>;
using CreateMessageResult = std::expected<std::optional<UiMessage>, InspectorError>;

class PropertyEditorDefinition {
 public:
  virtual ~PropertyEditorDefinition() = default;
  // The definition's type name, and its fields in braces when it has any.
  virtual std::string debug() const = 0;
  // The value type it edits: the registry's key.
  virtual TypeId value_type_id() const = 0;
  // Reads the value as its type (a cast error builds nothing), builds the editor showing it.
  virtual CreateInstanceResult create_instance(PropertyEditorBuildContext ctx) const = 0;
  // The request, addressed to `ctx.editor` ToWidget, that shows the field's current value; none
  // when there is nothing to send. The caller sends it sync-only.
  virtual CreateMessageResult create_message(PropertyEditorMessageContext ctx) const = 0;
  // The change record for the editor's report of a new value (FromWidget); nothing otherwise.
  virtual std::optional<PropertyChanged> translate_message(PropertyEditorTranslationContext ctx) const = 0;
};

}  // namespace torvu
