// Feeds arbitrary bytes to the whole glTF import (GLB or JSON, as the bytes say), textures
// included: every input must give a scene or an error.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "torvu-core/log.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-impl/import/gltf/pipeline.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-resource/fs_resource_io.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (const torvu::LogLevel level : {torvu::LogLevel::Info, torvu::LogLevel::Warning, torvu::LogLevel::Error}) {
    torvu::Log::set_level_enabled(level, false);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // External files resolve inside a folder that does not exist: only embedded data is read.
  static const auto io = std::make_shared<torvu::FsResourceIo>();
  torvu::gltf::ImportContext context{"fuzz-missing-folder/model.glb", torvu::ModelImportOptions{}, io, std::nullopt,
                                     false};
  torvu::Graph graph;
  (void)torvu::block_on(
      torvu::gltf::import_from_slice(std::span<const torvu::u8>(data, size), std::move(context), graph));
  return 0;
}
