#include "torvu-impl/scene/render_data.hpp"

#include "torvu-core/panic.hpp"

namespace torvu {

bool is_shadow_pass(std::string_view name) {
  return name == kDirectionalShadowPassName || name == kSpotShadowPassName || name == kPointShadowPassName;
}

Frustum frustum_or_default(const glm::mat4& view_projection) {
  if (auto f = Frustum::from_view_projection_matrix(view_projection)) return *f;
  return Frustum();
}

SurfaceResource DynamicSurfaceCache::get_or_create(u64 key, std::span<const VertexAttributeDescriptor> layout) {
  if (auto it = surfaces_.find(key); it != surfaces_.end()) {
    it->second.used = true;
    return it->second.surface;
  }
  auto vertices = VertexBuffer::new_with_layout(layout, 0, {});
  if (!vertices) panic("invalid vertex layout of a dynamic surface");
  vertices->data.reserve(4096);
  TriangleBuffer triangles;
  triangles.triangles.reserve(12288);
  SurfaceResource surface = SurfaceResource::new_embedded(SurfaceData(std::move(*vertices), std::move(triangles)));
  surfaces_.emplace(key, Entry{surface, true});
  return surface;
}

void DynamicSurfaceCache::clear() {
  collections_ = 0;
  for (auto& [key, entry] : surfaces_) {
    entry.used = false;
    auto guard = entry.surface.untyped.lock();
    ResourceState::Ok* loaded = guard->state.as_ok();
    if (loaded == nullptr) continue;
    auto& data = static_cast<SurfaceData&>(loaded->data.get());
    data.vertex_buffer.data.clear();
    data.vertex_buffer.vertex_count = 0;
    ++data.vertex_buffer.modifications_counter;
    data.geometry_buffer.triangles.clear();
    ++data.geometry_buffer.modifications_counter;
  }
}

void DynamicSurfaceCache::drop_unused() { std::erase_if(surfaces_, [](const auto& kv) { return !kv.second.used; }); }

}  // namespace torvu
