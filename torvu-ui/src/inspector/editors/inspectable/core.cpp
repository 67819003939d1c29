// What every nested-object definition does whatever the object's type is: building the group
// (nested rows, inspector, check box, expander), bringing the nested rows in step, and wrapping
// the nested inspector's change reports.
#include <limits>

#include <fmt/format.h>

#include "torvu-core/panic.hpp"
#include "torvu-ui/expander.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/inspector/editors/inspectable.hpp"
#include "torvu-ui/inspector/mod.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

namespace inspectable_core_cpp {

// The field's value when its type is the member's, as `FieldRef::cast_value` reads it.
std::expected<ReflectRef, InspectorError> read_as(const FieldRef& field, TypeId wanted) {
  // The type identities must be equal. On a mismatch the error carries the field's name, the
  // wanted type and the type found.
  if (field.value.type_id() != wanted) {
    return std::unexpected(InspectorError(CastError{std::string(field.descriptor->name), wanted, field.value.type_id()}));
  }
  return field.value.field_value_as_reflect();
}

// Layer 0 gives 1. The largest value panics, because unsigned addition would wrap it to layer 0.
usize nested_layer(usize layer_index) {
  if (layer_index == std::numeric_limits<usize>::max()) panic("attempt to add with overflow");
  return layer_index + 1;
}

}  // namespace inspectable_core_cpp

std::string InspectableCore::debug() const { return "InspectablePropertyEditorDefinition\n"; }

// Builds from the inside out, since each builder needs the handle of the part it holds: nested
// rows, inspector, check box, expander. The header keeps the field's own layer and the rows go one
// deeper, so a field at layer 2 has its check box made for 2 and its rows for 3.
CreateInstanceResult InspectableCore::create_instance(PropertyEditorBuildContext ctx) const {
  const auto read = inspectable_core_cpp::read_as(ctx.property, value_type_id());
  if (!read) return std::unexpected(read.error());
  const ReflectRef object = *read;
  const FieldDescriptor& descriptor = *ctx.property.descriptor;
  InspectorContext nested = InspectorContext::from_object(InspectorContextArgs{
      .object = object,
      .ctx = ctx.build_ctx,
      .definition_container = ctx.definition_container,
      .environment = ctx.environment,
      .layer_index = inspectable_core_cpp::nested_layer(ctx.layer_index),
      .generate_property_string_values = ctx.generate_property_string_values,
      .filter = std::move(ctx.filter),
      .name_column_width = ctx.name_column_width,
      .base_path = ctx.base_path,
      .has_parent_object = ctx.has_parent_object,
  });
  const Handle<UiNode> inspector = InspectorBuilder(WidgetBuilder()).with_context(std::move(nested)).build(ctx.build_ctx);
  const Handle<UiNode> check_box =
      make_expander_check_box(ctx.layer_index, descriptor.display_name, descriptor.doc, ctx.build_ctx);
  const Handle<UiNode> expander = ExpanderBuilder(WidgetBuilder())
                                      .with_checkbox(check_box)
                                      .with_content(inspector)
                                      .with_expanded(true)
                                      .with_expander_column(GridDimension::strict(ctx.name_column_width))
                                      .build(ctx.build_ctx);
  // The expander is the container to place, and the inspector is the editor that later messages
  // address. The order matters: create_message casts the editor to Inspector and panics on
  // anything else.
  return PropertyEditorInstance::custom(expander, inspector);
}

// A value of another type is returned as an error, while a handle with no node, or a node that is
// no Inspector, panics. Success gives no message, because sync has already brought the nested rows
// up to date through ctx.ui.
CreateMessageResult InspectableCore::create_message(PropertyEditorMessageContext ctx) const {
  const auto read = inspectable_core_cpp::read_as(ctx.property, value_type_id());
  if (!read) return std::unexpected(read.error());
  const ReflectRef object = *read;
  const auto node = ctx.ui.try_get_node(ctx.editor);
  if (!node) panic(fmt::format("called `Result::unwrap()` on an `Err` value: {}", node.error().to_string()));
  const Inspector* inspector = (*node)->cast<Inspector>();
  if (inspector == nullptr) panic("Must be Inspector!");
  // A copy: the widget's own context stays as built; the copy names the same row widgets.
  const InspectorContext copy = inspector->context;
  SyncResult synced = copy.sync(object, ctx.ui, inspectable_core_cpp::nested_layer(ctx.layer_index),
                                ctx.generate_property_string_values, std::move(ctx.filter), ctx.base_path);
  // The nested rows' errors travel as one Group error, so the outer inspector gets a single error
  // for this field.
  if (!synced) return std::unexpected(InspectorError(InspectorError::Group{std::move(synced).error()}));
  return std::nullopt;
}

// Adds one step to the path of a change. If the nested inspector reports a change of "x" and this
// field is "position", the result names "position" and holds the change of "x" inside. With deeper
// nesting each level wraps once more. Other messages, and requests sent to the widget, give
// nothing.
std::optional<PropertyChanged> InspectableCore::translate_message(PropertyEditorTranslationContext ctx) const {
  const InspectorMessage* report = ctx.message.data<InspectorMessage>();
  if (report == nullptr) return std::nullopt;
  const auto* changed = report->as<InspectorMessage::PropertyChanged>();
  if (changed == nullptr) return std::nullopt;
  if (ctx.message.direction() != MessageDirection::FromWidget) return std::nullopt;
  return PropertyChanged{std::string(ctx.name), FieldAction::inspectable(changed->changed)};
}

}  // namespace torvu
