// The texture slice editor: four handles over a zoomable texture. Its window, the inspector's
// field and the definition are in texture_slice_window.cpp.
#include "torvu-ui/inspector/editors/texture_slice.hpp"

#include <cmath>
#include <limits>

#include "inspector/editors/texture_slice_parts.hpp"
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

// Saturates instead of wrapping. The comparison is made against kMaxU32 - b because a + b could
// already have wrapped: add(4294967290, 10) gives 4294967295, not 4.
u32 add(u32 a, u32 b) { return a > kMaxU32 - b ? kMaxU32 : a + b; }
// Stops at zero, so sub(3, 5) is 0 and not a huge unsigned number.
u32 sub(u32 a, u32 b) { return a > b ? a - b : 0; }
// u moved by d, within 0 to 4294967295.
u32 moved(u32 u, i32 d) {
  // An i64 holds the sum of any u32 and any i32, so the clamp sees the true result: moved(5, -8)
  // computes -3 and returns 0.
  const i64 sum = static_cast<i64>(u) + d;
  return sum < 0 ? 0 : sum > static_cast<i64>(kMaxU32) ? kMaxU32 : static_cast<u32>(sum);
}
// The smallest i32 has no positive counterpart and negating it would overflow, so it becomes the
// largest i32, one short of the exact value.
i32 negated(i32 d) { return d == std::numeric_limits<i32>::min() ? std::numeric_limits<i32>::max() : -d; }

// The slice's texture when it is loaded and a 2D rectangle: its size, under the texture's lock.
template <class F>
void with_rectangle_texture(const TextureSlice& slice, F&& f) {
  if (!slice.texture_source) return;
  const TextureResource& resource = *slice.texture_source;
  // Held for this one step only: the resource manager may be loading it on another thread.
  const UntypedResource::Guard guard = resource.untyped.lock();
  const ResourceState::Ok* ok = guard->state.as_ok();
  // The type id test is what makes the static_cast to Texture valid. A resource that is still
  // loading or has failed has no Ok state and stops here.
  if (ok == nullptr || ok->data.get().type_uuid() != Texture::kTypeUuid) return;
  const Texture& texture = static_cast<const Texture&>(ok->data.get());
  const auto* kind = std::get_if<TextureKind::Rectangle>(&texture.kind.value);
  if (kind == nullptr) return;
  // f runs while the guard is held, and is not called at all when one of the tests above fails.
  // Callers therefore need a result that is already valid without it.
  f(resource, kind->width, kind->height);
}

// The corners that the four handles stand on, in the texture's pixels.
struct Places {
  glm::uvec2 region_min, region_max, slice_min, slice_max;
};
// The margins are measured inwards from the region's edges. With x = 10, w = 100, a left margin of
// 8 and a right margin of 12, the region runs from 10 to 110 and the slice from 18 to 98. A right
// margin wider than the region puts the slice's corner at x, not left of it.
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

// Two slices without a texture count as equal in that part, and one with a texture never equals
// one without. Margins and region are compared by value, regardless of whether they are marked as
// modified.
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
  // Converting a NaN or an out-of-range float to an integer is undefined, so these cases are
  // handled before the cast. 2147483647.0f rounds to 2147483648, so the test catches each float
  // too large for an i32. What remains is cut towards zero: 2.9 gives 2 and -2.9 gives -2.
  if (std::isnan(offset)) return 0;
  if (offset >= 2147483647.0f) return std::numeric_limits<i32>::max();
  if (offset <= -2147483648.0f) return std::numeric_limits<i32>::min();
  return static_cast<i32>(offset);
}

// ---------------------------------------------------------------------------------------------
// The editor

glm::vec2 TextureSliceEditor::measure_override(const UserInterface& ui, glm::vec2 available) const {
  // The result is the larger of the biggest handle and the texture, per axis. Until a 2D texture
  // is loaded, the handles alone decide it.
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

// Handles are not laid out in relation to each other: each sits at its desired local position,
// which sync_thumbs keeps in step with the slice.
glm::vec2 TextureSliceEditor::arrange_override(const UserInterface& ui, glm::vec2 final_size) const {
  for (const Handle<UiNode> child : widget.children) {
    const Widget& w = ui.node(child).widget();
    ui.arrange_node(child, Rect<f32>(w.desired_local_position.get().x, w.desired_local_position.get().y,
                                     w.desired_size.x, w.desired_size.y));
  }
  return final_size;
}

// Draws the texture, then the region's frame, then the four margin lines. Each commit closes the
// geometry pushed before it, so the order puts the lines on top. Nothing is drawn without a loaded
// 2D texture.
void TextureSliceEditor::draw(DrawingContext& ctx) const {
  texture_slice_cpp::with_rectangle_texture(slice, [&](const TextureResource& texture, u32 width, u32 height) {
    const f32 tw = static_cast<f32>(width), th = static_cast<f32>(height);
    ctx.push_rect_filled(Rect<f32>(0.0f, 0.0f, tw, th));
    ctx.commit(widget.clip_bounds, widget.background_brush(), CommandTexture::texture(texture),
               widget.material_resource(), std::nullopt);

    const Rect<u32>& region = slice.texture_region.get();
    const f32 x = static_cast<f32>(region.x()), y = static_cast<f32>(region.y());
    // A region with zero width and zero height stands for the whole texture: on a 256 by 128
    // texture the frame is drawn 256 by 128. One zero side alone is taken literally.
    const bool whole = region.w() == 0 && region.h() == 0;
    const f32 w = whole ? tw : static_cast<f32>(region.w());
    const f32 h = whole ? th : static_cast<f32>(region.h());
    // A line of thickness 1 centred on y + 0.5 covers y to y + 1, so the half-pixel shifts keep
    // the frame inside the region. The vertical lines are one pixel shorter at each end, where the
    // horizontal ones already cover the corners.
    ctx.push_line(glm::vec2(x, y + 0.5f), glm::vec2(x + w, y + 0.5f), 1.0f);
    ctx.push_line(glm::vec2(x + w, y + h - 0.5f), glm::vec2(x, y + h - 0.5f), 1.0f);
    ctx.push_line(glm::vec2(x + w - 0.5f, y + 1.0f), glm::vec2(x + w - 0.5f, y + h - 1.0f), 1.0f);
    ctx.push_line(glm::vec2(x + 0.5f, y + h - 1.0f), glm::vec2(x + 0.5f, y + 1.0f), 1.0f);
    ctx.commit(widget.clip_bounds, widget.foreground_brush(), CommandTexture::texture(texture),
               widget.material_resource(), std::nullopt);

    const f32 l = static_cast<f32>(slice.left_margin.get()), r = static_cast<f32>(slice.right_margin.get());
    const f32 t = static_cast<f32>(slice.top_margin.get()), b = static_cast<f32>(slice.bottom_margin.get());
    // The layout transform enlarges everything by scale, so dividing by it keeps these lines
    // equally thin at any zoom: at scale 4 they are 0.25 wide before the transform.
    const f32 thickness = 1.0f / scale;
    ctx.push_line(glm::vec2(x + l, y), glm::vec2(x + l, y + h), thickness);
    ctx.push_line(glm::vec2(x + w - r, y), glm::vec2(x + w - r, y + h), thickness);
    ctx.push_line(glm::vec2(x, y + t), glm::vec2(x + w, y + t), thickness);
    ctx.push_line(glm::vec2(x, y + h - b), glm::vec2(x + w, y + h - b), thickness);
    ctx.commit(widget.clip_bounds, widget.foreground_brush(), CommandTexture::none(), widget.material_resource(),
               std::nullopt);
  });
}

// Moves the handles to where the slice says they belong. It must follow each change of slice, or
// the handles and the drawn lines would disagree.
void TextureSliceEditor::sync_thumbs(UserInterface& ui) const {
  using texture_slice_cpp::to_f32;
  const texture_slice_cpp::Places places = texture_slice_cpp::places_of(slice);
  ui.send(region_min_thumb, WidgetMessage(WidgetMessage::DesiredPosition{to_f32(places.region_min)}));
  ui.send(region_max_thumb, WidgetMessage(WidgetMessage::DesiredPosition{to_f32(places.region_max)}));
  ui.send(slice_min_thumb, WidgetMessage(WidgetMessage::DesiredPosition{to_f32(places.slice_min)}));
  ui.send(slice_max_thumb, WidgetMessage(WidgetMessage::DesiredPosition{to_f32(places.slice_max)}));
}

// Applies a drag to the slice. The offset is added to the values saved at the start of the drag,
// not to the current ones, so it must be the total since then. A limit reached halfway is thus
// undone when the pointer returns. drag_context must be set; the caller tests it.
void TextureSliceEditor::drag_step(Handle<UiNode> thumb, glm::vec2 offset, u32 texture_width, u32 texture_height) {
  using namespace texture_slice_cpp;
  const texture_slice::DragContext& start = *drag_context;
  const i32 dx = texture_slice::offset_to_i32(offset.x);
  const i32 dy = texture_slice::offset_to_i32(offset.y);
  slice.texture_region.mark_modified();
  const Rect<u32> region = slice.texture_region.get();
  const u32 x = region.x(), y = region.y(), w = region.w(), h = region.h();

  if (thumb == slice_min_thumb) {
    // The margin may grow only to the opposite margin, so together they never exceed the region.
    // With h = 100, a bottom margin of 30, a start of 60 and dy = 20, the result is min(80, 70) =
    // 70.
    slice.top_margin.replace_and_mark(std::min(moved(start.top_margin, dy), sub(h, slice.bottom_margin.get())));
    slice.left_margin.replace_and_mark(std::min(moved(start.left_margin, dx), sub(w, slice.right_margin.get())));
  } else if (thumb == slice_max_thumb) {
    // The bottom margin grows as the handle moves up, hence the negated offset.
    const u32 bottom = moved(start.bottom_margin, negated(dy));
    const u32 top = slice.top_margin.get();
    // When the lower line would pass above the upper one, the margin becomes what the top margin
    // leaves over. With y = 0, h = 100, top = 30, a start of 20 and dy = -60, bottom is 80; its
    // line at 20 lies above 30, so the margin becomes 70.
    slice.bottom_margin.replace_and_mark(sub(add(y, h), bottom) < add(y, top) ? sub(h, top) : bottom);
    const u32 right = moved(start.right_margin, negated(dx));
    const u32 left = slice.left_margin.get();
    slice.right_margin.replace_and_mark(sub(add(x, w), right) < add(x, left) ? sub(w, left) : right);
  } else if (thumb == region_min_thumb) {
    const Rect<u32>& r0 = start.texture_region;
    // The far edges stay fixed while this corner moves, and they also cap the size. From x = 10
    // and w = 100, dx = 15 gives x = 25 and w = 85. With dx = -20, x stops at 0 and w at 110
    // instead of 120, so the right edge remains at 110.
    const u32 right_edge = add(r0.x(), r0.w()), bottom_edge = add(r0.y(), r0.h());
    slice.texture_region.get_mut() =
        Rect<u32>(std::min(moved(r0.x(), dx), right_edge), std::min(moved(r0.y(), dy), bottom_edge),
                  std::min(moved(r0.w(), negated(dx)), right_edge), std::min(moved(r0.h(), negated(dy)), bottom_edge));
  } else if (thumb == region_max_thumb) {
    const Rect<u32>& r0 = start.texture_region;
    // Only the size follows this handle; the origin keeps its current value, and each side is
    // capped at the texture's own size.
    slice.texture_region.get_mut() = Rect<u32>(x, y, std::min(moved(r0.w(), dx), texture_width),
                                               std::min(moved(r0.h(), dy), texture_height));
  }
}

void TextureSliceEditor::zoom(UserInterface& ui, f32 amount) {
  // A wheel amount that is not a number would make the zoom, the transform and the handles NaN.
  if (!std::isfinite(amount)) return;
  // Each unit of the wheel changes the zoom by 0.1, and the limits keep it in range however large
  // the amount is.
  scale = std::min(std::max(scale + 0.1f * amount, kMinScale), kMaxScale);
  glm::mat3 transform(1.0f);
  transform[0][0] = scale;
  transform[1][1] = scale;
  ui.send(widget.handle, WidgetMessage(WidgetMessage::LayoutTransform{transform}));
  // Divided by the zoom for the same reason as the line thickness in draw: a size of 8 at scale 2
  // becomes 4, which the transform shows as 8 again.
  const f32 size = handle_size / scale;
  for (const Handle<Thumb> thumb : {slice_min_thumb, slice_max_thumb, region_min_thumb, region_max_thumb}) {
    ui.send(thumb, WidgetMessage(WidgetMessage::Width{size}));
    ui.send(thumb, WidgetMessage(WidgetMessage::Height{size}));
  }
}

// Handles new slices, drags of the four handles and the wheel. A drag changes only this editor's
// own slice until it completes, so one drag gives one report however many steps it has.
void TextureSliceEditor::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);

  if (const auto* request = message.data<TextureSliceEditorMessage>()) {
    if (message.is_for(widget.handle)) {
      // The new slice is taken without a report in answer, so a synchronisation is not mistaken
      // for an edit.
      slice = request->value.value;
      sync_thumbs(ui);
    }
    return;
  }
  if (const auto* thumb = message.data<ThumbMessage>()) {
    if (const auto* started = thumb->as<ThumbMessage::DragStarted>()) {
      // A snapshot of each value a handle can change, which drag_step uses as its base for the
      // whole drag.
      drag_context = texture_slice::DragContext{started->position,      slice.bottom_margin.get(),
                                                slice.left_margin.get(), slice.right_margin.get(),
                                                slice.top_margin.get(),  slice.texture_region.get()};
    } else if (const auto* delta = thumb->as<ThumbMessage::DragDelta>()) {
      if (drag_context) {
        // The texture's size is needed as a limit, so the slice does not change while no 2D
        // texture is loaded.
        texture_slice_cpp::with_rectangle_texture(slice, [&](const TextureResource&, u32 width, u32 height) {
          drag_step(message.destination(), delta->offset, width, height);
        });
      }
      // The slice may have been limited, so the handles are placed from it and not from the
      // pointer.
      sync_thumbs(ui);
    } else if (thumb->as<ThumbMessage::DragCompleted>() != nullptr) {
      // Cleared before the report, so a late step without a new start changes nothing.
      drag_context.reset();
      ui.send_message(UiMessage::from_widget(widget.handle, TextureSliceEditorMessage::slice(slice)));
    }
    return;
  }
  if (const auto* w = message.data<WidgetMessage>()) {
    if (const auto* wheel = w->as<WidgetMessage::MouseWheel>()) zoom(ui, wheel->amount);
  }
}

// The zoom and a drag in progress are not among the stored fields.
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
  // The optional drag is turned into text first, since the field list below takes finished
  // strings.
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

// Makes one handle: a green square inside a Thumb that starts at the given texture position. The
// Thumb is the node returned, because drag messages are matched against its handle.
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
  // Computed before slice_ is moved into the editor further down.
  const texture_slice_cpp::Places places = texture_slice_cpp::places_of(slice_);
  const Handle<UiNode> region_min = make_thumb(places.region_min, ctx, handle_size_);
  const Handle<UiNode> region_max = make_thumb(places.region_max, ctx, handle_size_);
  const Handle<UiNode> slice_min = make_thumb(places.slice_min, ctx, handle_size_);
  const Handle<UiNode> slice_max = make_thumb(places.slice_max, ctx, handle_size_);
  // As children of the editor, the handles are covered by its measure and arrange loops.
  TextureSliceEditor editor(
      std::move(widget_builder_).with_children({region_min, region_max, slice_min, slice_max}).build(ctx));
  editor.slice = std::move(slice_);
  editor.handle_size = handle_size_;
  // drag_step tells the handles apart by comparing the message's destination with these four, so
  // each must be stored under its own corner.
  editor.region_min_thumb = region_min.transmute<Thumb>();
  editor.region_max_thumb = region_max.transmute<Thumb>();
  editor.slice_min_thumb = slice_min.transmute<Thumb>();
  editor.slice_max_thumb = slice_max.transmute<Thumb>();
  return ctx.add(std::move(editor));
}

TORVU_INSTANTIATE_WIDGET(TextureSliceEditor, OwnTypeOnly)

}  // namespace torvu
