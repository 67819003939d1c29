// What the enumeration editors and definitions do whatever the edited type is: building the
// expander row, keeping it in step with the field, turning the editor's reports into change
// records, the message preview and routing of the editor widget, and its saved form.
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "torvu-core/panic.hpp"
#include "torvu-ui/dropdown_list.hpp"
#include "torvu-ui/expander.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/inspector/editors/enumeration.hpp"
#include "torvu-ui/inspector/editors/ui_access.hpp"
#include "torvu-ui/inspector/mod.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

namespace {

// Marks the selection that synchronisation sets, so that the list's answer is not a user's pick.
constexpr u64 kSyncSelectionFlags = 255;

// Panics both when the node is gone and when it has no Inspector component. The reference points
// into the ui's own node, so copy what is needed before changing the ui.
const Inspector& nested_inspector(const UserInterface& ui, Handle<Inspector> handle) {
  const UiNode* node = ui.try_get(Handle<UiNode>(handle));
  const Inspector* inspector = node != nullptr ? node->query_component<Inspector>() : nullptr;
  if (inspector == nullptr) enumeration_editors::panic_unwrap_err();
  return *inspector;
}

// The editors' own blocks: cut one after another from 2 MiB regions advised as huge pages, so
// that a thousand editors take a few translations instead of a thousand; a freed block goes to
// the list of its size for the next editor. Regions are kept for the process (the high-water
// mark of editors alive at once). Under the address sanitizer editors use the ordinary heap.
class EnumEditorBlocks {
 public:
  static EnumEditorBlocks& instance() {
    // Never destroyed: editors may outlive any static destructor order.
    static EnumEditorBlocks* blocks = new EnumEditorBlocks();
    return *blocks;
  }

  static constexpr usize kRegionBytes = usize(2) << 20;
  static constexpr usize kLine = 64;
  // Rounds up to whole 64-byte lines: 100 bytes become (100 + 63) / 64 * 64 = 128, while 64 stays
  // 64. Sizes that round alike share one free list.
  static constexpr usize block_bytes(usize size) { return (size + kLine - 1) / kLine * kLine; }
  // Both operator new and operator delete ask this for the same size and must get the same answer,
  // or a heap block would end up on a free list.
  static bool served(usize size) {
#if defined(__SANITIZE_ADDRESS__)
    (void)size;
    return false;
#else
    // The limit is 2 MiB / 8 = 256 KiB, so a region holds at least eight blocks and the tail given
    // up when a new region starts is shorter than 256 KiB.
    return block_bytes(size) <= kRegionBytes / 8;
#endif
  }

  // Reuses the most recently freed block of the rounded size and cuts a new one only when that
  // list is empty. Regions start on a 2 MiB boundary and the cursor moves in multiples of 64, so
  // blocks are aligned to 64 bytes. Throws std::bad_alloc when no region can be had.
  void* take(usize size) {
    const usize bytes = block_bytes(size);
    const std::scoped_lock lock(mutex_);
    FreeList& list = list_of(bytes);
    if (list.head != nullptr) {
      FreeBlock* block = list.head;
      list.head = block->next;
      return block;
    }
    // At first both pointers are null, so the difference is 0 and the first block also opens a
    // region.
    if (static_cast<usize>(end_ - cursor_) < bytes) new_region();
    void* block = cursor_;
    cursor_ += bytes;
    return block;
  }

  // The size must be the one given to take, since it alone selects the list. That list was already
  // made by take, so list_of does not grow the vector inside this noexcept function.
  void give_back(void* block, usize size) noexcept {
    const std::scoped_lock lock(mutex_);
    FreeList& list = list_of(block_bytes(size));
    // The link is written into the freed block itself, so the list needs no memory of its own. The
    // initialiser reads the old head before the assignment replaces it.
    list.head = ::new (block) FreeBlock{list.head};
  }

 private:
  struct FreeBlock {
    FreeBlock* next;
  };
  struct FreeList {
    usize bytes;
    FreeBlock* head;
  };

  // The reference points into the vector and holds only until another size is added, so use it
  // under the same lock and do not keep it.
  FreeList& list_of(usize bytes) {
    for (FreeList& list : lists_) {
      if (list.bytes == bytes) return list;
    }
    return lists_.emplace_back(FreeList{bytes, nullptr});
  }

  void new_region() {
    void* region = std::aligned_alloc(kRegionBytes, kRegionBytes);
    if (region == nullptr) throw std::bad_alloc();
    // Only advice: without huge pages the editors are still packed together.
    (void)madvise(region, kRegionBytes, MADV_HUGEPAGE);
    cursor_ = static_cast<unsigned char*>(region);
    end_ = cursor_ + kRegionBytes;
  }

  std::mutex mutex_;
  std::vector<FreeList> lists_;  // one per block size: a handful of editor sizes
  unsigned char* cursor_ = nullptr;
  unsigned char* end_ = nullptr;
};

}  // namespace

void* EnumPropertyEditorState::operator new(std::size_t size) {
  if (!EnumEditorBlocks::served(size)) return ::operator new(size);
  return EnumEditorBlocks::instance().take(size);
}

// The size decides where the block goes, so it must be the size operator new was asked for. For a
// delete through a base class that takes a virtual destructor.
void EnumPropertyEditorState::operator delete(void* block, std::size_t size) noexcept {
  if (block == nullptr) return;
  if (!EnumEditorBlocks::served(size)) {
    // The unsized form: clang before 19 declares the sized one only with -fsized-deallocation.
    ::operator delete(block);
    return;
  }
  EnumEditorBlocks::instance().give_back(block, size);
}

// Index 2 reads Variant(2); with alternate set, the payload stands on an indented line of its own
// with a trailing comma.
std::string EnumPropertyEditorMessage::debug(bool alternate) const {
  const auto [name, payload] = std::visit(
      [](const auto& c) -> std::pair<std::string_view, std::string> {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Variant>) {
          return {"Variant", std::to_string(c.index)};
        } else {
          return {"PropertyChanged", c.changed.debug()};
        }
      },
      value);
  if (alternate) return fmt::format("{}(\n    {},\n)", name, payload);
  return fmt::format("{}({})", name, payload);
}

// ---- The editor widget -------------------------------------------------------------------------

EnumPropertyEditorState::EnumPropertyEditorState() = default;
EnumPropertyEditorState::EnumPropertyEditorState(const EnumPropertyEditorState&) = default;
EnumPropertyEditorState::EnumPropertyEditorState(EnumPropertyEditorState&&) noexcept = default;
EnumPropertyEditorState& EnumPropertyEditorState::operator=(const EnumPropertyEditorState&) = default;
EnumPropertyEditorState& EnumPropertyEditorState::operator=(EnumPropertyEditorState&&) noexcept = default;
EnumPropertyEditorState::~EnumPropertyEditorState() = default;

// Turns a user's pick in the drop-down into a Variant request addressed to this editor, which
// route then carries out. Picking the third entry sends Variant{2}; a cleared selection sends
// nothing.
void EnumPropertyEditorState::preview_variant_pick(const UserInterface& ui, const UiMessage& message) const {
  // create_message sends the flagged selection after the field has already changed. Taken for a
  // pick, it would make route and translate_message replace the field's real content with a fresh
  // value of that alternative.
  if (message.flags() == kSyncSelectionFlags) return;
  if (message.destination() != variant_selector || message.direction() != MessageDirection::FromWidget) return;
  const DropdownListMessage* list = message.data<DropdownListMessage>();
  if (list == nullptr) return;
  const auto* selection = list->as<DropdownListMessage::Selection>();
  if (selection == nullptr || !selection->index) return;
  ui.send_message(UiMessage::to_widget(
      widget.handle, EnumPropertyEditorMessage(EnumPropertyEditorMessage::Variant{*selection->index})));
}

// Handles two kinds of traffic. A Variant request to the editor itself replaces the nested
// inspector's content, and a PropertyChanged from that inspector is posted on under the editor's
// own handle for translate_message. Nothing here writes to the edited object.
void EnumPropertyEditorState::route(UserInterface& ui, const UiMessage& message,
                                    const ErasedVariantFunctions& functions) const {
  const Handle<UiNode> self = widget.handle;
  if (message.is_for(self)) {
    const EnumPropertyEditorMessage* request = message.data<EnumPropertyEditorMessage>();
    const auto* variant = request != nullptr ? request->as<EnumPropertyEditorMessage::Variant>() : nullptr;
    if (variant == nullptr) return;
    // Any code may queue an index; one past the alternatives is ignored rather than fatal.
    if (variant->index >= functions.variant_names().size()) return;
    // A fresh value of the chosen alternative, needed here only to build the context from its
    // reflection. The field still holds its old alternative, and translate_message makes a second
    // value for the change record.
    const inspector::Value value = functions.make(variant->index);
    BuildContext ctx(ui);
    InspectorContext context = InspectorContext::from_object(InspectorContextArgs{
        .object = value.reflect(),
        .ctx = ctx,
        .definition_container =
            definition_container ? definition_container : PropertyEditorDefinitionContainer::shared_default_editors(),
        .environment = environment,
        .layer_index = layer_index,
        .generate_property_string_values = generate_property_string_values,
        .filter = filter,
        .name_column_width = name_column_width,
        .base_path = base_path,
        .has_parent_object = has_parent_object,
    });
    ui.send(inspector, InspectorMessage(InspectorMessage::Context{std::move(context)}));
    // The answer is what gives translate_message its Variant report, since that function ignores
    // messages that do not come from a widget.
    ui.try_send_response(message);
    return;
  }
  // The Context message sent above has the same destination, so the direction check is what keeps
  // only the inspector's own reports.
  if (message.destination() == Handle<UiNode>(inspector) && message.direction() == MessageDirection::FromWidget) {
    const InspectorMessage* report = message.data<InspectorMessage>();
    const auto* changed = report != nullptr ? report->as<InspectorMessage::PropertyChanged>() : nullptr;
    if (changed == nullptr) return;
    ui.post(self, EnumPropertyEditorMessage(EnumPropertyEditorMessage::PropertyChanged{changed->changed}));
  }
}

// The widget handles the message first. One body serves all edited types because functions arrives
// as an untyped pointer; it must point to the object that the callbacks in type expect.
void EnumPropertyEditorState::handle_routed(UserInterface& ui, UiMessage& message,
                                            const EnumDefinitionType& type, const void* functions) {
  widget.handle_routed_message(ui, message);
  const ErasedVariantFunctions erased{functions, type.value_type, type.make_boxed, type.index_of, type.names};
  route(ui, message, erased);
}

void EnumPropertyEditorState::swap_state(EnumPropertyEditorState& other) noexcept { std::swap(*this, other); }

std::string EnumPropertyEditorState::debug(bool alternate) const {
  (void)alternate;
  return std::string(enumeration_editors::kEditorDebugText);
}

// Stores just three fields and stops at the first failure. Registry, environment, filter and the
// layout settings are not saved, so loading leaves them as they were; route falls back to the
// shared default editors when the registry is null.
VisitResult EnumPropertyEditorState::visit_fields(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  if (auto r = widget.visit("Widget", visitor); !r) return r;
  if (auto r = variant_selector.visit("VariantSelector", visitor); !r) return r;
  return inspector.visit("Inspector", visitor);
}

// ---- The builder -------------------------------------------------------------------------------

Handle<UiNode> EnumPropertyEditorBuilder::build_erased(BuildContext& ctx, ReflectRef value, const void* functions,
                                                       AddEditor add, f32 name_column_width,
                                                       std::string_view base_path, bool has_parent_object) && {
  // The call consumes the builder. The context below gets a copy of this pointer and the editor
  // keeps the original, which route needs to rebuild the content.
  std::shared_ptr<PropertyEditorDefinitionContainer> registry = std::move(definition_container_);
  if (registry == nullptr) registry = PropertyEditorDefinitionContainer::shared_default_editors();
  InspectorContext context = InspectorContext::from_object(InspectorContextArgs{
      .object = value,
      .ctx = ctx,
      .definition_container = registry,
      .environment = environment_,
      .layer_index = layer_index_,
      .generate_property_string_values = generate_property_string_values_,
      .filter = filter_,
      .name_column_width = name_column_width,
      .base_path = std::string(base_path),
      .has_parent_object = has_parent_object,
  });
  const Handle<UiNode> inspector = InspectorBuilder(WidgetBuilder()).with_context(std::move(context)).build(ctx);
  // The drop-down is not below this widget: create_instance puts it in the expander's header. Its
  // picks are therefore caught by previewing messages, not by routing.
  widget_builder_.preview_messages = true;
  widget_builder_.children.push_back(inspector);
  EnumPropertyEditorState state;
  state.variant_selector = variant_selector_;
  state.widget = std::move(widget_builder_).build(ctx);
  state.inspector = inspector.transmute<Inspector>();
  state.definition_container = std::move(registry);
  // The context above was given copies of the environment and the filter, so these moves must stay
  // after it.
  state.environment = std::move(environment_);
  state.layer_index = layer_index_;
  state.filter = std::move(filter_);
  state.name_column_width = name_column_width;
  state.generate_property_string_values = generate_property_string_values_;
  state.has_parent_object = has_parent_object;
  state.base_path = std::string(base_path);
  // The one step that depends on the concrete editor type: the callback gets the finished state
  // with the untyped functions, and its handle is the result.
  return add(ctx, std::move(state), functions);
}

// ---- The definition ----------------------------------------------------------------------------

namespace enumeration_editors {

namespace editor_table {

using StateFields = Reflector<EnumPropertyEditorState>;

// One offset serves all the editor types, so the table functions below need no template. Here self
// must be the start of a whole editor object, not a pointer to its state.
const EnumPropertyEditorState& state_of(const void* self) {
  return *reinterpret_cast<const EnumPropertyEditorState*>(static_cast<const char*>(self) + kEditorStateOffset);
}
EnumPropertyEditorState& state_of(void* self) {
  return *reinterpret_cast<EnumPropertyEditorState*>(static_cast<char*>(self) + kEditorStateOffset);
}

void fmt(const void* self, std::string& out, bool alternate) {
  (void)self;
  (void)alternate;
  out += kEditorDebugText;
}
std::span<const TypeId> derived_types(const void* self) {
  (void)self;
  static constexpr std::array<TypeId, 1> kDerived{TypeId::of<UiNode>()};
  return kDerived;
}
void fields_ref(const void* self, FieldsRefCallback f) { StateFields::fields_ref(state_of(self), f); }
void fields_mut(void* self, FieldsMutCallback f) { StateFields::fields_mut(state_of(self), f); }
void variable_fields_mut(void* self, FieldsMutCallback f) { StateFields::variable_fields_mut(state_of(self), f); }
void field(const void* self, std::string_view name, FunctionRef<void(std::optional<ReflectRef>)> f) {
  StateFields::field(state_of(self), name, f);
}
void field_mut(void* self, std::string_view name, FunctionRef<void(std::optional<ReflectMut>)> f) {
  StateFields::field_mut(state_of(self), name, f);
}
void set_field(void* self, std::string_view name, ReflectBox value, FunctionRef<void(SetFieldResult)> f) {
  StateFields::set_field(state_of(self), name, std::move(value), f);
}
// A box of another type is handed back unchanged as the error. Otherwise the contents are
// exchanged and the returned box holds the editor's previous value. The exact type match is what
// permits the access by offset.
SetResult set(void* self, ReflectBox value, TypeId type) {
  if (value.type_id() != type) return std::unexpected(std::move(value));
  void* other = value.get_mut().data();
  // What std::swap of the editors does: their bases hold nothing but the table pointer.
  state_of(self).swap_state(state_of(other));
  // The functions object has a type unknown here, so it is exchanged byte by byte, which requires
  // that its value lies wholly in those bytes.
  std::swap_ranges(static_cast<unsigned char*>(self) + kEditorFunctionsOffset,
                   static_cast<unsigned char*>(self) + kEditorFunctionsOffset + kEditorFunctionsSize,
                   static_cast<unsigned char*>(other) + kEditorFunctionsOffset);
  return value;
}

}  // namespace editor_table

void panic_not_an_enum_editor() { panic("Must be EnumPropertyEditor!"); }
void panic_unwrap_err() { panic("called `Result::unwrap()` on an `Err` value"); }

// Builds the row from the inside out: the drop-down, the editor with its nested inspector, then
// the expander that takes the first as header and the second as content. A field of another type
// than functions.value_type gives an error before any widget is made.
CreateInstanceResult create_instance(PropertyEditorBuildContext& ctx, const ReflectVTable& value_vtable,
                                     const ErasedVariantFunctions& functions, AddEditor add) {
  const auto cast = inspector_ui::cast_field(ctx.property, functions.value_type);
  if (!cast) return std::unexpected(InspectorError(cast.error()));
  const void* value = *cast;
  const ReflectRef reflected(value, &value_vtable);
  const FieldDescriptor& descriptor = *ctx.property.descriptor;
  std::vector<Handle<UiNode>> items;
  // Options follow the order of the names, so an option's position equals the alternative's index.
  // The initial selection and the later Variant messages both depend on this.
  for (const std::string& name : functions.variant_names()) items.push_back(make_dropdown_list_option(ctx.build_ctx, name));
  // The list sits in the header, outside the editor that the inspector disables for a
  // read-only field: it is disabled here.
  const Handle<UiNode> selector =
      DropdownListBuilder(WidgetBuilder()
                              .with_column(1)
                              .with_margin(Thickness::left_top_right_bottom(0.0f, 1.0f, 0.0f, 1.0f))
                              .with_enabled(!descriptor.read_only))
          .with_items(std::move(items))
          .with_selected(functions.index(value))
          .with_close_on_selection(true)
          .build(ctx.build_ctx);
  // Nested content lies one layer deeper, so a field at layer 2 shows its fields at layer 3;
  // create_message must add the same 1. The filter is moved out of ctx here and cannot be used
  // afterwards.
  const Handle<UiNode> editor = EnumPropertyEditorBuilder(WidgetBuilder(), selector)
                                    .with_layer_index(ctx.layer_index + 1)
                                    .with_definition_container(ctx.definition_container)
                                    .with_environment(ctx.environment)
                                    .with_generate_property_string_values(ctx.generate_property_string_values)
                                    .with_filter(std::move(ctx.filter))
                                    .build_erased(ctx.build_ctx, reflected, functions.functions, add,
                                                  ctx.name_column_width, ctx.base_path, ctx.has_parent_object);
  const Handle<UiNode> check_box =
      make_expander_check_box(ctx.layer_index, descriptor.display_name, descriptor.doc, ctx.build_ctx);
  const Handle<UiNode> expander = ExpanderBuilder(WidgetBuilder())
                                      .with_checkbox(check_box)
                                      .with_expander_column(GridDimension::strict(ctx.name_column_width))
                                      .with_expanded(true)
                                      .with_header(selector)
                                      .with_content(editor)
                                      .build(ctx.build_ctx);
  // The second handle must be the editor and not the expander, because create_message checks the
  // type of the widget it is given as editor.
  return PropertyEditorInstance::custom(expander, editor);
}

// Brings the row in line with the field's current value. If the drop-down shows 0 and the field
// now holds alternative 2, Selection{2} is queued and a message with wholly new content is
// returned for the caller to send. If both agree, the nested fields are synced instead. A field of
// the wrong type is an error, but a missing or foreign widget panics.
CreateMessageResult create_message(PropertyEditorMessageContext& ctx, const ReflectVTable& value_vtable,
                                   TypeId editor_type, const ErasedVariantFunctions& functions) {
  const auto cast = inspector_ui::cast_field(ctx.property, functions.value_type);
  if (!cast) return std::unexpected(InspectorError(cast.error()));
  const void* value = *cast;
  const ReflectRef reflected(value, &value_vtable);
  UserInterface& ui = ctx.ui;
  const UiNode* node = ui.try_get(ctx.editor);
  if (node == nullptr) panic_unwrap_err();
  // An editor's widget object is the editor itself (its first base), its state at the fixed offset.
  if (node->object().reflect().type_id() != editor_type) panic_not_an_enum_editor();
  const EnumPropertyEditorState& state = editor_table::state_of(&node->object());
  const UiNode* selector_node = ui.try_get(state.variant_selector);
  if (selector_node == nullptr) panic_unwrap_err();
  const DropdownList* selector = selector_node->cast<DropdownList>();
  if (selector == nullptr) panic("Must be a DropDownList");
  const usize index = functions.index(value);
  const std::optional<usize> shown = selector->selection.get();

  // An empty selection equals no index, so it also leads to a rebuild.
  if (shown == index) {
    // The same alternative: its fields are brought up to date in place.
    const InspectorContext nested = nested_inspector(ui, state.inspector).context;
    SyncResult synced = nested.sync(reflected, ui, ctx.layer_index + 1, ctx.generate_property_string_values,
                                    std::move(ctx.filter), ctx.base_path);
    // Errors of the nested fields are passed up as one Group. On success sync has worked on the ui
    // directly, and no message is left for the caller.
    if (!synced) return std::unexpected(InspectorError(InspectorError::Group{std::move(synced).error()}));
    return std::nullopt;
  }

  // Taken from the context now on show, not from ctx, so the new content keeps the environment of
  // the old.
  std::shared_ptr<EditorEnvironment> environment = nested_inspector(ui, state.inspector).context.environment;
  // Queued before the caller queues the new content, and marked so the list's answer is no pick.
  ui.send_message(UiMessage::to_widget(state.variant_selector,
                                       DropdownListMessage(DropdownListMessage::Selection{index}))
                      .with_flags(kSyncSelectionFlags));
  BuildContext build_ctx(ui);
  InspectorContext context = InspectorContext::from_object(InspectorContextArgs{
      .object = reflected,
      .ctx = build_ctx,
      .definition_container = ctx.definition_container,
      .environment = std::move(environment),
      .layer_index = ctx.layer_index + 1,
      .generate_property_string_values = ctx.generate_property_string_values,
      .filter = std::move(ctx.filter),
      .name_column_width = ctx.name_column_width,
      .base_path = ctx.base_path,
      .has_parent_object = ctx.has_parent_object,
  });
  return UiMessage::to_widget(Handle<UiNode>(state.inspector),
                              InspectorMessage(InspectorMessage::Context{std::move(context)}));
}

// Turns the editor's reports into change records under the field's name. For a field called mode,
// Variant{1} gives a record that replaces the whole value with make(1), while a change inside the
// current alternative is wrapped, keeping the inner record and its own name.
std::optional<PropertyChanged> translate_message(const PropertyEditorTranslationContext& ctx,
                                                 const ErasedVariantFunctions& functions) {
  // A pick passes by twice, as the request to the editor and as its answer. Counting only the
  // answer avoids two records for one pick.
  if (ctx.message.direction() != MessageDirection::FromWidget) return std::nullopt;
  const EnumPropertyEditorMessage* report = ctx.message.data<EnumPropertyEditorMessage>();
  if (report == nullptr) return std::nullopt;
  if (const auto* variant = report->as<EnumPropertyEditorMessage::Variant>()) {
    // Any code may post an index; one past the alternatives makes no record.
    if (variant->index >= functions.variant_names().size()) return std::nullopt;
    return PropertyChanged{std::string(ctx.name), FieldAction::object(functions.make(variant->index))};
  }
  const auto& changed = std::get<EnumPropertyEditorMessage::PropertyChanged>(report->value);
  return PropertyChanged{std::string(ctx.name), FieldAction::inspectable(changed.changed)};
}

}  // namespace enumeration_editors

// Finds the functions object directly behind this base part, so a definition must derive from this
// class and hold that object first, with no gap between them.
ErasedVariantFunctions EnumPropertyEditorDefinitionCore::erased() const {
  const void* functions = reinterpret_cast<const char*>(this) + sizeof(EnumPropertyEditorDefinitionCore);
  return ErasedVariantFunctions{functions, type_->value_type, type_->make_boxed, type_->index_of, type_->names};
}

std::string EnumPropertyEditorDefinitionCore::debug() const { return "EnumPropertyEditorDefinition"; }

TypeId EnumPropertyEditorDefinitionCore::value_type_id() const { return type_->value_type; }

// The value's reflection table, the callbacks and the typed add step all come from type_, so this
// method and the next two only pass them to the shared functions.
CreateInstanceResult EnumPropertyEditorDefinitionCore::create_instance(PropertyEditorBuildContext ctx) const {
  return enumeration_editors::create_instance(ctx, *type_->value_table(), erased(), type_->add_editor);
}

CreateMessageResult EnumPropertyEditorDefinitionCore::create_message(PropertyEditorMessageContext ctx) const {
  return enumeration_editors::create_message(ctx, *type_->value_table(), type_->editor_type, erased());
}

std::optional<PropertyChanged> EnumPropertyEditorDefinitionCore::translate_message(
    PropertyEditorTranslationContext ctx) const {
  return enumeration_editors::translate_message(ctx, erased());
}

}  // namespace torvu
