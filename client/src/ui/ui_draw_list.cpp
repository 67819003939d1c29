#include "client/ui/ui_draw_list.hpp"

#include "torvu-core/uuid.hpp"
#include "torvu-impl/renderer/ui_renderer.hpp"
#include "torvu-material/built_in_material.hpp"
#include "torvu-texture/texture_resource.hpp"
#include "torvu-ui/draw.hpp"
#include "torvu-ui/font.hpp"

namespace varlen::client {

namespace ui_draw_list_cpp {

using namespace torvu;

std::vector<UiGradientPoint> stops_of(const std::vector<GradientPoint>& stops) {
  std::vector<UiGradientPoint> out;
  out.reserve(stops.size());
  for (const GradientPoint& p : stops) out.push_back({p.stop, p.color});
  return out;
}

UiBrush brush_of(const Brush& brush) {
  return std::visit(
      [](const auto& b) -> UiBrush {
        using T = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<T, Brush::Solid>) return UiBrush::solid(b.color);
        else if constexpr (std::is_same_v<T, Brush::LinearGradient>) return UiBrush::linear_gradient(b.from, b.to, stops_of(b.stops));
        else return UiBrush::radial_gradient(b.center, stops_of(b.stops));
      },
      brush.cases());
}

// The texture of a glyph page: made from its coverage the first time, its bytes replaced
// whenever the page took new glyphs, so the renderer uploads it again. None when the font, the
// atlas or the page is not there.
std::optional<UntypedResource> page_texture(const CommandTexture::FontCase& glyphs) {
  if (!glyphs.font.untyped.is_ok()) return std::nullopt;
  auto font = glyphs.font.data_ref();
  Font& data = font.get_mut();
  const auto atlas = data.atlases.find(FontHeight{glyphs.height});
  if (atlas == data.atlases.end() || glyphs.page_index >= atlas->second.pages.size()) return std::nullopt;
  Page& page = atlas->second.pages[glyphs.page_index];
  const usize side = data.page_size;
  if (page.pixels.size() != side * side) return std::nullopt;
  if (!page.texture) {
    page.texture = texture_resource::from_bytes(Uuid::new_v4(), TextureKind::rectangle(static_cast<u32>(side), static_cast<u32>(side)),
                                                TexturePixelKind::R8, page.pixels);
    page.modified = false;
  } else if (page.modified) {
    auto texture = page.texture->data_ref();
    texture.get_mut().modify_bytes() = page.pixels;
    page.modified = false;
  }
  if (!page.texture) return std::nullopt;
  return page.texture->untyped;
}

UiCommandTexture texture_of(const CommandTexture& texture) {
  if (const auto* image = texture.as_texture()) return UiCommandTexture::image(image->texture.untyped);
  if (const auto* glyphs = texture.as_font()) {
    if (auto page = page_texture(*glyphs)) return UiCommandTexture::glyph_page(std::move(*page));
  }
  return UiCommandTexture::none();
}

// Widgets made without a material of their own carry an empty placeholder, which no UI pass can
// draw: those draw with the standard widget material.
UntypedResource material_of(const MaterialResource& material) {
  if (material.untyped.is_ok()) {
    auto data = material.data_ref();
    if (data.get().shader().untyped.is_ok()) return material.untyped;
  }
  return standard_widget_material().resource.untyped;
}

UiVertex vertex_of(const Vertex& v) { return UiVertex{v.pos, v.tex_coord, v.color}; }

}  // namespace ui_draw_list_cpp

void fill_ui_draw_list(const torvu::RenderData& data, torvu::UiDrawList& list) {
  using namespace ui_draw_list_cpp;
  list.vertices.clear();
  list.triangles.clear();
  list.commands.clear();
  list.vertices.reserve(data.vertex_buffer.size());
  for (const Vertex& v : data.vertex_buffer) list.vertices.push_back(vertex_of(v));
  list.triangles.reserve(data.triangle_buffer.size());
  for (const TriangleDefinition& t : data.triangle_buffer) list.triangles.push_back(t.indices);
  list.commands.reserve(data.command_buffer.size());
  for (const Command& c : data.command_buffer) {
    UiDrawCommand out;
    out.clip_bounds = c.clip_bounds;
    out.bounds = c.bounds;
    out.brush = brush_of(c.brush);
    out.texture = texture_of(c.texture);
    out.material = material_of(c.material);
    out.triangles_start = c.triangles.start;
    out.triangles_end = c.triangles.end;
    out.opacity = c.opacity;
    out.transform = c.transform;
    if (c.clipping_geometry) {
      UiClippingGeometry clip;
      clip.vertices.reserve(c.clipping_geometry->vertex_buffer.size());
      for (const Vertex& v : c.clipping_geometry->vertex_buffer) clip.vertices.push_back(vertex_of(v));
      for (const TriangleDefinition& t : c.clipping_geometry->triangle_buffer) clip.triangles.push_back(t.indices);
      out.clipping_geometry = std::move(clip);
    }
    list.commands.push_back(std::move(out));
  }
}

}  // namespace varlen::client
