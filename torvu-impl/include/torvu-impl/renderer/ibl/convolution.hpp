#pragma once

// Environment-map convolution for image-based light: an irradiance cube (the cosine-weighted
// light around each normal, 32 x 32 a face) and a prefiltered specular cube (one mip level per
// roughness step), each rendered face by face on the GPU from a source cube map.
//
//   auto shaders = ConvolutionShaders::create(server).value();
//   auto specular = EnvironmentMapSpecularConvolution::create(server, 256).value();
//   specular.render(server, sky_cube, uniform_buffer_cache, resources, shaders);
//   // then sample specular.cube_map() at level roughness * mip_count
#include <expected>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "torvu-core/uuid.hpp"
#include "torvu-graphics/server.hpp"
#include "torvu-impl/renderer/cache/shader_cache.hpp"

namespace torvu {

struct RendererResources;
class UniformBufferCache;

// "IrradianceShader" and "ReflectionCubeMapPrefilter", one "Primary" pass each.
struct ConvolutionShaders {
  RenderPassContainer irradiance;
  RenderPassContainer reflection_cube_map_prefilter;

  static std::expected<ConvolutionShaders, FrameworkError> create(GraphicsServer& server);
};

// The texts of the two shaders, in the shader definition format.
const std::vector<std::string>& convolution_shader_texts();

// Levels of a specular cube of face side `size`: floor(log2(size)) + 1 (1 gives 1, 0 gives 0).
usize specular_mip_count(usize size);
// The roughness level `level` of `mip_count` stands for: level / (mip_count - 1), and 0 for the
// single level of a 1 x 1 source, so that it is a mirror rather than a division of 0 by 0.
f32 specular_level_roughness(usize level, usize mip_count);
// A specular cube no larger than this, whatever the size of the source it filters.
inline constexpr usize kMaxSpecularConvolutionSize = 2048;

// The view-projection of face `face` (the OpenGL cube-map face table), looking out of the origin
// through 90 degrees from 0.0125 to 32.
glm::mat4 convolution_face_view_projection(CubeMapFace face);

class EnvironmentMapIrradianceConvolution {
 public:
  static constexpr usize kSize = 32;

  // An RGB8 cube "EnvironmentMapIrradianceConvolution" of 32 x 32 faces, one level.
  static std::expected<EnvironmentMapIrradianceConvolution, FrameworkError> create(GraphicsServer& server);

  // Overwrites every face from `source` (a cube map): six draws.
  std::expected<RenderPassStatistics, FrameworkError> render(GraphicsServer& server, const GpuTexture& source,
                                                             UniformBufferCache& uniform_buffer_cache,
                                                             const RendererResources& resources,
                                                             const ConvolutionShaders& shaders);
  const GpuTexture& cube_map() const { return frame_buffer_->color_attachments().at(0).texture; }
  usize size() const { return kSize; }

 private:
  GpuFrameBuffer frame_buffer_;
};

class EnvironmentMapSpecularConvolution {
 public:
  // An RGB8 cube "EnvironmentMapSpecularConvolution" of face side `size` (at most
  // kMaxSpecularConvolutionSize) with its full mip chain.
  static std::expected<EnvironmentMapSpecularConvolution, FrameworkError> create(GraphicsServer& server,
                                                                                 usize size);

  // Overwrites every face of every level from `source`: 6 draws a level, roughness rising with
  // the level.
  std::expected<RenderPassStatistics, FrameworkError> render(GraphicsServer& server, const GpuTexture& source,
                                                             UniformBufferCache& uniform_buffer_cache,
                                                             const RendererResources& resources,
                                                             const ConvolutionShaders& shaders);
  const GpuTexture& cube_map() const { return frame_buffer_->color_attachments().at(0).texture; }
  usize size() const { return size_; }
  usize mip_count() const { return mip_count_; }

 private:
  GpuFrameBuffer frame_buffer_;
  usize size_ = 0;
  usize mip_count_ = 0;
};

// The pair kept for one image-based-light probe, and the identity of the probe texture they
// were made from.
struct HdriProbeConvolution {
  EnvironmentMapSpecularConvolution specular;
  EnvironmentMapIrradianceConvolution irradiance;
  Uuid source_key;
};

}  // namespace torvu
