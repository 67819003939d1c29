/*
 * Creates the G-buffer textures and fills them with the deferred bundles of a scene. fill first
 * applies earlier occlusion answers, then writes uniforms, uploads them and draws. Only after that
 * does it start the next visibility test, against the depth just drawn, and blend the decals on
 * top. The occlusion tester thus links one call of fill with later ones: results requested now
 * decide what is drawn then.
 */
#include "torvu-impl/renderer/gbuffer.hpp"

#include <unordered_set>

#include "torvu-impl/renderer/bundle.hpp"
#include "torvu-impl/renderer/cache/geometry_cache.hpp"
#include "torvu-impl/renderer/cache/shader_cache.hpp"
#include "torvu-impl/renderer/decal.hpp"
#include "torvu-impl/renderer/occlusion/tester.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/renderer/resources.hpp"

namespace torvu {

std::expected<GBuffer, FrameworkError> GBuffer::create(GraphicsServer& server, usize width, usize height) {
  // The targets share one size, so a single viewport serves the geometry pass and the decal pass.
  auto target = [&](std::string_view name, PixelKind kind) { return server.create_2d_render_target(name, kind, width, height); };
  auto diffuse = target("GBufferDiffuseTexture", PixelKind::RGBA8);
  if (!diffuse) return std::unexpected(diffuse.error());
  auto normal = target("GBufferNormalTexture", PixelKind::RGB10A2);
  if (!normal) return std::unexpected(normal.error());
  auto depth = target("GBufferDepthStencilTexture", PixelKind::D24S8);
  if (!depth) return std::unexpected(depth.error());
  auto ambient = target("GBufferAmbientTexture", PixelKind::RGB10A2);
  if (!ambient) return std::unexpected(ambient.error());
  auto material = target("GBufferMaterialTexture", PixelKind::RGBA8);
  if (!material) return std::unexpected(material.error());
  auto decal = target("GBufferDecalMaskTexture", PixelKind::R8UI);
  if (!decal) return std::unexpected(decal.error());
  // The order of the colour attachments sets the shader output locations: diffuse 0, normal 1,
  // ambient 2, material 3, decal mask 4.
  auto fb = server.create_frame_buffer(Attachment::depth_stencil(*depth),
                                       {Attachment::color(*diffuse), Attachment::color(*normal),
                                        Attachment::color(*ambient), Attachment::color(*material),
                                        Attachment::color(*decal)});
  if (!fb) return std::unexpected(fb.error());
  // Shares the diffuse and normal textures with the main framebuffer, at the locations 0 and 1
  // that the decal shader writes. Depth and mask are left out because that shader samples them.
  auto decal_fb = server.create_frame_buffer(std::nullopt, {Attachment::color(*diffuse), Attachment::color(*normal)});
  if (!decal_fb) return std::unexpected(decal_fb.error());
  auto tester = OcclusionTester::create(server, width, height);
  if (!tester) return std::unexpected(tester.error());
  // Assembled only after each step above has succeeded, so a failure returns an error and not a
  // half-built G-buffer.
  GBuffer g;
  g.occlusion_tester = std::make_shared<OcclusionTester>(std::move(*tester));
  g.framebuffer = *fb;
  g.decal_framebuffer = *decal_fb;
  g.width = static_cast<i32>(width);
  g.height = static_cast<i32>(height);
  return g;
}

std::expected<RenderPassStatistics, FrameworkError> GBuffer::fill(const FillInputs& in) {
  auto scope = in.server.begin_scope("GBuffer");
  const Rect<i32> viewport(0, 0, width, height);
  const RenderDataBundleStorage& storage = in.bundle_storage;
  // Without a graph, a tester or occlusion shaders, culling is off even when the setting asks for
  // it, and the whole set of deferred instances is drawn.
  const bool culling = in.quality_settings.occlusion_culling_enabled && occlusion_tester && in.graph != nullptr &&
                       in.occlusion_shaders != nullptr;
  // Must come before the grid cache is read below, so that this call already benefits from answers
  // that have arrived.
  if (culling) {
    if (auto applied = occlusion_tester->try_apply_read_back(*in.graph); !applied)
      return std::unexpected(applied.error());
  }
  framebuffer->clear(viewport, Color{0, 0, 0, 0}, 1.0f, 0);
  const NodeVisibilityMap* cell = culling ? occlusion_tester->grid_cache().cell(storage.observer.translation) : nullptr;
  RenderDataBundleStorage::InstanceFilter instance_filter;
  // With no cell for the observer's position, or an empty one, the filter stays unset and no
  // instance is held back.
  if (cell != nullptr && !cell->empty()) {
    instance_filter = [cell](const RenderDataBundle&, const SurfaceInstanceData& instance) {
      const auto it = cell->find(instance.node_handle);
      // An instance the cell knows nothing about is drawn; only a recorded false hides it. The
      // lambda holds a raw pointer into the grid cache, so the cache must stay unchanged until
      // draw_bundles returns. The new visibility test is started after that.
      return it == cell->end() || it->second;
    };
  }
  BundlePassContext context;
  context.texture_cache = &in.texture_cache;
  context.render_pass_name = render_pass_name;
  context.frame_buffer = framebuffer.get();
  context.uniform_memory_allocator = &in.uniform_memory_allocator;
  context.renderer_resources = &in.renderer_resources;
  context.viewport = viewport;
  context.ambient_light_color = Color{255, 255, 255, 255};
  context.use_parallax_mapping = in.quality_settings.parallax_mapping_enabled;
  const GlobalUniformBlocks globals = storage.write_global_uniform_blocks(context);
  const glm::mat4 view_projection = storage.observer.projection_matrix * storage.observer.view_matrix;
  // Runs parallel to storage.bundles by index. Bundles on other render paths keep an empty entry,
  // and the predicate given to draw_bundles leaves them out.
  std::vector<std::optional<BundleUniformData>> uniforms(storage.bundles.size());
  for (usize i = 0; i < storage.bundles.size(); ++i) {
    if (storage.bundles[i].render_path == RenderPath::Deferred)
      uniforms[i] = write_bundle_uniforms(storage.bundles[i], view_projection, context);
  }
  // Has to follow the global and the per-bundle writes and precede the draws, since blocks
  // allocated after this point would not be in the GPU buffers yet.
  if (auto uploaded = in.uniform_memory_allocator.upload(in.server); !uploaded) return std::unexpected(uploaded.error());
  auto drawn = storage.draw_bundles([](const RenderDataBundle& b) { return b.render_path == RenderPath::Deferred; },
                                    instance_filter, uniforms, globals, context, in.server, in.geometry_cache,
                                    in.shader_cache);
  if (!drawn) return drawn;
  RenderPassStatistics stats = *drawn;
  if (culling) {
    // Every instance of every path takes part, once; the answers arrive in a later frame.
    std::vector<Handle<Node>> objects;
    std::unordered_set<Handle<Node>> seen;
    for (const RenderDataBundle& bundle : storage.bundles)
      for (const SurfaceInstanceData& instance : bundle.instances)
        if (seen.insert(instance.node_handle).second) objects.push_back(instance.node_handle);
    // Passes the same observer position that selected the cell above.
    auto tested = occlusion_tester->try_run_visibility_test(
        in.server, *in.graph, objects, *framebuffer, storage.observer.translation, view_projection,
        in.uniform_buffer_cache, in.renderer_resources, *in.occlusion_shaders);
    if (!tested) return std::unexpected(tested.error());
  }
  // Decals come last because they need the depth and mask of the draws above, and the normals they
  // write would otherwise be overdrawn by geometry.
  if (in.graph != nullptr && in.decal_renderer != nullptr) {
    auto decals = in.decal_renderer->render({in.server, *in.graph, *this, storage.observer.view_projection_matrix,
                                             in.render_mask, in.texture_cache, in.renderer_resources,
                                             in.uniform_buffer_cache, in.decals});
    if (!decals) return std::unexpected(decals.error());
    stats += *decals;
  }
  return stats;
}

}  // namespace torvu
