/*
 * Projects decals onto the finished G-buffer by drawing a box for each one. For a covered pixel
 * the shader reads scene depth and the decal mask, and blends colour and normal into the first two
 * G-buffer textures. The target is decal_framebuffer, which has neither depth nor mask attached,
 * so both can be sampled during the draw. render therefore has to run after the geometry pass has
 * filled depth and mask. Decals come from a given list or, without one, from a scan of the whole
 * scene graph.
 */
#include "torvu-impl/renderer/decal.hpp"

#include <cmath>

#include "torvu-impl/renderer/cache/texture_cache.hpp"
#include "torvu-impl/renderer/gbuffer.hpp"
#include "torvu-impl/renderer/light.hpp"
#include "torvu-impl/renderer/resources.hpp"
#include "torvu-impl/scene/decal.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace torvu {

namespace decal_cpp {

// Only the back faces of the box are drawn: every covered pixel is reached once, whether the
// camera is outside the box or inside it, so a decal blends into the G-buffer exactly once.
constexpr std::string_view kDecalShader = R"((
    name: "Decal",
    resources: [
        (name: "sceneDepth", kind: Texture(kind: Sampler2D, fallback: White), binding: 0),
        (name: "diffuseTexture", kind: Texture(kind: Sampler2D, fallback: White), binding: 1),
        (name: "normalTexture", kind: Texture(kind: Sampler2D, fallback: White), binding: 2),
        (name: "decalMask", kind: Texture(kind: USampler2D, fallback: White), binding: 3),
        (name: "properties", kind: PropertyGroup([
            (name: "worldViewProjection", kind: Matrix4()),
            (name: "invViewProj", kind: Matrix4()),
            (name: "invWorldDecal", kind: Matrix4()),
            (name: "resolution", kind: Vector2()),
            (name: "color", kind: Vector4()),
            (name: "layerIndex", kind: UInt()),
        ]), binding: 0),
    ],
    passes: [
        (
            name: "Primary",
            draw_parameters: DrawParameters(
                cull_face: Some(Front),
                color_write: ColorMask(red: true, green: true, blue: true, alpha: true),
                depth_write: false,
                stencil_test: None,
                depth_test: None,
                blend: Some(BlendParameters(func: BlendFunc(sfactor: SrcAlpha, dfactor: OneMinusSrcAlpha, alpha_sfactor: SrcAlpha, alpha_dfactor: OneMinusSrcAlpha), equation: BlendEquation(rgb: Add, alpha: Add))),
                stencil_op: StencilOp(fail: Keep, zfail: Keep, zpass: Keep, write_mask: 0xFFFF_FFFF),
            ),
            vertex_shader: r#"
                layout(location = 0) in vec3 vertexPosition;
                void main()
                {
                    gl_Position = properties.worldViewProjection * vec4(vertexPosition, 1.0);
                }
            "#,
            fragment_shader: r#"
                layout(location = 0) out vec4 outDiffuseMap;
                layout(location = 1) out vec4 outNormalMap;
                void main()
                {
                    // The pixel's own texel: exact for the integer mask and the depth.
                    ivec2 texel = ivec2(gl_FragCoord.xy);
                    uint mask = texelFetch(decalMask, texel, 0).r;
                    if (mask != properties.layerIndex) discard;
                    vec2 texCoord = gl_FragCoord.xy / properties.resolution;
                    float depth = texelFetch(sceneDepth, texel, 0).r;
                    vec3 p = S_UnProject(vec3(texCoord, depth), properties.invViewProj);
                    vec3 d = (properties.invWorldDecal * vec4(p, 1.0)).xyz;
                    if (0.5 - abs(d.x) < 0.0 || 0.5 - abs(d.y) < 0.0 || 0.5 - abs(d.z) < 0.0) discard;
                    vec2 uv = vec2(d.x + 0.5, d.z + 0.5);
                    outDiffuseMap = properties.color * texture(diffuseTexture, uv);
                    vec3 t = normalize(dFdx(p));
                    vec3 b = normalize(dFdy(p));
                    vec3 n = normalize(cross(t, b));
                    vec3 normal = normalize(mat3(t, b, n) * (texture(normalTexture, uv).xyz * 2.0 - 1.0));
                    outNormalMap = vec4(normal * 0.5 + 0.5, outDiffuseMap.a);
                }
            "#,
        ),
    ],
))";

// A singular matrix, such as a world transform with a scale of 0 on one axis, has determinant 0
// and yields the zero matrix, so glm::inverse does not divide by zero. An infinite or NaN
// determinant takes the same way out.
glm::mat4 inverse_or_zero(const glm::mat4& m) {
  const f32 det = glm::determinant(m);
  return det != 0.0f && std::isfinite(det) ? glm::inverse(m) : glm::mat4(0.0f);
}

}  // namespace decal_cpp

std::string_view decal_shader_text() { return decal_cpp::kDecalShader; }

std::expected<DecalRenderer, FrameworkError> DecalRenderer::create(GraphicsServer& server) {
  auto shader = RenderPassContainer::from_str(server, decal_cpp::kDecalShader);
  if (!shader) return std::unexpected(shader.error());
  DecalRenderer r;
  r.shader_ = std::move(*shader);
  return r;
}

std::expected<RenderPassStatistics, FrameworkError> DecalRenderer::render(const DecalPassInputs& in) const {
  RenderPassStatistics stats;
  const RendererResources& res = in.renderer_resources;
  // Depends on the camera alone, so it is computed once and shared by the decals of this call.
  const glm::mat4 inv_view_proj = decal_cpp::inverse_or_zero(in.view_projection);
  // The size is in pixels because the shader divides gl_FragCoord.xy by it to get a coordinate
  // from 0 to 1.
  const glm::vec2 resolution(static_cast<f32>(in.gbuffer.width), static_cast<f32>(in.gbuffer.height));
  const Rect<i32> viewport(0, 0, in.gbuffer.width, in.gbuffer.height);
  const ImmutableString primary("Primary");
  // Draws one decal and adds its statistics to stats. A null pointer or a decal that is hidden,
  // disabled or outside the render mask counts as success without a draw, so both loops below can
  // pass the result of cast unchecked.
  const auto draw = [&](const Decal* decal) -> std::expected<void, FrameworkError> {
    if (decal == nullptr) return {};
    const Base& base = decal->base;
    if (!base.global_visibility() || !base.is_globally_enabled() || !base.render_mask().intersects(in.render_mask))
      return {};
    const glm::mat4& world = base.global_transform();
    const glm::mat4 wvp = in.view_projection * world;
    const glm::mat4 inv_world = decal_cpp::inverse_or_zero(world);
    const glm::vec4 color = linear_light_color(decal->color.get());
    // Pixels are kept only where the mask texel equals this index: a decal on layer 2 leaves a
    // surface marked 1 untouched.
    const u32 layer = decal->layer.get();
    // The fallback is used both when the decal has no texture and when the cache returns null for
    // it, so a decal is still drawn without its texture data.
    const auto binding = [&](std::string_view name, const std::optional<UntypedResource>& texture,
                             const GpuTexture& fallback) {
      const TextureRenderData* gpu = texture ? in.texture_cache.get(in.server, *texture) : nullptr;
      return NamedValue<GpuResourceBinding>{
          ImmutableString(name), gpu ? GpuResourceBinding::texture(gpu->gpu_texture, gpu->gpu_sampler)
                                     : GpuResourceBinding::texture(fallback, res.linear_clamp_sampler)};
    };
    // The entries are addresses of locals, of which inv_view_proj and resolution belong to the
    // enclosing function; they must outlive run_pass. Names and types have to agree with the
    // properties block in the shader text, for instance a u32 for the UInt layerIndex.
    const PropertyGroup<6> group({
        NamedValue<MaterialPropertyRef>{ImmutableString("worldViewProjection"), {&wvp}},
        {ImmutableString("invViewProj"), {&inv_view_proj}},
        {ImmutableString("invWorldDecal"), {&inv_world}},
        {ImmutableString("resolution"), {&resolution}},
        {ImmutableString("color"), {&color}},
        {ImmutableString("layerIndex"), {&layer}},
    });
    // Depth and mask use the nearest sampler. The mask is an integer texture, which OpenGL does
    // not allow to be filtered linearly, and a blend of two layer numbers would have no meaning.
    const RenderMaterial<5> material({
        NamedValue<GpuResourceBinding>{ImmutableString("sceneDepth"),
                                       GpuResourceBinding::texture(in.gbuffer.depth_texture(), res.nearest_clamp_sampler)},
        binding("diffuseTexture", decal->diffuse_texture.get(), res.white_dummy),
        binding("normalTexture", decal->normal_texture.get(), res.normal_dummy),
        NamedValue<GpuResourceBinding>{ImmutableString("decalMask"), GpuResourceBinding::texture(
                                                                         in.gbuffer.decal_mask_texture(),
                                                                         res.nearest_clamp_sampler)},
        NamedValue<GpuResourceBinding>{ImmutableString("properties"), GpuResourceBinding::property_group(group)},
    });
    auto drawn = shader_.run_pass(primary, *in.gbuffer.decal_framebuffer, *res.cube, viewport, material, in.server,
                                  in.uniform_buffer_cache, ElementRange::full());
    if (!drawn) return std::unexpected(drawn.error());
    stats += *drawn;
    return {};
  };
  // A null pointer and an empty list differ: null falls through to the scan of the pool below,
  // while an empty list draws nothing.
  if (in.decals != nullptr) {
    for (const Handle<Node> handle : *in.decals) {
      const auto node = in.graph.try_get_node(handle);
      // Handles that no longer resolve to a node are skipped, so a list that has gone stale is no
      // error.
      if (!node) continue;
      if (auto drawn = draw((*node)->cast<Decal>()); !drawn) return std::unexpected(drawn.error());
    }
    return stats;
  }
  // Visits the nodes of the pool in turn; those that are not decals cast to null and are passed
  // over by draw.
  for (auto [handle, node] : in.graph.pool().iter_with_handles())
    if (auto drawn = draw(node.cast<Decal>()); !drawn) return std::unexpected(drawn.error());
  return stats;
}

}  // namespace torvu
