#pragma once

// What every pass of the renderer shares and nothing changes after start-up: placeholder
// textures, the BRDF table, the bone-matrix stub, samplers, the unit quad and cube, and the
// renderer's own shaders.
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "torvu-graphics/server.hpp"
#include "torvu-impl/renderer/cache/shader_cache.hpp"

namespace torvu {

// The renderer's built-in shaders, one "Primary" pass each, and the widget shader.
struct ShadersContainer {
  RenderPassContainer deferred_spot_light;
  RenderPassContainer deferred_point_light;
  RenderPassContainer deferred_directional_light;
  RenderPassContainer ambient_light;
  RenderPassContainer debug;
  RenderPassContainer fxaa;
  RenderPassContainer blit;
  RenderPassContainer hdr_map;
  RenderPassContainer skybox;
  RenderPassContainer ssao;
  RenderPassContainer blur;
  // The ambient pass when neither a sky box nor a probe lights the view.
  RenderPassContainer ambient_color_light;
  // FXAA whose viewport covers its whole source texture.
  RenderPassContainer fxaa_whole_target;
  // The ambient pass and the first directional light's in one, over surface pixels only: with the
  // sky box or probes, and with the ambient colour alone.
  RenderPassContainer ambient_sun_light;
  RenderPassContainer ambient_color_sun_light;
  // The probe passes above for a probe blend of 0, which read the first probe's maps alone.
  RenderPassContainer ambient_first_probe_light;
  RenderPassContainer ambient_first_probe_sun_light;
  // The standard widget shader: its "Clip" pass draws the stencil masks of the UI.
  RenderPassContainer widget;

  static std::expected<ShadersContainer, FrameworkError> create(GraphicsServer& server);
};

// The texts of the built-in shaders, in the shader definition format, by shader name.
std::span<const std::string> built_in_renderer_shader_texts();

// The split-sum GGX table: 256 x 256 texels of two binary16 values (scale, bias), row j for
// roughness (j + 0.5) / 256, column i for NdotV (i + 0.5) / 256. Computed once.
const std::vector<u8>& brdf_lut_bytes();
// One texel of the table as floats, for checks.
std::pair<f32, f32> brdf_lut_at(usize column, usize row);

struct RendererResources {
  GpuTexture white_dummy;
  GpuTexture black_dummy;
  GpuTexture environment_dummy;
  GpuTexture brdf_lut;
  GpuTexture normal_dummy;
  GpuTexture metallic_dummy;
  GpuTexture volume_dummy;
  GpuBuffer bone_matrices_stub_buffer;
  GpuSampler linear_clamp_sampler;
  GpuSampler linear_mipmap_linear_clamp_sampler;
  GpuSampler linear_wrap_sampler;
  GpuSampler nearest_clamp_sampler;
  GpuSampler nearest_wrap_sampler;
  GpuGeometryBuffer quad;
  GpuGeometryBuffer cube;
  ShadersContainer shaders;

  static std::expected<RendererResources, FrameworkError> create(GraphicsServer& server);
};

}  // namespace torvu
