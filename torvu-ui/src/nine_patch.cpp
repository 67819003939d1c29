/*
 * Draws a texture as nine pieces, so that corners keep their size while edges and centre fill the
 * rest of the widget, stretched or tiled. The four margins do double duty: as texel counts they
 * cut up the texture region, and as local units they set the piece sizes and the inner area given
 * to children. Messages change the slice or the centre flag and invalidate layout or visuals as
 * needed. The texture is held in two fields, one in the slice and one in the widget; the builder
 * and the reflection setter write both, and draw reads the widget's.
 */
#include "torvu-ui/nine_patch.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "control_helpers.hpp"
#include "inspector/value_of_impl.hpp"
#include "saved_form.hpp"
#include "torvu-core/variable/inheritable_visit.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-texture/texture.hpp"
#include "torvu-ui/draw.hpp"

namespace torvu {

namespace nine_patch_cpp {

std::string optional_texture_text(const std::optional<TextureResource>& t) {
  return t ? "Some(" + t->debug() + ")" : "None";
}

bool same_resource(const std::optional<TextureResource>& a, const std::optional<TextureResource>& b) {
  // Two empty slots are equal, an empty and a filled one are not; only past this line may both be
  // dereferenced.
  if (!a || !b) return a.has_value() == b.has_value();
  return *a == *b;
}

// A quotient as a count: negative or NaN gives 0, huge values saturate.
usize saturating_count(f32 quotient) {
  const f32 up = std::ceil(quotient);
  // Written as a negated test because comparisons with NaN are false, so NaN takes this exit too.
  if (!(up > 0.0f)) return 0;
  // The largest usize rounds up when turned into f32, so the test must be >=: casting that rounded
  // value back would be out of range, which is undefined.
  if (up >= static_cast<f32>(std::numeric_limits<usize>::max())) return std::numeric_limits<usize>::max();
  return static_cast<usize>(up);
}

// The rectangle is in the widget's local units, while the texture coordinates are fractions of the
// whole texture.
struct Piece {
  Rect<f32> rect;
  glm::vec2 uv_min;  // top-left texture coordinates
  glm::vec2 uv_max;  // bottom-right
};

void push_piece(DrawingContext& ctx, const Piece& piece, StretchMode mode, glm::vec2 texture_size) {
  const std::array<glm::vec2, 4> uv = {piece.uv_min, glm::vec2(piece.uv_max.x, piece.uv_min.y), piece.uv_max,
                                       glm::vec2(piece.uv_min.x, piece.uv_max.y)};
  if (mode == StretchMode::Stretch) {
    ctx.push_rect_filled(piece.rect, &uv);
    return;
  }
  // A tile is as large as its texels, one local unit each: coordinates 0.1 to 0.9 of a 200-texel
  // texture give 160. A piece 400 wide then takes ceil(2.5) = 3 columns, starting at 0, 160 and
  // 320.
  const glm::vec2 tile = (piece.uv_max - piece.uv_min) * texture_size;
  // A piece under one texel (or NaN) would ask for countless tiles.
  if (!(tile.x >= 1.0f) || !(tile.y >= 1.0f)) return;
  const usize columns = std::min(saturating_count(piece.rect.w() / tile.x), NinePatch::kMaxTilesPerAxis);
  // A piece with zero or negative width ends here, which also keeps the division by columns below
  // from dividing by zero.
  if (columns == 0) return;
  // The last limit keeps rows times columns within kMaxTilesPerPiece, however large the widget is.
  const usize rows = std::min({saturating_count(piece.rect.h() / tile.y), NinePatch::kMaxTilesPerAxis,
                               NinePatch::kMaxTilesPerPiece / columns});
  for (usize r = 0; r < rows; ++r) {
    for (usize c = 0; c < columns; ++c) {
      const Rect<f32> at(piece.rect.x() + static_cast<f32>(c) * tile.x, piece.rect.y() + static_cast<f32>(r) * tile.y,
                         tile.x, tile.y);
      ctx.push_rect_filled(at, &uv);
    }
  }
}

}  // namespace nine_patch_cpp

TextureSlice TextureSlice::nine_patch_default() {
  // Margins of 20 on each side of a 200 by 200 region leave a centre of 160 by 160 texels.
  TextureSlice slice;
  slice.bottom_margin = InheritableVariable<u32>(20);
  slice.left_margin = InheritableVariable<u32>(20);
  slice.right_margin = InheritableVariable<u32>(20);
  slice.top_margin = InheritableVariable<u32>(20);
  slice.texture_region = InheritableVariable<Rect<u32>>(Rect<u32>(0, 0, 200, 200));
  return slice;
}

VisitResult TextureSlice::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("TextureSource", texture_source, visitor));
  TORVU_VISIT_TRY(bottom_margin.visit("BottomMargin", visitor));
  TORVU_VISIT_TRY(left_margin.visit("LeftMargin", visitor));
  TORVU_VISIT_TRY(right_margin.visit("RightMargin", visitor));
  TORVU_VISIT_TRY(top_margin.visit("TopMargin", visitor));
  return texture_region.visit("TextureRegion", visitor);
}

std::string NinePatchMessage::debug() const {
  using namespace nine_patch_cpp;
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        // An alternative without a branch here still compiles and prints as an empty string, so a
        // new message kind needs its own line.
        if constexpr (std::is_same_v<C, LeftMargin>) return fmt::format("LeftMargin({})", c.value);
        if constexpr (std::is_same_v<C, RightMargin>) return fmt::format("RightMargin({})", c.value);
        if constexpr (std::is_same_v<C, TopMargin>) return fmt::format("TopMargin({})", c.value);
        if constexpr (std::is_same_v<C, BottomMargin>) return fmt::format("BottomMargin({})", c.value);
        if constexpr (std::is_same_v<C, TextureRegion>) return "TextureRegion(" + c.value.debug() + ")";
        if constexpr (std::is_same_v<C, TextureSource>) return "TextureSource(" + optional_texture_text(c.value) + ")";
        if constexpr (std::is_same_v<C, DrawCenter>) return fmt::format("DrawCenter({})", c.value);
        return "";
      },
      value);
}

glm::vec2 NinePatch::measure_override(const UserInterface& ui, glm::vec2 available) const {
  const f32 l = static_cast<f32>(texture_slice.left_margin.get());
  const f32 r = static_cast<f32>(texture_slice.right_margin.get());
  const f32 t = static_cast<f32>(texture_slice.top_margin.get());
  const f32 b = static_cast<f32>(texture_slice.bottom_margin.get());
  // Margins come off before the children are measured: 200 by 100 with margins of 20 offers them
  // 160 by 60.
  const glm::vec2 offered(available.x - (l + r), available.y - (t + b));
  // Starts from the whole available size, so a patch without children asks for all of it.
  glm::vec2 desired = available;
  for (const Handle<UiNode> child : widget.children) {
    ui.measure_node(child, offered);
    const glm::vec2 child_size = ui.node(child).widget().desired_size;
    desired = glm::vec2(control_helpers::max_keep(desired.x, std::ceil(child_size.x)),
                        control_helpers::max_keep(desired.y, std::ceil(child_size.y)));
  }
  return desired;
}

glm::vec2 NinePatch::arrange_override(const UserInterface& ui, glm::vec2 final_size) const {
  const f32 l = static_cast<f32>(texture_slice.left_margin.get());
  const f32 r = static_cast<f32>(texture_slice.right_margin.get());
  const f32 t = static_cast<f32>(texture_slice.top_margin.get());
  const f32 b = static_cast<f32>(texture_slice.bottom_margin.get());
  // Each child gets this whole inner rectangle, so several children overlap. A final size of 200
  // by 100 with margins of 20 places them at (20, 20), 160 by 60.
  const Rect<f32> inner(l, t, final_size.x - (l + r), final_size.y - (t + b));
  for (const Handle<UiNode> child : widget.children) ui.arrange_node(child, inner);
  return final_size;
}

void NinePatch::draw(DrawingContext& ctx) const {
  using namespace nine_patch_cpp;
  if (!texture.get()) return;
  const TextureResource& resource = *texture.get();
  // Held while the pieces are pushed, so that a background load cannot change the size midway.
  const UntypedResource::Guard guard = resource.untyped.lock();
  // Nothing is drawn until the resource has loaded, or when it holds something other than a
  // rectangle texture. The type check must come before the static_cast, which verifies nothing
  // itself.
  const ResourceState::Ok* ok = guard->state.as_ok();
  if (ok == nullptr || ok->data.get().type_uuid() != Texture::kTypeUuid) return;
  const Texture& data = static_cast<const Texture&>(ok->data.get());
  const auto* kind = std::get_if<TextureKind::Rectangle>(&data.kind.value);
  if (kind == nullptr) return;

  const f32 tw = static_cast<f32>(kind->width), th = static_cast<f32>(kind->height);
  const Rect<u32>& region = texture_slice.texture_region.get();
  const f32 rx = static_cast<f32>(region.x()), ry = static_cast<f32>(region.y());
  // Zero width and height together stand for the size of the whole texture; if just one of them is
  // zero, the region is used as given.
  const bool whole = region.w() == 0 && region.h() == 0;
  const f32 rw = whole ? tw : static_cast<f32>(region.w());
  const f32 rh = whole ? th : static_cast<f32>(region.h());
  const f32 l = static_cast<f32>(texture_slice.left_margin.get());
  const f32 r = static_cast<f32>(texture_slice.right_margin.get());
  const f32 t = static_cast<f32>(texture_slice.top_margin.get());
  const f32 b = static_cast<f32>(texture_slice.bottom_margin.get());

  // Four cut lines bound three columns. For a 200-texel texture with a full region and margins of
  // 20, u is 0, 0.1, 0.9 and 1.
  const std::array<f32, 4> u = {rx / tw, (rx + l) / tw, (rx + rw - r) / tw, (rx + rw) / tw};
  const std::array<f32, 4> v = {ry / th, (ry + t) / th, (ry + rh - b) / th, (ry + rh) / th};
  const f32 w = widget.actual_local_size.x, h = widget.actual_local_size.y;
  // The middle column and row take what the margins leave: a width of 300 with margins of 20 gives
  // 260.
  const f32 cw = w - l - r, ch = h - t - b;

  // Column and row may be at most 2, because the far edge of a piece is read at index + 1 from
  // arrays of four.
  struct Layout {
    Rect<f32> rect;
    usize column;  // index into u of the piece's left edge
    usize row;     // index into v of its top edge
    bool center;
  };
  const Layout pieces[] = {
      {Rect<f32>(0.0f, 0.0f, l, t), 0, 0, false},      {Rect<f32>(l, 0.0f, cw, t), 1, 0, false},
      {Rect<f32>(w - r, 0.0f, r, t), 2, 0, false},     {Rect<f32>(0.0f, t, l, ch), 0, 1, false},
      {Rect<f32>(l, t, cw, ch), 1, 1, true},           {Rect<f32>(w - r, t, r, ch), 2, 1, false},
      {Rect<f32>(0.0f, h - b, l, b), 0, 2, false},     {Rect<f32>(l, h - b, cw, b), 1, 2, false},
      {Rect<f32>(w - r, h - b, r, b), 2, 2, false},
  };
  const glm::vec2 texture_size(tw, th);
  for (const Layout& p : pieces) {
    if (p.center && !draw_center.get()) continue;
    const Piece piece{p.rect, glm::vec2(u[p.column], v[p.row]), glm::vec2(u[p.column + 1], v[p.row + 1])};
    push_piece(ctx, piece, stretch_mode.get(), texture_size);
    ctx.commit(widget.clip_bounds, widget.background_brush(), CommandTexture::texture(resource),
               widget.material_resource(), std::nullopt);
  }
}

void NinePatch::handle_routed_message(UserInterface& ui, UiMessage& message) {
  using namespace nine_patch_cpp;
  widget.handle_routed_message(ui, message);
  const NinePatchMessage* msg = control_helpers::request_for<NinePatchMessage>(message, widget.handle);
  if (msg == nullptr) return;
  // Marks the field as modified even when the value is unchanged, so a request for the current
  // value still counts as setting it. The response and the new layout follow only a real change.
  // DrawCenter passes false for moves_children, since it does not alter the child area.
  const auto apply = [&](auto& field, const auto& value, bool moves_children) {
    field.mark_modified();
    if (field.get() == value) return;
    field.replace_and_mark(value);
    ui.try_send_response(message);
    if (moves_children) widget.invalidate_layout();
  };
  if (const auto* m = msg->as<NinePatchMessage::LeftMargin>()) {
    apply(texture_slice.left_margin, m->value, true);
  } else if (const auto* m = msg->as<NinePatchMessage::RightMargin>()) {
    apply(texture_slice.right_margin, m->value, true);
  } else if (const auto* m = msg->as<NinePatchMessage::TopMargin>()) {
    apply(texture_slice.top_margin, m->value, true);
  } else if (const auto* m = msg->as<NinePatchMessage::BottomMargin>()) {
    apply(texture_slice.bottom_margin, m->value, true);
  } else if (const auto* m = msg->as<NinePatchMessage::TextureRegion>()) {
    apply(texture_slice.texture_region, m->value, true);
  } else if (const auto* m = msg->as<NinePatchMessage::TextureSource>()) {
    // texture_source is a plain optional without a modified mark, so it cannot go through apply.
    if (!same_resource(texture_slice.texture_source, m->value)) {
      texture_slice.texture_source = m->value;
      ui.try_send_response(message);
    }
  } else if (const auto* m = msg->as<NinePatchMessage::DrawCenter>()) {
    apply(draw_center, m->value, false);
  }
  widget.invalidate_visual();
}

VisitResult NinePatch::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(texture_slice.visit("TextureSlice", visitor));
  TORVU_VISIT_TRY(draw_center.visit("DrawCenter", visitor));
  TORVU_VISIT_TRY(texture.visit("Texture", visitor));
  // Stored as a number. An id above 1 is refused on reading, because the cast alone would accept
  // any number; id 2, for instance, gives an error.
  return saved_form::visit_inheritable_as<saved_form::EnumId>(
      "StretchMode", stretch_mode, visitor, [](StretchMode m) { return saved_form::EnumId{static_cast<u32>(m)}; },
      [](saved_form::EnumId id) -> std::expected<StretchMode, VisitError> {
        if (id.id > 1) return std::unexpected(saved_form::unknown_id("StretchMode", id.id));
        return static_cast<StretchMode>(id.id);
      });
}

void Reflector<NinePatch>::set_field(NinePatch& self, std::string_view name, ReflectBox value,
                                     FunctionRef<void(SetFieldResult)> f) {
  using Slot = std::optional<TextureResource>;
  // Only texture needs special handling, as its value goes to two fields; other names take the
  // generic path.
  if (name != "texture") return RecordReflector<NinePatch>::set_field(self, name, std::move(value), f);
  auto typed = take<Slot>(std::move(value));
  if (!typed) {
    // On a wrong type neither field is touched, and the callback receives the error in place of a
    // success.
    return f(std::unexpected(FieldSetError{FieldSetError::WrongValueType{type_name_v<Slot>, std::move(typed.error())}}));
  }
  // Copied first, then moved: the other order would give the slice a moved-from value.
  self.texture_slice.texture_source = *typed;
  self.texture.replace_and_mark(std::move(*typed));
  f(make_reflect_box(std::monostate{}));
}

WidgetConstructor NinePatch::constructor() {
  return WidgetConstructor::of<NinePatch>()
      .with_variant("Nine Patch",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          NinePatchBuilder(WidgetBuilder().with_name("Nine Patch").with_width(200.0f).with_height(200.0f))
                              .build(BuildContext(ui)));
                    })
      .with_group("Visual");
}

Handle<UiNode> NinePatchBuilder::build(const BuildContext& ctx) && {
  // draw passes the background brush along with the texture, so a background the caller left unset
  // becomes opaque white.
  if (!widget_builder_.background) widget_builder_.background = StyledProperty<Brush>(Brush::solid(Color(255, 255, 255, 255)));
  NinePatch patch(std::move(widget_builder_).build(ctx));
  patch.texture_slice = std::move(slice_);
  // Must follow the assignment of the whole slice, which would overwrite it; a texture already set
  // in slice_ gives way to texture_. The copy here also has to precede the move on the next line.
  patch.texture_slice.texture_source = texture_;
  patch.texture = InheritableVariable<std::optional<TextureResource>>(std::move(texture_));
  patch.draw_center = InheritableVariable<bool>(draw_center_);
  patch.stretch_mode = InheritableVariable<StretchMode>(stretch_mode_);
  return ctx.add(std::move(patch));
}

TORVU_INSTANTIATE_WIDGET(NinePatch)

// The inspector's value family takes these tables from here (inspector/value_table.hpp): this
// unit builds them anyway, and the family's unit then builds none of their field graphs.
template const ReflectVTable* inspector::value_table<TextureSlice>();
template const ReflectVTable* inspector::value_table<StretchMode>();

}  // namespace torvu
