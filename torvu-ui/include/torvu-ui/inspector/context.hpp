#pragma once

// The rows of one inspected object: for every reflected field that passes the filter, a name
// column and the editor its value type's definition built, in a vertical panel that carries the
// rows' shared context menu ("Copy Value as String", "Copy Value", "Paste Value"). A context
// describes widgets that the user interface owns; it holds plain handles to them.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "torvu-ui/inspector/editors/container.hpp"
#include "torvu-ui/rc_handle.hpp"

namespace torvu {

class Text;
class StackPanel;

// The arguments of `InspectorContext::from_object`.
struct InspectorContextArgs {
  ReflectRef object;
  BuildContext& ctx;
  std::shared_ptr<PropertyEditorDefinitionContainer> definition_container{};
  std::shared_ptr<EditorEnvironment> environment{};
  usize layer_index = 0;
  bool generate_property_string_values = false;  // every entry keeps its value's debug text
  FieldFilter filter{};
  f32 name_column_width = 150.0f;
  std::string base_path{};  // empty at the top level
  bool has_parent_object = false;
};

// The handles of the rows' context menu; the menu itself lives while any share of it does.
struct PropertyContextMenu {
  Handle<UiNode> copy_value_as_string;
  Handle<UiNode> copy_value;
  Handle<UiNode> paste_value;
  std::optional<RcUiNodeHandle> context_menu;

  friend bool operator==(const PropertyContextMenu&, const PropertyContextMenu&) = default;
};

// One row that got an editor. Texts are owned copies of the field's descriptor texts.
struct ContextEntry {
  std::string name;  // synchronisation finds the entry by it
  std::string display_name;
  std::string tag;
  std::string string_value;  // the value's debug text, or empty
  std::string path;          // name, or base_path + "." + name
  std::shared_ptr<PropertyEditorDefinitionContainer> definition_container;
  TypeId value_type_id = TypeId::of<void>();
  Handle<UiNode> editor;
  Handle<UiNode> container;  // the row widget

  friend bool operator==(const ContextEntry&, const ContextEntry&) = default;
  std::string debug() const;
};

using SyncResult = std::expected<void, std::vector<InspectorError>>;

class InspectorContext {
 public:
  std::vector<ContextEntry> entries;
  std::shared_ptr<PropertyEditorDefinitionContainer> definition_container;
  Handle<UiNode> stack_panel;
  PropertyContextMenu menu;
  std::shared_ptr<EditorEnvironment> environment;
  TypeId object_type_id = TypeId::of<void>();
  f32 name_column_width = 150.0f;
  bool has_parent_object = false;

  // No rows, a null panel, a fresh default registry; builds no widgets.
  InspectorContext();
  // Builds the rows, their context menu and the rows panel; a field's trouble shows in its row.
  static InspectorContext from_object(InspectorContextArgs args);

  // Brings the editors up to the object's values, one sync-only request per field. Errors come
  // in field order; an object of another type gives one OutOfSync and sends nothing.
  SyncResult sync(ReflectRef object, UserInterface& ui, usize layer_index, bool generate_property_string_values,
                  FieldFilter filter, std::string base_path) const;

  // The first entry named `name`.
  const ContextEntry* find_property_editor(std::string_view name) const;

  friend bool operator==(const InspectorContext&, const InspectorContext&) = default;
  // "InspectorContext\n": the rows are widgets, shown by the user interface's own texts.
  std::string debug() const { return "InspectorContext\n"; }

 private:
  struct Unfilled {};
  // Without a registry: what `from_object` fills.
  explicit InspectorContext(Unfilled) : object_type_id(TypeId::of<void>()) {}
};

// The dynamic type of a reflected object (what `as_any` presents).
TypeId object_type_id(ReflectRef object);

// A row: the title in a fixed-width column, the editor in the rest; the title's tooltip is the
// description. Returns the row's grid.
Handle<UiNode> make_simple_property_container(Handle<Text> title, Handle<UiNode> editor, std::string_view description,
                                              f32 width, BuildContext& ctx);

// The check box heading a collapsible group at layer `layer_index`; passed over by tab numbering.
Handle<UiNode> make_expander_check_box(usize layer_index, std::string_view property_name,
                                       std::string_view description, BuildContext& ctx);

// Numbers the widgets under `root` that accept input, 1 for the first from the top; widgets
// inside another focusable widget come before it. Stops after as many nodes as the interface
// holds, so a tree with a cycle (a damaged saved scene) ends.
void assign_tab_indices(Handle<StackPanel> root, UserInterface& ui);

}  // namespace torvu
