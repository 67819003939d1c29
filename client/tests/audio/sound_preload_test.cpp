/*
 * Writes a small tree of sound files, lets the preloader walk the listed folders, and compares the
 * paths it requested with the expected ones. The buffers collected in `list` are turned back into
 * paths through the manager's state, so nothing has to be decoded. The set of paths is compared
 * sorted, and the order of the folders is checked separately on the unsorted list.
 */
#include "client/audio/sound_preload.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "map/map_test_support.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-sound/buffer.hpp"
#include "torvu-sound/buffer_loader.hpp"

namespace varlen::client::sound_preload_test {
namespace {

// The registered path of every requested buffer, sorted.
std::vector<std::string> requested(torvu::ResourceManager& manager,
                                   const std::vector<torvu::Resource<torvu::sound::SoundBuffer>>& list) {
  // Sorted because a directory walk promises no order. A buffer without a registered path is left
  // out, so it would show as a missing entry in the comparison.
  std::vector<std::string> paths;
  for (const auto& buffer : list)
    if (auto path = manager.state()->uuid_to_resource_path(buffer.resource_uuid())) paths.push_back(path->generic_string());
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(SoundPreload, EveryOggBelowTheFolderIsRequestedOnce) {
  map_test::ShaderFolder folder;
  // Four of these eight must be passed over: the two with an upper-case extension, the text file,
  // and `.ogg`, which is a bare name without an extension to the filesystem library. For `a.b.ogg`
  // the last dot counts.
  for (const char* file : {"data/sounds/weapons/shot.ogg", "data/sounds/weapons/rifles/ak/far/tail.ogg",
                           "data/sounds/weapons/rifles/SHOT.OGG", "data/sounds/weapons/rifles/shot.OGG",
                           "data/sounds/weapons/notes.txt", "data/sounds/weapons/.ogg", "data/sounds/weapons/a.b.ogg",
                           "data/sounds/bomb/c4.ogg"})
    folder.write(file, "not decoded here");
  // A link back up the tree: walked into, it never ends.
  std::filesystem::create_directory_symlink("../..", folder.root() / "data/sounds/weapons/rifles/loop");

  torvu::ResourceManager manager(std::make_shared<torvu::FsResourceIo>(), std::make_shared<torvu::TaskPool>(1));
  torvu::sound::register_sound_resources(manager);
  std::vector<torvu::Resource<torvu::sound::SoundBuffer>> list;
  // The folders share one list, so a file reached twice would appear twice.
  for (std::string_view name : kPreloadedSoundFolders)
    preload_oggs_in(std::filesystem::path("data/sounds") / name, manager, list);
  EXPECT_EQ(requested(manager, list),
            (std::vector<std::string>{"data/sounds/bomb/c4.ogg", "data/sounds/weapons/a.b.ogg",
                                      "data/sounds/weapons/rifles/ak/far/tail.ogg",
                                      "data/sounds/weapons/shot.ogg"}));
  // Folders in the stated order: bomb before weapons.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(manager.state()->uuid_to_resource_path(list[0].resource_uuid())->generic_string(), "data/sounds/bomb/c4.ogg");
}

}  // namespace
}  // namespace varlen::client::sound_preload_test
