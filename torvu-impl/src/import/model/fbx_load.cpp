/*
 * Fills a caller's scene from an FBX file in three timed phases: parse the document, prepare the
 * FBX scene from it, convert that into engine nodes. Each phase consumes the result of the one
 * before, and the first error ends the load and is handed back. After a successful conversion the
 * node names are checked for duplicates, which are logged but do not fail the load.
 */
#include "torvu-impl/import/model/fbx_load.hpp"

#include <chrono>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-resource/resource_path.hpp"

namespace torvu::fbx {

namespace fbx_load_cpp {

u64 millis_since(std::chrono::steady_clock::time_point start) {
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // A negative span cast to u64 would become a huge number, so it counts as zero. Parts of a
  // millisecond are cut off: 1999 microseconds give 1.
  if (elapsed.count() < 0) return 0;
  return static_cast<u64>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

}  // namespace fbx_load_cpp

// The scene is held by reference across the awaits, so the caller must keep it alive until the
// task ends.
Task<std::expected<void, FbxError>> load_to_scene(Scene& scene, ResourceManager resource_manager,
                                                  std::filesystem::path path, SharedResourceIo io,
                                                  ModelImportOptions options) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  Log::info(fmt::format("Trying to load {}", resource_path::quoted(path)));

  const Clock::time_point parse_start = Clock::now();
  // The manager's pool helps inflate the arrays, read a large mesh's parts and weld the corners;
  // this task may run on one of its threads.
  const std::shared_ptr<TaskPool> pool = resource_manager.state()->task_pool;
  auto document = co_await FbxDocument::load(path, io, pool);
  if (!document) co_return std::unexpected(std::move(document.error()));
  const u64 parse_time = fbx_load_cpp::millis_since(parse_start);

  const Clock::time_point prepare_start = Clock::now();
  auto fbx_scene = FbxScene::from_document(std::move(*document), pool.get());
  if (!fbx_scene) co_return std::unexpected(std::move(fbx_scene.error()));
  const u64 prepare_time = fbx_load_cpp::millis_since(prepare_start);

  const Clock::time_point convert_start = Clock::now();
  auto converted = co_await convert(std::move(*fbx_scene), resource_manager, scene, path, options, pool.get());
  if (!converted) co_return std::unexpected(std::move(converted.error()));
  const u64 convert_time = fbx_load_cpp::millis_since(convert_start);

  Log::info(fmt::format(
      "FBX {} loaded in {} ms\n\t- Parsing - {} ms\n\t- DOM Prepare - {} ms\n\t- Conversion - {} ms",
      resource_path::quoted(path), fbx_load_cpp::millis_since(start), parse_time, prepare_time,
      convert_time));

  // The scan covers the scene's whole pool, including nodes the caller made before the load. Of
  // three nodes with one name, the second and third are reported.
  std::unordered_set<std::string> names;
  for (const Node& node : scene.graph.pool()) {
    std::string name(node.name());
    if (!names.insert(name).second) {
      Log::err(fmt::format(
          "A node with existing name {} was found during the load of {} resource! Do **NOT IGNORE** "
          "this message, please fix names in your model, otherwise engine won't be able to correctly "
          "restore data from your resource!",
          name, path.string()));
    }
  }
  co_return std::expected<void, FbxError>();
}

}  // namespace torvu::fbx
