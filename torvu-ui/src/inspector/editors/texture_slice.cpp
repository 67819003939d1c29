// The texture slice editor, its window, the inspector's field and the definition.
#include "torvu-ui/inspector/editors/texture_slice.hpp"

#include <cmath>
#include <limits>

#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-texture/texture.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/decorator.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/inspector/editors/container.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/rect.hpp"
#include "torvu-ui/scroll_viewer.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/thumb.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

namespace texture_slice_cpp {

constexpr u32 kMaxU32 = std::numeric_limits<u32>::max();

u32 add(u32 a, u32 b) { return a > kMaxU32 - b ? kMaxU32 : a + b; }
u32 sub(u32 a, u32 b) { return a > b ? a - b : 0; }
// u moved by d, within 0 to 4294967295.
u32 moved(u32 u, i32 d) {
  const i64 sum = static_cast<i64>(u) + d;
  return sum < 0 ? 0 : sum > static_cast<i64>(kMaxU32) ? kMaxU32 : static_cast<u32>(sum);
}
i32 negated(i32 d) { return d == std::numeric_limits<i32>::min() ? std::numeric_limits<i32>::max() : -d; }

template <class V>
std::string debug_of(const V& value, bool alternate) {
  std::string out;
  ReflectRef::of(value).fmt(out, alternate);
  return out;
}

// The slice's texture when it is loaded and a 2D rectangle: its size, under the texture's lock.
template <class F>
void with_rectangle_texture(const TextureSlice& slice, F&& f) {
  if (!slice.texture_source) return;
  const TextureResource& resource = *slice.texture_source;
  // Held for this one step only: the resource manager may be loading it on another thread.
  const UntypedResource::Guard guard = resource.untyped.lock();
  const ResourceState::Ok* ok = guard->state.as_ok();
  if (ok == nullptr || ok->data.get().type_uuid() != Texture::kTypeUuid) return;
  const Texture& texture = static_cast<const Texture&>(ok->data.get());
  const auto* kind = std::get_if<TextureKind::Rectangle>(&texture.kind.value);
  if (kind == nullptr) return;
  f(resource, kind->width, kind->height);
}

struct Places {
  glm::uvec2 region_min, region_max, slice_min, slice_max;
};
Places places_of(const TextureSlice& slice) {
  const Rect<u32>& r = slice.texture_region.get();
  const u32 x = r.x(), y = r.y(), w = r.w(), h = r.h();
  return Places{
      glm::uvec2(x, y),
      glm::uvec2(add(x, w), add(y, h)),
      glm::uvec2(add(x, slice.left_margin.get()), add(y, slice.top_margin.get())),
      glm::uvec2(add(x, sub(w, slice.right_margin.get())), add(y, sub(h, slice.bottom_margin.get()))),
  };
}

glm::vec2 to_f32(glm::uvec2 p) { return glm::vec2(static_cast<f32>(p.x), static_cast<f32>(p.y)); }

}  // namespace texture_slice_cpp

bool same_texture_slice(const TextureSlice& a, const TextureSlice& b) {
  const bool same_texture = (a.texture_source && b.texture_source) ? *a.texture_source == *b.texture_source
                                                                   : a.texture_source.has_value() ==
                                                                         b.texture_source.has_value();
  return same_texture && a.bottom_margin.get() == b.bottom_margin.get() &&
         a.left_margin.get() == b.left_margin.get() && a.right_margin.get() == b.right_margin.get() &&
         a.top_margin.get() == b.top_margin.get() && a.texture_region.get() == b.texture_region.get();
}

std::string texture_slice_debug(const TextureSlice& slice) { return texture_slice_cpp::debug_of(slice, false); }

std::string TextureSliceEditorMessage::debug() const { return "Slice(" + texture_slice_debug(value.value) + ")"; }

i32 texture_slice::offset_to_i32(f32 offset) {
  if (std::isnan(offset)) return 0;
  if (offset >= 2147483647.0f) return std::numeric_limits<i32>::max();
  if (offset <= -2147483648.0f) return std::numeric_limits<i32>::min();
  return static_cast<i32>(offset);
}

// ---------------------------------------------------------------------------------------------
// The editor

glm::vec2 TextureSliceEditor::measure_override(const UserInterface& ui, glm::vec2 available) const {
  glm::vec2 size(0.0f);
  for (const Handle<UiNode> child : widget.children) {
    ui.measure_node(child, available);
    size = glm::max(size, ui.node(child).widget().desired_size);
  }
  texture_slice_cpp::with_rectangle_texture(slice, [&](const TextureResource&, u32 width, u32 height) {
    size = glm::max(size, glm::vec2(static_cast<f32>(width), static_cast<f32>(height)));
  });
  return size;
}

glm::vec2 TextureSliceEditor::arrange_override(const UserInterface& ui, glm::vec2 final_size) const {
  for (const Handle<UiNode> child : widget.children) {
    const Widget& w = ui.node(child).widget();
    ui.arrange_node(child, Rect<f32>(w.desired_local_position.get().x, w.desired_local_position.get().y,
                                     w.desired_size.x, w.desired_size.y));
  }
  return final_size;
}

void TextureSliceEditor::draw(DrawingContext& ctx) const {
  texture_slice_cpp::with_rectangle_texture(slice, [&](const TextureResource& texture, u32 width, u32 height) {
    const f32 tw = static_cast<f32>(width), th = static_cast<f32>(height);
    ctx.push_rect_filled(Rect<f32>(0.0f, 0.0f, tw, th));
    ctx.commit(widget.clip_bounds, widget.background_brush(), CommandTexture::texture(texture),
               widget.material_resource(), std::nullopt);

    const Rect<u32>& region = slice.texture_region.get();
    const f32 x = static_cast<f32>(region.x()), y = static_cast<f32>(region.y());
    const bool whole = region.w() == 0 && region.h() == 0;
    const f32 w = whole ? tw : static_cast<f32>(region.w());
    const f32 h = whole ? th : static_cast<f32>(region.h());
    ctx.push_line(glm::vec2(x, y + 0.5f), glm::vec2(x + w, y + 0.5f), 1.0f);
    ctx.push_line(glm::vec2(x + w, y + h - 0.5f), glm::vec2(x, y + h - 0.5f), 1.0f);
    ctx.push_line(glm::vec2(x + w - 0.5f, y + 1.0f), glm::vec2(x + w - 0.5f, y + h - 1.0f), 1.0f);
    ctx.push_line(glm::vec2(x + 0.5f, y + h - 1.0f), glm::vec2(x + 0.5f, y + 1.0f), 1.0f);
    ctx.commit(widget.clip_bounds, widget.foreground_brush(), CommandTexture::texture(texture),
               widget.material_resource(), std::nullopt);

    const f32 l = static_cast<f32>(slice.left_margin.get()), r = static_cast<f32>(slice.right_margin.get());
    const f32 t = static_cast<f32>(slice.top_margin.get()), b = static_cast<f32>(slice.bottom_margin.get());
    const f32 thickness = 1.0f / scale;
    ctx.push_line(glm::vec2(x + l, y), glm::vec2(x + l, y + h), thickness);
    ctx.push_line(glm::vec2(x + w - r, y), glm::vec2(x + w - r, y + h), thickness);
    ctx.push_line(glm::vec2(x, y + t), glm::vec2(x + w, y + t), thickness);
    ctx.push_line(glm::vec2(x, y + h - b), glm::vec2(x + w, y + h - b), thickness);
    ctx.commit(widget.clip_bounds, widget.foreground_brush(), CommandTexture::none(), widget.material_resource(),
               std::nullopt);
  });
}

void TextureSliceEditor::sync_thumbs(UserInterface& ui) const {
  using texture_slice_cpp::to_f32;
  const texture_slice_cpp::Places places = texture_slice_cpp::places_of(slice);
  ui.send(region_min_thumb, WidgetMessage(WidgetMessage::DesiredPosition{to_f32(places.region_min)}));
  ui.send(region_max_thumb, WidgetMessage(WidgetMessage::DesiredPosition{to_f32(places.region_max)}));
  ui.send(slice_min_thumb, WidgetMessage(WidgetMessage::DesiredPosition{to_f32(places.slice_min)}));
  ui.send(slice_max_thumb, WidgetMessage(WidgetMessage::DesiredPosition{to_f32(places.slice_max)}));
}

void TextureSliceEditor::drag_step(Handle<UiNode> thumb, glm::vec2 offset, u32 texture_width, u32 texture_height) {
  using namespace texture_slice_cpp;
  const texture_slice::DragContext& start = *drag_context;
  const i32 dx = texture_slice::offset_to_i32(offset.x);
  const i32 dy = texture_slice::offset_to_i32(offset.y);
  slice.texture_region.mark_modified();
  const Rect<u32> region = slice.texture_region.get();
  const u32 x = region.x(), y = region.y(), w = region.w(), h = region.h();

  if (thumb == slice_min_thumb) {
    slice.top_margin.replace_and_mark(std::min(moved(start.top_margin, dy), sub(h, slice.bottom_margin.get())));
    slice.left_margin.replace_and_mark(std::min(moved(start.left_margin, dx), sub(w, slice.right_margin.get())));
  } else if (thumb == slice_max_thumb) {
    const u32 bottom = moved(start.bottom_margin, negated(dy));
    const u32 top = slice.top_margin.get();
    slice.bottom_margin.replace_and_mark(sub(add(y, h), bottom) < add(y, top) ? sub(h, top) : bottom);
    const u32 right = moved(start.right_margin, negated(dx));
    const u32 left = slice.left_margin.get();
    slice.right_margin.replace_and_mark(sub(add(x, w), right) < add(x, left) ? sub(w, left) : right);
  } else if (thumb == region_min_thumb) {
    const Rect<u32>& r0 = start.texture_region;
    const u32 right_edge = add(r0.x(), r0.w()), bottom_edge = add(r0.y(), r0.h());
    slice.texture_region.get_mut() =
        Rect<u32>(std::min(moved(r0.x(), dx), right_edge), std::min(moved(r0.y(), dy), bottom_edge),
                  std::min(moved(r0.w(), negated(dx)), right_edge), std::min(moved(r0.h(), negated(dy)), bottom_edge));
  } else if (thumb == region_max_thumb) {
    const Rect<u32>& r0 = start.texture_region;
    slice.texture_region.get_mut() = Rect<u32>(x, y, std::min(moved(r0.w(), dx), texture_width),
                                               std::min(moved(r0.h(), dy), texture_height));
  }
}

void TextureSliceEditor::zoom(UserInterface& ui, f32 amount) {
  // A wheel amount that is not a number would make the zoom, the transform and the handles NaN.
  if (!std::isfinite(amount)) return;
  scale = std::min(std::max(scale + 0.1f * amount, kMinScale), kMaxScale);
  glm::mat3 transform(1.0f);
  transform[0][0] = scale;
  transform[1][1] = scale;
  ui.send(widget.handle, WidgetMessage(WidgetMessage::LayoutTransform{transform}));
  const f32 size = handle_size / scale;
  for (const Handle<Thumb> thumb : {slice_min_thumb, slice_max_thumb, region_min_thumb, region_max_thumb}) {
    ui.send(thumb, WidgetMessage(WidgetMessage::Width{size}));
    ui.send(thumb, WidgetMessage(WidgetMessage::Height{size}));
  }
}

void TextureSliceEditor::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);

  if (const auto* request = message.data<TextureSliceEditorMessage>()) {
    if (message.is_for(widget.handle)) {
      slice = request->value.value;
      sync_thumbs(ui);
    }
    return;
  }
  if (const auto* thumb = message.data<ThumbMessage>()) {
    if (const auto* started = thumb->as<ThumbMessage::DragStarted>()) {
      drag_context = texture_slice::DragContext{started->position,      slice.bottom_margin.get(),
                                                slice.left_margin.get(), slice.right_margin.get(),
                                                slice.top_margin.get(),  slice.texture_region.get()};
    } else if (const auto* delta = thumb->as<ThumbMessage::DragDelta>()) {
      if (drag_context) {
        texture_slice_cpp::with_rectangle_texture(slice, [&](const TextureResource&, u32 width, u32 height) {
          drag_step(message.destination(), delta->offset, width, height);
        });
      }
      sync_thumbs(ui);
    } else if (thumb->as<ThumbMessage::DragCompleted>() != nullptr) {
      drag_context.reset();
      ui.send_message(UiMessage::from_widget(widget.handle, TextureSliceEditorMessage::slice(slice)));
    }
    return;
  }
  if (const auto* w = message.data<WidgetMessage>()) {
    if (const auto* wheel = w->as<WidgetMessage::MouseWheel>()) zoom(ui, wheel->amount);
  }
}

VisitResult TextureSliceEditor::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(slice.visit("Slice", visitor));
  TORVU_VISIT_TRY(torvu::visit("HandleSize", handle_size, visitor));
  TORVU_VISIT_TRY(torvu::visit("RegionMinThumb", region_min_thumb, visitor));
  TORVU_VISIT_TRY(torvu::visit("RegionMaxThumb", region_max_thumb, visitor));
  TORVU_VISIT_TRY(torvu::visit("SliceMinThumb", slice_min_thumb, visitor));
  return torvu::visit("SliceMaxThumb", slice_max_thumb, visitor);
}

std::string TextureSliceEditor::debug(bool alternate) const {
  using texture_slice_cpp::debug_of;
  std::string drag = "None";
  if (drag_context) {
    const debug_text::Field drag_fields[] = {
        {"initial_position", debug_of(drag_context->initial_position, alternate)},
        {"bottom_margin", std::to_string(drag_context->bottom_margin)},
        {"left_margin", std::to_string(drag_context->left_margin)},
        {"right_margin", std::to_string(drag_context->right_margin)},
        {"top_margin", std::to_string(drag_context->top_margin)},
        {"texture_region", drag_context->texture_region.debug(alternate)},
    };
    drag = "Some(" + debug_text::struct_text("DragContext", drag_fields, alternate) + ")";
  }
  const debug_text::Field fields[] = {
      {"widget", debug_of(widget, alternate)},
      {"slice", debug_of(slice, alternate)},
      {"handle_size", debug_text::f32_text(handle_size)},
      {"region_min_thumb", debug_of(region_min_thumb, alternate)},
      {"region_max_thumb", debug_of(region_max_thumb, alternate)},
      {"slice_min_thumb", debug_of(slice_min_thumb, alternate)},
      {"slice_max_thumb", debug_of(slice_max_thumb, alternate)},
      {"drag_context", drag},
      {"scale", debug_text::f32_text(scale)},
  };
  return debug_text::struct_text("TextureSliceEditor", fields, alternate);
}

Handle<UiNode> make_thumb(glm::uvec2 position, const BuildContext& ctx, f32 size) {
  const StyledProperty<Brush> normal(Brush::solid(Color::opaque(0, 150, 0)));
  const Handle<UiNode> square =
      DecoratorBuilder(BorderBuilder(WidgetBuilder()
                                         .with_width(size)
                                         .with_height(size)
                                         .with_cursor(CursorIcon::Grab)
                                         .with_foreground(normal)))
          .with_normal_brush(normal)
          .with_hover_brush(StyledProperty<Brush>(Brush::solid(Color::opaque(0, 255, 0))))
          .with_pressable(false)
          .build(ctx);
  return ThumbBuilder(WidgetBuilder().with_desired_local_position(texture_slice_cpp::to_f32(position)).with_child(square))
      .build(ctx);
}

Handle<UiNode> TextureSliceEditorBuilder::build(const BuildContext& ctx) && {
  const texture_slice_cpp::Places places = texture_slice_cpp::places_of(slice_);
  const Handle<UiNode> region_min = make_thumb(places.region_min, ctx, handle_size_);
  const Handle<UiNode> region_max = make_thumb(places.region_max, ctx, handle_size_);
  const Handle<UiNode> slice_min = make_thumb(places.slice_min, ctx, handle_size_);
  const Handle<UiNode> slice_max = make_thumb(places.slice_max, ctx, handle_size_);
  TextureSliceEditor editor(
      std::move(widget_builder_).with_children({region_min, region_max, slice_min, slice_max}).build(ctx));
  editor.slice = std::move(slice_);
  editor.handle_size = handle_size_;
  editor.region_min_thumb = region_min.transmute<Thumb>();
  editor.region_max_thumb = region_max.transmute<Thumb>();
  editor.slice_min_thumb = slice_min.transmute<Thumb>();
  editor.slice_max_thumb = slice_max.transmute<Thumb>();
  return ctx.add(std::move(editor));
}

// ---------------------------------------------------------------------------------------------
// The window

Handle<UiNode> TextureSliceEditorWindow::build(Handle<UiNode> parent_editor, const TextureSlice& slice,
                                               const BuildContext& ctx) {
  const auto label = [&](std::string_view text) { return TextBuilder(WidgetBuilder()).with_text(text).build(ctx); };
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
  const Handle<UiNode> column =
      StackPanelBuilder(WidgetBuilder().with_column(0).with_children(
                            {region_label, region, left_label, left, right_label, right, top_label, top, bottom_label,
                             bottom}))
          .build(ctx);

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
  const Handle<UiNode> grid = GridBuilder(WidgetBuilder().with_children({column, scroll}))
                                  .add_column(GridDimension::strict(200.0f))
                                  .add_column(GridDimension::stretch())
                                  .add_row(GridDimension::stretch())
                                  .build(ctx);

  TextureSliceEditorWindow window(WindowBuilder(WidgetBuilder().with_width(700.0f).with_height(500.0f))
                                      .with_content(grid)
                                      .with_title(WindowTitle::text("Texture Slice Editor"))
                                      .open(false)
                                      .with_remove_on_close(true)
                                      .build_window(ctx));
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

void TextureSliceEditorWindow::on_slice_changed(UserInterface& ui) const {
  using Value = NumericUpDownMessage<u32>::Value;
  ui.send(region, RectEditorMessage<u32>(RectEditorMessage<u32>::Value{texture_slice.texture_region.get()}));
  ui.send(left_margin, NumericUpDownMessage<u32>(Value{texture_slice.left_margin.get()}));
  ui.send(right_margin, NumericUpDownMessage<u32>(Value{texture_slice.right_margin.get()}));
  ui.send(top_margin, NumericUpDownMessage<u32>(Value{texture_slice.top_margin.get()}));
  ui.send(bottom_margin, NumericUpDownMessage<u32>(Value{texture_slice.bottom_margin.get()}));
  ui.send(parent_editor, TextureSliceEditorMessage::slice(texture_slice));
}

void TextureSliceEditorWindow::handle_routed_message(UserInterface& ui, UiMessage& message) {
  window.handle_routed_message(ui, message);
  const Handle<UiNode> self = window.widget.handle;

  if (const auto* slice = message.data<TextureSliceEditorMessage>()) {
    if (message.is_from(slice_editor)) {
      texture_slice = slice->value.value;
      on_slice_changed(ui);
    } else if (message.is_for(self) && !same_texture_slice(slice->value.value, texture_slice)) {
      texture_slice = slice->value.value;
      ui.send(slice_editor, TextureSliceEditorMessage::slice(texture_slice));
      on_slice_changed(ui);
    }
    return;
  }
  if (const auto* number = message.data<NumericUpDownMessage<u32>>()) {
    const auto* value = number->as<NumericUpDownMessage<u32>::Value>();
    if (value == nullptr || message.direction() != MessageDirection::FromWidget) return;
    TextureSlice changed = texture_slice;
    const Handle<UiNode> from = message.destination();
    InheritableVariable<u32>* margin = from == left_margin     ? &changed.left_margin
                                       : from == right_margin  ? &changed.right_margin
                                       : from == top_margin    ? &changed.top_margin
                                       : from == bottom_margin ? &changed.bottom_margin
                                                               : nullptr;
    // Other numeric fields (the region editor's own) report through the region editor.
    if (margin == nullptr) return;
    margin->replace_and_mark(value->value);
    ui.send(self, TextureSliceEditorMessage::slice(std::move(changed)));
    return;
  }
  if (const auto* rect = message.data<RectEditorMessage<u32>>(); rect != nullptr && message.is_from(region)) {
    TextureSlice changed = texture_slice;
    changed.texture_region.replace_and_mark(rect->value.value);
    ui.send(self, TextureSliceEditorMessage::slice(std::move(changed)));
  }
}

VisitResult TextureSliceEditorWindow::visit(std::string_view name, Visitor& visitor) {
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
    if (button->as<ButtonMessage::Click>() != nullptr && message.destination() == edit) {
      // A window opened before stays as it is; only the newest gets later slices.
      editor = TextureSliceEditorWindow::build(widget.handle, texture_slice, BuildContext(ui))
                   .transmute<TextureSliceEditorWindow>();
      ui.send(editor, WindowMessage(WindowMessage::Open{WindowAlignment::center(), true, true}));
    }
    return;
  }
  if (const auto* slice = message.data<TextureSliceEditorMessage>(); slice != nullptr && message.is_for(widget.handle)) {
    if (same_texture_slice(slice->value.value, texture_slice)) return;
    texture_slice = slice->value.value;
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
  const auto value = ctx.property.cast_value<TextureSlice>();
  if (!value) return std::unexpected(InspectorError(value.error()));
  const Handle<UiNode> edit = ButtonBuilder(WidgetBuilder()).with_text("Edit...").build(ctx.build_ctx);
  TextureSliceFieldEditor field(WidgetBuilder()
                                    .with_margin(Thickness::left_top_right_bottom(0.0f, 1.0f, 0.0f, 1.0f))
                                    .with_vertical_alignment(VerticalAlignment::Center)
                                    .with_child(edit)
                                    .build(ctx.build_ctx));
  field.texture_slice = **value;
  field.edit = edit.transmute<Button>();
  return PropertyEditorInstance::simple(ctx.build_ctx.add(std::move(field)));
}

CreateMessageResult TextureSlicePropertyEditorDefinition::create_message(PropertyEditorMessageContext ctx) const {
  const auto value = ctx.property.cast_value<TextureSlice>();
  if (!value) return std::unexpected(InspectorError(value.error()));
  return UiMessage::to_widget(ctx.editor, TextureSliceEditorMessage::slice(**value));
}

std::optional<PropertyChanged> TextureSlicePropertyEditorDefinition::translate_message(
    PropertyEditorTranslationContext ctx) const {
  if (ctx.message.direction() != MessageDirection::FromWidget) return std::nullopt;
  const auto* report = ctx.message.data<TextureSliceEditorMessage>();
  if (report == nullptr) return std::nullopt;
  return PropertyChanged{std::string(ctx.name), FieldAction::object(inspector::Value::of(report->value.value))};
}

void register_texture_slice_editors(PropertyEditorDefinitionContainer& container) {
  container.insert(TextureSlicePropertyEditorDefinition{});
}

TORVU_INSTANTIATE_WIDGET(TextureSliceEditor, OwnTypeOnly)
TORVU_INSTANTIATE_WIDGET(TextureSliceEditorWindow, OwnTypeOnly)
TORVU_INSTANTIATE_WIDGET(TextureSliceFieldEditor, OwnTypeOnly)

}  // namespace torvu
