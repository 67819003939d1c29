/*
 * Draws a UI command list with alpha blending and optional stencil clipping per command. render
 * goes over the commands twice: first it packs their uniform blocks into shared memory, which is
 * uploaded once, then it binds those blocks with textures and draws. A vector of CommandBlocks,
 * indexed like the command list, carries the results from the first loop to the second. The list's
 * triangles share one geometry buffer, while each clipping shape replaces the contents of another.
 */
#include "torvu-impl/renderer/ui_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-graphics/uniform.hpp"
#include "torvu-impl/renderer/cache/shader_cache.hpp"
#include "torvu-impl/renderer/cache/texture_cache.hpp"
#include "torvu-impl/renderer/cache/uniform.hpp"
#include "torvu-impl/renderer/resources.hpp"
#include "torvu-material/material.hpp"
#include "torvu-material/shader.hpp"
#include "torvu-material/shader_definition.hpp"

namespace torvu {

namespace ui_renderer_cpp {

// Casting a float outside the i32 range is undefined behaviour, so large values are pinned to the
// limits and NaN becomes 0.
i32 to_i32_saturating(f32 v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483520.0f) return std::numeric_limits<i32>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<i32>::min();
  return static_cast<i32>(v);
}

usize to_texels(f32 v) {
  if (!(v > 0.0f)) return 0;  // negative and NaN
  // This is the largest float below 2^64, so the cast underneath only sees values that fit.
  if (v >= 18446742974197923840.0f) return std::numeric_limits<usize>::max();
  return static_cast<usize>(v);
}

glm::vec4 normalized(Color c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }

// Gives null while the resource is not loaded or holds another type; the type check is what makes
// the static_cast valid. The pointer leads into data reached through the header, so callers keep
// the lock guard alive while they use it.
const Material* loaded_ui_material(const ResourceHeader& header) {
  const ResourceState::Ok* loaded = header.state.as_ok();
  if (loaded == nullptr || loaded->data.get().reflect().type_id() != TypeId::of<Material>()) return nullptr;
  return &static_cast<const Material&>(loaded->data.get());
}

const Shader* loaded_ui_shader(const ResourceHeader& header) {
  const ResourceState::Ok* loaded = header.state.as_ok();
  if (loaded == nullptr || loaded->data.get().reflect().type_id() != TypeId::of<Shader>()) return nullptr;
  return &static_cast<const Shader&>(loaded->data.get());
}

// The blocks of one command: the resource's binding number and the block's place in the
// frame's uniform memory; `ready` is false when its material or shader is not usable.
struct CommandBlocks {
  bool ready = false;
  // Only the first `count` entries of `blocks` are filled.
  usize count = 0;
  std::array<std::pair<u64, UniformBlockLocation>, kMaxUiPropertyGroups> blocks{};
  // Kept apart from `blocks` because the stencil mask needs it even when the command itself is not
  // drawn; the widget group of the material's shader reuses the same location.
  std::optional<UniformBlockLocation> widget_block;
};

// Without all_attributes the buffer exposes just the first float pair. The element size stays
// sizeof(UiVertex) either way, which lets upload_ui_geometry fill both kinds from the same vertex
// type.
std::expected<GpuGeometryBuffer, FrameworkError> make_ui_geometry_buffer(GraphicsServer& server, std::string name,
                                                                         bool all_attributes) {
  GpuGeometryBufferDescriptor descriptor;
  descriptor.name = std::move(name);
  descriptor.elements = ElementsDescriptor::triangles({});
  descriptor.element_usage = BufferUsage::DynamicDraw;
  VertexBufferDescriptor vertices;
  vertices.usage = BufferUsage::DynamicDraw;
  vertices.element_size = sizeof(UiVertex);
  vertices.attributes.push_back(AttributeDescriptor{0, AttributeKind::Float, 2, false, 0});
  if (all_attributes) {
    vertices.attributes.push_back(AttributeDescriptor{1, AttributeKind::Float, 2, false, 0});
    vertices.attributes.push_back(AttributeDescriptor{2, AttributeKind::UnsignedByte, 4, true, 0});
  }
  descriptor.buffers.push_back(std::move(vertices));
  return server.create_geometry_buffer(descriptor);
}

void upload_ui_geometry(GpuGeometryBufferTrait& geometry, const std::vector<UiVertex>& vertices,
                        const std::vector<std::array<u32, 3>>& triangles) {
  geometry.set_buffer_data(
      0, std::span<const u8>(reinterpret_cast<const u8*>(vertices.data()), vertices.size() * sizeof(UiVertex)));
  geometry.set_triangles(std::span<const TriangleIndices>(triangles.data(), triangles.size()));
}

}  // namespace ui_renderer_cpp

// Maps pixels with the origin at the top left to clip space: in an 800 by 600 frame (0, 0) goes to
// (-1, 1), (400, 300) to (0, 0) and (800, 600) to (1, -1). Both sizes have to be nonzero, which
// render checks before calling.
glm::mat4 ui_projection(f32 frame_width, f32 frame_height) {
  glm::mat4 m(0.0f);
  m[0][0] = 2.0f / frame_width;
  m[1][1] = -2.0f / frame_height;
  m[2][2] = -1.0f;
  m[3][0] = -1.0f;
  m[3][1] = 1.0f;
  m[3][3] = 1.0f;
  return m;
}

// Flips y, because the clip rectangle counts from the top and the scissor box from the bottom. In
// a viewport 600 high, a clip with y = 10.5 and h = 20.2 gets height 21 and y = 600 - (10 + 21) =
// 569.
ScissorBox ui_scissor_box(const Rect<f32>& clip, i32 viewport_height) {
  using ui_renderer_cpp::to_i32_saturating;
  const f32 height = std::ceil(clip.h());
  ScissorBox box;
  box.x = to_i32_saturating(std::floor(clip.x()));
  box.width = to_i32_saturating(std::ceil(clip.w()));
  box.height = to_i32_saturating(height);
  box.y = to_i32_saturating(static_cast<f32>(viewport_height) - (std::floor(clip.y()) + height));
  return box;
}

// The order of the pushes fixes the byte layout, so it has to change together with the widget
// block declared in the shaders. Both gradient arrays go in at full length, so the block has the
// same size for each command.
std::vector<u8> widget_data_block(const UiDrawCommand& command, const glm::mat4& projection, glm::vec2 resolution) {
  using ui_renderer_cpp::normalized;
  std::array<glm::vec4, kMaxUiGradientPoints> colors{};
  std::array<f32, kMaxUiGradientPoints> stops{};
  const UiBrush& brush = command.brush;
  const bool solid = brush.kind == UiBrush::Kind::Solid;
  // Stops past kMaxUiGradientPoints are dropped and unused slots stay zero; the count pushed last
  // tells how many are filled.
  const usize count = solid ? 0 : std::min(brush.stops.size(), kMaxUiGradientPoints);
  for (usize i = 0; i < count; ++i) {
    colors[i] = normalized(brush.stops[i].color);
    stops[i] = brush.stops[i].stop;
  }
  const glm::vec2 origin = solid ? glm::vec2(0.0f) : brush.origin;
  const glm::vec2 end = brush.kind == UiBrush::Kind::LinearGradient ? brush.end : glm::vec2(0.0f);
  const bool is_font = command.texture.kind == UiCommandTexture::Kind::Font;
  UniformBuffer<StaticUniformStorage<2048>> b;
  b.push(projection)
      .push(command.transform)
      .push(solid ? normalized(brush.color) : glm::vec4(1.0f))
      .push_slice_with_max_size(std::span<const glm::vec4>(colors), kMaxUiGradientPoints)
      .push_slice_with_max_size(std::span<const f32>(stops), kMaxUiGradientPoints)
      .push(origin)
      .push(end)
      .push(resolution)
      .push(command.bounds.position)
      .push(command.bounds.position + command.bounds.size)
      .push(is_font)
      .push(command.opacity)
      .push(static_cast<i32>(brush.kind))
      .push(static_cast<i32>(count));
  // finish fails when the pushes overrun the 2048 bytes. As the size does not depend on the
  // command, that would come from a changed constant or layout and not from the input.
  auto bytes = b.finish();
  if (!bytes) panic("the widget block overran its storage");
  return {bytes->begin(), bytes->end()};
}

// Fractional sizes are cut down, so 100.7 gives 100, and negative or NaN sizes give 0. Colour and
// depth-stencil take the same size, and the stencil part holds the mask that render draws for
// clipping geometry.
std::expected<GpuFrameBuffer, FrameworkError> make_ui_frame_buffer(GraphicsServer& server, glm::vec2 size,
                                                                   PixelKind pixel_kind) {
  const usize width = ui_renderer_cpp::to_texels(size.x);
  const usize height = ui_renderer_cpp::to_texels(size.y);
  GpuTextureDescriptor color;
  color.name = "UiFbTexture";
  color.kind = GpuTextureKind::rectangle(width, height);
  color.pixel_kind = pixel_kind;
  color.mip_count = 1;
  auto texture = server.create_texture(color);
  if (!texture) return std::unexpected(texture.error());
  auto depth = server.create_2d_render_target("UiDepthStencil", PixelKind::D24S8, width, height);
  if (!depth) return std::unexpected(depth.error());
  return server.create_frame_buffer(Attachment::depth_stencil(*depth), {Attachment::color(*texture)});
}

std::expected<UiRenderer, FrameworkError> UiRenderer::create(GraphicsServer& server) {
  auto geometry = ui_renderer_cpp::make_ui_geometry_buffer(server, "UiGeometryBuffer", true);
  if (!geometry) return std::unexpected(geometry.error());
  auto clipping = ui_renderer_cpp::make_ui_geometry_buffer(server, "UiClippingGeometryBuffer", false);
  if (!clipping) return std::unexpected(clipping.error());
  UiRenderer r;
  r.geometry_buffer_ = std::move(*geometry);
  r.clipping_geometry_buffer_ = std::move(*clipping);
  return r;
}

std::expected<RenderPassStatistics, FrameworkError> UiRenderer::render(const UiPassContext& c) {
  using namespace ui_renderer_cpp;
  RenderPassStatistics stats;
  const UiDrawList& list = *c.draw_list;
  GraphicsServer& server = *c.server;
  const RendererResources& res = *c.renderer_resources;
  UniformMemoryAllocator& allocator = *c.uniform_memory_allocator;
  upload_ui_geometry(*geometry_buffer_, list.vertices, list.triangles);
  // A frame without area has no projection.
  if (!(c.frame_width > 0.0f) || !(c.frame_height > 0.0f)) return stats;
  const glm::mat4 projection = ui_projection(c.frame_width, c.frame_height);
  const glm::vec2 resolution(c.frame_width, c.frame_height);

  // Blocks of every command first, so that the uniform memory goes up once.
  std::vector<CommandBlocks> blocks(list.commands.size());
  for (usize i = 0; i < list.commands.size(); ++i) {
    const UiDrawCommand& command = list.commands[i];
    CommandBlocks& out = blocks[i];
    // The stencil mask takes the command's projection and transform even when its material
    // is not ready.
    if (command.clipping_geometry)
      out.widget_block = allocator.allocate(widget_data_block(command, projection, resolution));
    // The guard has to outlive the use of `material`. It is released at the end of the iteration,
    // so the draw loop locks and checks the material again.
    auto material_guard = command.material.lock();
    const Material* material = loaded_ui_material(*material_guard);
    if (material == nullptr) continue;
    auto shader_guard = material->shader().untyped.lock();
    const Shader* shader = loaded_ui_shader(*shader_guard);
    if (shader == nullptr) continue;
    out.ready = true;
    for (const ShaderResourceDefinition& resource : shader->definition.resources) {
      const auto* group = resource.kind.as_property_group();
      if (group == nullptr) continue;
      // More groups than `blocks` has room for rule out the whole command. The message is keyed by
      // the shader, so it is not repeated every frame.
      if (out.count == kMaxUiPropertyGroups) {
        Log::writeln_once(reinterpret_cast<usize>(material->shader().untyped.identity()), LogLevel::Error,
                          fmt::format("Shader {} declares more than {} property groups; its UI commands are not "
                                      "drawn!",
                                      shader->definition.name, kMaxUiPropertyGroups));
        out.ready = false;
        break;
      }
      if (resource.name.as_str() == kWidgetDataGroup) {
        if (!out.widget_block) out.widget_block = allocator.allocate(widget_data_block(command, projection, resolution));
        out.blocks[out.count++] = {resource.binding, *out.widget_block};
        continue;
      }
      UniformBuffer<StaticUniformStorage<kMaxPropertyGroupBytes>> buffer;
      const MaterialResourceBinding* binding = material->binding_ref(resource.name.as_str());
      const MaterialPropertyGroup* values = binding ? binding->as_property_group() : nullptr;
      // Walks the shader's declaration and not the material's map, because the byte layout has to
      // follow the declared order. A property the material lacks is passed on as null. `ref` is
      // declared outside the lookup so that `value` still points to a live object during the
      // write.
      for (const ShaderProperty& p : group->properties) {
        const MaterialPropertyRef* value = nullptr;
        std::optional<MaterialPropertyRef> ref;
        if (values != nullptr) {
          if (auto it = values->properties.find(p.name); it != values->properties.end()) {
            ref = MaterialPropertyRef::of(it->second);
            value = &*ref;
          }
        }
        write_property_value(buffer, p, value);
      }
      auto bytes = buffer.finish();
      // With no block stored, the draw loop finds no entry for this binding and binds nothing for
      // the group.
      if (!bytes || bytes->empty()) continue;
      out.blocks[out.count++] = {resource.binding, allocator.allocate(*bytes)};
    }
  }
  // Has to follow the last allocate and precede the first draw, since the draws read their blocks
  // from the uploaded pages.
  if (auto up = allocator.upload(server); !up) return std::unexpected(up.error());

  auto block_binding = [&](const UniformBlockLocation& l, u64 binding) {
    return ResourceBinding::buffer_range(*allocator.page_buffer(l.page), static_cast<u32>(binding), l.offset, l.size);
  };
  const RenderPassData* clip_pass = res.shaders.widget.find_pass(ImmutableString("Clip"));
  const ShaderResourceDefinition* clip_block = nullptr;
  // The mask is drawn with the renderer's own widget shader, whose binding number for this block
  // can differ from that in the command's shader.
  for (const ShaderResourceDefinition& r : res.shaders.widget.resources())
    if (r.name.as_str() == kWidgetDataGroup) clip_block = &r;

  // List order is drawing order: depth testing is off below, so later commands cover earlier ones.
  for (usize i = 0; i < list.commands.size(); ++i) {
    const UiDrawCommand& command = list.commands[i];
    const CommandBlocks& own = blocks[i];
    const ScissorBox scissor = ui_scissor_box(command.clip_bounds, c.viewport.h());
    if (command.clipping_geometry) {
      // Clears just the stencil, so that the mask of an earlier command does not let pixels
      // through for this one.
      c.frame_buffer->clear(c.viewport, std::nullopt, std::nullopt, 0);
      upload_ui_geometry(*clipping_geometry_buffer_, command.clipping_geometry->vertices,
                         command.clipping_geometry->triangles);
      if (clip_pass != nullptr && clip_block != nullptr && own.widget_block) {
        const std::array<ResourceBinding, 1> bound{block_binding(*own.widget_block, clip_block->binding)};
        const ResourceBindGroup group{std::span<const ResourceBinding>(bound)};
        // GL leaves the stencil alone while its test is off: a test that always passes lets the
        // pass's increment mark the covered pixels.
        DrawParameters mask = clip_pass->draw_parameters;
        if (!mask.stencil_test) mask.stencil_test = StencilFunc{CompareFunc::Always, 0, 0xFFFF'FFFFu};
        auto drawn = c.frame_buffer->draw(*clipping_geometry_buffer_, c.viewport, *clip_pass->program, mask,
                                          std::span<const ResourceBindGroup>(&group, 1), ElementRange::full());
        if (!drawn) return std::unexpected(drawn.error());
        stats += *drawn;
      }
    }
    if (!own.ready) continue;
    auto material_guard = command.material.lock();
    const Material* material = loaded_ui_material(*material_guard);
    if (material == nullptr) continue;
    // A shader that yields no container skips just this command, while a container without a
    // Forward pass ends the whole render with an error.
    const RenderPassContainer* container = c.shader_cache->get(server, material->shader());
    if (container == nullptr) continue;
    const RenderPassData* pass = container->find_pass(ImmutableString("Forward"));
    if (pass == nullptr) return std::unexpected(FrameworkError::custom("No render pass with name Forward!"));

    std::vector<ResourceBinding> bindings;
    bindings.reserve(kMaxResourceBindings);
    std::vector<GpuTexture> held;  // textures of the cache stay alive for the draw
    held.reserve(kMaxResourceBindings);
    auto bind_texture = [&](const GpuTexture& t, const GpuSampler& s, u64 binding) {
      if (bindings.size() < kMaxResourceBindings)
        bindings.push_back(ResourceBinding::texture(*t, *s, static_cast<u32>(binding)));
    };
    for (const ShaderResourceDefinition& r : container->resources()) {
      if (const auto* t = r.kind.as_texture()) {
        const TextureRenderData* gpu = nullptr;
        // The widget texture comes from the command; other textures are looked up by name in the
        // material. When that gives no GPU texture, a dummy takes the slot: white for the widget
        // texture, the shader's declared fallback for the others.
        if (r.name.as_str() == "torvu_widgetTexture") {
          if (command.texture.kind != UiCommandTexture::Kind::None && command.texture.texture)
            gpu = c.texture_cache->get(server, *command.texture.texture);
        } else if (const MaterialResourceBinding* binding = material->binding_ref(r.name.as_str());
                   binding != nullptr && binding->as_texture() && binding->as_texture()->value) {
          gpu = c.texture_cache->get(server, binding->as_texture()->value->untyped);
        }
        if (gpu != nullptr) {
          held.push_back(gpu->gpu_texture);
          bind_texture(gpu->gpu_texture, gpu->flat_sampler, r.binding);
        } else {
          const GpuTexture* fallback = &res.white_dummy;
          if (r.name.as_str() != "torvu_widgetTexture") {
            switch (t->fallback) {
              case SamplerFallback::White: fallback = &res.white_dummy; break;
              case SamplerFallback::Normal: fallback = &res.normal_dummy; break;
              case SamplerFallback::Black: fallback = &res.black_dummy; break;
              case SamplerFallback::Volume: fallback = &res.volume_dummy; break;
            }
          }
          bind_texture(*fallback, res.linear_wrap_sampler, r.binding);
        }
      } else if (r.kind.as_property_group() != nullptr) {
        for (usize k = 0; k < own.count; ++k) {
          if (own.blocks[k].first == r.binding && bindings.size() < kMaxResourceBindings)
            bindings.push_back(block_binding(own.blocks[k].second, r.binding));
        }
      }
    }
    // Only the program of the pass is used; its own draw parameters give way to these, so a UI
    // shader cannot change blending, culling or depth state through its pass.
    DrawParameters params;
    params.cull_face = std::nullopt;
    params.color_write = ColorMask::all(true);
    params.depth_write = false;
    params.depth_test = std::nullopt;
    params.blend = BlendParameters{BlendFunc{BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha, BlendFactor::SrcAlpha,
                                             BlendFactor::OneMinusSrcAlpha},
                                   BlendEquation{}};
    // The mask pass increments covered pixels from 0, so a pixel covered once holds 1 and passes.
    // One covered twice holds 2 and is rejected, so clipping triangles must not overlap.
    if (command.clipping_geometry) params.stencil_test = StencilFunc{CompareFunc::Equal, 1, 0xFFFF'FFFFu};
    params.stencil_op = StencilOp{};
    params.scissor_box = scissor;
    // The range is cut to the list: with 10 triangles, 8 to 15 becomes 8 to 10 and draws 2. An end
    // before the start gives an empty range. `start` is limited first because clamp needs a lower
    // bound no greater than the upper one.
    const u64 start = std::min<u64>(command.triangles_start, list.triangles.size());
    const u64 end = std::clamp<u64>(command.triangles_end, start, list.triangles.size());
    if (end == start) continue;
    const ResourceBindGroup group{std::span<const ResourceBinding>(bindings)};
    auto drawn = c.frame_buffer->draw(*geometry_buffer_, c.viewport, *pass->program, params,
                                      std::span<const ResourceBindGroup>(&group, 1),
                                      ElementRange::specific(static_cast<usize>(start), static_cast<usize>(end - start)));
    if (!drawn) return std::unexpected(drawn.error());
    stats += *drawn;
  }
  return stats;
}

}  // namespace torvu
