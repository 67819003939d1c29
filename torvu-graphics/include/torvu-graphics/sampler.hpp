#pragma once

// Samplers: filtering, wrapping and level-of-detail settings, bound next to textures at draw time.
#include <memory>

#include "torvu-core/types.hpp"
#include "torvu-resource/options/texture_import_options.hpp"

namespace torvu {

struct GpuSamplerDescriptor {
  TextureMinificationFilter min_filter = TextureMinificationFilter::Nearest;
  TextureMagnificationFilter mag_filter = TextureMagnificationFilter::Nearest;
  TextureWrapMode s_wrap_mode = TextureWrapMode::ClampToEdge;
  TextureWrapMode t_wrap_mode = TextureWrapMode::ClampToEdge;
  TextureWrapMode r_wrap_mode = TextureWrapMode::ClampToEdge;
  f32 anisotropy = 1.0f;  // clamped to 1 ..= 16 when applied
  f32 min_lod = -1000.0f;
  f32 max_lod = 1000.0f;
  f32 lod_bias = 0.0f;
};

class GpuSamplerTrait {
 public:
  virtual ~GpuSamplerTrait() = default;
};
using GpuSampler = std::shared_ptr<GpuSamplerTrait>;

}  // namespace torvu
