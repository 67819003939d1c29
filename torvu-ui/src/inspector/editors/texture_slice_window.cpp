// The texture slice window (the handle editor with region and margin fields), the inspector's
// "Edit..." field that opens it, and the definition.
#include "torvu-ui/inspector/editors/texture_slice.hpp"

#include "inspector/editors/texture_slice_parts.hpp"
#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-texture/texture.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/inspector/editors/container.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/rect.hpp"
#include "torvu-ui/scroll_viewer.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

// ---------------------------------------------------------------------------------------------
// The window

Handle<UiNode> TextureSliceEditorWindow::build(Handle<UiNode> parent_editor, const TextureSlice& slice,
                                               const BuildContext& ctx) {
  const auto label = [&](std::string_view text) { return TextBuilder(WidgetBuilder()).with_text(text).build(ctx); };
  // All four margins share this field shape. Its limits span the whole u32 range, so any number a
  // margin can hold can be shown and entered, and one step changes it by 1.
  const auto margin_field = [&](u32 value) {
    return NumericUpDownBuilder<u32>(WidgetBuilder().with_margin(Thickness::uniform(1.0f)))
        .with_value(value)
        .with_step(1)
        .with_min_value(0)
        .with_max_value(texture_slice_cpp::kMaxU32)
        .with_precision(3)
        .with_drag_value_scaling(0.1f)
        .build(ctx);
  };
  const Handle<UiNode> region_label = label("Texture Region");
  const Handle<UiNode> region = RectEditorBuilder<u32>(WidgetBuilder().with_margin(Thickness::uniform(1.0f)))
                                    .with_value(slice.texture_region.get())
                                    .build(ctx);
  const Handle<UiNode> left_label = label("Left Margin");
  const Handle<NumericUpDown<u32>> left = margin_field(slice.left_margin.get());
  const Handle<UiNode> right_label = label("Right Margin");
  const Handle<NumericUpDown<u32>> right = margin_field(slice.right_margin.get());
  const Handle<UiNode> top_label = label("Top Margin");
  const Handle<NumericUpDown<u32>> top = margin_field(slice.top_margin.get());
  const Handle<UiNode> bottom_label = label("Bottom Margin");
  const Handle<NumericUpDown<u32>> bottom = margin_field(slice.bottom_margin.get());
  // Children are built before their containers because each builder takes finished handles: the
  // fields go into this column, the column and the scroll viewer into the grid, and the grid into
  // the window.
  const Handle<UiNode> column =
      StackPanelBuilder(WidgetBuilder().with_column(0).with_children(
                            {region_label, region, left_label, left, right_label, right, top_label, top, bottom_label,
                             bottom}))
          .build(ctx);

  // Starts from the same slice as the fields beside it, but exchanges whole slices with the window
  // rather than single numbers.
  const Handle<UiNode> slice_editor =
      TextureSliceEditorBuilder(WidgetBuilder()
                                    .with_margin(Thickness::uniform(3.0f))
                                    .with_clip_to_bounds(false)
                                    .with_background(StyledProperty<Brush>(Brush::solid(Color::opaque(255, 255, 255))))
                                    .with_foreground(StyledProperty<Brush>(Brush::solid(Color::opaque(0, 255, 0)))))
          .with_texture_slice(slice)
          .with_handle_size(8.0f)
          .build(ctx);
  const Handle<UiNode> scroll = ScrollViewerBuilder(WidgetBuilder().with_column(1))
                                    .with_content(slice_editor)
                                    .with_horizontal_scroll_allowed(true)
                                    .with_vertical_scroll_allowed(true)
                                    .build(ctx);
  // The fields' column stays 200 wide and the other takes what is left, so widening the window
  // from 700 to 900 gives all of the extra 200 to the handle editor.
  const Handle<UiNode> grid = GridBuilder(WidgetBuilder().with_children({column, scroll}))
                                  .add_column(GridDimension::strict(200.0f))
                                  .add_column(GridDimension::stretch())
                                  .add_row(GridDimension::stretch())
                                  .build(ctx);

  // Built closed: the caller has to send WindowMessage::Open, as TextureSliceFieldEditor does
  // after a click. A closed window is removed, not kept for reuse, and the next click builds
  // another.
  TextureSliceEditorWindow window(WindowBuilder(WidgetBuilder().with_width(700.0f).with_height(500.0f))
                                      .with_content(grid)
                                      .with_title(WindowTitle::text("Texture Slice Editor"))
                                      .open(false)
                                      .with_remove_on_close(true)
                                      .build_window(ctx));
  // The handles and the slice copy must be set before the window is moved into the context below;
  // handle_routed_message recognises its senders by comparing against these handles.
  window.parent_editor = parent_editor;
  window.slice_editor = slice_editor.transmute<TextureSliceEditor>();
  window.texture_slice = slice;
  window.left_margin = left;
  window.right_margin = right;
  window.top_margin = top;
  window.bottom_margin = bottom;
  window.region = region.transmute<RectEditor<u32>>();
  return ctx.add(std::move(window));
}

// Spreads the stored slice, so texture_slice must be assigned before the call. The handle editor
// is not among the targets: it either reported this slice itself or is sent it separately by
// handle_routed_message.
void TextureSliceEditorWindow::on_slice_changed(UserInterface& ui) const {
  using Value = NumericUpDownMessage<u32>::Value;
  ui.send(region, RectEditorMessage<u32>(RectEditorMessage<u32>::Value{texture_slice.texture_region.get()}));
  ui.send(left_margin, NumericUpDownMessage<u32>(Value{texture_slice.left_margin.get()}));
  ui.send(right_margin, NumericUpDownMessage<u32>(Value{texture_slice.right_margin.get()}));
  ui.send(top_margin, NumericUpDownMessage<u32>(Value{texture_slice.top_margin.get()}));
  ui.send(bottom_margin, NumericUpDownMessage<u32>(Value{texture_slice.bottom_margin.get()}));
  // TextureSliceFieldEditor, as the parent, sends an accepted slice back to its newest window.
  // That returning copy equals texture_slice and is dropped in handle_routed_message.
  ui.send(parent_editor, TextureSliceEditorMessage::slice(texture_slice));
}

// A margin or region edit is applied to a copy of the slice, which the window sends to itself;
// only when that message arrives is the slice compared, stored and spread. Say the left margin is
// 10 and its field reports 12: the copy with 12 goes to self, differs from the stored slice,
// replaces it, and then reaches the handle editor, the five fields and the parent.
void TextureSliceEditorWindow::handle_routed_message(UserInterface& ui, UiMessage& message) {
  window.handle_routed_message(ui, message);
  const Handle<UiNode> self = window.widget.handle;

  if (const auto* slice = message.data<TextureSliceEditorMessage>()) {
    // The handle editor already shows what it reported, so its slice is stored without a
    // comparison and not sent back to it.
    if (message.is_from(slice_editor)) {
      texture_slice = slice->value.value;
      on_slice_changed(ui);
    } else if (message.is_for(self) && !same_texture_slice(slice->value.value, texture_slice)) {
      // Only a slice that differs gets this far. Dropping equal ones ends the exchange between
      // window and parent, each of which passes on what it accepts.
      texture_slice = slice->value.value;
      ui.send(slice_editor, TextureSliceEditorMessage::slice(texture_slice));
      on_slice_changed(ui);
    }
    return;
  }
  if (const auto* number = message.data<NumericUpDownMessage<u32>>()) {
    const auto* value = number->as<NumericUpDownMessage<u32>::Value>();
    // The values on_slice_changed sends to these fields have the same message type, so the
    // direction is what separates an edit from a refresh.
    if (value == nullptr || message.direction() != MessageDirection::FromWidget) return;
    TextureSlice changed = texture_slice;
    const Handle<UiNode> from = message.destination();
    // Points into the local copy, so the margin has to be written before that copy is moved into
    // the message.
    InheritableVariable<u32>* margin = from == left_margin     ? &changed.left_margin
                                       : from == right_margin  ? &changed.right_margin
                                       : from == top_margin    ? &changed.top_margin
                                       : from == bottom_margin ? &changed.bottom_margin
                                                               : nullptr;
    // Other numeric fields (the region editor's own) report through the region editor.
    if (margin == nullptr) return;
    // texture_slice is left alone here: were it updated now, the message to self would compare
    // equal, and neither the handle editor nor the parent would hear of the edit.
    margin->replace_and_mark(value->value);
    ui.send(self, TextureSliceEditorMessage::slice(std::move(changed)));
    return;
  }
  // The rectangle arrives whole and the margins are carried over from the copy. As with a margin,
  // storing is left to the message sent to self.
  if (const auto* rect = message.data<RectEditorMessage<u32>>(); rect != nullptr && message.is_from(region)) {
    TextureSlice changed = texture_slice;
    changed.texture_region.replace_and_mark(rect->value.value);
    ui.send(self, TextureSliceEditorMessage::slice(std::move(changed)));
  }
}

VisitResult TextureSliceEditorWindow::visit(std::string_view name, Visitor& visitor) {
  // The result is not called region, as that would hide the region member visited in the last
  // line.
  auto visited = visitor.enter_region(name);
  if (!visited) return std::unexpected(std::move(visited).error());
  TORVU_VISIT_TRY(window.visit("Window", visitor));
  TORVU_VISIT_TRY(torvu::visit("ParentEditor", parent_editor, visitor));
  TORVU_VISIT_TRY(torvu::visit("SliceEditor", slice_editor, visitor));
  TORVU_VISIT_TRY(texture_slice.visit("TextureSlice", visitor));
  TORVU_VISIT_TRY(torvu::visit("LeftMargin", left_margin, visitor));
  TORVU_VISIT_TRY(torvu::visit("RightMargin", right_margin, visitor));
  TORVU_VISIT_TRY(torvu::visit("TopMargin", top_margin, visitor));
  TORVU_VISIT_TRY(torvu::visit("BottomMargin", bottom_margin, visitor));
  return torvu::visit("Region", region, visitor);
}

// Lists the members in the order visit goes through them. The alternate flag goes to each member's
// text as well as to the enclosing struct's, so both follow the same layout choice.
std::string TextureSliceEditorWindow::debug(bool alternate) const {
  using texture_slice_cpp::debug_of;
  const debug_text::Field fields[] = {
      {"window", debug_of(window, alternate)},
      {"parent_editor", debug_of(parent_editor, alternate)},
      {"slice_editor", debug_of(slice_editor, alternate)},
      {"texture_slice", debug_of(texture_slice, alternate)},
      {"left_margin", debug_of(left_margin, alternate)},
      {"right_margin", debug_of(right_margin, alternate)},
      {"top_margin", debug_of(top_margin, alternate)},
      {"bottom_margin", debug_of(bottom_margin, alternate)},
      {"region", debug_of(region, alternate)},
  };
  return debug_text::struct_text("TextureSliceEditorWindow", fields, alternate);
}

// ---------------------------------------------------------------------------------------------
// The field

void TextureSliceFieldEditor::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);

  if (const auto* button = message.data<ButtonMessage>()) {
    // Only a click on the field's own button counts. Each one builds a new window from the current
    // slice, with this field as its parent, and replaces the handle in editor.
    if (button->as<ButtonMessage::Click>() != nullptr && message.destination() == edit) {
      // A window opened before stays as it is; only the newest gets later slices.
      editor = TextureSliceEditorWindow::build(widget.handle, texture_slice, BuildContext(ui))
                   .transmute<TextureSliceEditorWindow>();
      // build leaves the window closed, so it does not show without this message.
      ui.send(editor, WindowMessage(WindowMessage::Open{WindowAlignment::center(), true, true}));
    }
    return;
  }
  // Slices come in from two sides: the inspector's refresh, made by create_message, and the
  // window's on_slice_changed. Both are handled alike.
  if (const auto* slice = message.data<TextureSliceEditorMessage>(); slice != nullptr && message.is_for(widget.handle)) {
    // Stops repeats. If the window changes a margin from 10 to 12, the field stores 12, responds,
    // and sends 12 to the window, which already holds it and drops it, so the exchange ends after
    // one round.
    if (same_texture_slice(slice->value.value, texture_slice)) return;
    texture_slice = slice->value.value;
    // The response carries the slice on towards translate_message, which accepts nothing but
    // reports from a widget.
    ui.try_send_response(message);
    ui.send(editor, TextureSliceEditorMessage::slice(texture_slice));
  }
}

VisitResult TextureSliceFieldEditor::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(texture_slice.visit("TextureSlice", visitor));
  TORVU_VISIT_TRY(torvu::visit("Edit", edit, visitor));
  return torvu::visit("Editor", editor, visitor);
}

std::string TextureSliceFieldEditor::debug(bool alternate) const {
  using texture_slice_cpp::debug_of;
  const debug_text::Field fields[] = {
      {"widget", debug_of(widget, alternate)},
      {"texture_slice", debug_of(texture_slice, alternate)},
      {"edit", debug_of(edit, alternate)},
      {"editor", debug_of(editor, alternate)},
  };
  return debug_text::struct_text("TextureSliceFieldEditor", fields, alternate);
}

// ---------------------------------------------------------------------------------------------
// The definition

TypeId TextureSlicePropertyEditorDefinition::value_type_id() const { return TypeId::of<TextureSlice>(); }

CreateInstanceResult TextureSlicePropertyEditorDefinition::create_instance(PropertyEditorBuildContext ctx) const {
  // A property of another type gives an InspectorError instead of an editor. On success the slice
  // is reached by two dereferences, first through the result and then through what it holds.
  const auto value = ctx.property.cast_value<TextureSlice>();
  if (!value) return std::unexpected(InspectorError(value.error()));
  const Handle<UiNode> edit = ButtonBuilder(WidgetBuilder()).with_text("Edit...").build(ctx.build_ctx);
  TextureSliceFieldEditor field(WidgetBuilder()
                                    .with_margin(Thickness::left_top_right_bottom(0.0f, 1.0f, 0.0f, 1.0f))
                                    .with_vertical_alignment(VerticalAlignment::Center)
                                    .with_child(edit)
                                    .build(ctx.build_ctx));
  // The field keeps its own copy: later slices are compared against it, and a click opens the
  // window on it.
  field.texture_slice = **value;
  field.edit = edit.transmute<Button>();
  return PropertyEditorInstance::simple(ctx.build_ctx.add(std::move(field)));
}

// Makes a request whether or not the value changed; comparing is left to the field, which drops an
// equal slice.
CreateMessageResult TextureSlicePropertyEditorDefinition::create_message(PropertyEditorMessageContext ctx) const {
  const auto value = ctx.property.cast_value<TextureSlice>();
  if (!value) return std::unexpected(InspectorError(value.error()));
  return UiMessage::to_widget(ctx.editor, TextureSliceEditorMessage::slice(**value));
}

std::optional<PropertyChanged> TextureSlicePropertyEditorDefinition::translate_message(
    PropertyEditorTranslationContext ctx) const {
  // Requests from create_message carry the same payload towards the widget; without this check a
  // refresh could be taken for an edit.
  if (ctx.message.direction() != MessageDirection::FromWidget) return std::nullopt;
  const auto* report = ctx.message.data<TextureSliceEditorMessage>();
  if (report == nullptr) return std::nullopt;
  // The change record holds the entire slice even when one margin moved: after a left margin goes
  // from 10 to 12, the region and the other three margins go along with it.
  return PropertyChanged{std::string(ctx.name), FieldAction::object(inspector::Value::of(report->value.value))};
}

// Only the definition is registered; fields come from its create_instance, and windows from clicks
// on those fields.
void register_texture_slice_editors(PropertyEditorDefinitionContainer& container) {
  container.insert(TextureSlicePropertyEditorDefinition{});
}

TORVU_INSTANTIATE_WIDGET(TextureSliceEditorWindow, OwnTypeOnly)
TORVU_INSTANTIATE_WIDGET(TextureSliceFieldEditor, OwnTypeOnly)

}  // namespace torvu
