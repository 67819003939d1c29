#pragma once

// The loaded texture behind a locked resource header, or null (pending, failed, other data).
#include "torvu-resource/resource_header.hpp"
#include "torvu-texture/texture.hpp"

namespace torvu::terrain_detail {

inline Texture* texture_of(ResourceHeader& header) {
  ResourceState::Ok* loaded = header.state.as_ok();
  if (loaded == nullptr || loaded->data.get().reflect().type_id() != TypeId::of<Texture>()) return nullptr;
  return &static_cast<Texture&>(loaded->data.get());
}

// Heights of a loaded 4-byte-pixel rectangle texture of at least 2 x 2, as floats in place.
inline std::span<f32> heights_of(Texture& texture) {
  const auto [w, h] = texture.rectangle_size();
  if (w < 2 || h < 2 || pixel_size(texture.pixel_kind) != 4 || is_block_compressed(texture.pixel_kind))
    return {};
  const usize count = static_cast<usize>(w) * h;
  if (texture.bytes.size() < count * 4) return {};
  return std::span<f32>(reinterpret_cast<f32*>(texture.bytes.data()), count);
}

}  // namespace torvu::terrain_detail
