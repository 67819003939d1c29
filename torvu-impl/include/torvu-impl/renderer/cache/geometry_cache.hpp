#pragma once

// GPU copies of surface data, refreshed when the data's modification counters or layout change
// and dropped after their time to live runs out.
#include <expected>
#include <unordered_map>

#include "torvu-graphics/server.hpp"
#include "torvu-impl/renderer/cache/expiry_clock.hpp"
#include "torvu-impl/scene/render_data.hpp"
#include "torvu-impl/scene/surface_data.hpp"

namespace torvu {

// One vertex buffer (static draw, the vertex layout's attributes in order) and the triangles.
std::expected<GpuGeometryBuffer, FrameworkError> geometry_buffer_from_surface_data(std::string_view name,
                                                                                   const SurfaceData& data,
                                                                                   GraphicsServer& server);

struct SurfaceRenderData {
  GpuGeometryBuffer buffer;
  u64 vertex_modifications_count = 0;
  u64 triangles_modifications_count = 0;
  u64 layout_hash = 0;
};

class GeometryCache {
 public:
  // The entry of `surface`, made or brought up to date; its time to live becomes `time_to_live`.
  // A surface that is not loaded is an error.
  std::expected<const SurfaceRenderData*, FrameworkError> get(GraphicsServer& server, const SurfaceResource& surface,
                                                              f32 time_to_live);
  void update(f32 dt);
  usize alive_count() const { return entries_.size(); }

 private:
  struct Entry {
    UntypedResource resource;
    SurfaceRenderData value;
    // The update time at which the entry goes.
    f64 expires_at = 0.0;
  };

  // Keyed by the resource's identity: a copy of the data is a new resource with its own entry.
  std::unordered_map<const void*, Entry> entries_;
  ExpiryClock clock_;
};

}  // namespace torvu
