/*
 * Shrinks a full-size visibility mask to one 32-bit word for each screen tile and brings the words
 * back to the CPU. run draws a quad whose fragment shader ors together the pixels of a tile, then
 * schedules a copy of the result into the read buffer; try_read is polled later and hands the
 * words over once they have arrived. The tile counts fixed in create size the target, the
 * viewport, the read buffer and the returned vector, so these agree.
 */
#include "torvu-impl/renderer/occlusion/optimizer.hpp"

#include <cstring>

#include "torvu-impl/renderer/cache/shader_cache.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/renderer/resources.hpp"

namespace torvu {

namespace optimizer_cpp {

// Output texel (tx, ty) counts from the bottom, while tile rows count from the top of the
// screen; the pixels gathered are those of tile row tiles_y - 1 - ty counted from the top, so
// that a frame whose height is not a multiple of 16 keeps every pixel in its own tile. Pixels
// past the frame's edge count as zero.
constexpr std::string_view kOptimizerShader = R"((
    name: "VisibilityOptimizer",
    resources: [
        (name: "visibilityBuffer", kind: Texture(kind: Sampler2D, fallback: White), binding: 0),
        (name: "properties", kind: PropertyGroup([
            (name: "viewProjection", kind: Matrix4()),
            (name: "tileSize", kind: Int()),
        ]), binding: 0),
    ],
    passes: [
        (
            name: "Primary",
            draw_parameters: DrawParameters(
                cull_face: None,
                color_write: ColorMask(red: true, green: true, blue: true, alpha: true),
                depth_write: false,
                stencil_test: None,
                depth_test: Some(LessOrEqual),
                blend: None,
                stencil_op: StencilOp(fail: Keep, zfail: Keep, zpass: Keep, write_mask: 0xFFFF_FFFF),
            ),
            vertex_shader: r#"
                layout(location = 0) in vec3 vertexPosition;
                void main()
                {
                    gl_Position = properties.viewProjection * vec4(vertexPosition, 1.0);
                }
            "#,
            fragment_shader: r#"
                out uint FragColor;
                void main()
                {
                    int tileSize = properties.tileSize;
                    ivec2 size = textureSize(visibilityBuffer, 0);
                    int tilesY = size.y / tileSize + 1;
                    int tx = int(gl_FragCoord.x);
                    int rowFromTop = (tilesY - 1 - int(gl_FragCoord.y)) * tileSize;
                    uint mask = 0u;
                    for (int y = 0; y < tileSize; ++y)
                    {
                        int py = size.y - 1 - (rowFromTop + y);
                        if (py < 0) break;
                        for (int x = 0; x < tileSize; ++x)
                        {
                            int px = tx * tileSize + x;
                            if (px >= size.x) break;
                            uvec4 b = uvec4(texelFetch(visibilityBuffer, ivec2(px, py), 0) * 255.0 + 0.5);
                            mask |= (b.a << 24) | (b.b << 16) | (b.g << 8) | b.r;
                        }
                    }
                    FragColor = mask;
                }
            "#,
        ),
    ],
))";

}  // namespace optimizer_cpp

// A worked case for a mask 1080 pixels high: tilesY is 1080 / 16 + 1 = 68, so output row 0 takes
// tile row 67, which starts 1072 pixels from the top. There py runs from 7 down to 0, and the loop
// stops at -1 after eight rows.
std::string_view visibility_optimizer_shader_text() { return optimizer_cpp::kOptimizerShader; }

// The counts passed in must equal the shader's own size / 16 + 1, or its rows are taken from the
// wrong tiles. A failed step returns its error and no object.
std::expected<VisibilityBufferOptimizer, FrameworkError> VisibilityBufferOptimizer::create(GraphicsServer& server,
                                                                                           usize tiles_x,
                                                                                           usize tiles_y) {
  auto target = server.create_2d_render_target("OptimizedVisibilityTexture", PixelKind::R32UI, tiles_x, tiles_y);
  if (!target) return std::unexpected(target.error());
  auto fb = server.create_frame_buffer(std::nullopt, {Attachment::color(*target)});
  if (!fb) return std::unexpected(fb.error());
  // An R32UI texel is 4 bytes, hence the pixel size given here; 121 by 68 tiles make 8228 pixels,
  // or 32912 bytes.
  auto read = server.create_async_read_buffer("OcclusionReadBuffer", 4, tiles_x * tiles_y);
  if (!read) return std::unexpected(read.error());
  VisibilityBufferOptimizer o;
  o.frame_buffer_ = std::move(*fb);
  o.read_buffer_ = std::move(*read);
  o.tiles_x_ = tiles_x;
  o.tiles_y_ = tiles_y;
  return o;
}

// The statistics returned cover the quad alone. The words for this mask are merely requested here
// and surface through a later try_read.
std::expected<DrawCallStatistics, FrameworkError> VisibilityBufferOptimizer::run(
    GraphicsServer& server, const GpuTexture& visibility_mask, const RenderPassContainer& shader,
    UniformBufferCache& uniform_buffer_cache, const RendererResources& resources) {
  auto scope = server.begin_scope("VisibilityOptimizer");
  const Rect<i32> viewport(0, 0, static_cast<i32>(tiles_x_), static_cast<i32>(tiles_y_));
  frame_buffer_->clear(viewport, Color{0, 0, 0, 0}, std::nullopt, std::nullopt);
  const glm::mat4 m = make_viewport_matrix(viewport);
  const i32 tile_size = 16;
  // The group is given the addresses of m and tile_size, so both locals have to outlive run_pass.
  const PropertyGroup<2> group({NamedValue<MaterialPropertyRef>{ImmutableString("viewProjection"), {&m}},
                                {ImmutableString("tileSize"), {&tile_size}}});
  const RenderMaterial<2> material(
      {NamedValue<GpuResourceBinding>{ImmutableString("visibilityBuffer"),
                                      GpuResourceBinding::texture(visibility_mask, resources.nearest_clamp_sampler)},
       NamedValue<GpuResourceBinding>{ImmutableString("properties"), GpuResourceBinding::property_group(group)}});
  auto drawn = shader.run_pass(ImmutableString("Primary"), *frame_buffer_, *resources.quad, viewport, material, server,
                               uniform_buffer_cache, ElementRange::full());
  if (!drawn) return drawn;
  // Comes after the draw, because the transfer takes colour attachment 0 as the quad left it.
  if (auto scheduled = read_buffer_->schedule_pixels_transfer(*frame_buffer_, 0, std::nullopt); !scheduled)
    return std::unexpected(scheduled.error());
  return drawn;
}

// Has three outcomes: an error, an empty optional while the data has not arrived, or tiles_x_ *
// tiles_y_ words with the bottom tile row first.
std::expected<std::optional<std::vector<u32>>, FrameworkError> VisibilityBufferOptimizer::try_read() {
  auto bytes = read_buffer_->try_read();
  if (!bytes) return std::unexpected(bytes.error());
  if (!*bytes) return std::optional<std::vector<u32>>{};
  std::vector<u32> masks(tiles_x_ * tiles_y_, 0);
  // The smaller size bounds the copy; words it does not reach stay 0, which reads as no object
  // seen in that tile.
  std::memcpy(masks.data(), (*bytes)->data(), std::min((*bytes)->size(), masks.size() * 4));
  return std::optional<std::vector<u32>>{std::move(masks)};
}

}  // namespace torvu
