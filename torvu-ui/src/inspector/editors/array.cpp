// The array editor widget, its builder and the array definitions' work, once for every element
// type and length; and the 64 definitions of isize, usize, i8 and u8.
#include "torvu-ui/inspector/editors/array.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "inspector/editors/array/registration.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-ui/expander.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/inspector/context.hpp"
#include "torvu-ui/inspector/editors/container.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

namespace array_cpp {

template <class V>
std::string debug_of(const V& value, bool alternate) {
  std::string out;
  ReflectRef::of(value).fmt(out, alternate);
  return out;
}

// "name[" once with room for the widest index, then "]" after the digits of the current width;
// an index of that width only writes its digits in place. Rewriting the whole index text (or
// cutting and re-appending the tail) for every element was a third of a refresh's own time.
class IndexedText {
 public:
  IndexedText(std::string_view base, usize max_width)
      : text_(base.size() + max_width + 2, ']'), prefix_(base.size() + 1) {
    std::copy(base.begin(), base.end(), text_.begin());
    text_[base.size()] = '[';
  }
  // Closes the text after `width` digits; the text moves only for a width above the widest.
  void set_width(usize width) {
    if (text_.size() < prefix_ + width + 1) text_.resize(prefix_ + width + 1);
    text_[prefix_ + width] = ']';
    length_ = prefix_ + width + 1;
  }
  char* digits() { return text_.data() + prefix_; }
  std::string_view text() const { return {text_.data(), length_}; }

 private:
  std::string text_;
  usize prefix_;
  usize length_ = 0;
};

usize decimal_width(usize value) {
  usize width = 1;
  for (; value >= 10; value /= 10) ++width;
  return width;
}

// Element i presented as a field of its own: the array's descriptor with the element's names.
// One view serves every element of a build or a refresh, so the name texts are made once and
// only their index changes; what `field` points at is valid until the next `point_at`.
class ElementView {
 public:
  ElementView(const FieldDescriptor& array_descriptor, std::string_view base_path,
              const array_editor_detail::ElementType& type, usize count)
      : name_(array_descriptor.name, decimal_width(count)),
        display_name_(array_descriptor.display_name, decimal_width(count)),
        path_(base_path, decimal_width(count)),
        type_(type),
        descriptor_(array_descriptor),
        field_{&descriptor_, FieldValueRef(nullptr, type.vtable)} {}
  ElementView(const ElementView&) = delete;
  ElementView& operator=(const ElementView&) = delete;

  // The field of element `index` stored at `element`; its path is returned apart, to be copied
  // into the element's context.
  std::string_view point_at(usize index, const void* element) {
    if (index < width_from_ || index >= width_until_) set_width_for(index);
    // The three texts take the same digits, written from the last.
    char* name = name_digits_end_;
    char* display_name = display_name_digits_end_;
    char* path = path_digits_end_;
    usize rest = index;
    do {
      const char digit = static_cast<char>('0' + rest % 10);
      *--name = digit;
      *--display_name = digit;
      *--path = digit;
      rest /= 10;
    } while (rest != 0);
    field_.value = FieldValueRef(element, type_.vtable);
    return path_text_;
  }
  const FieldRef& field() const { return field_; }

 private:
  // Closes the texts after the digit count of `index`; the indices of that count are then
  // written in place. Element indices rise one by one, so this runs once per digit count.
  void set_width_for(usize index) {
    usize width = 1;
    width_from_ = 0;
    width_until_ = 10;
    for (usize rest = index; rest >= 10; rest /= 10) {
      ++width;
      width_from_ = width_until_;
      width_until_ = width_until_ > std::numeric_limits<usize>::max() / 10 ? std::numeric_limits<usize>::max()
                                                                           : width_until_ * 10;
    }
    name_.set_width(width);
    display_name_.set_width(width);
    path_.set_width(width);
    descriptor_.name = name_.text();
    descriptor_.display_name = display_name_.text();
    path_text_ = path_.text();
    name_digits_end_ = name_.digits() + width;
    display_name_digits_end_ = display_name_.digits() + width;
    path_digits_end_ = path_.digits() + width;
  }

  IndexedText name_;
  IndexedText display_name_;
  IndexedText path_;
  const array_editor_detail::ElementType& type_;
  FieldDescriptor descriptor_;
  FieldRef field_;
  // The indices [width_from_, width_until_) have the digit count the texts are sized for.
  usize width_from_ = 1;
  usize width_until_ = 0;
  char* name_digits_end_ = nullptr;
  char* display_name_digits_end_ = nullptr;
  char* path_digits_end_ = nullptr;
  std::string_view path_text_;
};

const void* element_at(const void* elements, const array_editor_detail::ElementType& type, usize index) {
  return static_cast<const unsigned char*>(elements) + index * type.size;
}

// The widget placed in the column for an item.
Handle<UiNode> placed_widget(const PropertyEditorInstance& instance) {
  if (const auto* custom = instance.as_custom()) return custom->container;
  return instance.as_simple()->editor;
}

}  // namespace array_cpp

// ---------------------------------------------------------------------------------------------
// Records

std::string array::Item::debug(bool alternate) const {
  const debug_text::Field fields[] = {{"editor_instance", editor_instance.debug()}};
  return debug_text::struct_text("Item", fields, alternate);
}

VisitResult array::Item::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  return editor_instance.visit("EditorInstance", visitor);
}

std::string ArrayEditorMessage::debug() const {
  const debug_text::Field fields[] = {{"index", std::to_string(value.index)}, {"message", value.message.debug()}};
  return "ItemChanged" + debug_text::struct_text("", fields, false);
}

// ---------------------------------------------------------------------------------------------
// The widget

void ArrayEditor::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const Handle<UiNode> destination = message.destination();
  for (usize index = 0; index < items.size(); ++index) {
    if (items[index].editor_instance.editor() != destination) continue;
    // The report keeps the routed message's delivery, so a value pushed by a sync-only request
    // never comes back as an edit; the routed message itself stays as it is.
    const MessageDelivery delivery = message.delivery();
    ui.send_message(UiMessage::from_widget(widget.handle, ArrayEditorMessage(ArrayEditorMessage::ItemChanged(
                                                               index, UiMessage(message).with_delivery(delivery))))
                        .with_delivery(delivery));
    return;
  }
}

VisitResult ArrayEditor::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  return torvu::visit("Items", items, visitor);
}

std::string ArrayEditor::debug(bool alternate) const {
  std::vector<std::string> item_texts;
  item_texts.reserve(items.size());
  for (const array::Item& item : items) item_texts.push_back(item.debug(alternate));
  const debug_text::Field fields[] = {{"widget", array_cpp::debug_of(widget, alternate)},
                                      {"items", debug_text::list_text(item_texts, alternate)}};
  return debug_text::struct_text("ArrayEditor", fields, alternate);
}

// ---------------------------------------------------------------------------------------------
// Building

usize array_editor_detail::deeper_layer(usize layer, usize by) {
  usize deeper = 0;
  if (__builtin_add_overflow(layer, by, &deeper)) panic("The layer index of an array editor overflows");
  return deeper;
}

std::string array_editor_detail::definition_debug(std::string_view element_name, bool alternate) {
  std::string out = "ArrayPropertyEditorDefinition";
  out += alternate ? " {\n    phantom: PhantomDataSendSync(\n        PhantomData<" : " { phantom: PhantomDataSendSync(PhantomData<";
  out += element_name;
  out += alternate ? ">,\n    ),\n}" : ">) }";
  return out;
}

std::expected<Handle<UiNode>, InspectorError> array_editor_detail::build(
    WidgetBuilder widget, ArrayEditorSettings settings, const ElementType& type, const void* elements, usize count,
    BuildContext& ctx, const FieldDescriptor& descriptor, std::string property_path, bool has_parent_object,
    f32 name_column_width) {
  std::shared_ptr<PropertyEditorDefinitionContainer> registry = std::move(settings.definition_container);
  if (registry == nullptr) registry = PropertyEditorDefinitionContainer::shared_default_editors();
  const usize element_layer = deeper_layer(settings.layer_index, 2);

  std::vector<array::Item> items;
  items.reserve(count);
  // Element editors made before a failure would be left without a parent: they go with it.
  const auto remove_built = [&] {
    for (const array::Item& item : items) ctx.ui().remove_node(array_cpp::placed_widget(item.editor_instance));
  };

  std::shared_ptr<const PropertyEditorDefinition> definition;
  if (count > 0) {
    definition = registry->definition_of(type.id);
    if (definition == nullptr) {
      return std::unexpected(InspectorError::custom("Missing property editor of type " + std::string(type.name)));
    }
  }
  array_cpp::ElementView view(descriptor, property_path, type, count);
  for (usize index = 0; index < count; ++index) {
    const std::string_view path = view.point_at(index, array_cpp::element_at(elements, type, index));
    CreateInstanceResult instance = definition->create_instance(PropertyEditorBuildContext{
        .build_ctx = ctx,
        .property = view.field(),
        .environment = settings.environment,
        .definition_container = registry,
        .layer_index = element_layer,
        .generate_property_string_values = settings.generate_property_string_values,
        .filter = settings.filter,
        .name_column_width = name_column_width,
        .base_path = std::string(path),
        .has_parent_object = has_parent_object,
    });
    if (!instance) {
      remove_built();
      return std::unexpected(std::move(instance).error());
    }
    if (const auto* simple = instance->as_simple(); simple != nullptr && ctx.ui().try_get_node(simple->editor)) {
      const f32 left = 10.0f * static_cast<f32>(element_layer) + 10.0f + 2.0f;
      ctx[simple->editor].widget_mut().margin.replace_and_mark(
          Thickness::left_top_right_bottom(left, 1.0f, 4.0f, 1.0f));
    }
    items.push_back(array::Item{std::move(*instance)});
  }

  std::vector<Handle<UiNode>> placed;
  placed.reserve(items.size());
  for (const array::Item& item : items) placed.push_back(array_cpp::placed_widget(item.editor_instance));
  const Handle<UiNode> column = StackPanelBuilder(WidgetBuilder().with_children(placed)).build(ctx);
  ArrayEditor editor(std::move(widget).with_child(column).build(ctx), std::move(items));
  return ctx.add(std::move(editor));
}

// ---------------------------------------------------------------------------------------------
// The definitions' work

namespace array_cpp {

// The field's value as the shape's array, or the cast error of `FieldRef::cast_value`.
std::expected<const void*, CastError> elements_of(const array_editor_detail::ArrayShape& shape, const FieldRef& field) {
  const AnyRef value = field.value.field_value_as_any_ref();
  if (value.id != shape.array_id) {
    return std::unexpected(CastError{std::string(field.descriptor->name), shape.array_id, value.id});
  }
  return value.ptr;
}

}  // namespace array_cpp

CreateInstanceResult array_editor_detail::create_instance(const ArrayShape& shape, PropertyEditorBuildContext& ctx) {
  const std::expected<const void*, CastError> elements = array_cpp::elements_of(shape, ctx.property);
  if (!elements) return std::unexpected(InspectorError(elements.error()));
  auto editor = array_editor_detail::build(WidgetBuilder().with_margin(Thickness::uniform(1.0f)),
                                           ArrayEditorSettings{
                                               .environment = ctx.environment,
                                               .definition_container = ctx.definition_container,
                                               .layer_index = deeper_layer(ctx.layer_index, 1),
                                               .generate_property_string_values = ctx.generate_property_string_values,
                                               .filter = ctx.filter,
                                           },
                                           shape.element, *elements, shape.length, ctx.build_ctx,
                                           *ctx.property.descriptor,
                                           ctx.base_path, ctx.has_parent_object, ctx.name_column_width);
  if (!editor) return std::unexpected(std::move(editor).error());
  const FieldDescriptor& descriptor = *ctx.property.descriptor;
  const Handle<UiNode> toggle =
      make_expander_check_box(ctx.layer_index, descriptor.display_name, descriptor.doc, ctx.build_ctx);
  const Handle<UiNode> expander = ExpanderBuilder(WidgetBuilder())
                                      .with_checkbox(toggle)
                                      .with_expander_column(GridDimension::strict(ctx.name_column_width))
                                      .with_expanded(true)
                                      .with_content(*editor)
                                      .build(ctx.build_ctx);
  return PropertyEditorInstance::custom(expander, *editor);
}

CreateMessageResult array_editor_detail::create_message(const ArrayShape& shape, PropertyEditorMessageContext& ctx) {
  // A handle naming no live widget fails like a widget of another type.
  const ArrayEditor* editor = ctx.ui.try_get_of<ArrayEditor>(ctx.editor);
  if (editor == nullptr) return std::unexpected(InspectorError::custom("Property editor is not ArrayEditor!"));
  const std::expected<const void*, CastError> elements = array_cpp::elements_of(shape, ctx.property);
  if (!elements) return std::unexpected(InspectorError(elements.error()));
  const ElementType& type = shape.element;
  const usize count = shape.length;
  if (ctx.definition_container == nullptr) return std::nullopt;
  const std::shared_ptr<const PropertyEditorDefinition> definition = ctx.definition_container->definition_of(type.id);
  if (definition == nullptr) return std::nullopt;

  // Sending may reach widgets that change the editor: the element editors' handles are read
  // first, into the stack for the lengths of the default set.
  const usize synced = std::min(editor->items.size(), count);
  std::array<Handle<UiNode>, 16> inline_editors;
  std::vector<Handle<UiNode>> more_editors;
  Handle<UiNode>* element_editors = inline_editors.data();
  if (synced > inline_editors.size()) {
    more_editors.resize(synced);
    element_editors = more_editors.data();
  }
  for (usize index = 0; index < synced; ++index) element_editors[index] = editor->items[index].editor_instance.editor();
  array_cpp::ElementView view(*ctx.property.descriptor, ctx.base_path, type, synced);
  for (usize index = 0; index < synced; ++index) {
    const std::string_view path = view.point_at(index, array_cpp::element_at(*elements, type, index));
    // The element's context made in place: its path is copied once, straight from the view.
    CreateMessageResult message = definition->create_message(PropertyEditorMessageContext{
        .editor = element_editors[index],
        .ui = ctx.ui,
        .property = view.field(),
        .definition_container = ctx.definition_container,
        .layer_index = ctx.layer_index + 1,
        .environment = ctx.environment,
        .generate_property_string_values = ctx.generate_property_string_values,
        .filter = ctx.filter,
        .name_column_width = ctx.name_column_width,
        .base_path = std::string(path),
        .has_parent_object = ctx.has_parent_object,
    });
    if (!message) return std::unexpected(std::move(message).error());
    if (*message) ctx.ui.send_message(std::move(**message).with_delivery(MessageDelivery::SyncOnly));
  }
  return std::nullopt;
}

std::optional<PropertyChanged> array_editor_detail::translate_message(TypeId element_type,
                                                                      PropertyEditorTranslationContext& ctx) {
  if (ctx.message.direction() != MessageDirection::FromWidget) return std::nullopt;
  const auto* report = ctx.message.data<ArrayEditorMessage>();
  if (report == nullptr || ctx.definition_container == nullptr) return std::nullopt;
  const std::shared_ptr<const PropertyEditorDefinition> definition =
      ctx.definition_container->definition_of(element_type);
  if (definition == nullptr) return std::nullopt;
  std::optional<PropertyChanged> element = definition->translate_message(PropertyEditorTranslationContext{
      .name = "",
      .message = report->value.message,
      .definition_container = ctx.definition_container,
      .environment = ctx.environment,
  });
  if (!element) return std::nullopt;
  return PropertyChanged{std::string(ctx.name), FieldAction::collection(CollectionAction::ItemChanged{
                                                    report->value.index, std::move(element->action)})};
}

// ---------------------------------------------------------------------------------------------
// The 64 definitions

TORVU_ARRAY_EDITOR_LENGTHS(TORVU_ARRAY_EDITOR_INSTANCE, isize)
TORVU_ARRAY_EDITOR_LENGTHS(TORVU_ARRAY_EDITOR_INSTANCE, usize)
TORVU_ARRAY_EDITOR_LENGTHS(TORVU_ARRAY_EDITOR_INSTANCE, i8)
TORVU_ARRAY_EDITOR_LENGTHS(TORVU_ARRAY_EDITOR_INSTANCE, u8)

void register_array_editors(PropertyEditorDefinitionContainer& container) {
  array_registration::insert_element_types<isize, usize, i8, u8>(container);
}

void register_wide_array_editors(PropertyEditorDefinitionContainer& container) {
  array_editor_detail::register_int16_int32(container);
  array_editor_detail::register_int64_float(container);
}

TORVU_INSTANTIATE_WIDGET(ArrayEditor, OwnTypeOnly)

}  // namespace torvu
