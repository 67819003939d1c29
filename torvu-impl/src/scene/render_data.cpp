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
    it->second.matched = 0;
    it->second.rewriting = false;
    return it->second.surface;
  }
  auto vertices = VertexBuffer::new_with_layout(layout, 0, {});
  if (!vertices) panic("invalid vertex layout of a dynamic surface");
  vertices->data.reserve(4096);
  TriangleBuffer triangles;
  triangles.triangles.reserve(12288);
  SurfaceResource surface = SurfaceResource::new_embedded(SurfaceData(std::move(*vertices), std::move(triangles)));
  surfaces_.emplace(key, Entry{surface, true, {}, 0, false});
  return surface;
}

namespace render_data_cpp {

SurfaceData* loaded_surface(ResourceState& state) {
  ResourceState::Ok* loaded = state.as_ok();
  return loaded == nullptr ? nullptr : &static_cast<SurfaceData&>(loaded->data.get());
}

// Cuts `data` back to what its first `parts` parts wrote.
template <class Part>
void keep_parts(SurfaceData& data, std::span<const Part> parts) {
  const u32 vertices = parts.empty() ? 0 : parts.back().vertices;
  const usize triangles = parts.empty() ? 0 : parts.back().triangles;
  VertexBuffer& v = data.vertex_buffer;
  if (v.vertex_count != vertices) {
    v.data.bytes.resize(usize(vertices) * v.vertex_size);
    v.vertex_count = vertices;
    ++v.modifications_counter;
  }
  TriangleBuffer& t = data.geometry_buffer;
  if (t.triangles.size() != triangles) {
    t.triangles.resize(triangles);
    ++t.modifications_counter;
  }
}

}  // namespace render_data_cpp

void DynamicSurfaceCache::fill(u64 key, const std::optional<Source>& source, const Fill& fill) {
  auto it = surfaces_.find(key);
  if (it == surfaces_.end()) return;
  Entry& e = it->second;
  if (!e.rewriting && source && e.matched < e.parts.size()) {
    const std::optional<Source>& kept = e.parts[e.matched].source;
    if (kept && kept->surface == source->surface && kept->signature == source->signature) {
      ++e.matched;
      return;
    }
  }
  auto guard = e.surface.untyped.lock();
  SurfaceData* data = render_data_cpp::loaded_surface(guard->state);
  if (data == nullptr) return;
  if (!e.rewriting) {
    e.parts.resize(e.matched);
    render_data_cpp::keep_parts(*data, std::span<const Part>(e.parts));
    e.rewriting = true;
  }
  fill(data->vertex_buffer, data->geometry_buffer);
  e.parts.push_back({source, data->vertex_buffer.vertex_count, data->geometry_buffer.triangles.size()});
}

void DynamicSurfaceCache::settle(u64 key) {
  auto it = surfaces_.find(key);
  if (it == surfaces_.end()) return;
  Entry& e = it->second;
  if (e.rewriting || e.matched == e.parts.size()) return;
  e.parts.resize(e.matched);
  auto guard = e.surface.untyped.lock();
  if (SurfaceData* data = render_data_cpp::loaded_surface(guard->state))
    render_data_cpp::keep_parts(*data, std::span<const Part>(e.parts));
}

void DynamicSurfaceCache::clear() {
  collections_ = 0;
  for (auto& [key, entry] : surfaces_) entry.used = false;
}

void DynamicSurfaceCache::drop_unused() { std::erase_if(surfaces_, [](const auto& kv) { return !kv.second.used; }); }

}  // namespace torvu
