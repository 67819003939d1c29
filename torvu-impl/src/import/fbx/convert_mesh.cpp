#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <optional>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include <fmt/format.h>
#include <glm/ext/quaternion_trigonometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "torvu-core/log.hpp"
#include "torvu-core/pool_jobs.hpp"
#include "torvu-impl/import/fbx/convert.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/raw_mesh_builder.hpp"
#include "torvu-impl/scene/surface_tangents.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-math/triangulator.hpp"

namespace torvu::fbx {

namespace fbx_convert_mesh_cpp {

constexpr f32 kDegreesToRadians = 0.017453292f;
// Ear cutting costs the square of the corner count; longer polygons (which no modelling tool
// writes) are cut as a fan.
constexpr usize kMaxEarCutCorners = 1024;

glm::mat4 geometric_transform(const FbxModel& model) {
  const glm::vec3 r = model.geometric_rotation * kDegreesToRadians;
  const glm::quat q = glm::angleAxis(r.z, glm::vec3(0, 0, 1)) * glm::angleAxis(r.y, glm::vec3(0, 1, 0)) *
                      glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  return glm::translate(glm::mat4(1.0f), model.geometric_translation) * glm::mat4_cast(q) *
         glm::scale(glm::mat4(1.0f), model.geometric_scale);
}

// One surface's welded vertices and triangles: animated when the geometry has deformers, else
// static. `build` makes the surface's data.
struct FbxMeshBuilder {
  std::variant<RawMesh<StaticVertex>, RawMesh<AnimatedVertex>> mesh;

  SurfaceData build() &&;
};

// What one surface collects while a geometry is walked.
struct FbxSurfaceData {
  FbxMeshBuilder builder;
  std::vector<InputBlendShapeData> blend_shapes;
  std::vector<VertexWeightSet> skin_data;  // one a vertex, in index order
  // The tangent directions of its triangles, a piece a chunk, when the chunks worked them out,
  // with the lowest and highest vertex each chunk's triangles name once merged.
  std::vector<std::vector<TriangleDirections>> directions;
  std::vector<std::pair<u32, u32>> named;
};

// Corners are inserted in runs of this many: their table slots are prefetched first, so that a
// run waits for about one cache miss.
constexpr usize kCornerRun = 32;
// Polygon lists at least this long are walked and welded in chunks by a pool's threads too;
// shorter ones are done before waking a thread would pay off.
constexpr usize kParallelCornerList = usize(1) << 15;
// About this many polygon-list entries a chunk: its table and vertices stay in cache.
constexpr usize kCornerChunk = usize(1) << 14;

SurfaceData FbxMeshBuilder::build() && {
  return std::visit(
      []<class V>(RawMesh<V>&& built) {
        auto vertices = VertexBuffer::from_vertices(std::span<const V>(built.vertices));
        if (!vertices) panic("the vertex layout of an FBX surface is invalid");
        return SurfaceData(std::move(*vertices), TriangleBuffer{std::move(built.triangles), 0});
      },
      std::move(mesh));
}

// The corners of one stretch of the polygon list, welded per surface as one walk inserts them.
template <class V>
struct ChunkWeld {
  std::vector<RawMeshBuilder<V>> builders;
  std::vector<WeldedCorners<V>> welded;  // each surface's, once the walk is done
  std::vector<std::vector<i32>> points;  // each surface's corners' control points, when followed
  // Each surface's triangles' tangent directions, from the chunk's vertices while they are in cache.
  std::vector<std::vector<TriangleDirections>> directions;
  // Each surface's vertices' hashes, in vertex order: the merge does not hash them again.
  std::vector<std::vector<u64>> hashes;
};

// Inserts a chunk's vertex list with its hashes into a surface's builder, in order.
template <class V>
void insert_listed(RawMeshBuilder<V>& builder, std::span<const V> listed, std::span<const u64> hashes) {
  constexpr usize kRun = 256;
  bool added[kRun];
  for (usize from = 0; from < listed.size(); from += kRun) {
    const usize count = std::min(kRun, listed.size() - from);
    builder.insert_run(listed.subspan(from, count), hashes.subspan(from, count), std::span<bool>(added, count));
  }
}

// Welds each surface's chunk lists in chunk order while the walk goes on (see `merge_chunks`):
// whichever thread finishes the chunk next in line merges it and every finished one after it, so
// the merge is not left to the calling thread once the walk is done. It stops, leaving the weld to
// `merge_chunks`, at a refused chunk or once a surface has more chunk vertices than one builder
// should weld alone.
template <class V>
class ChunkMerger {
 public:
  ChunkMerger(usize chunks, usize surfaces, usize vertex_capacity, usize index_capacity)
      : done_(chunks, 0), listed_(surfaces, 0) {
    builders_.reserve(surfaces);
    for (usize s = 0; s < surfaces; ++s) builders_.emplace_back(vertex_capacity, index_capacity);
  }

  // Called once by the thread that has walked chunk `k` (refused or not).
  void finished(usize k, const std::vector<ChunkWeld<V>>& welds, const std::vector<u8>& refused) {
    std::unique_lock lock(mutex_);
    done_[k] = 1;
    if (merging_) return;  // the merging thread sees it before it lets go
    merging_ = true;
    while (cursor_ < done_.size() && done_[cursor_] != 0) {
      const usize next = cursor_;
      lock.unlock();
      merge(welds[next], refused[next] != 0);
      lock.lock();
      ++cursor_;
    }
    merging_ = false;
  }

  // Each surface's weld over every chunk, when the merge went through.
  std::optional<std::vector<WeldedCorners<V>>> take() && {
    if (stopped_ || cursor_ != done_.size()) return std::nullopt;
    std::vector<WeldedCorners<V>> merged;
    merged.reserve(builders_.size());
    for (RawMeshBuilder<V>& builder : builders_) merged.push_back(std::move(builder).take());
    return merged;
  }

 private:
  // Only the merging thread is here.
  void merge(const ChunkWeld<V>& weld, bool chunk_refused) {
    if (stopped_) return;
    if (chunk_refused) {
      stopped_ = true;
      return;
    }
    for (usize s = 0; s < builders_.size(); ++s) {
      listed_[s] += weld.welded[s].vertices.size();
      if (listed_[s] >= kSharedWeldCorners) {
        stopped_ = true;
        return;
      }
    }
    for (usize s = 0; s < builders_.size(); ++s) {
      insert_listed(builders_[s], std::span<const V>(weld.welded[s].vertices), std::span<const u64>(weld.hashes[s]));
    }
  }

  std::mutex mutex_;
  std::vector<u8> done_;  // under `mutex_`
  usize cursor_ = 0;      // the next chunk to merge, under `mutex_`
  bool merging_ = false;  // under `mutex_`
  std::vector<RawMeshBuilder<V>> builders_;
  std::vector<usize> listed_;
  bool stopped_ = false;
};

// The tangent directions of the chunk's triangles, consecutive index triples of its corners.
template <class V>
std::vector<TriangleDirections> directions_of(const WeldedCorners<V>& chunk) {
  std::vector<TriangleDirections> out;
  out.reserve(chunk.indices.size() / 3);
  for (usize i = 0; i + 3 <= chunk.indices.size(); i += 3) {
    glm::vec3 positions[3];
    glm::vec2 tex_coords[3];
    for (usize c = 0; c < 3; ++c) {
      const V& vertex = chunk.vertices[chunk.indices[i + c]];
      positions[c] = vertex.position;
      tex_coords[c] = vertex.tex_coord;
    }
    out.push_back(triangle_directions(positions, tex_coords));
  }
  return out;
}

// Welds the chunks' vertex lists of one surface into the surface's: each chunk's list holds its
// vertices in the order they first occur in it, so in chunk order the first of each vertex is
// where it first occurs in the whole list, and one weld over the lists numbers them as a weld
// over every corner would. Each corner's index then goes through its chunk's list.
// With `triangles`, whole triangles a chunk, the corners go there as triangles instead of into the
// result's indices, and `named` gets the lowest and highest vertex of each chunk's.
// `premerged`, when given, is that weld done already (by a `ChunkMerger`); `hashes` holds each
// chunk's vertices' hashes.
template <class V>
WeldedCorners<V> merge_chunks(std::vector<WeldedCorners<V>>& parts, std::span<const std::vector<u64>> hashes,
                              std::optional<WeldedCorners<V>> premerged, usize vertex_capacity, TaskPool* pool,
                              std::vector<TriangleDefinition>* triangles, std::vector<std::pair<u32, u32>>& named) {
  std::vector<usize> vertex_base(parts.size() + 1, 0), corner_base(parts.size() + 1, 0);
  for (usize k = 0; k < parts.size(); ++k) {
    vertex_base[k + 1] = vertex_base[k] + parts[k].vertices.size();
    corner_base[k + 1] = corner_base[k] + parts[k].indices.size();
  }
  WeldedCorners<V> merged;
  if (premerged) {
    merged = std::move(*premerged);
  } else if (pool == nullptr || vertex_base.back() < kSharedWeldCorners) {
    // One builder's weld, straight from the chunks' lists.
    RawMeshBuilder<V> builder(vertex_capacity, vertex_base.back());
    for (usize k = 0; k < parts.size(); ++k) {
      insert_listed(builder, std::span<const V>(parts[k].vertices), std::span<const u64>(hashes[k]));
    }
    merged = std::move(builder).take();
  } else {
    std::vector<V> listed;
    listed.reserve(vertex_base.back());
    for (const WeldedCorners<V>& part : parts) listed.insert(listed.end(), part.vertices.begin(), part.vertices.end());
    merged = weld_corners(std::span<const V>(listed), vertex_capacity, pool);
  }
  const bool whole = triangles != nullptr && std::all_of(parts.begin(), parts.end(), [](const WeldedCorners<V>& part) {
    return part.indices.size() % 3 == 0;
  });
  if (whole) {
    triangles->assign(corner_base.back() / 3, TriangleDefinition{});
    named.assign(parts.size(), {~u32(0), 0});
    run_pool_jobs(pool, parts.size(), [&](usize k) {
      const u32* global = merged.indices.data() + vertex_base[k];
      const std::vector<u32>& local = parts[k].indices;
      TriangleDefinition* out = triangles->data() + corner_base[k] / 3;
      // A chunk's vertices are all its corners name.
      for (const u32 index : std::span<const u32>(global, parts[k].vertices.size())) {
        named[k].first = std::min(named[k].first, index);
        named[k].second = std::max(named[k].second, index);
      }
      for (usize i = 0; i < local.size(); i += 3, ++out) {
        *out = TriangleDefinition{{global[local[i]], global[local[i + 1]], global[local[i + 2]]}};
      }
    });
    merged.indices.clear();
    return merged;
  }
  std::vector<u32> indices(corner_base.back());
  run_pool_jobs(pool, parts.size(), [&](usize k) {
    const u32* global = merged.indices.data() + vertex_base[k];
    u32* out = indices.data() + corner_base[k];
    for (const u32 local : parts[k].indices) *out++ = global[local];
  });
  merged.indices = std::move(indices);
  return merged;
}

HalfVec3 half(const glm::vec3& v) { return {f32_to_f16(v.x), f32_to_f16(v.y), f32_to_f16(v.z)}; }

// The first four influences stay; each one past them is dropped and the kept four are scaled to
// unit length.
void add_influence(VertexWeightSet& set, f32 weight, ComponentHandle bone) {
  if (set.count < 4) {
    set.weights[set.count++] = VertexWeight{weight, ErasedHandle(bone)};
    return;
  }
  f32 sum = 0.0f;
  for (const VertexWeight& w : set.weights) sum += w.value * w.value;
  const f32 length = std::sqrt(sum);
  if (length >= 1.1920929e-7f) {
    for (VertexWeight& w : set.weights) w.value /= length;
  }
}

// Triangles of one polygon as corner triples relative to its start; none when a corner names a
// control point that does not exist.
void triangulate_polygon(std::span<const i32> points, const std::vector<glm::vec3>& vertices,
                         std::vector<std::array<usize, 3>>& triangles, std::vector<glm::vec3>& scratch) {
  triangles.clear();
  if (points.size() < 3) return;
  for (const i32 point : points) {
    if (point < 0 || static_cast<usize>(point) >= vertices.size()) return;
  }
  if (points.size() == 3) {
    triangles.push_back({0, 1, 2});
    return;
  }
  if (points.size() > kMaxEarCutCorners) {
    for (usize i = 1; i + 1 < points.size(); ++i) triangles.push_back({0, i, i + 1});
    return;
  }
  scratch.clear();
  for (const i32 point : points) scratch.push_back(vertices[static_cast<usize>(point)]);
  triangulate(scratch, triangles);
}

}  // namespace fbx_convert_mesh_cpp

std::expected<Handle<Node>, FbxError> convert_mesh(BaseBuilder base, const FbxScene& scene,
                                                   const FbxModel& model, Graph& graph,
                                                   const MaterialMap& materials, TaskPool* pool) {
  using namespace fbx_convert_mesh_cpp;
  const glm::mat4 g = geometric_transform(model);
  const glm::mat3 g_direction(g);
  // Most models have no geometric transform: their corners are taken as they are.
  const bool transformed = g != glm::mat4(1.0f);
  std::vector<BlendShape> mesh_blend_shapes;
  std::vector<Surface> surfaces;

  for (const ComponentHandle geometry_handle : model.geoms) {
    const auto geometry_result = scene.get<FbxMeshGeometry>(geometry_handle);
    if (!geometry_result) return std::unexpected(FbxError(FbxError::Kind::UnexpectedType));
    const FbxMeshGeometry& geometry = **geometry_result;

    // Skin: the first four influences of each control point, in deformer, cluster and weight order.
    const bool animated = !geometry.deformers.empty();
    // Only a geometry with deformers has influences to gather.
    std::vector<VertexWeightSet> skin(animated ? geometry.vertices.size() : 0);
    std::vector<const FbxBlendShapeChannel*> channels;
    for (const ComponentHandle deformer_handle : geometry.deformers) {
      const auto deformer = scene.get<FbxDeformer>(deformer_handle);
      if (!deformer) return std::unexpected(FbxError(FbxError::Kind::UnexpectedType));
      for (const ComponentHandle child : (*deformer)->children) {
        const FbxComponent& component = scene.components.borrow(child);
        if (const auto* channel = component.as<FbxBlendShapeChannel>()) {
          channels.push_back(channel);
          continue;
        }
        const auto* cluster = component.as<FbxCluster>();
        if (cluster == nullptr) continue;
        for (const auto& [vertex, weight] : cluster->weights) {
          if (vertex < 0 || static_cast<usize>(vertex) >= skin.size()) {
            return std::unexpected(FbxError(FbxError::Kind::IndexOutOfBounds));
          }
          add_influence(skin[static_cast<usize>(vertex)], weight, cluster->model);
        }
      }
    }
    std::vector<const FbxShapeGeometry*> shapes;
    for (const FbxBlendShapeChannel* channel : channels) {
      const auto shape = scene.get<FbxShapeGeometry>(channel->geometry);
      if (!shape) return std::unexpected(FbxError(FbxError::Kind::UnexpectedType));
      shapes.push_back(*shape);
    }
    if (!mesh_blend_shapes.empty()) Log::warn("More than two geoms with blend shapes?");
    mesh_blend_shapes.clear();
    for (const FbxBlendShapeChannel* channel : channels) {
      mesh_blend_shapes.push_back(BlendShape{channel->deform_percent, channel->name});
    }

    const usize surface_count = std::max<usize>(model.materials.size(), 1);
    std::vector<FbxSurfaceData> builds;
    builds.reserve(surface_count);
    // A single surface takes every corner: sized for the control points and the corners, it does
    // not grow on the way for a mesh whose corners share their control point's attributes.
    const usize vertex_capacity = surface_count == 1 ? std::max<usize>(geometry.vertices.size(), 1024) : 1024;
    const usize index_capacity = surface_count == 1 ? std::max<usize>(geometry.indices.size(), 1024) : 1024;
    for (usize s = 0; s < surface_count; ++s) {
      FbxSurfaceData build;
      for (const FbxBlendShapeChannel* channel : channels) {
        InputBlendShapeData shape;
        shape.shape_name = channel->name;
        shape.initial_weight = channel->deform_percent;
        build.blend_shapes.push_back(std::move(shape));
      }
      builds.push_back(std::move(build));
    }

    // Polygons end at their first negative index (-(i + 1)) or at the end of the list. The
    // vertex kind is settled once per geometry, not per corner.
    const auto fill = [&]<class V>(std::type_identity<V>) -> std::expected<void, FbxError> {
      // The skin and blend-shape entries of one welded corner, in corner order.
      const auto follow = [&](FbxSurfaceData& build, i32 c, u32 index, bool added) {
        if (added && animated) build.skin_data.push_back(skin[static_cast<usize>(c)]);
        for (usize i = 0; i < shapes.size(); ++i) {
          const auto at = shapes[i]->indices.find(c);
          if (at == shapes[i]->indices.end()) continue;
          const auto k = static_cast<usize>(at->second);
          InputBlendShapeData& target = build.blend_shapes[i];
          if (k < shapes[i]->vertices.size()) target.position_offsets[index] = half(shapes[i]->vertices[k]);
          if (shapes[i]->normals && k < shapes[i]->normals->size())
            target.normal_offsets[index] = half((*shapes[i]->normals)[k]);
          if (shapes[i]->tangents && k < shapes[i]->tangents->size())
            target.tangent_offsets[index] = half((*shapes[i]->tangents)[k]);
        }
      };
      const bool followed = animated || !shapes.empty();
      // One corner of a triangle into `vertex`: `place` its place in the polygon list, `c` its
      // control point. Its surface, or -1 when a layer has no element for it or its material has
      // no surface. Inlined: as a call it reloaded every captured value once a corner.
      const auto make_corner = [&](usize place, i32 c, i32 polygon_number, V& vertex)
                                   __attribute__((always_inline)) -> i32 {
        const i32 p = static_cast<i32>(place);
        glm::vec3 normal(0, 1, 0);
        glm::vec3 tangent(0, 1, 0);
        glm::vec2 uv(0, 0);
        if (geometry.normals) {
          const glm::vec3* value = geometry.normals->find(c, p);
          if (value == nullptr) return -1;
          normal = *value;
        }
        if (geometry.tangents) {
          const glm::vec3* value = geometry.tangents->find(c, p);
          if (value == nullptr) return -1;
          tangent = *value;
        }
        if (geometry.uvs) {
          const glm::vec2* value = geometry.uvs->find(c, p);
          if (value == nullptr) return -1;
          uv = *value;
        }
        i32 material_index = 0;
        if (geometry.materials) {
          const i32* value = geometry.materials->find(polygon_number, p);
          if (value == nullptr) return -1;
          material_index = *value;
        }
        if (material_index < 0 || static_cast<usize>(material_index) >= builds.size()) return -1;

        const glm::vec3& point = geometry.vertices[static_cast<usize>(c)];
        if (transformed) {
          const glm::vec4 position = g * glm::vec4(point, 1.0f);
          vertex.position = position.w != 0.0f ? glm::vec3(position) / position.w : glm::vec3(position);
          vertex.normal = g_direction * normal;
          vertex.tangent = glm::vec4(g_direction * tangent, 1.0f);
        } else {
          vertex.position = point;
          vertex.normal = normal;
          vertex.tangent = glm::vec4(tangent, 1.0f);
        }
        vertex.tex_coord = glm::vec2(uv.x, 1.0f - uv.y);
        return material_index;
      };
      const std::span<const i32> list(geometry.indices);
      const usize point_count = geometry.vertices.size();
      const bool by_polygon = geometry.materials && geometry.materials->mapping == FbxMapping::ByPolygon;
      // The polygons starting in [from, to), numbered from `polygon_number`, their corners handed
      // to `emit(place, c, polygon_number)` in order; false once `emit` refuses one.
      const auto walk = [&](usize from, usize to, i32 polygon_number, auto&& emit) -> bool {
        std::vector<i32> points;
        std::vector<std::array<usize, 3>> triangles;
        std::vector<glm::vec3> scratch;
        usize start = from;
        while (start < to) {
          // Triangles, nearly every polygon of an exported mesh, need no list of their corners.
          if (to - start >= 3 && list[start] >= 0 && list[start + 1] >= 0 && list[start + 2] < 0) {
            const i32 a = list[start], b = list[start + 1], c = ~list[start + 2];
            // A corner naming a control point that does not exist drops its polygon.
            if (static_cast<usize>(a) < point_count && static_cast<usize>(b) < point_count &&
                static_cast<usize>(c) < point_count) {
              const i32 corners[3] = {a, b, c};
              for (usize k = 0; k < 3; ++k) {
                if (!emit(start + k, corners[k], polygon_number)) return false;
              }
            }
            if (by_polygon) ++polygon_number;
            start += 3;
            continue;
          }
          usize end = start;
          points.clear();
          for (; end < to; ++end) {
            const i32 raw = list[end];
            points.push_back(raw < 0 ? ~raw : raw);
            if (raw < 0) {
              ++end;
              break;
            }
          }
          triangulate_polygon(points, geometry.vertices, triangles, scratch);
          for (const auto& triangle : triangles) {
            for (const usize corner : triangle) {
              if (!emit(start + corner, points[corner], polygon_number)) return false;
            }
          }
          if (by_polygon) ++polygon_number;
          start = end;
        }
        return true;
      };
      const auto out_of_bounds = [] { return std::unexpected(FbxError(FbxError::Kind::IndexOutOfBounds)); };

      // Chunks of the list that start at polygons, walked and welded by whichever thread claims
      // them; one chunk without a pool's help.
      const bool shared = pool != nullptr && pool->thread_count() > 0 && list.size() >= kParallelCornerList;
      const usize chunk_count = shared ? (list.size() + kCornerChunk - 1) / kCornerChunk : 1;
      struct Stretch {
        usize from = 0;
        usize to = 0;
        i32 polygons = 0;
        i32 polygon_base = 0;
      };
      std::vector<Stretch> stretches(chunk_count);
      // The first polygon start at or after `at`.
      const auto polygon_start = [&](usize at) {
        if (at == 0) return at;
        while (at < list.size() && list[at - 1] >= 0) ++at;
        return at;
      };
      for (usize k = 0; k < chunk_count; ++k) stretches[k].from = polygon_start(k * list.size() / chunk_count);
      for (usize k = 0; k < chunk_count; ++k) {
        stretches[k].to = k + 1 == chunk_count ? list.size() : stretches[k + 1].from;
      }
      if (by_polygon && chunk_count > 1) {
        run_pool_jobs(pool, chunk_count, [&](usize k) {
          Stretch& stretch = stretches[k];
          for (usize p = stretch.from; p < stretch.to;) {
            while (p < stretch.to && list[p] >= 0) ++p;
            if (p < stretch.to) ++p;
            ++stretch.polygons;
          }
        });
        for (usize k = 1; k < chunk_count; ++k) {
          stretches[k].polygon_base = stretches[k - 1].polygon_base + stretches[k - 1].polygons;
        }
      }

      std::vector<ChunkWeld<V>> welds(chunk_count);
      const bool chunked = chunk_count > 1;
      // Tangents to be worked out over a pool: each chunk finds its triangles' directions.
      const bool chunk_directions = chunked && !geometry.tangents;
      std::vector<u8> refused(chunk_count, 0);
      // Walks and welds chunk k.
      const auto walk_chunk = [&](usize k) {
        ChunkWeld<V>& weld = welds[k];
        const Stretch& stretch = stretches[k];
        // A chunk's share of the capacities; growth past them is rare.
        const usize chunk_vertices = shared ? (stretch.to - stretch.from) / 2 + 64 : vertex_capacity;
        const usize chunk_indices = shared ? 3 * (stretch.to - stretch.from) / 2 + 64 : index_capacity;
        weld.builders.reserve(builds.size());
        for (usize s = 0; s < builds.size(); ++s) weld.builders.emplace_back(chunk_vertices, chunk_indices);
        weld.points.resize(followed ? builds.size() : 0);
        weld.hashes.resize(chunked ? builds.size() : 0);
        std::vector<RawMeshBuilder<V>>& builders = weld.builders;
        // The run of corners waiting to be inserted: their vertices, surfaces and control points.
        std::vector<V> run(kCornerRun);
        std::array<u32, kCornerRun> run_surfaces{};
        std::array<i32, kCornerRun> run_points{};
        std::array<bool, kCornerRun> run_added{};
        usize run_length = 0;
        // Inserts the run in order. Hashed here, well after the corners were written: a hash read
        // straight after the stores that made its vertex waits for each of them.
        const auto insert_run = [&] {
          u64 hashes[kCornerRun];
          const std::span<const V> corners(run.data(), run_length);
          const std::span<bool> added(run_added.data(), run_length);
          if (builders.size() == 1 && !chunked) {
            builders[0].insert_run(corners, added);
          } else if (builders.size() == 1) {
            builders[0].insert_run(corners, added, std::span<u64>(hashes, run_length));
          } else {
            for (usize r = 0; r < run_length; ++r) {
              hashes[r] = RawMeshBuilder<V>::hash(run[r]);
              builders[run_surfaces[r]].prefetch(hashes[r]);
            }
            for (usize r = 0; r < run_length; ++r) {
              run_added[r] = builders[run_surfaces[r]].insert(run[r], hashes[r]);
            }
          }
          if (chunked) {
            for (usize r = 0; r < run_length; ++r) {
              if (run_added[r]) weld.hashes[run_surfaces[r]].push_back(hashes[r]);
            }
          }
          if (followed) {
            for (usize r = 0; r < run_length; ++r) weld.points[run_surfaces[r]].push_back(run_points[r]);
          }
          run_length = 0;
        };
        const auto add_corner = [&](usize place, i32 c, i32 polygon_number) __attribute__((always_inline)) {
          const i32 surface = make_corner(place, c, polygon_number, run[run_length]);
          if (surface < 0) return false;
          run_surfaces[run_length] = static_cast<u32>(surface);
          run_points[run_length] = c;
          if (++run_length == kCornerRun) insert_run();
          return true;
        };
        if (!walk(stretch.from, stretch.to, stretch.polygon_base, add_corner)) {
          refused[k] = 1;
          return;
        }
        insert_run();
        weld.welded.reserve(builders.size());
        for (RawMeshBuilder<V>& builder : builders) weld.welded.push_back(std::move(builder).take());
        if (chunk_directions) {
          weld.directions.reserve(builders.size());
          for (const WeldedCorners<V>& welded : weld.welded) weld.directions.push_back(directions_of(welded));
        }
      };
      std::optional<ChunkMerger<V>> merger;
      if (chunked) merger.emplace(chunk_count, builds.size(), vertex_capacity, list.size() / 2 + 64 * chunk_count);
      run_pool_jobs(shared ? pool : nullptr, chunk_count, [&](usize k) {
        walk_chunk(k);
        if (merger) merger->finished(k, welds, refused);
      });
      if (std::find(refused.begin(), refused.end(), u8(1)) != refused.end()) return out_of_bounds();
      std::optional<std::vector<WeldedCorners<V>>> premerged;
      if (merger) premerged = std::move(*merger).take();

      for (usize s = 0; s < builds.size(); ++s) {
        WeldedCorners<V> welded;
        std::vector<i32> points;
        // Made by the merge when no corner's weld is followed.
        std::optional<std::vector<TriangleDefinition>> triangles;
        if (chunk_count == 1) {
          welded = std::move(welds[0].welded[s]);
          if (followed) points = std::move(welds[0].points[s]);
        } else {
          std::vector<WeldedCorners<V>> parts;
          std::vector<std::vector<u64>> hashes;
          parts.reserve(chunk_count);
          hashes.reserve(chunk_count);
          for (ChunkWeld<V>& weld : welds) {
            parts.push_back(std::move(weld.welded[s]));
            hashes.push_back(std::move(weld.hashes[s]));
            if (chunk_directions) builds[s].directions.push_back(std::move(weld.directions[s]));
            if (followed) points.insert(points.end(), weld.points[s].begin(), weld.points[s].end());
          }
          // Pieces line up with the triangles only when each chunk holds whole ones.
          if (std::any_of(parts.begin(), parts.end(), [](const WeldedCorners<V>& part) { return part.indices.size() % 3 != 0; }))
            builds[s].directions.clear();
          if (!followed) triangles.emplace();
          std::optional<WeldedCorners<V>> merged;
          if (premerged) merged = std::move((*premerged)[s]);
          welded = merge_chunks(parts, std::span<const std::vector<u64>>(hashes), std::move(merged), vertex_capacity, pool,
                                triangles ? &*triangles : nullptr, builds[s].named);
          if (triangles && !welded.indices.empty()) triangles.reset();
        }
        // Skin and blend-shape entries in corner order, as each corner's weld left them.
        if (followed) {
          u32 next = 0;
          for (usize i = 0; i < points.size(); ++i) {
            const u32 index = welded.indices[i];
            follow(builds[s], points[i], index, index == next);
            next += index == next;
          }
        }
        builds[s].builder.mesh =
            RawMesh<V>{std::move(welded.vertices), triangles ? std::move(*triangles) : triangles_of(welded.indices)};
      }
      return {};
    };
    if (auto filled =
            animated ? fill(std::type_identity<AnimatedVertex>{}) : fill(std::type_identity<StaticVertex>{});
        !filled) {
      return std::unexpected(std::move(filled).error());
    }

    for (usize s = 0; s < builds.size(); ++s) {
      SurfaceData data = std::move(builds[s].builder).build();
      if (!builds[s].blend_shapes.empty()) {
        const u64 bytes =
            blend_shape_storage_bytes(data.vertex_buffer.vertex_count, builds[s].blend_shapes.size());
        if (bytes > kMaxBlendShapeStorageBytes) {
          return std::unexpected(FbxError::custom(
              fmt::format("the blend shapes of a surface need {} bytes, more than the {} a surface may use",
                          bytes, kMaxBlendShapeStorageBytes)));
        }
        data.blend_shapes_container =
            BlendShapesContainer::from_lists(data.vertex_buffer.vertex_count, builds[s].blend_shapes);
      }
      if (!geometry.tangents) {
        std::vector<TangentPiece> pieces(builds[s].directions.size());
        for (usize k = 0; k < pieces.size(); ++k) {
          pieces[k].directions = builds[s].directions[k];
          if (k < builds[s].named.size()) std::tie(pieces[k].lowest, pieces[k].highest) = builds[s].named[k];
        }
        (void)calculate_tangents(data, pool, pieces);
        builds[s].directions = {};
      }
      Surface surface;
      surface.data.replace_and_mark(
          SurfaceResource::new_ok(Uuid::new_v4(), ResourceKind::Embedded, std::move(data)));
      std::optional<Resource<Material>> material;
      if (!model.materials.empty()) {
        if (const auto found = materials.find(model.materials[s]); found != materials.end()) {
          material = found->second;
        } else {
          Log::err("No respective material");
        }
      }
      if (!material)
        material = Resource<Material>::new_embedded(Material::from_shader(standard_shader().resource));
      surface.material.replace_and_mark(material->untyped);
      surface.vertex_weights = std::move(builds[s].skin_data);
      surfaces.push_back(std::move(surface));
    }
  }

  return MeshBuilder(std::move(base))
      .with_blend_shapes(std::move(mesh_blend_shapes))
      .with_surfaces(std::move(surfaces))
      .build(graph);
}

}  // namespace torvu::fbx
