/*
 * Turns loaded surface data into GPU geometry buffers and keeps them in entries_ under the
 * surface's identity. A lookup builds a buffer the first time; after that it compares stored
 * modification counters and a layout hash with the surface's present ones to choose between reuse,
 * a partial upload and a full rebuild. Lookups also renew an entry's expiry on clock_, the clock
 * that update sweeps the entries with.
 */
#include "torvu-impl/renderer/cache/geometry_cache.hpp"

#include "torvu-core/panic.hpp"

namespace torvu {

namespace geometry_cache_cpp {

AttributeKind attribute_kind_of(VertexAttributeDataType t) {
  switch (t) {
    case VertexAttributeDataType::F32: return AttributeKind::Float;
    case VertexAttributeDataType::U32: return AttributeKind::UnsignedInt;
    case VertexAttributeDataType::U16: return AttributeKind::UnsignedShort;
    case VertexAttributeDataType::U8: return AttributeKind::UnsignedByte;
  }
  // Reached when t holds none of the enumerators above; such a value is treated as float.
  return AttributeKind::Float;
}

// Views the surface's own triangle storage under the graphics type without copying, so the result
// is valid just as long as that storage is neither freed nor resized.
std::span<const TriangleIndices> triangles_of(const SurfaceData& data) {
  static_assert(sizeof(TriangleDefinition) == sizeof(TriangleIndices));
  return {reinterpret_cast<const TriangleIndices*>(data.geometry_buffer.triangles.data()),
          data.geometry_buffer.triangles.size()};
}

// The stored type id is compared before the static_cast, which checks nothing itself. The pointer
// refers into the resource, hence the lock that get holds while using it.
const SurfaceData* loaded_surface(const ResourceHeader& header) {
  const ResourceState::Ok* loaded = header.state.as_ok();
  if (loaded == nullptr || loaded->data.get().reflect().type_id() != TypeId::of<SurfaceData>()) return nullptr;
  return &static_cast<const SurfaceData&>(loaded->data.get());
}

}  // namespace geometry_cache_cpp

std::expected<GpuGeometryBuffer, FrameworkError> geometry_buffer_from_surface_data(std::string_view name,
                                                                                   const SurfaceData& data,
                                                                                   GraphicsServer& server) {
  const VertexBuffer& vertices = data.vertex_buffer;
  VertexBufferDescriptor buffer;
  buffer.usage = BufferUsage::StaticDraw;
  buffer.element_size = vertices.vertex_size;
  buffer.data = std::span<const u8>(vertices.data);
  // The attributes follow the order of dense_layout.
  for (const VertexAttribute& a : vertices.dense_layout) {
    buffer.attributes.push_back(AttributeDescriptor{a.shader_location, geometry_cache_cpp::attribute_kind_of(a.data_type),
                                                    a.size, a.normalized, a.divisor});
  }
  GpuGeometryBufferDescriptor descriptor;
  descriptor.name = std::string(name);
  descriptor.elements = ElementsDescriptor::triangles(geometry_cache_cpp::triangles_of(data));
  descriptor.element_usage = BufferUsage::StaticDraw;
  descriptor.buffers.push_back(std::move(buffer));
  return server.create_geometry_buffer(descriptor);
}

std::expected<const SurfaceRenderData*, FrameworkError> GeometryCache::get(GraphicsServer& server,
                                                                           const SurfaceResource& surface,
                                                                           f32 time_to_live) {
  // Held until return, because data and vertices point into the locked resource throughout.
  auto guard = surface.untyped.lock();
  const SurfaceData* data = geometry_cache_cpp::loaded_surface(*guard);
  if (data == nullptr) return std::unexpected(FrameworkError::custom("Surface data is not loaded!"));
  const VertexBuffer& vertices = data->vertex_buffer;
  const void* key = surface.untyped.identity();
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    auto buffer = geometry_buffer_from_surface_data("GeometryBuffer", *data, server);
    // Nothing has been stored at this point, so the next lookup tries the creation again.
    if (!buffer) return std::unexpected(buffer.error());
    Entry entry{surface.untyped,
                {*buffer, vertices.modifications_counter, data->geometry_buffer.modifications_counter,
                 vertices.layout_hash}};
    it = entries_.emplace(key, std::move(entry)).first;
    it->second.expires_at = clock_.expiry_after(time_to_live);
    return &it->second.value;
  }
  Entry& entry = it->second;
  entry.expires_at = clock_.expiry_after(time_to_live);
  SurfaceRenderData& value = entry.value;
  // With an unchanged layout, vertices and triangles are refreshed independently. If the stored
  // vertex counter is 3 and the surface is at 5, one upload covers both edits and 5 is stored;
  // triangles whose counter still matches are not sent.
  if (value.layout_hash == vertices.layout_hash) {
    if (value.vertex_modifications_count != vertices.modifications_counter) {
      value.buffer->set_buffer_data(0, vertices.data);
      value.vertex_modifications_count = vertices.modifications_counter;
    }
    if (value.triangles_modifications_count != data->geometry_buffer.modifications_counter) {
      value.buffer->set_triangles(geometry_cache_cpp::triangles_of(*data));
      value.triangles_modifications_count = data->geometry_buffer.modifications_counter;
    }
  } else {
    auto buffer = geometry_buffer_from_surface_data("GeometryBuffer", *data, server);
    // A failed rebuild returns before value is touched, so the old buffer stays paired with its
    // old hash and the next lookup takes this branch again.
    if (!buffer) return std::unexpected(buffer.error());
    value = {*buffer, vertices.modifications_counter, data->geometry_buffer.modifications_counter,
             vertices.layout_hash};
  }
  return &value;
}

void GeometryCache::update(f32 dt) { clock_.sweep(entries_, dt); }

}  // namespace torvu
