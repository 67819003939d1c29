// glTF import of a generated map: a GLB of a floor, spawns and hundreds to thousands of named
// boxes and ramps (each its own node and mesh, as maps are made) imported into a fresh scene
// graph, from the parsed document to mesh nodes with their surfaces. Reported per megabyte of
// the file ("s_per_MB"), with textures skipped as the server imports maps.
#include <benchmark/benchmark.h>

#include "gltf_map_import.hpp"
#include "varlen-tools/glb_writer.hpp"

namespace gltf_import_bench {

using namespace torvu;

void BM_GltfImportGeneratedMap(benchmark::State& state) {
  const auto map = varlen::tools::make_block_map(static_cast<usize>(state.range(0)));
  const auto bytes = varlen::tools::write_map_glb(map);
  if (!bytes) {
    state.SkipWithError(bytes.error().to_string().c_str());
    return;
  }
  if (!gltf_map_import::time_imports(state, *bytes)) return;
  const f64 megabytes = static_cast<f64>(bytes->size()) / 1e6;
  state.SetBytesProcessed(static_cast<i64>(state.iterations()) * static_cast<i64>(bytes->size()));
  state.counters["file_MB"] = megabytes;
  state.counters["nodes"] = static_cast<f64>(map.shapes.size());
  state.counters["s_per_MB"] =
      benchmark::Counter(megabytes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// About 2 MB, 6 MB and 25 MB, of which 1 MB is the two concrete textures (skipped).
BENCHMARK(BM_GltfImportGeneratedMap)->Arg(700)->Arg(2800)->Arg(14000)->Unit(benchmark::kMillisecond);

}  // namespace gltf_import_bench
