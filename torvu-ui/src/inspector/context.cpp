#include "torvu-ui/inspector/context.hpp"

#include <variant>

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/check_box.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/image_button.hpp"
#include "torvu-ui/menu.hpp"
#include "torvu-ui/popup.hpp"
#include "torvu-ui/scroll_bar.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

namespace inspector_context_cpp {

// The name column of a row.
Handle<Text> make_header(BuildContext& ctx, std::string_view display_name, usize layer_index) {
  const f32 left = static_cast<f32>(layer_index) * 10.0f + 10.0f + 2.0f;
  const Handle<UiNode> header =
      TextBuilder(WidgetBuilder().with_margin(Thickness::left_top_right_bottom(left, 1.0f, 4.0f, 1.0f)))
          .with_text(display_name)
          .with_vertical_text_alignment(VerticalAlignment::Center)
          .build(ctx);
  return header.transmute<Text>();
}

// A row whose second column explains why the field has no editor.
Handle<UiNode> make_message_row(BuildContext& ctx, std::string_view display_name, usize layer_index,
                                std::string_view text, std::string_view description, f32 width) {
  const Handle<Text> header = make_header(ctx, display_name, layer_index);
  const Handle<UiNode> message = TextBuilder(WidgetBuilder())
                                     .with_text(text)
                                     .with_wrap(WrapMode::Word)
                                     .with_vertical_text_alignment(VerticalAlignment::Center)
                                     .build(ctx);
  return make_simple_property_container(header, message, description, width, ctx);
}

Handle<UiNode> make_menu_item(BuildContext& ctx, std::string_view text) {
  return MenuItemBuilder(WidgetBuilder())
      .with_content(MenuItemContent::Text{std::string(text), std::string(), Handle<UiNode>(), true})
      .build(ctx);
}

PropertyContextMenu make_context_menu(BuildContext& ctx) {
  PropertyContextMenu menu;
  menu.copy_value_as_string = make_menu_item(ctx, "Copy Value as String");
  menu.copy_value = make_menu_item(ctx, "Copy Value");
  menu.paste_value = make_menu_item(ctx, "Paste Value");
  const Handle<UiNode> items =
      StackPanelBuilder(WidgetBuilder().with_children({menu.copy_value_as_string, menu.copy_value, menu.paste_value}))
          .build(ctx);
  const Handle<UiNode> popup = ContextMenuBuilder(PopupBuilder(WidgetBuilder().with_visibility(false))
                                                      .with_content(items)
                                                      .with_restrict_picking(false))
                                   .build(ctx);
  menu.context_menu = RcUiNodeHandle(popup, ctx.ui().sender());
  return menu;
}

std::string description_of(const FieldDescriptor& descriptor) {
  if (descriptor.doc.empty()) return std::string(descriptor.display_name);
  return fmt::format("{}\n\n{}", descriptor.display_name, descriptor.doc);
}

}  // namespace inspector_context_cpp

std::string ContextEntry::debug() const {
  return fmt::format("ContextEntry {{ name: {:?}, path: {:?}, editor: {}, container: {} }}", name, path,
                     editor.debug(), container.debug());
}

InspectorContext::InspectorContext()
    : definition_container(PropertyEditorDefinitionContainer::shared_default_editors()),
      object_type_id(TypeId::of<std::monostate>()) {}

InspectorContext InspectorContext::from_object(InspectorContextArgs args) {
  using namespace inspector_context_cpp;
  BuildContext& ctx = args.ctx;
  InspectorContext context{Unfilled{}};
  std::vector<Handle<UiNode>> rows;
  args.object.fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& field : fields) {
      const FieldDescriptor& descriptor = *field.descriptor;
      const ReflectRef value = field.value.field_value_as_reflect();
      if (!passes(args.filter, value)) continue;
      std::string string_value = args.generate_property_string_values ? value.debug() : std::string();
      const std::string description = description_of(descriptor);

      // The pointer, not the registry's lock, is held while the definition builds: a definition
      // that nests a context looks up again, and one may even register meanwhile.
      const std::shared_ptr<const PropertyEditorDefinition> definition =
          args.definition_container->definition_of(field.value.type_id());
      if (definition == nullptr) {
        rows.push_back(make_message_row(
            ctx, descriptor.display_name, args.layer_index,
            fmt::format("Property Editor Is Missing For Type {}!", field.value.type_name()), description,
            args.name_column_width));
        continue;
      }

      std::string path = args.base_path.empty() ? std::string(descriptor.name)
                                                : fmt::format("{}.{}", args.base_path, descriptor.name);
      CreateInstanceResult instance = definition->create_instance(PropertyEditorBuildContext{
          .build_ctx = ctx,
          .property = field,
          .environment = args.environment,
          .definition_container = args.definition_container,
          .layer_index = args.layer_index,
          .generate_property_string_values = args.generate_property_string_values,
          .filter = args.filter,
          .name_column_width = args.name_column_width,
          .base_path = path,
          .has_parent_object = args.has_parent_object,
      });
      if (!instance) {
        const std::string text =
            "Unable to create property editor instance: Reason " + instance.error().debug();
        Log::err(text);
        rows.push_back(make_message_row(ctx, descriptor.display_name, args.layer_index, text, description,
                                        args.name_column_width));
        continue;
      }

      const Handle<UiNode> editor = instance->editor();
      Handle<UiNode> container;
      if (const PropertyEditorInstance::Custom* custom = instance->as_custom()) {
        container = custom->container;
      } else {
        container = make_simple_property_container(make_header(ctx, descriptor.display_name, args.layer_index),
                                                   editor, description, args.name_column_width, ctx);
      }
      context.entries.push_back(ContextEntry{
          .name = std::string(descriptor.name),
          .display_name = std::string(descriptor.display_name),
          .tag = std::string(descriptor.tag),
          .string_value = std::move(string_value),
          .path = std::move(path),
          .definition_container = args.definition_container,
          .value_type_id = definition->value_type_id(),
          .editor = editor,
          .container = container,
      });
      // The row stays enabled: only the editor is, and its value is still shown and synchronised.
      if (descriptor.read_only) ctx[editor].widget_mut().enabled.replace_and_mark(false);
      rows.push_back(container);
    }
  });

  context.menu = make_context_menu(ctx);
  context.stack_panel =
      StackPanelBuilder(WidgetBuilder().with_context_menu(*context.menu.context_menu).with_children(rows)).build(ctx);
  if (args.layer_index == 0) assign_tab_indices(context.stack_panel.transmute<StackPanel>(), ctx.ui());
  context.definition_container = std::move(args.definition_container);
  context.environment = std::move(args.environment);
  context.object_type_id = ::torvu::object_type_id(args.object);
  context.name_column_width = args.name_column_width;
  context.has_parent_object = args.has_parent_object;
  return context;
}

SyncResult InspectorContext::sync(ReflectRef object, UserInterface& ui, usize layer_index,
                                  bool generate_property_string_values, FieldFilter filter,
                                  std::string base_path) const {
  if (::torvu::object_type_id(object) != this->object_type_id) {
    return std::unexpected(std::vector<InspectorError>{InspectorError::out_of_sync()});
  }
  std::vector<InspectorError> errors;
  object.fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& field : fields) {
      if (!passes(filter, field.value.field_value_as_reflect())) continue;
      const std::shared_ptr<const PropertyEditorDefinition> definition =
          definition_container->definition_of(field.value.type_id());
      if (definition == nullptr) continue;
      const ContextEntry* entry = find_property_editor(field.name());
      if (entry == nullptr) {
        errors.push_back(InspectorError::out_of_sync());
        continue;
      }
      CreateMessageResult message = definition->create_message(PropertyEditorMessageContext{
          .editor = entry->editor,
          .ui = ui,
          .property = field,
          .definition_container = definition_container,
          .layer_index = layer_index,
          .environment = environment,
          .generate_property_string_values = generate_property_string_values,
          .filter = filter,
          .name_column_width = name_column_width,
          .base_path = base_path,
          .has_parent_object = has_parent_object,
      });
      if (!message) {
        errors.push_back(std::move(message).error());
      } else if (*message) {
        // Sync-only: the editor takes the value without answering, and nothing translates it.
        ui.send_message(std::move(**message).with_delivery(MessageDelivery::SyncOnly));
      }
    }
  });
  if (layer_index == 0 && ui.try_get(stack_panel) != nullptr) {
    assign_tab_indices(stack_panel.transmute<StackPanel>(), ui);
  }
  if (!errors.empty()) return std::unexpected(std::move(errors));
  return {};
}

const ContextEntry* InspectorContext::find_property_editor(std::string_view name) const {
  for (const ContextEntry& entry : entries) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

TypeId object_type_id(ReflectRef object) {
  std::optional<TypeId> id;
  object.as_any([&](AnyRef any) { id = any.type_id(); });
  if (!id) panic("an object's as_any did not call its callback");
  return *id;
}

Handle<UiNode> make_simple_property_container(Handle<Text> title, Handle<UiNode> editor, std::string_view description,
                                              f32 width, BuildContext& ctx) {
  Widget& editor_widget = ctx[editor].widget_mut();
  editor_widget.row.replace_and_mark(0);
  editor_widget.column.replace_and_mark(1);
  std::optional<RcUiNodeHandle> tooltip;
  if (!description.empty()) tooltip = make_simple_tooltip(ctx, description);
  Text* text = ctx.ui().try_get_of_mut(title);
  if (text == nullptr) panic("a property row's title must be a Text");
  text->widget.tooltip = std::move(tooltip);
  return GridBuilder(WidgetBuilder().with_children({title, editor}))
      .add_row(GridDimension::automatic())
      .add_column(GridDimension::strict(width))
      .add_column(GridDimension::stretch())
      .build(ctx);
}

Handle<UiNode> make_expander_check_box(usize layer_index, std::string_view property_name,
                                       std::string_view description, BuildContext& ctx) {
  const std::string tooltip_text =
      description.empty() ? std::string(property_name) : fmt::format("{}\n\n{}", property_name, description);
  const Handle<UiNode> background =
      BorderBuilder(WidgetBuilder().with_vertical_alignment(VerticalAlignment::Center).with_min_size(glm::vec2(4.0f)))
          .with_stroke_thickness(StyledProperty<Thickness>(Thickness::uniform(0.0f)))
          .build(ctx);
  WidgetBuilder content_widget =
      WidgetBuilder().with_height(16.0f).with_margin(Thickness::left_top_right_bottom(2.0f, 0.0f, 0.0f, 0.0f));
  if (!tooltip_text.empty()) content_widget = std::move(content_widget).with_tooltip(make_simple_tooltip(ctx, tooltip_text));
  const Handle<UiNode> content = TextBuilder(std::move(content_widget))
                                     .with_text(property_name)
                                     .with_vertical_text_alignment(VerticalAlignment::Center)
                                     .build(ctx);
  const f32 left = static_cast<f32>(layer_index) * 10.0f + 2.0f;
  const Handle<UiNode> check_box =
      CheckBoxBuilder(WidgetBuilder()
                          .with_vertical_alignment(VerticalAlignment::Center)
                          .with_margin(Thickness::left_top_right_bottom(left, 1.0f, 4.0f, 1.0f)))
          .checked(true)
          .with_background(background)
          .with_content(content)
          .with_check_mark(make_arrow_non_uniform_size(ctx, ArrowHeading::Down, 8.0f, 8.0f))
          .with_uncheck_mark(make_arrow_non_uniform_size(ctx, ArrowHeading::Right, 8.0f, 8.0f))
          .build(ctx);
  // Tab numbering passes a group header over.
  ctx[check_box].widget_mut().accepts_input = false;
  return check_box;
}

void assign_tab_indices(Handle<StackPanel> root, UserInterface& ui) {
  std::vector<Handle<UiNode>> stack{Handle<UiNode>(root)};
  std::vector<Handle<UiNode>> focusable;
  // A tree visits each node once; a cycle read from a damaged scene would otherwise never end.
  usize budget = ui.nodes().record_count();
  while (!stack.empty() && budget > 0) {
    --budget;
    const Handle<UiNode> handle = stack.back();
    stack.pop_back();
    const UiNode* node = ui.try_get(handle);
    if (node == nullptr) continue;
    for (const Handle<UiNode> child : node->children()) stack.push_back(child);
    if (node->widget().accepts_input) focusable.push_back(handle);
  }
  const usize count = focusable.size();
  for (usize i = 0; i < count; ++i) {
    ui.node_mut(focusable[i]).widget_mut().tab_index.replace_and_mark(std::optional<usize>(count - i));
  }
}

}  // namespace torvu
