/*
 * Builds a throwaway data folder for one map, makes it the process's working directory, and loads
 * the map from there by relative path. The constructor does everything in order: folder,
 * recordings, directory change, map file, resource manager, load, and one first step. The
 * destructor goes back to the earlier directory and deletes the folder. As the working directory
 * belongs to the whole process, two of these scenes must not overlap on different threads, and
 * nested ones must end in reverse order.
 */
#pragma once

// A shipped map (tools/maps/<folder>.map) written by the map tool into a temporary working
// folder, with the generated ambience recordings beside it, and loaded by the game's map loader
// into a scene with physics.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "game/scene_loader.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-impl/import/model/model_loader.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-sound/buffer_loader.hpp"
#include "varlen-tools/glb_writer.hpp"
#include "varlen-tools/map_description.hpp"
#include "varlen-tools/map_library.hpp"

namespace varlen::client::audio_test {

struct ShippedMapScene {
  // Read before the constructor body changes the directory, so the destructor knows where to
  // return.
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::path root;
  std::unique_ptr<torvu::ResourceManager> manager;
  torvu::Scene scene = torvu::Scene::make_new();
  game::LoadedMapHandles handles;

  explicit ShippedMapScene(std::string_view folder) {
    // Together with the process id this gives each scene its own folder, also when test processes
    // run side by side.
    static std::atomic<int> counter{0};
    root = std::filesystem::temp_directory_path() /
           ("varlen-audio-map-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Clears what an earlier process with the same id may have left behind.
    std::filesystem::remove_all(root);
    const std::string path = "data/maps/" + std::string(folder) + "/map.glb";
    // Creates the whole path including a folder called map.glb, then removes that last one, so the
    // parents exist and the name is free for the file.
    std::filesystem::create_directories(root / path);
    std::filesystem::remove(root / path);
    // The recordings the ambience markers name, from the build's generated sounds.
    std::filesystem::create_directories(root / "data/sounds");
    // Runs before the directory change, so a relative source path would still resolve. Without the
    // recursive option, files in subfolders are not copied.
    std::filesystem::copy(std::filesystem::path(VARLEN_LOUDNESS_DATA) / "sounds/ambience",
                          root / "data/sounds/ambience");
    std::filesystem::current_path(root);
    const tools::ShippedMap* shipped = tools::find_shipped_map(folder);
    EXPECT_NE(shipped, nullptr) << folder;
    auto description = tools::parse_map_description(shipped->text);
    EXPECT_TRUE(description.has_value());
    EXPECT_TRUE(tools::write_map_glb_file(*description, path).has_value());
    manager = std::make_unique<torvu::ResourceManager>(std::make_shared<torvu::FsResourceIo>(),
                                                       std::make_shared<torvu::TaskPool>(1));
    torvu::register_model_resources(*manager);
    torvu::sound::register_sound_resources(*manager);
    manager->update_or_load_registry();
    auto loaded = game::load_map_into(scene, *manager, path);
    EXPECT_TRUE(loaded.has_value()) << (loaded ? "" : loaded.error().message);
    // After a failed load the handles keep their default values.
    if (loaded) handles = *loaded;
    step();
  }
  ~ShippedMapScene() {
    // The manager goes first, while its files still exist. The directory is left before it is
    // deleted, and the error code keeps a failed delete from throwing out of the destructor.
    manager.reset();
    std::filesystem::current_path(previous);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  void step(float dt = 1.0f / 60.0f) { scene.graph.update(glm::vec2(1.0f), dt, {}); }
  std::unordered_map<torvu::Handle<torvu::Node>, game::SurfaceMaterial> materials() const {
    return {handles.collider_materials.begin(), handles.collider_materials.end()};
  }
};

}  // namespace varlen::client::audio_test
