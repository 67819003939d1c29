#include "torvu-ui/image.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>

#include <fmt/format.h>
#include <glm/matrix.hpp>

#include "bit/label_icon.hpp"
#include "built_in_icon_data.hpp"
#include "layout_math.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/variable/inheritable_visit.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-texture/texture_resource.hpp"
#include "torvu-ui/draw.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

namespace image_cpp {

// The pixel size of a loaded rectangle texture; none while loading, after a failure, for other
// data and other kinds.
std::optional<glm::uvec2> rectangle_pixels(const UntypedResource::Guard& guard) {
  const ResourceState::Ok* loaded = guard->state.as_ok();
  if (loaded == nullptr || loaded->data.get().reflect().type_id() != TypeId::of<Texture>()) return std::nullopt;
  const auto& texture = static_cast<const Texture&>(loaded->data.get());
  const auto* rectangle = std::get_if<TextureKind::Rectangle>(&texture.kind.value);
  if (rectangle == nullptr) return std::nullopt;
  return glm::uvec2(rectangle->width, rectangle->height);
}

std::string optional_texture_text(const std::optional<TextureResource>& texture) {
  return texture ? "Some(" + texture->debug() + ")" : std::string("None");
}

}  // namespace image_cpp

std::string ImageMessage::debug() const {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Texture>) return "Texture(" + image_cpp::optional_texture_text(c.value) + ")";
        if constexpr (std::is_same_v<C, Flip>) return fmt::format("Flip({})", c.value);
        if constexpr (std::is_same_v<C, UvRect>) return "UvRect(" + c.value.debug() + ")";
        if constexpr (std::is_same_v<C, CheckerboardBackground>) return fmt::format("CheckerboardBackground({})", c.value);
        return "";
      },
      value);
}

std::optional<glm::uvec2> Image::counted_texture_size() const {
  if (!sync_with_texture_size.get() || !texture.get()) return std::nullopt;
  return image_cpp::rectangle_pixels(texture.get()->untyped.lock());
}

glm::vec2 Image::measure_override(const UserInterface& ui, glm::vec2 available) const {
  using layout_math::max_ignore_nan;
  using layout_math::min_ignore_nan;
  glm::vec2 size(0.0f);
  for (const Handle<UiNode> child : widget.children) {
    ui.measure_node(child, available);
    const glm::vec2 desired = ui.node(child).widget().desired_size;
    size.x = max_ignore_nan(size.x, desired.x);
    size.y = max_ignore_nan(size.y, desired.y);
  }
  measured_texture_size_ = counted_texture_size();
  if (!measured_texture_size_) return size;
  const f32 w = static_cast<f32>(measured_texture_size_->x);
  const f32 h = static_cast<f32>(measured_texture_size_->y);
  if (keep_aspect_ratio.get()) {
    // The height grows with the width-to-height ratio (twice as wide as high asks for twice the
    // width in height); saved layouts were made with this rule, so it stays.
    size.x = min_ignore_nan(max_ignore_nan(w, size.x), available.x);
    size.y = size.x * (w / h);
  } else {
    size = glm::vec2(max_ignore_nan(w, size.x), max_ignore_nan(h, size.y));
  }
  return size;
}

void Image::update(f32 dt, UserInterface& ui) {
  (void)dt;
  (void)ui;
  // A texture still loading counted nothing when measured; without this the image would keep
  // the size it had then (0 x 0 when auto-sized) after the texture arrives.
  std::optional<glm::uvec2> now;
  if (sync_with_texture_size.get() && texture.get()) {
    const std::optional<UntypedResource::Guard> guard = texture.get()->untyped.try_lock();
    if (!guard) return;  // its loader holds it this frame: look again next frame
    now = image_cpp::rectangle_pixels(*guard);
  }
  if (now == measured_texture_size_) return;
  // Noted at once, so that an image the layout skips does not ask again every frame.
  measured_texture_size_ = now;
  widget.invalidate_layout();
}

void Image::draw(DrawingContext& ctx) const {
  const Rect<f32> bounds(glm::vec2(0.0f), widget.actual_local_size);
  if (checkerboard_background.get()) {
    draw_checker_board(bounds, widget.clip_bounds, 8.0f, widget.material_resource(), ctx);
  }
  if (!texture.get() && checkerboard_background.get()) return;
  const Rect<f32>& uv = uv_rect.get();
  const f32 h = flip.get() ? -uv.h() : uv.h();
  const std::array<glm::vec2, 4> coords = {glm::vec2(uv.x(), uv.y()), glm::vec2(uv.x() + uv.w(), uv.y()),
                                           glm::vec2(uv.x() + uv.w(), uv.y() + h), glm::vec2(uv.x(), uv.y() + h)};
  ctx.push_rect_filled(bounds, &coords);
  ctx.commit(widget.clip_bounds, widget.background_brush(),
             texture.get() ? CommandTexture::texture(*texture.get()) : CommandTexture::none(), widget.material_resource(),
             std::nullopt);
}

void Image::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  if (message.destination() != widget.handle) return;
  const ImageMessage* msg = message.data<ImageMessage>();
  if (msg == nullptr) return;
  // Applied whichever way it travels, and marked even when the value is the same.
  std::visit(
      [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, ImageMessage::Texture>) {
          texture.replace_and_mark(c.value);
          // Another texture may have another size.
          widget.invalidate_layout();
        } else if constexpr (std::is_same_v<C, ImageMessage::Flip>) {
          flip.replace_and_mark(c.value);
        } else if constexpr (std::is_same_v<C, ImageMessage::UvRect>) {
          uv_rect.replace_and_mark(c.value);
        } else {
          checkerboard_background.replace_and_mark(c.value);
        }
      },
      msg->value);
  widget.invalidate_visual();
}

VisitResult Image::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // Older or partial data still loads: each field that fails keeps its value.
  (void)widget.visit("Widget", visitor);
  (void)texture.visit("Texture", visitor);
  (void)flip.visit("Flip", visitor);
  (void)uv_rect.visit("UvRect", visitor);
  (void)checkerboard_background.visit("CheckerboardBackground", visitor);
  (void)keep_aspect_ratio.visit("KeepAspectRatio", visitor);
  (void)sync_with_texture_size.visit("SyncWithTextureSize", visitor);
  // Watching the texture is what re-measures it once it loads.
  if (visitor.is_reading()) widget.need_update = true;
  return {};
}

WidgetConstructor Image::constructor() {
  return WidgetConstructor::of<Image>()
      .with_variant("Image",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          ImageBuilder(WidgetBuilder().with_name("Image").with_width(32.0f).with_height(32.0f))
                              .build(BuildContext(ui)));
                    })
      .with_group("Visual");
}

Handle<UiNode> ImageBuilder::build(const BuildContext& ctx) && {
  if (!widget_builder_.background) widget_builder_.background = StyledProperty<Brush>(Brush::solid(Color(255, 255, 255, 255)));
  Image image(std::move(widget_builder_).with_need_update(true).build(ctx));
  image.texture = InheritableVariable<std::optional<TextureResource>>(std::move(texture_));
  image.flip = InheritableVariable<bool>(flip_);
  image.uv_rect = InheritableVariable<Rect<f32>>(uv_rect_);
  image.checkerboard_background = InheritableVariable<bool>(checkerboard_background_);
  image.keep_aspect_ratio = InheritableVariable<bool>(keep_aspect_ratio_);
  image.sync_with_texture_size = InheritableVariable<bool>(sync_with_texture_size_);
  return ctx.add(std::move(image));
}

namespace image_cpp {

// The squares of a row or column of `count` squares of side `side` that meet the clip's span
// [offset, offset + extent) (relative to the board's edge): [first, last). An unusable span keeps
// them all; an empty one keeps none.
std::pair<usize, usize> squares_meeting(f32 offset, f32 extent, f32 side, usize count) {
  if (!std::isfinite(offset) || !std::isfinite(extent) || !(side > 0.0f)) return {0, count};
  if (!(extent > 0.0f)) return {0, 0};
  const f32 n = static_cast<f32>(count);
  const f32 first = std::clamp(std::floor(offset / side), 0.0f, n);
  const f32 last = std::clamp(std::ceil((offset + extent) / side), first, n);
  return {static_cast<usize>(first), static_cast<usize>(last)};
}

}  // namespace image_cpp

void draw_checker_board(const Rect<f32>& bounds, const Rect<f32>& clip_bounds, f32 cell_size,
                        const MaterialResource& material, DrawingContext& ctx) {
  // Saturating counts: a NaN, negative or tiny cell draws nothing rather than looping for ever.
  const auto cells = [&](f32 extent) -> usize {
    const f32 n = std::ceil(extent / cell_size);
    if (!(n > 0.0f)) return 0;
    return n >= 4096.0f ? 4096 : static_cast<usize>(n);
  };
  const usize columns = cells(bounds.w());
  const usize rows = cells(bounds.h());
  // Only the squares the clip rectangle meets, found in local space: a board stretched over a
  // large widget pushes what can show, and the same squares there as a full board would.
  std::pair<usize, usize> column_span{0, columns};
  std::pair<usize, usize> row_span{0, rows};
  const glm::mat3& to_screen = ctx.transform_stack.transform;
  if (glm::determinant(to_screen) != 0.0f) {
    const Rect<f32> local =
        layout_math::transform_rect_bounds(glm::inverse(to_screen), clip_bounds.position, clip_bounds.size);
    column_span = image_cpp::squares_meeting(local.x() - bounds.x(), local.w(), cell_size, columns);
    row_span = image_cpp::squares_meeting(local.y() - bounds.y(), local.h(), cell_size, rows);
  }
  // Each square as push_rect_multicolor makes it, written in place: a vertex built on the stack
  // and copied in stalls on store forwarding.
  RenderData& d = ctx.render_data;
  for (usize row = row_span.first; row < row_span.second; ++row) {
    const f32 y = bounds.y() + static_cast<f32>(row) * cell_size;
    for (usize column = column_span.first; column < column_span.second; ++column) {
      const u8 level = (row + column) % 2 == 0 ? 127 : 255;
      const Color color(level, level, level, 255);
      const f32 x = bounds.x() + static_cast<f32>(column) * cell_size;
      const u32 i = ctx.last_vertex_index();
      d.vertex_buffer.emplace_back(glm::vec2(x, y), glm::vec2(0.0f, 0.0f), color);
      d.vertex_buffer.emplace_back(glm::vec2(x + cell_size, y), glm::vec2(1.0f, 0.0f), color);
      d.vertex_buffer.emplace_back(glm::vec2(x + cell_size, y + cell_size), glm::vec2(1.0f, 1.0f), color);
      d.vertex_buffer.emplace_back(glm::vec2(x, y + cell_size), glm::vec2(0.0f, 1.0f), color);
      ctx.push_triangle(i, i + 1, i + 2);
      ctx.push_triangle(i, i + 2, i + 3);
    }
  }
  ctx.commit(clip_bounds, Brush::solid(Color(255, 255, 255, 255)), CommandTexture::none(), material, std::nullopt);
}

std::optional<TextureResource> load_image(std::span<const u8> bytes) {
  TextureImportOptions options;
  options.lod_bias = -1.0f;
  auto made = texture_resource::load_from_memory(Uuid::new_v4(), ResourceKind::Embedded, bytes, options);
  if (!made) return std::nullopt;
  return std::move(*made);
}

const std::optional<TextureResource>& BuiltInIcon::get() const {
  static std::array<std::once_flag, kBuiltInIconCount> once;
  static std::array<std::optional<TextureResource>, kBuiltInIconCount> made;
  if (index_ >= kBuiltInIconCount) panic(fmt::format("no built-in icon {}", index_));
  std::call_once(once[index_], [&] { made[index_] = load_image(png()); });
  return made[index_];
}

std::span<const u8> BuiltInIcon::png() const { return built_in_icon_data::png(index_); }

const std::optional<TextureResource>& bit_layout::label_icon() { return *BITS_ICON; }

TORVU_INSTANTIATE_WIDGET(Image)

}  // namespace torvu
