#include "torvu-impl/scene/render_data.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "torvu-core/panic.hpp"
#include "torvu-core/pool_jobs.hpp"
#include "torvu-impl/scene/mesh/batch.hpp"

namespace torvu {

bool is_shadow_pass(std::string_view name) {
  return name == kDirectionalShadowPassName || name == kSpotShadowPassName || name == kPointShadowPassName;
}

void RenderDataBundleStorageTrait::push_moved(DynamicSurfaceCache& cache,
                                              std::span<const VertexAttributeDescriptor> layout,
                                              const MaterialResource& material, RenderPath render_path,
                                              u64 sort_index, Handle<Node> node_handle,
                                              const DynamicSurfaceCache::Source& source, const SurfaceData& data,
                                              std::span<const glm::mat4> bones, const glm::mat4& world) {
  push_sourced_triangles(cache, layout, material, render_path, sort_index, node_handle, source,
                         [&](VertexBuffer& vertices, TriangleBuffer& triangles) {
                           if (!(bones.empty() ? append_transformed(data, world, vertices, triangles)
                                               : append_skinned(data, bones, vertices, triangles)))
                             panic("Vertex size must match!");
                         });
}

Frustum frustum_or_default(const glm::mat4& view_projection) {
  if (auto f = Frustum::from_view_projection_matrix(view_projection)) return *f;
  return Frustum();
}

namespace render_data_cpp {

u64 layout_key(std::span<const VertexAttributeDescriptor> layout) {
  u64 key = 0xcbf29ce484222325ull ^ layout.size();
  for (const VertexAttributeDescriptor& d : layout)
    for (const u64 w : {u64(d.usage), u64(d.data_type), u64(d.size), u64(d.divisor), u64(d.shader_location),
                        u64(d.normalized)})
      key = (key ^ w) * 0x100000001b3ull;
  return key;
}

}  // namespace render_data_cpp

SurfaceResource DynamicSurfaceCache::get_or_create(u64 key, std::span<const VertexAttributeDescriptor> layout) {
  if (auto it = surfaces_.find(key); it != surfaces_.end()) {
    it->second.used = true;
    it->second.matched = 0;
    it->second.rewriting = false;
    return it->second.surface;
  }
  const u64 layout_key = render_data_cpp::layout_key(layout);
  if (const auto spare = std::ranges::find(spare_, layout_key, &Spare::layout); spare != spare_.end()) {
    SurfaceResource surface = std::move(spare->surface);
    spare_.erase(spare);
    // Emptied in place: the buffers keep their room, and a changed count uploads them again.
    {
      auto guard = surface.untyped.lock();
      if (ResourceState::Ok* loaded = guard->state.as_ok()) {
        auto& data = static_cast<SurfaceData&>(loaded->data.get());
        data.vertex_buffer.data.bytes.clear();
        data.vertex_buffer.vertex_count = 0;
        ++data.vertex_buffer.modifications_counter;
        data.geometry_buffer.triangles.clear();
        ++data.geometry_buffer.modifications_counter;
      }
    }
    surfaces_.emplace(key, Entry{surface, true, {}, 0, false, layout_key});
    return surface;
  }
  // Empty: its first fills grow it to the batch's size, which it then keeps. A fixed room of 12 288
  // triangles was 144 KB for a crowd's every batch, most of them a few sprites' triangles.
  auto vertices = VertexBuffer::new_with_layout(layout, 0, {});
  if (!vertices) panic("invalid vertex layout of a dynamic surface");
  TriangleBuffer triangles;
  SurfaceResource surface = SurfaceResource::new_embedded(SurfaceData(std::move(*vertices), std::move(triangles)));
  surfaces_.emplace(key, Entry{surface, true, {}, 0, false, layout_key});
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

// From the first part of a collection that matched no kept one on, every part is written anew:
// the kept ones from there on go.
template <class Entry>
void start_rewriting(Entry& e, SurfaceData& data) {
  if (e.rewriting) return;
  e.parts.resize(e.matched);
  keep_parts(data, std::span(std::as_const(e.parts)));
  e.rewriting = true;
}

// Part `index` of `parts` written anew by `fill` in the place it holds in `data`: written after
// the end, then moved into its place if it came out as many vertices and triangles as it was (a
// moved copy of the same source does), the end cut back either way. False: it did not fit, and
// `data` holds what it held.
template <class Part, class Fill>
bool rewrite_in_place(SurfaceData& data, std::span<Part> parts, usize index, const Fill& fill) {
  VertexBuffer& v = data.vertex_buffer;
  TriangleBuffer& t = data.geometry_buffer;
  const u32 first_vertex = index == 0 ? 0 : parts[index - 1].vertices;
  const usize first_triangle = index == 0 ? 0 : parts[index - 1].triangles;
  const u32 end_vertices = v.vertex_count;
  const usize end_triangles = t.triangles.size();
  if (parts[index].vertices > end_vertices || parts[index].triangles > end_triangles) return false;
  const u64 vertex_edits = v.modifications_counter;
  const u64 triangle_edits = t.modifications_counter;
  fill(v, t);
  const u32 vertices = v.vertex_count - end_vertices;
  const usize triangles = t.triangles.size() - end_triangles;
  bool fits = v.vertex_count >= end_vertices && vertices == parts[index].vertices - first_vertex &&
              t.triangles.size() >= end_triangles && triangles == parts[index].triangles - first_triangle;
  for (usize i = 0; fits && i < triangles; ++i)
    for (const u32 at : t.triangles[end_triangles + i].indices) fits = fits && at >= end_vertices && at - end_vertices < vertices;
  // A moved copy writes the triangles it held, so its index buffer stays on the GPU as it is;
  // a part that did not fit leaves both buffers as they were.
  bool triangles_changed = false;
  if (fits) {
    const usize size = v.vertex_size;
    std::memcpy(v.data.data() + usize(first_vertex) * size, v.data.data() + usize(end_vertices) * size,
                usize(vertices) * size);
    for (usize i = 0; i < triangles; ++i) {
      TriangleDefinition moved = t.triangles[end_triangles + i];
      for (u32& at : moved.indices) at = at - end_vertices + first_vertex;
      TriangleDefinition& kept = t.triangles[first_triangle + i];
      if (kept.indices == moved.indices) continue;
      kept = moved;
      triangles_changed = true;
    }
  }
  v.data.bytes.resize(usize(end_vertices) * v.vertex_size);
  v.vertex_count = end_vertices;
  t.triangles.resize(end_triangles);
  v.modifications_counter = vertex_edits + (fits ? 1 : 0);
  t.modifications_counter = triangle_edits + (triangles_changed ? 1 : 0);
  return fits;
}

}  // namespace render_data_cpp

void DynamicSurfaceCache::fill(u64 key, const std::optional<Source>& source, const Fill& fill) {
  auto it = surfaces_.find(key);
  if (it == surfaces_.end()) return;
  Entry& e = it->second;
  // The kept part in this one's place, from the same source surface.
  Part* alike = nullptr;
  if (!e.rewriting && source && e.matched < e.parts.size()) {
    const std::optional<Source>& kept = e.parts[e.matched].source;
    if (kept && kept->surface == source->surface) {
      if (kept->signature == source->signature) {
        ++e.matched;
        return;
      }
      alike = &e.parts[e.matched];
    }
  }
  auto guard = e.surface.untyped.lock();
  SurfaceData* data = render_data_cpp::loaded_surface(guard->state);
  if (data == nullptr) return;
  // A copy that moved is written over its old place; the parts after it stay as they are.
  if (alike != nullptr && render_data_cpp::rewrite_in_place(*data, std::span<Part>(e.parts), e.matched, fill)) {
    alike->source = source;
    alike->triangle_edits = kUnknownEdits;
    ++e.matched;
    return;
  }
  render_data_cpp::start_rewriting(e, *data);
  fill(data->vertex_buffer, data->geometry_buffer);
  e.parts.push_back({source, data->vertex_buffer.vertex_count, data->geometry_buffer.triangles.size()});
}

namespace render_data_cpp {

// The index of `resource` among `resources`, added when it is not there yet.
u32 index_of(const SurfaceResource& resource, std::vector<SurfaceResource>& resources,
             std::unordered_map<const void*, u32>& index) {
  const auto [it, added] = index.try_emplace(resource.untyped.identity(), u32(resources.size()));
  if (added) resources.push_back(resource);
  return it->second;
}

// Threads beside the caller that write placed parts: a crowd's parts keep several busy, and the
// pool serves the frame's other work as well.
constexpr usize kPlacedWriteHelpers = 6;

}  // namespace render_data_cpp

void DynamicSurfaceCache::place(u64 key, const Source& source, const SurfaceData& from,
                                std::span<const glm::mat4> bones, const glm::mat4& world) {
  auto it = surfaces_.find(key);
  if (it == surfaces_.end()) return;
  Entry& e = it->second;
  const u32 count = from.vertex_buffer.vertex_count;
  const std::vector<TriangleDefinition>& from_triangles = from.geometry_buffer.triangles;
  const u64 triangle_edits = from.geometry_buffer.modifications_counter;
  // The kept part in this one's place, from the same source surface.
  Part* alike = nullptr;
  if (!e.rewriting && e.matched < e.parts.size()) {
    Part& kept = e.parts[e.matched];
    if (kept.source && kept.source->surface == source.surface) {
      if (kept.source->signature == source.signature) {
        ++e.matched;
        return;
      }
      alike = &kept;
    }
  }
  auto guard = e.surface.untyped.lock();
  SurfaceData* data = render_data_cpp::loaded_surface(guard->state);
  if (data == nullptr) return;
  VertexBuffer& v = data->vertex_buffer;
  TriangleBuffer& t = data->geometry_buffer;
  if (from.vertex_buffer.vertex_size != v.vertex_size || from.vertex_buffer.dense_layout != v.dense_layout ||
      from.vertex_buffer.data.size() < usize(count) * from.vertex_buffer.vertex_size)
    panic("Vertex size must match!");
  const auto queue = [&](u32 first_vertex) {
    placed_.push_back({render_data_cpp::index_of(e.surface, placed_surfaces_, placed_surface_index_),
                       render_data_cpp::index_of(source.surface, placed_sources_, placed_source_index_), first_vertex, count,
                       placed_bones_.size(), bones.size(), world});
    placed_bones_.insert(placed_bones_.end(), bones.begin(), bones.end());
    ++v.modifications_counter;
  };
  // A copy that moved is written over its old place when it keeps its size; its triangles are
  // those it held unless its source's changed.
  if (alike != nullptr) {
    const u32 first_vertex = e.matched == 0 ? 0 : e.parts[e.matched - 1].vertices;
    const usize first_triangle = e.matched == 0 ? 0 : e.parts[e.matched - 1].triangles;
    if (alike->vertices - first_vertex == count && alike->triangles - first_triangle == from_triangles.size()) {
      if (alike->triangle_edits != triangle_edits) {
        bool changed = false;
        for (usize i = 0; i < from_triangles.size(); ++i) {
          TriangleDefinition moved = from_triangles[i];
          for (u32& at : moved.indices) at += first_vertex;
          TriangleDefinition& kept = t.triangles[first_triangle + i];
          if (kept.indices == moved.indices) continue;
          kept = moved;
          changed = true;
        }
        if (changed) ++t.modifications_counter;
        alike->triangle_edits = triangle_edits;
      }
      queue(first_vertex);
      alike->source = source;
      ++e.matched;
      return;
    }
  }
  render_data_cpp::start_rewriting(e, *data);
  const u32 start = v.vertex_count;
  if (u64(start) + count > std::numeric_limits<u32>::max()) panic("Vertex size must match!");
  for (const TriangleDefinition& triangle : from_triangles)
    for (const u32 i : triangle.indices)
      if (u64(i) + start > std::numeric_limits<u32>::max()) panic("Vertex size must match!");
  const usize first = v.data.size();
  const usize bytes = usize(count) * v.vertex_size;
  // Grown geometrically, as appending grows it.
  if (first + bytes > v.data.capacity()) v.data.reserve(std::max(first + bytes, 2 * v.data.capacity()));
  v.data.bytes.resize(first + bytes);
  v.vertex_count += count;
  t.push_triangles_with_offset(start, from_triangles);
  ++t.modifications_counter;
  queue(start);
  e.parts.push_back({source, v.vertex_count, t.triangles.size(), triangle_edits});
}

void DynamicSurfaceCache::write_placed() {
  if (placed_.empty()) return;
  // Each source and surface locked once on this thread; the jobs write disjoint ranges.
  std::vector<UntypedResource::Guard> guards;
  guards.reserve(placed_sources_.size() + placed_surfaces_.size());
  std::vector<const SurfaceData*> sources;
  sources.reserve(placed_sources_.size());
  for (const SurfaceResource& source : placed_sources_) {
    guards.push_back(source.untyped.lock());
    sources.push_back(render_data_cpp::loaded_surface(guards.back()->state));
  }
  std::vector<std::pair<u8*, usize>> surfaces;  // vertex bytes, vertex size
  surfaces.reserve(placed_surfaces_.size());
  for (const SurfaceResource& surface : placed_surfaces_) {
    guards.push_back(surface.untyped.lock());
    SurfaceData* data = render_data_cpp::loaded_surface(guards.back()->state);
    surfaces.emplace_back(data == nullptr ? nullptr : data->vertex_buffer.data.data(),
                          data == nullptr ? 0 : data->vertex_buffer.vertex_size);
  }
  run_pool_jobs(
      pool_, placed_.size(),
      [&](usize i) {
        const Placed& p = placed_[i];
        const SurfaceData* from = sources[p.source];
        const auto [bytes, size] = surfaces[p.surface];
        if (bytes == nullptr) return;
        const std::span<u8> out(bytes + usize(p.first_vertex) * size, usize(p.vertex_count) * size);
        // A source gone or changed since it was placed leaves zeros rather than stale bytes.
        if (from == nullptr || from->vertex_buffer.vertex_count != p.vertex_count) {
          std::ranges::fill(out, u8(0));
          return;
        }
        write_moved_vertices(*from, std::span<const glm::mat4>(placed_bones_).subspan(p.first_bone, p.bone_count),
                             p.world, out);
      },
      render_data_cpp::kPlacedWriteHelpers);
  guards.clear();
  placed_.clear();
  placed_bones_.clear();
  placed_sources_.clear();
  placed_surfaces_.clear();
  placed_source_index_.clear();
  placed_surface_index_.clear();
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
  write_placed();
  collections_ = 0;
  for (auto& [key, entry] : surfaces_) entry.used = false;
}

void DynamicSurfaceCache::drop_unused() {
  for (auto it = surfaces_.begin(); it != surfaces_.end();) {
    if (it->second.used) {
      ++it;
      continue;
    }
    if (spare_.size() < kMaxSpareSurfaces) spare_.push_back({it->second.layout, std::move(it->second.surface)});
    it = surfaces_.erase(it);
  }
}

}  // namespace torvu
