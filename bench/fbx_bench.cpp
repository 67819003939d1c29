// FBX import of a 100 k-triangle grid: the reading of a 7500 file with compressed arrays against
// bare `uncompress` of the same arrays, the whole import against the glTF import of the same
// mesh, and the raw mesh builder's insert at the duplication a triangulated mesh has.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "alloc_counter.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-impl/import/fbx/convert.hpp"
#include "torvu-impl/import/gltf/pipeline.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/raw_mesh_builder.hpp"
#include "torvu-impl/scene/surface_data.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "varlen-tools/fbx_writer.hpp"
#include "varlen-tools/gltf_builder.hpp"

// Last: its FAR macro would break the frustum header.
#include <zlib.h>

namespace fbx_bench {

using namespace torvu;
using varlen::tools::FbxProperty;
using varlen::tools::FbxRecord;

// A square grid of `cells` × `cells` quads, two triangles each, flat in z = 0.
struct Grid {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec2> uvs;
  std::vector<u32> indices;
};

// Makes (cells + 1)² vertices and 6 · cells² indices, row by row from y = 0. `cells` must be at
// least 1, since the texture coordinates divide by it.
Grid make_grid(u32 cells) {
  Grid grid;
  for (u32 y = 0; y <= cells; ++y) {
    for (u32 x = 0; x <= cells; ++x) {
      grid.positions.emplace_back(f32(x), f32(y), 0.0f);
      grid.uvs.emplace_back(f32(x) / f32(cells), f32(y) / f32(cells));
    }
  }
  for (u32 y = 0; y < cells; ++y) {
    for (u32 x = 0; x < cells; ++x) {
      // a and b are the lower corners of the cell, c and d the ones above them. With 224 cells the
      // first cell has a = 0, b = 1, c = 225, d = 226, giving triangles 0 1 226 and 0 226 225.
      // Both run counter-clockwise seen from +z, which agrees with the normals the importers are
      // given.
      const u32 a = y * (cells + 1) + x, b = a + 1, c = a + cells + 1, d = c + 1;
      grid.indices.insert(grid.indices.end(), {a, b, d, a, d, c});
    }
  }
  return grid;
}

// 224 × 224 cells: 100 352 triangles.
const Grid& grid() {
  // Built on the first call and kept, so the benchmarks share one mesh of 50 625 vertices and 301
  // 056 indices.
  static const Grid g = make_grid(224);
  return g;
}

// Writes the grid as a binary FBX file in memory: one geometry, one model that carries it, and the
// connections between them.
std::vector<u8> grid_fbx() {
  const Grid& g = grid();
  std::vector<f64> vertices, normals, uvs;
  for (const glm::vec3& p : g.positions) vertices.insert(vertices.end(), {p.x, p.y, p.z});
  for (const glm::vec2& uv : g.uvs) uvs.insert(uvs.end(), {uv.x, uv.y});
  std::vector<i32> polygons, uv_index;
  for (usize i = 0; i < g.indices.size(); ++i) {
    const i32 index = static_cast<i32>(g.indices[i]);
    // FBX has no polygon sizes: the last corner of a polygon is stored as -index - 1. Corner 226
    // closing a triangle becomes -227, and the extra 1 lets vertex 0 be marked too, as -1.
    polygons.push_back(i % 3 == 2 ? -index - 1 : index);
    uv_index.push_back(index);
    // One normal for each corner, not for each vertex, so this is the largest array of the file:
    // 903 168 doubles.
    normals.insert(normals.end(), {0.0, 0.0, 1.0});
  }
  const auto text = [](std::string s) { return FbxProperty::text(std::move(s)); };
  FbxRecord objects{"Objects", {}, {}};
  // The two layers use different lookups. Normals are read straight by corner ("Direct"), while
  // texture coordinates stay one per vertex and are reached through UVIndex ("IndexToDirect"), so
  // the import has to resolve both kinds.
  objects.add(FbxRecord{
      "Geometry",
      {FbxProperty{i64(10)}, text(varlen::tools::fbx_object_name("Grid", "Geometry")), text("Mesh")},
      {FbxRecord{"Vertices", {FbxProperty{vertices}}, {}},
       FbxRecord{"PolygonVertexIndex", {FbxProperty{polygons}}, {}},
       FbxRecord{"LayerElementNormal",
                 {FbxProperty{i32(0)}},
                 {FbxRecord{"MappingInformationType", {text("ByPolygonVertex")}, {}},
                  FbxRecord{"ReferenceInformationType", {text("Direct")}, {}},
                  FbxRecord{"Normals", {FbxProperty{normals}}, {}}}},
       FbxRecord{
           "LayerElementUV",
           {FbxProperty{i32(0)}},
           {FbxRecord{"MappingInformationType", {text("ByPolygonVertex")}, {}},
            FbxRecord{"ReferenceInformationType", {text("IndexToDirect")}, {}},
            FbxRecord{"UV", {FbxProperty{uvs}}, {}}, FbxRecord{"UVIndex", {FbxProperty{uv_index}}, {}}}}}});
  objects.add(
      FbxRecord{"Model",
                {FbxProperty{i64(1)}, text(varlen::tools::fbx_object_name("Grid", "Model")), text("Mesh")},
                {FbxRecord{"Properties70", {}, {}}}});
  FbxRecord connections{"Connections", {}, {}};
  // A connection names the child first, then the parent. Model 1 hangs under 0, the root of the
  // scene, and geometry 10 under model 1. These ids must match the ones given to the objects
  // above.
  connections.add(FbxRecord{"C", {text("OO"), FbxProperty{i64(1)}, FbxProperty{i64(0)}}, {}});
  connections.add(FbxRecord{"C", {text("OO"), FbxProperty{i64(10)}, FbxProperty{i64(1)}}, {}});
  return varlen::tools::write_fbx(
      {FbxRecord{"FBXHeaderExtension", {}, {FbxRecord{"FBXVersion", {FbxProperty{i32(7500)}}, {}}}}, objects,
       connections},
      varlen::tools::FbxWriteOptions{.version = 7500, .compress_arrays = true});
}

const std::vector<u8>& fbx_file() {
  static const std::vector<u8> bytes = grid_fbx();
  return bytes;
}

// The zlib streams of the file's arrays and their inflated sizes, found by reading it once.
struct Streams {
  // Parallel lists: sizes[i] is the inflated byte count of compressed[i].
  std::vector<std::vector<u8>> compressed;
  std::vector<usize> sizes;
};

// The arrays are taken from the decoded document and packed again with zlib's default level,
// rather than cut out of the file's bytes. Nodes without an array are passed over.
const Streams& streams() {
  static const Streams s = [] {
    Streams out;
    const auto document = fbx::FbxDocument::read(fbx_file());
    for (const fbx::FbxNode& node : document->nodes) {
      const auto* array = node.attributes.array();
      if (array == nullptr) continue;
      std::visit(
          [&](const auto& list) {
            // The element type differs from array to array (doubles, 32-bit integers), so the byte
            // size is worked out inside the visitor. sizeof does not evaluate list[0], so an empty
            // list is fine here.
            const usize size = list.size() * sizeof(list[0]);
            // compressBound gives the worst-case size for the buffer. compress2 then overwrites
            // `length` with the bytes really written, and the buffer is cut to that.
            uLongf length = compressBound(static_cast<uLong>(size));
            std::vector<u8> stored(length);
            compress2(stored.data(), &length, reinterpret_cast<const u8*>(list.data()),
                      static_cast<uLong>(size), Z_DEFAULT_COMPRESSION);
            stored.resize(length);
            out.compressed.push_back(std::move(stored));
            out.sizes.push_back(size);
          },
          *array);
    }
    return out;
  }();
  return s;
}

void BM_FbxReadCompressed7500(benchmark::State& state) {
  (void)fbx_file();
  usize elements = 0;
  usize heap = 0;
  for (auto _ : state) {
    auto read = fbx::FbxDocument::read(fbx_file());
    if (!read) {
      state.SkipWithError(read.error().to_string().c_str());
      return;
    }
    state.PauseTiming();
    // Moved into an optional so that the decoded arrays can be counted and then freed by reset()
    // while the timer is paused. Left in `read`, they would be freed at the end of the body,
    // inside the timed part.
    std::optional<fbx::FbxDocument> document(std::move(*read));
    elements = 0;
    heap = 0;
    for (const fbx::FbxNode& node : document->nodes) {
      if (const auto* array = node.attributes.array()) {
        std::visit(
            [&](const auto& list) {
              elements += list.size();
              // Capacity rather than size, so spare room left by the reader shows up. If the
              // arrays keep their written types and fit exactly, the file's 1 758 405 elements
              // take 11 658 792 bytes, about 6.6 an element; a higher figure means slack.
              heap += list.capacity() * sizeof(list[0]);
            },
            *array);
      }
    }
    document.reset();
    state.ResumeTiming();
  }
  state.counters["file_MB"] = static_cast<f64>(fbx_file().size()) / 1e6;
  state.counters["heap_bytes_per_element"] =
      elements == 0 ? 0.0 : static_cast<f64>(heap) / static_cast<f64>(elements);
}
BENCHMARK(BM_FbxReadCompressed7500)->Unit(benchmark::kMillisecond);

// The floor the reader is held to: inflating the same arrays and nothing else, into buffers
// allocated and touched once before the loop (the reader allocates its arrays on every read).
void BM_FbxBareUncompressOfItsArrays(benchmark::State& state) {
  const Streams& s = streams();
  std::vector<std::vector<u8>> out(s.sizes.size());
  for (usize i = 0; i < s.sizes.size(); ++i) out[i].resize(s.sizes[i]);
  for (auto _ : state) {
    for (usize i = 0; i < s.sizes.size(); ++i) {
      // Set again for each call, because uncompress reads it as the room in the output buffer and
      // overwrites it with the bytes produced.
      uLongf length = static_cast<uLongf>(s.sizes[i]);
      uncompress(out[i].data(), &length, s.compressed[i].data(), static_cast<uLong>(s.compressed[i].size()));
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_FbxBareUncompressOfItsArrays)->Unit(benchmark::kMillisecond);

// `helpers` pool threads inflate the arrays and share the corners with the calling thread, as the
// model loader has the resource manager's pool do; with none, the calling thread does it all.
void import_grid(benchmark::State& state, usize helpers) {
  (void)fbx_file();
  // The resource manager is given a pool in any case, so one is made with a size of at least 1.
  // Whether the import may use it is decided by `shared_pool`, which is null when `helpers` is 0.
  const auto pool = std::make_shared<TaskPool>(std::max<usize>(helpers, 1));
  TaskPool* const shared_pool = helpers > 0 ? pool.get() : nullptr;
  ResourceManager manager(std::make_shared<FsResourceIo>(), pool);
  for (auto _ : state) {
    std::optional<Scene> scene(Scene::make_new());
    // Three stages, each consuming the result of the one before: bytes to document, document to
    // typed components, components to nodes in the scene. The same pool pointer goes to all three,
    // so a null one keeps the whole chain on the calling thread.
    auto document = fbx::FbxDocument::read(fbx_file(), fbx::kMaxDecodedBytes, shared_pool);
    auto components = fbx::FbxScene::from_document(std::move(*document), shared_pool);
    auto converted = block_on(
        fbx::convert(std::move(*components), manager, *scene, "data/grid.fbx", ModelImportOptions{}, shared_pool));
    if (!converted) {
      state.SkipWithError(converted.error().to_string().c_str());
      return;
    }
    state.PauseTiming();
    // Destroying the imported scene is left out of the time. What remains of the stages' local
    // results is destroyed after timing resumes.
    scene.reset();
    state.ResumeTiming();
  }
}

void BM_FbxImportGrid(benchmark::State& state) { import_grid(state, 0); }
BENCHMARK(BM_FbxImportGrid)->Unit(benchmark::kMillisecond);

// The argument is the number of helper threads.
void BM_FbxImportGridOnAPool(benchmark::State& state) { import_grid(state, static_cast<usize>(state.range(0))); }
BENCHMARK(BM_FbxImportGridOnAPool)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_GltfImportGrid(benchmark::State& state) {
  varlen::tools::GltfDocument document;
  document.materials.push_back(varlen::tools::GltfMaterial{.name = "Grid"});
  varlen::tools::GltfPrimitive primitive;
  primitive.positions = grid().positions;
  // One normal per vertex, 50 625 in all, against one per corner in the FBX file. The glTF data is
  // already indexed, so the two imports start from differently shaped input for the same surface.
  primitive.normals.assign(grid().positions.size(), glm::vec3(0, 0, 1));
  primitive.tex0 = grid().uvs;
  primitive.indices = grid().indices;
  document.meshes.push_back(varlen::tools::GltfMesh{"Grid", {std::move(primitive)}});
  document.nodes.push_back(varlen::tools::GltfNode{.name = "Grid", .mesh = 0});
  document.roots = {0};
  const auto bytes = varlen::tools::to_glb(document);
  if (!bytes) {
    state.SkipWithError(bytes.error().c_str());
    return;
  }
  const SharedResourceIo io = std::make_shared<FsResourceIo>();
  for (auto _ : state) {
    // In an optional so that reset() can free the imported nodes while the timer is paused. The
    // context is built anew in each round because the import takes it by move.
    std::optional<Graph> graph(std::in_place);
    gltf::ImportContext context{"data/grid.glb", ModelImportOptions{}, io, std::nullopt, true};
    auto imported = block_on(gltf::import_from_slice(*bytes, std::move(context), *graph));
    if (!imported) {
      state.SkipWithError(imported.error().to_string().c_str());
      return;
    }
    state.PauseTiming();
    graph.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GltfImportGrid)->Unit(benchmark::kMillisecond);

// The corners of a triangulated 408 × 408 grid: 1 M corners over 167 k distinct vertices, each
// met six times as in any closed triangle mesh, into a pre-sized builder.
void BM_RawMeshBuilderInsertStatic(benchmark::State& state) {
  // 409² = 167 281 vertices and 6 · 408² = 998 784 corners.
  const Grid corners_grid = make_grid(408);
  const usize kDistinct = corners_grid.positions.size();
  const usize kCorners = corners_grid.indices.size();
  std::vector<StaticVertex> corners(kCorners);
  for (usize i = 0; i < kCorners; ++i) {
    const u32 v = corners_grid.indices[i];
    // Position and texture coordinate are set from the shared vertex and the other fields are left
    // as constructed, so corners of one grid vertex carry the same values and can be merged.
    corners[i].position = corners_grid.positions[v];
    corners[i].tex_coord = corners_grid.uvs[v];
  }
  unsigned long long allocations = 0;
  f64 nanoseconds = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    // The builder is made and destroyed with the timer paused, since the subject is insertion into
    // storage sized beforehand. Its arguments are the distinct vertices and the corners expected.
    std::optional<RawMeshBuilder<StaticVertex>> builder(std::in_place, kDistinct, kCorners);
    const unsigned long long before = varlen_bench::allocations();
    // A second clock beside the library's, because the counter below needs plain nanoseconds. It
    // starts before ResumeTiming and stops after PauseTiming, so it includes those two calls,
    // spread over nearly a million inserts.
    const auto start = std::chrono::steady_clock::now();
    state.ResumeTiming();
    for (const StaticVertex& corner : corners) builder->insert(corner);
    state.PauseTiming();
    nanoseconds += std::chrono::duration<f64, std::nano>(std::chrono::steady_clock::now() - start).count();
    allocations += varlen_bench::allocations() - before;
    builder.reset();
    state.ResumeTiming();
  }
  // At least one iteration is assumed, which keeps the two ratios below from dividing by zero.
  const f64 inserts =
      static_cast<f64>(std::max<benchmark::IterationCount>(state.iterations(), 1)) * f64(kCorners);
  state.SetItemsProcessed(static_cast<i64>(state.iterations() * kCorners));
  state.counters["ns_per_insert"] = nanoseconds / inserts;
  state.counters["allocs_per_1000_inserts"] = static_cast<f64>(allocations) * 1000.0 / inserts;
}
BENCHMARK(BM_RawMeshBuilderInsertStatic)->Unit(benchmark::kMillisecond);

}  // namespace fbx_bench
