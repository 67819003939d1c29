/*
 * Lights a frame from its G-buffer in a series of passes that draw into one frame buffer. The
 * order is sky box, ambient occlusion, environment filtering, the ambient pass with the first
 * directional light merged into it, and then a loop over the remaining lights. A light's shadow
 * map is drawn directly before the pass that reads it, because lights share the shadow textures.
 * In shadows-only mode the maps are drawn and the lighting passes are left out. The first pass
 * that fails ends the call with its error, and the statistics gathered so far are dropped.
 */
#include "torvu-impl/renderer/light.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "torvu-impl/renderer/cache/texture_cache.hpp"
#include "torvu-impl/renderer/gbuffer.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/renderer/resources.hpp"
#include "torvu-impl/renderer/volumetric.hpp"

namespace torvu {

namespace light_renderer_cpp {

// The inverse divides by the determinant, so a zero or non-finite one would spread infinities or
// NaN into the shaders. Such a matrix gives the zero matrix instead.
glm::mat4 inverse_or_zero(const glm::mat4& m) {
  const f32 det = glm::determinant(m);
  return det != 0.0f && std::isfinite(det) ? glm::inverse(m) : glm::mat4(0.0f);
}

// These overloads take the address of their argument and copy nothing. The value must therefore be
// a named object that lives until the pass has run; a temporary would leave a dangling pointer.
// This is why so many plain values in render have their own local.
MaterialPropertyRef ref(const glm::mat4& v) { return {&v}; }
MaterialPropertyRef ref(const glm::vec4& v) { return {&v}; }
MaterialPropertyRef ref(const glm::vec3& v) { return {&v}; }
MaterialPropertyRef ref(const f32& v) { return {&v}; }
MaterialPropertyRef ref(const bool& v) { return {&v}; }

// The values of `a` followed by those of `b`.
template <class T, usize A, usize B>
std::array<T, A + B> join(const std::array<T, A>& a, const std::array<T, B>& b) {
  // Both index packs expand inside one initializer, so the elements are copied straight into place
  // and T needs no default constructor. Joining the 15 ambient and 9 sun properties gives the 24
  // that the combined group expects.
  return [&]<usize... I, usize... J>(std::index_sequence<I...>, std::index_sequence<J...>) {
    return std::array<T, A + B>{a[I]..., b[J]...};
  }(std::make_index_sequence<A>{}, std::make_index_sequence<B>{});
}

// The first `N` values of `a`.
template <usize N, class T, usize A>
std::array<T, N> first(const std::array<T, A>& a) {
  // Stops a too large N at compile time with a plain message.
  static_assert(N <= A);
  return [&]<usize... I>(std::index_sequence<I...>) {
    return std::array<T, N>{a[I]...};
  }(std::make_index_sequence<N>{});
}

}  // namespace light_renderer_cpp

// The colour channels go through a 2.2 power curve, while alpha is just scaled. A channel of 128
// becomes about 0.22, but an alpha of 128 stays about 0.50; 0 and 255 map to 0 and 1 in both.
glm::vec4 linear_light_color(Color c) {
  auto channel = [](u8 v) { return std::clamp(std::pow(static_cast<f32>(v) / 255.0f, 2.2f), 0.0f, 1.0f); };
  return {channel(c.r), channel(c.g), channel(c.b), static_cast<f32>(c.a) / 255.0f};
}

// Projects the eight corners of a cube around the sphere and takes their pixel bounds, which is
// larger than the sphere's own outline but cheap to find. No value means that no bound could be
// found and the light must be drawn without one. A box of zero size means that the light misses
// the viewport.
std::optional<ScissorBox> light_screen_box(const glm::mat4& view_projection, glm::vec3 centre, f32 radius,
                                           Rect<i32> viewport) {
  if (!std::isfinite(radius) || radius < 0.0f) return std::nullopt;
  // A little more than the range: the shaders see positions rebuilt from the depth buffer.
  const f32 r = radius * 1.01f + 1e-3f;
  // The bounds start inverted, so the first corner sets both of them.
  glm::vec2 lo(std::numeric_limits<f32>::max());
  glm::vec2 hi(std::numeric_limits<f32>::lowest());
  for (i32 corner = 0; corner < 8; ++corner) {
    // The three bits of the index choose the signs: corner 5 is binary 101 and gives +r, -r, +r.
    const glm::vec3 p = centre + glm::vec3(corner & 1 ? r : -r, corner & 2 ? r : -r, corner & 4 ? r : -r);
    const glm::vec4 clip = view_projection * glm::vec4(p, 1.0f);
    // A corner at or behind the eye has no usable projection, and dividing by its w would mirror
    // it to the wrong side. One such corner gives up the whole box. The negated comparison also
    // catches a NaN w.
    if (!(clip.w > 1e-5f)) return std::nullopt;
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    lo = glm::min(lo, ndc);
    hi = glm::max(hi, ndc);
  }
  const glm::vec2 size(static_cast<f32>(viewport.w()), static_cast<f32>(viewport.h()));
  const glm::vec2 origin(static_cast<f32>(viewport.x()), static_cast<f32>(viewport.y()));
  // Maps -1..1 to pixels and adds a pixel of margin on both sides. In a viewport 800 wide at x 0,
  // bounds of -0.5 and 0.5 give 199 and 601, so a width of 402. The clamp comes before the integer
  // casts, so they see values within the viewport; a box wholly to the left ends with both edges
  // at 0.
  const glm::vec2 from = glm::clamp(origin + (lo * 0.5f + 0.5f) * size - 1.0f, origin, origin + size);
  const glm::vec2 to = glm::clamp(origin + (hi * 0.5f + 0.5f) * size + 1.0f, origin, origin + size);
  // The near edges round down and the far edges round up, so a partly covered pixel stays inside.
  const i32 x0 = static_cast<i32>(std::floor(from.x));
  const i32 y0 = static_cast<i32>(std::floor(from.y));
  const i32 x1 = static_cast<i32>(std::ceil(to.x));
  const i32 y1 = static_cast<i32>(std::ceil(to.y));
  return ScissorBox{x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

std::expected<std::pair<LightingStatistics, RenderPassStatistics>, FrameworkError>
DeferredLightRenderer::render(const DeferredLightingInputs& in) {
  using light_renderer_cpp::first;
  using light_renderer_cpp::join;
  using light_renderer_cpp::ref;
  auto scope = in.server.begin_scope("DeferredLighting");
  // Clears the value of the previous call. It stays empty when no directional light is lit, which
  // includes shadows-only mode.
  directional_shadow_data.reset();
  LightingStatistics lighting;
  RenderPassStatistics passes;
  const RendererResources& res = in.renderer_resources;
  const ShadersContainer& shaders = res.shaders;
  const ImmutableString primary("Primary");
  const Rect<i32> viewport(0, 0, in.gbuffer.width, in.gbuffer.height);
  // The full-screen light passes draw the quad on the far plane with the depth test Greater: they
  // run only where the G-buffer holds a surface. Pixels left to the sky, the clear colour and
  // the forward pass take no light from them, and a software rasteriser then runs no shader there.
  glm::mat4 frame_matrix = make_viewport_matrix(viewport);
  // glm matrices are indexed by column and then row, so these writes replace the z row. The z of a
  // vertex then comes out as 1 whatever its own z was, while x and y still cover the viewport.
  frame_matrix[0][2] = frame_matrix[1][2] = frame_matrix[2][2] = 0.0f;
  frame_matrix[3][2] = 1.0f;
  const ObserverView& view = in.observer.position;
  const glm::mat4 inv_view_proj = light_renderer_cpp::inverse_or_zero(view.view_projection_matrix);
  const ImmutableString wvp("worldViewProjection"), properties("properties");

  // Sky box.
  if (const auto& sky = in.scene.sky_box.get(); !in.shadows_only && sky && sky->cubemap) {
    if (const TextureRenderData* cube = in.texture_cache.get(in.server, *sky->cubemap)) {
      // The box is moved to the observer, so walking does not bring its sides nearer. Its scale is
      // the far distance divided by the square root of 2: a far plane at 100 gives about 70.7.
      const glm::mat4 world =
          glm::scale(glm::translate(glm::mat4(1.0f), view.translation), glm::vec3(view.z_far / 1.4142135f));
      const glm::mat4 m = view.view_projection_matrix * world;
      // The group refers to the local matrix and the material refers to the group, so all three
      // stay in scope until the pass has run.
      const PropertyGroup<1> group({NamedValue<MaterialPropertyRef>{wvp, ref(m)}});
      const RenderMaterial<2> material(
          {NamedValue<GpuResourceBinding>{ImmutableString("cubemapTexture"),
                                          GpuResourceBinding::texture(cube->gpu_texture, cube->gpu_sampler)},
           NamedValue<GpuResourceBinding>{properties, GpuResourceBinding::property_group(group)}});
      auto drawn = shaders.skybox.run_pass(primary, in.frame_buffer, *res.cube, viewport, material, in.server,
                                           in.uniform_buffer_cache, ElementRange::full());
      if (!drawn) return std::unexpected(drawn.error());
      passes += *drawn;
    }
  }

  // Ambient and image-based light from the view's convolved environment or the active probes.
  const GpuTexture* occlusion = &res.white_dummy;
  if (!in.shadows_only && in.settings.ambient_occlusion_enabled && in.ssao != nullptr) {
    // Must run before the ambient pass, which reads the result. Without it the white texture is
    // bound in its place, so the ambient shader needs no variant.
    auto drawn = in.ssao->render(in.server, in.gbuffer, view.projection_matrix, view.view_matrix, res,
                                 in.uniform_buffer_cache);
    if (!drawn) return std::unexpected(drawn.error());
    passes += *drawn;
    occlusion = &in.ssao->result();
  }
  AmbientLightMaps maps;
  maps.prefiltered = {&res.environment_dummy, &res.environment_dummy};
  maps.irradiance = maps.prefiltered;
  if (!in.shadows_only && in.convolutions != nullptr && convolution_shaders) {
    auto updated = update_environment_convolutions(
        *in.convolutions, {in.server, in.scene, in.observer, in.bundle_storage, in.texture_cache,
                           in.uniform_buffer_cache, res, *convolution_shaders});
    if (!updated) return std::unexpected(updated.error());
    // The copied maps still point into the convolutions, so these must not be changed again before
    // the ambient pass is done.
    maps = updated->first;
    passes += updated->second;
  }
  // Set on each call that gets this far. A shadows-only call skips the update above and therefore
  // stores the dummy maps here.
  forward_probes = forward_probe_data(maps);
  // Used in pairs around a shadow draw: first with Lighting, to close the lighting work before it,
  // then with the shadow's own pass.
  const auto lap = [&](FramePass pass) {
    if (in.pass_clock != nullptr) in.pass_clock->lap(pass);
  };
  // What the shadow maps drew is charged to their passes, the rest of `passes` to the lighting.
  RenderPassStatistics shadow_passes;
  // The same amount goes into both sums. The lighting share at the end can then be found by
  // subtraction, without tracking each lighting pass apart.
  const auto shadow_drawn = [&](FramePass pass, const RenderPassStatistics& drawn) {
    passes += drawn;
    shadow_passes += drawn;
    if (in.pass_clock != nullptr) in.pass_clock->count(pass, drawn);
  };
  // A directional light's cascades drawn (when it casts shadows) and the values its light pass reads.
  const auto sun_shadow = [&](const LightSource& light, const LightSourceKind::Directional& d)
      -> std::expected<DirectionalShadowData, FrameworkError> {
    DirectionalShadowData shadow;
    shadow.shadow_bias = d.csm_options.shadow_bias;
    // The shadow renderer and these caches are optional inputs. If one is missing the light is
    // still lit, just without shadows.
    const bool can_shadow = directional_shadows && in.geometry_cache && in.shader_cache &&
                            in.uniform_memory_allocator && in.dynamic_surface_cache;
    if (in.settings.cascade_shadows.enabled && light.cast_shadows && can_shadow) {
      lap(FramePass::Lighting);
      auto drawn = directional_shadows->render(
          {in.server, in.scene.graph, light, in.observer, *in.geometry_cache, *in.shader_cache,
           in.texture_cache, res, *in.uniform_memory_allocator, *in.dynamic_surface_cache,
           glm::vec2(static_cast<f32>(in.gbuffer.width), static_cast<f32>(in.gbuffer.height)),
           in.elapsed_time, in.bundle_storage.drawn_bounds(in.scene.graph), in.walk});
      if (!drawn) return std::unexpected(drawn.error());
      shadow_drawn(FramePass::DirectionalShadow, *drawn);
      ++lighting.directional_shadow_maps;
      lap(FramePass::DirectionalShadow);
      // Read after the render call, which sets the cascades for this light. The values are copied
      // because the next directional light to cast shadows draws with the same renderer and
      // replaces them.
      for (usize i = 0; i < CsmRenderer::kCascadeCount; ++i) {
        shadow.light_view_proj_matrices[i] = directional_shadows->cascades()[i].view_projection;
        shadow.cascade_distances[i] = directional_shadows->cascades()[i].far_distance;
      }
      shadow.shadows_enabled = true;
      shadow.soft_shadows = in.settings.cascade_shadows.soft_shadows;
    }
    return shadow;
  };
  // The first directional light is lit in the ambient pass itself: both read the same G-buffer
  // texels, and a software rasteriser pays for every full-screen pass per pixel.
  const LightSource* sun = nullptr;
  // Left null in shadows-only mode. Every directional light then goes through the loop below and
  // gets its cascades drawn there, since the ambient pass that would handle the first one does not
  // run.
  if (!in.shadows_only) {
    for (const LightSource& light : in.bundle_storage.light_sources) {
      if (std::holds_alternative<LightSourceKind::Directional>(light.kind.value)) {
        // Points into the light list, and the loop below recognises this light by its address, so
        // the list must stay unchanged during the call.
        sun = &light;
        break;
      }
    }
  }
  if (!in.shadows_only) {
    // Active probes turn image-based light on even when the scene asks for a plain ambient colour.
    const bool skybox_lighting =
        maps.probes_active || in.environment_lighting_source == EnvironmentLightingSource::SkyBox;
    const glm::vec4 ambient = linear_light_color(in.ambient_color);
    const f32 brightness = in.scene.rendering_options.get().environment_lighting_brightness;
    const f32 blend = maps.blend;
    // Mixed in at a blend of 0, the second probe changes nothing.
    const bool first_probe = blend == 0.0f;
    log_parallax_change(maps);
    // Both arms of the choices below are existing objects of one type, so box0 and box1 bind to
    // them without a temporary. The addresses taken from them stay valid as long as `maps` and
    // `none` do.
    const ProbeParallaxBox none;
    const ProbeParallaxBox& box0 = maps.parallax[0] ? *maps.parallax[0] : none;
    const ProbeParallaxBox& box1 = maps.parallax[1] ? *maps.parallax[1] : none;
    const f32 parallax0 = maps.parallax[0] ? 1.0f : 0.0f;
    const f32 parallax1 = maps.parallax[1] ? 1.0f : 0.0f;
    // The properties of the ambient passes: the ambient colour's five first, then the sky box's and
    // the probes' (a group finds its values by name, in any order).
    const std::array<NamedValue<MaterialPropertyRef>, 15> ambient_properties{{
        {wvp, ref(frame_matrix)},
        {ImmutableString("ambientColor"), ref(ambient)},
        {ImmutableString("cameraPosition"), ref(view.translation)},
        {ImmutableString("invViewProj"), ref(inv_view_proj)},
        {ImmutableString("environmentLightingBrightness"), ref(brightness)},
        {ImmutableString("skyboxLighting"), ref(skybox_lighting)},
        {ImmutableString("probeBlend"), ref(blend)},
        {ImmutableString("probeBoxMin0"), ref(box0.min)},
        {ImmutableString("probeBoxMax0"), ref(box0.max)},
        {ImmutableString("probeBoxCenter0"), ref(box0.center)},
        {ImmutableString("probeParallaxEnabled0"), ref(parallax0)},
        {ImmutableString("probeBoxMin1"), ref(box1.min)},
        {ImmutableString("probeBoxMax1"), ref(box1.max)},
        {ImmutableString("probeBoxCenter1"), ref(box1.center)},
        {ImmutableString("probeParallaxEnabled1"), ref(parallax1)},
    }};
    const auto t = [](std::string_view name, const GpuTexture& tex, const GpuSampler& s) {
      return NamedValue<GpuResourceBinding>{ImmutableString(name), GpuResourceBinding::texture(tex, s)};
    };
    // The G-buffer and the BRDF table; the passes lighting the sun fetch normals and materials by
    // texel, the others sample them.
    const auto gbuffer = [&](const GpuSampler& surface_sampler) {
      return std::array<NamedValue<GpuResourceBinding>, 7>{
          t("diffuseTexture", in.gbuffer.diffuse_texture(), res.nearest_clamp_sampler),
          // Without ambient occlusion the 1 x 1 white stand-in reads 1 through either filter; the
          // nearest reads one texel where the linear filter reads four.
          t("aoSampler", *occlusion, occlusion == &res.white_dummy ? res.nearest_clamp_sampler : res.linear_clamp_sampler),
          t("bakedLightingTexture", in.gbuffer.ambient_texture(), res.nearest_clamp_sampler),
          t("depthTexture", in.gbuffer.depth_texture(), res.nearest_clamp_sampler),
          t("normalTexture", in.gbuffer.normal_texture(), surface_sampler),
          t("materialTexture", in.gbuffer.material_texture(), surface_sampler),
          t("brdfLUT", res.brdf_lut, res.linear_clamp_sampler),
      };
    };
    // The specular maps are filtered across mip levels and the irradiance maps within a single
    // one. Both slots are bound even when the chosen shader is the one for the first probe.
    const auto probe_maps = [&] {
      return std::array<NamedValue<GpuResourceBinding>, 4>{
          t("prefilteredSpecularMap0", *maps.prefiltered[0], res.linear_mipmap_linear_clamp_sampler),
          t("prefilteredSpecularMap1", *maps.prefiltered[1], res.linear_mipmap_linear_clamp_sampler),
          t("irradianceMap0", *maps.irradiance[0], res.linear_clamp_sampler),
          t("irradianceMap1", *maps.irradiance[1], res.linear_clamp_sampler),
      };
    };
    // Keeps a reference to the group, so the group must be a local of the caller that outlives the
    // pass.
    const auto group_binding = [&](const auto& group) {
      return std::array<NamedValue<GpuResourceBinding>, 1>{
          NamedValue<GpuResourceBinding>{properties, GpuResourceBinding::property_group(group)}};
    };
    // Draws the full-screen quad with the given shader and adds its statistics. The material is a
    // template parameter because the variants bind different numbers of resources.
    const auto run = [&](const RenderPassContainer& shader,
                         const auto& material) -> std::expected<void, FrameworkError> {
      auto drawn = shader.run_pass(primary, in.frame_buffer, *res.quad, viewport, material, in.server,
                                   in.uniform_buffer_cache, ElementRange::full());
      if (!drawn) return std::unexpected(drawn.error());
      passes += *drawn;
      return {};
    };
    std::expected<void, FrameworkError> ran;
    if (sun != nullptr) {
      const auto& d = std::get<LightSourceKind::Directional>(sun->kind.value);
      // The cascades have to be drawn before the ambient pass, as that pass reads them.
      auto shadow = sun_shadow(*sun, d);
      if (!shadow) return std::unexpected(shadow.error());
      // A later directional light in the loop overwrites this, so after the call it describes the
      // last one that was lit.
      directional_shadow_data = *shadow;
      ++lighting.directional_lights;
      const glm::vec4 sun_color = linear_light_color(sun->color);
      // A light shines along its up vector. Normalizing a zero vector would give NaN, so it is
      // replaced by straight up.
      const glm::vec3 sun_direction =
          glm::length(sun->up_vector) > 0.0f ? glm::normalize(sun->up_vector) : glm::vec3(0, 1, 0);
      // The spans below only refer to these arrays, so they are kept as locals until the pass has
      // run.
      const std::array<glm::mat4, 3> matrices = shadow->light_view_proj_matrices;
      const std::array<f32, 3> distances = shadow->cascade_distances;
      const std::array<NamedValue<MaterialPropertyRef>, 9> sun_properties{{
          {ImmutableString("viewMatrix"), ref(view.view_matrix)},
          {ImmutableString("lightViewProjMatrices"), MaterialPropertyRef{std::span<const glm::mat4>(matrices)}},
          {ImmutableString("lightColor"), ref(sun_color)},
          {ImmutableString("lightDirection"), ref(sun_direction)},
          {ImmutableString("lightIntensity"), ref(sun->intensity)},
          {ImmutableString("shadowsEnabled"), ref(shadow->shadows_enabled)},
          {ImmutableString("shadowBias"), ref(shadow->shadow_bias)},
          {ImmutableString("softShadows"), ref(shadow->soft_shadows)},
          {ImmutableString("cascadeDistances"), MaterialPropertyRef{std::span<const f32>(distances)}},
      }};
      const PropertyGroup<24> group(join(ambient_properties, sun_properties));
      // Without shadows the shader reads no cascade.
      const GpuTexture& cascades = shadow->shadows_enabled ? directional_shadows->cascade_layers() : res.white_dummy;
      // The resource counts must match the material types: 7 G-buffer bindings, 1 for the cascades
      // and 1 for the group make 9, and the 4 probe maps bring it to 13.
      const auto lit = join(join(gbuffer(res.nearest_clamp_sampler),
                                 std::array<NamedValue<GpuResourceBinding>, 1>{
                                     t("shadowCascades", cascades, res.nearest_clamp_sampler)}),
                            group_binding(group));
      // Without sky box or probes the cube maps are not read.
      ran = skybox_lighting ? run(first_probe ? shaders.ambient_first_probe_sun_light : shaders.ambient_sun_light,
                                  RenderMaterial<13>(join(lit, probe_maps())))
                            : run(shaders.ambient_color_sun_light, RenderMaterial<9>(lit));
    } else if (!skybox_lighting) {
      // Takes the leading five entries by position, so the order of the array above matters here.
      // An entry placed before the brightness would push a needed value out of the group.
      const PropertyGroup<5> group(first<5>(ambient_properties));
      ran = run(shaders.ambient_color_light,
                RenderMaterial<8>(join(gbuffer(res.linear_clamp_sampler), group_binding(group))));
    } else {
      const PropertyGroup<15> group(ambient_properties);
      // Here the 7 G-buffer bindings, 4 probe maps and 1 group make 12. No shadow texture is
      // bound, since no directional light is merged in.
      ran = run(first_probe ? shaders.ambient_first_probe_light : shaders.ambient_light,
                RenderMaterial<12>(
                    join(join(gbuffer(res.linear_clamp_sampler), probe_maps()), group_binding(group))));
    }
    if (!ran) return std::unexpected(ran.error());
  }

  // Light sources, each a full-screen pass; directional lights draw their cascades first. Spot and
  // point lights are lit unshadowed.
  const Frustum frustum = frustum_or_default(view.view_projection_matrix);
  const auto gbuffer_binding = [&](std::string_view name, const GpuTexture& tex) {
    return NamedValue<GpuResourceBinding>{ImmutableString(name),
                                          GpuResourceBinding::texture(tex, res.nearest_clamp_sampler)};
  };
  // Point and spot passes shade only the rectangle their range can reach and, where their volume
  // was marked, only the pixels whose surface lies inside it (with the marks of earlier lights,
  // which this light's attenuation leaves unlit): elsewhere the light adds nothing, and a
  // software rasteriser skips the shader for a block of pixels the stencil test rejects.
  std::optional<ScissorBox> box;
  // Declared outside the loop because `confine` returns a pointer to it. The next call overwrites
  // it, so the pointer is good for the one pass that follows.
  DrawParameters confined_params;
  bool marked = false;
  // Builds draw parameters that limit a light pass to a pixel rectangle, to marked stencil pixels
  // or to both. Null means that neither limit applies. It reads `marked`, so it has to run after
  // the light's volume was handled.
  const auto confine = [&](const RenderPassContainer& shader, const LightSource& light,
                           f32 reach) -> const DrawParameters* {
    const RenderPassData* pass = shader.find_pass(primary);
    if (pass == nullptr) return nullptr;
    box = light_screen_box(view.view_projection_matrix, light.position, reach, viewport);
    // A volume cut by the far plane loses back faces, and with them the marks of surfaces in it
    // (the marker lies within the length of its scale of the light).
    const f32 depth = -(view.view_matrix * glm::vec4(light.position, 1.0f)).z;
    // The view looks along negative z, so the negated value grows with distance. With the far
    // plane at 100, a light at depth 95 with a marker length of 8 reaches 103: its marks are not
    // used and at most the rectangle limits it.
    const bool tested = marked && depth + glm::length(light_marker_scale(light)) < view.z_far;
    if (!box && !tested) return nullptr;
    // Starts from the shader's own parameters, so its blending and depth test are kept and just
    // the scissor and stencil settings change.
    confined_params = pass->draw_parameters;
    confined_params.scissor_box = box;
    if (tested) {
      // Tested, not written: a software rasteriser then tests before the shader, which discards.
      confined_params.stencil_test = StencilFunc{CompareFunc::NotEqual, 0, 0xFFFF'FFFFu};
      confined_params.stencil_op = StencilOp{StencilAction::Keep, StencilAction::Keep, StencilAction::Keep, 0u};
    }
    return &confined_params;
  };
  for (const LightSource& light : in.bundle_storage.light_sources) {
    // Reset for each light; otherwise a light without a marked volume would be tested against the
    // marks of the one before.
    marked = false;
    const glm::vec4 color = linear_light_color(light.color);
    const glm::vec3 direction =
        glm::length(light.up_vector) > 0.0f ? glm::normalize(light.up_vector) : glm::vec3(0, 1, 0);
    // Point and spot lights: culled by their range, their volume marked in the stencil, hidden
    // ones (as the observer's cell knows them) left with their volumetric light only.
    const LightVolumeInputs volume_inputs{
        in.server, in.scene.graph, in.observer, in.gbuffer, in.frame_buffer, res, in.uniform_buffer_cache};
    // Called on the paths where a light was lit or found hidden. Lights outside the frustum and
    // shadows-only calls leave the iteration before it.
    const auto volumetric = [&]() -> std::expected<void, FrameworkError> {
      if (!light_volumes || !in.settings.light_scatter_enabled) return {};
      auto drawn = light_volumes->render_volumetric(volume_inputs, light);
      if (!drawn) return std::unexpected(drawn.error());
      passes += *drawn;
      return {};
    };
    // The surface light of this one was already added by the ambient pass; lighting it again would
    // count it twice. Its volumetric part is still due.
    if (&light == sun) {
      if (auto drawn = volumetric(); !drawn) return std::unexpected(drawn.error());
      continue;
    }
    if (light_volumes && !std::holds_alternative<LightSourceKind::Directional>(light.kind.value)) {
      // Also applies in shadows-only mode, so a point or spot light outside the view costs no
      // shadow map. Directional lights have no position to test and are exempt.
      if (!light_sphere_in_frustum(frustum, light.position, light_range(light))) continue;
    }
    if (light_volumes && !in.shadows_only &&
        !std::holds_alternative<LightSourceKind::Directional>(light.kind.value)) {
      // Runs before the shadow maps are drawn, so a light found hidden costs neither a map nor a
      // surface pass.
      auto lit = light_volumes->mark_and_test(volume_inputs, light, in.visibility_cache,
                                              in.settings.light_occlusion_culling_enabled, passes);
      if (!lit) return std::unexpected(lit.error());
      marked = true;
      if (!*lit) {
        if (auto drawn = volumetric(); !drawn) return std::unexpected(drawn.error());
        continue;
      }
    }
    if (const auto* d = std::get_if<LightSourceKind::Directional>(&light.kind.value)) {
      auto drawn_shadow = sun_shadow(light, *d);
      if (!drawn_shadow) return std::unexpected(drawn_shadow.error());
      const DirectionalShadowData& shadow = *drawn_shadow;
      // Placed after the cascades were drawn, which is the purpose of this mode, and before the
      // stored shadow data is touched.
      if (in.shadows_only) continue;
      directional_shadow_data = shadow;
      const std::array<glm::mat4, 3> matrices = shadow.light_view_proj_matrices;
      const std::array<f32, 3> distances = shadow.cascade_distances;
      const PropertyGroup<12> group({
          NamedValue<MaterialPropertyRef>{wvp, ref(frame_matrix)},
          {ImmutableString("viewMatrix"), ref(view.view_matrix)},
          {ImmutableString("invViewProj"), ref(inv_view_proj)},
          {ImmutableString("lightViewProjMatrices"),
           MaterialPropertyRef{std::span<const glm::mat4>(matrices)}},
          {ImmutableString("lightColor"), ref(color)},
          {ImmutableString("lightDirection"), ref(direction)},
          {ImmutableString("cameraPosition"), ref(view.translation)},
          {ImmutableString("lightIntensity"), ref(light.intensity)},
          {ImmutableString("shadowsEnabled"), ref(shadow.shadows_enabled)},
          {ImmutableString("shadowBias"), ref(shadow.shadow_bias)},
          {ImmutableString("softShadows"), ref(shadow.soft_shadows)},
          {ImmutableString("cascadeDistances"), MaterialPropertyRef{std::span<const f32>(distances)}},
      });
      // Uses the same G-buffer textures as the point and spot materials, always read with the
      // nearest filter. Without shadows a white texture fills the cascade slot, so the number of
      // bindings stays at 6.
      const RenderMaterial<6> material({
          gbuffer_binding("depthTexture", in.gbuffer.depth_texture()),
          gbuffer_binding("colorTexture", in.gbuffer.diffuse_texture()),
          gbuffer_binding("normalTexture", in.gbuffer.normal_texture()),
          gbuffer_binding("materialTexture", in.gbuffer.material_texture()),
          gbuffer_binding("shadowCascades",
                          shadow.shadows_enabled ? directional_shadows->cascade_layers() : res.white_dummy),
          NamedValue<GpuResourceBinding>{properties, GpuResourceBinding::property_group(group)},
      });
      ++lighting.directional_lights;
      // Passes no confined parameters: a directional light has no range and can reach any surface
      // in the frame.
      auto drawn = shaders.deferred_directional_light.run_pass(primary, in.frame_buffer, *res.quad, viewport,
                                                               material, in.server, in.uniform_buffer_cache,
                                                               ElementRange::full());
      if (!drawn) return std::unexpected(drawn.error());
      passes += *drawn;
    } else if (const auto* p = std::get_if<LightSourceKind::Point>(&light.kind.value)) {
      const f32 range = point_light_range(light);
      // Tests the box around the light's range. This cull works without the light volumes, on
      // which the sphere test above depends.
      if (!frustum.is_intersects_aabb(
              AxisAlignedBoundingBox{light.position - glm::vec3(range), light.position + glm::vec3(range)}))
        continue;
      const f32 distance = glm::distance(light.position, view.translation);
      const f32 shadow_distance = in.settings.point_shadows_distance;
      // The cascade chooses both the texture drawn into and the one bound below, so one index has
      // to serve both. It is worked out even when no shadow is drawn, because the binding needs
      // it.
      const usize cascade = shadow_cascade_index(distance, shadow_distance, range);
      const f32 alpha = shadow_alpha(distance, shadow_distance, in.settings.point_shadows_fade_range);
      bool shadows_enabled = false;
      const bool can_shadow = point_shadows && in.geometry_cache && in.shader_cache &&
                              in.uniform_memory_allocator && in.dynamic_surface_cache;
      // The distance limit is inclusive: with a limit of 15, a light exactly 15 away still casts
      // shadows. Beyond it the light is lit without them.
      if (in.settings.point_shadows_enabled && light.cast_shadows && distance <= shadow_distance &&
          can_shadow) {
        lap(FramePass::Lighting);
        // Draws into the texture of this cascade, which other point lights may use too. The light
        // pass below must therefore run before the next light draws its map.
        auto drawn = point_shadows->render({in.server, in.scene.graph, in.observer.render_mask,
                                            in.elapsed_time, *in.geometry_cache, *in.shader_cache,
                                            in.texture_cache, res, *in.uniform_memory_allocator,
                                            *in.dynamic_surface_cache, cascade, light.position, range, p->shadow_bias,
                                            in.walk});
        if (!drawn) return std::unexpected(drawn.error());
        shadow_drawn(FramePass::PointShadow, *drawn);
        ++lighting.point_shadow_maps;
        lap(FramePass::PointShadow);
        // When this stays false, the bound texture may still hold the map of another light. The
        // flag tells the shader whether the map belongs to this one.
        shadows_enabled = true;
      }
      if (in.shadows_only) continue;
      const bool soft = in.settings.point_soft_shadows;
      const PropertyGroup<11> group({
          NamedValue<MaterialPropertyRef>{wvp, ref(frame_matrix)},
          {ImmutableString("invViewProj"), ref(inv_view_proj)},
          {ImmutableString("lightColor"), ref(color)},
          {ImmutableString("lightPos"), ref(light.position)},
          {ImmutableString("cameraPosition"), ref(view.translation)},
          {ImmutableString("lightRadius"), ref(range)},
          {ImmutableString("shadowBias"), ref(p->shadow_bias)},
          {ImmutableString("lightIntensity"), ref(light.intensity)},
          {ImmutableString("shadowAlpha"), ref(alpha)},
          {ImmutableString("softShadows"), ref(soft)},
          {ImmutableString("shadowsEnabled"), ref(shadows_enabled)},
      });
      // The shadow slot takes the environment dummy when there is no point shadow renderer, the
      // same texture that stands in for the cube maps, whereas the spot light uses the white one.
      const RenderMaterial<6> material({
          gbuffer_binding("depthTexture", in.gbuffer.depth_texture()),
          gbuffer_binding("colorTexture", in.gbuffer.diffuse_texture()),
          gbuffer_binding("normalTexture", in.gbuffer.normal_texture()),
          gbuffer_binding("materialTexture", in.gbuffer.material_texture()),
          gbuffer_binding("pointShadowTexture",
                          point_shadows ? point_shadows->cascade_texture(cascade) : res.environment_dummy),
          NamedValue<GpuResourceBinding>{properties, GpuResourceBinding::property_group(group)},
      });
      ++lighting.point_lights;
      // The reach is the range also given to the shader as its radius, so the rectangle encloses
      // the whole lit volume.
      const DrawParameters* confined = confine(shaders.deferred_point_light, light, range);
      auto drawn = shaders.deferred_point_light.run_pass(primary, in.frame_buffer, *res.quad, viewport,
                                                         material, in.server, in.uniform_buffer_cache,
                                                         ElementRange::full(), confined);
      if (!drawn) return std::unexpected(drawn.error());
      passes += *drawn;
    } else if (const auto* s = std::get_if<LightSourceKind::Spot>(&light.kind.value)) {
      // Half angles in radians, turned into cosines. A smaller angle gives a larger cosine: a
      // hotspot of 40 degrees gives about 0.94 and a full cone of 60 degrees about 0.87, so the
      // hotspot value is the larger one.
      const f32 hotspot = std::cos(s->hotspot_cone_angle * 0.5f);
      const f32 cone = std::cos(s->full_cone_angle * 0.5f);
      const glm::vec3 spot_direction = direction;
      const f32 distance = glm::distance(light.position, view.translation);
      const f32 shadow_distance = in.settings.spot_shadows_distance;
      const usize cascade = shadow_cascade_index(distance, shadow_distance, s->distance);
      const f32 alpha = shadow_alpha(distance, shadow_distance, in.settings.spot_shadows_fade_range);
      // The cookie is projected with the light's own view even when no shadow map is drawn.
      const auto spot_view = spot_light_view(light.position, light.up_vector, light.look_vector,
                                             s->full_cone_angle, s->distance);
      // The view may be absent. The identity then fills the property, and the condition below
      // draws no shadow map.
      const glm::mat4 light_view_projection =
          spot_view ? spot_view->projection * spot_view->view : glm::mat4(1.0f);
      bool shadows_enabled = false;
      const bool can_shadow = spot_shadows && in.geometry_cache && in.shader_cache &&
                              in.uniform_memory_allocator && in.dynamic_surface_cache;
      // Differs from the point light in needing the spot view as well, because the map is drawn
      // with it. The distance limit is inclusive here too.
      if (in.settings.spot_shadows_enabled && light.cast_shadows && shadow_distance >= distance &&
          can_shadow && spot_view) {
        lap(FramePass::Lighting);
        auto drawn =
            spot_shadows->render({in.server, in.scene.graph, in.observer.render_mask, in.elapsed_time,
                                  *in.geometry_cache, *in.shader_cache, in.texture_cache, res,
                                  *in.uniform_memory_allocator, *in.dynamic_surface_cache, in.walk},
                                 *spot_view, light.position, s->distance, cascade);
        if (!drawn) return std::unexpected(drawn.error());
        shadow_drawn(FramePass::SpotShadow, *drawn);
        ++lighting.spot_shadow_maps;
        lap(FramePass::SpotShadow);
        shadows_enabled = true;
      }
      if (in.shadows_only) continue;
      // The size of one texel in texture coordinates: a side of 1024 gives about 0.00098. The side
      // depends on the cascade, so this must use the same index as the bound texture. Without a
      // shadow renderer a base size of 1 is used.
      const f32 inverse_side =
          1.0f / static_cast<f32>(shadow_cascade_side(spot_shadows ? spot_shadows->size() : 1, cascade));
      const bool soft = in.settings.spot_soft_shadows;
      // Null both for a light without a cookie and for one whose texture the cache does not
      // return. In either case the flag below is false and the white texture is bound.
      const TextureRenderData* cookie =
          s->cookie_texture ? in.texture_cache.get(in.server, *s->cookie_texture) : nullptr;
      const bool cookie_enabled = cookie != nullptr;
      const PropertyGroup<17> group({
          NamedValue<MaterialPropertyRef>{wvp, ref(frame_matrix)},
          {ImmutableString("lightViewProjMatrix"), ref(light_view_projection)},
          {ImmutableString("invViewProj"), ref(inv_view_proj)},
          {ImmutableString("lightPos"), ref(light.position)},
          {ImmutableString("lightColor"), ref(color)},
          {ImmutableString("cameraPosition"), ref(view.translation)},
          {ImmutableString("lightDirection"), ref(spot_direction)},
          {ImmutableString("lightRadius"), ref(s->distance)},
          {ImmutableString("halfHotspotConeAngleCos"), ref(hotspot)},
          {ImmutableString("halfConeAngleCos"), ref(cone)},
          {ImmutableString("shadowMapInvSize"), ref(inverse_side)},
          {ImmutableString("shadowBias"), ref(s->shadow_bias)},
          {ImmutableString("lightIntensity"), ref(light.intensity)},
          {ImmutableString("shadowAlpha"), ref(alpha)},
          {ImmutableString("cookieEnabled"), ref(cookie_enabled)},
          {ImmutableString("shadowsEnabled"), ref(shadows_enabled)},
          {ImmutableString("softShadows"), ref(soft)},
      });
      // All seven slots are filled whatever is switched off; the flags in the group tell the
      // shader which textures count.
      const RenderMaterial<7> material({
          gbuffer_binding("depthTexture", in.gbuffer.depth_texture()),
          gbuffer_binding("colorTexture", in.gbuffer.diffuse_texture()),
          gbuffer_binding("normalTexture", in.gbuffer.normal_texture()),
          gbuffer_binding("materialTexture", in.gbuffer.material_texture()),
          gbuffer_binding("spotShadowTexture",
                          spot_shadows ? spot_shadows->cascade_texture(cascade) : res.white_dummy),
          cookie ? NamedValue<GpuResourceBinding>{ImmutableString("cookieTexture"),
                                                  GpuResourceBinding::texture(cookie->gpu_texture,
                                                                              cookie->gpu_sampler)}
                 : NamedValue<GpuResourceBinding>{ImmutableString("cookieTexture"),
                                                  GpuResourceBinding::texture(res.white_dummy,
                                                                              res.linear_wrap_sampler)},
          NamedValue<GpuResourceBinding>{properties, GpuResourceBinding::property_group(group)},
      });
      ++lighting.spot_lights;
      // The rectangle is that of the full sphere around the light, not of the cone, so it is
      // larger than needed but leaves out no lit pixel.
      const DrawParameters* confined = confine(shaders.deferred_spot_light, light, s->distance);
      auto drawn = shaders.deferred_spot_light.run_pass(primary, in.frame_buffer, *res.quad, viewport,
                                                        material, in.server, in.uniform_buffer_cache,
                                                        ElementRange::full(), confined);
      if (!drawn) return std::unexpected(drawn.error());
      passes += *drawn;
    }
    // The common end for lights that had their surface pass. The early exits above call it
    // themselves where it is due.
    if (auto drawn = volumetric(); !drawn) return std::unexpected(drawn.error());
  }
  // The shadow passes were already counted when they were drawn, so the rest belongs to the
  // lighting. With 40 draw calls in all and 25 of them for shadow maps, 15 are reported here. Each
  // shadow amount was also added to the total, so the difference does not fall below zero.
  if (in.pass_clock != nullptr) {
    in.pass_clock->count(FramePass::Lighting,
                         {checked_sub(passes.draw_calls, shadow_passes.draw_calls),
                          checked_sub(passes.triangles, shadow_passes.triangles)});
  }
  // The returned pass statistics still include the shadow maps; the split above concerns the pass
  // clock alone.
  return std::pair{lighting, passes};
}

}  // namespace torvu
