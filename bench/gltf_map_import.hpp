#pragma once

// The timed loop of a generated map's glTF import, shared by the import benchmark and the
// comparison with other glTF readers: each import into a fresh scene graph, textures skipped as
// the server imports maps unless `with_textures` (then every embedded image is decoded and
// gets its mip chain, as the client imports maps); making and destroying the graph is not timed.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <span>

#include "torvu-core/task_pool.hpp"
#include "torvu-impl/import/gltf/pipeline.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-resource/fs_resource_io.hpp"

namespace gltf_map_import {

// False (with the benchmark stopped on the import's error) when an import fails.
inline bool time_imports(benchmark::State& state, std::span<const torvu::u8> bytes,
                         bool with_textures = false) {
  using namespace torvu;
  const SharedResourceIo io = std::make_shared<FsResourceIo>();
  std::optional<Graph> graph;
  for (auto _ : state) {
    state.PauseTiming();
    graph.emplace();
    state.ResumeTiming();
    gltf::ImportContext context{"data/maps/blocks/map.glb", ModelImportOptions{}, io, std::nullopt,
                                !with_textures};
    auto imported = block_on(gltf::import_from_slice(bytes, std::move(context), *graph));
    if (!imported) {
      state.SkipWithError(imported.error().to_string().c_str());
      return false;
    }
    state.PauseTiming();
    graph.reset();
    state.ResumeTiming();
  }
  return true;
}

}  // namespace gltf_map_import
