#pragma once

// The game's sounds, asked of the resource manager when a map loads so that they are decoded by
// the time they first play, and held until the next map.
#include <array>
#include <filesystem>
#include <string_view>
#include <vector>

#include "torvu-resource/resource.hpp"

namespace torvu {
class ResourceManager;
namespace sound {
class SoundBuffer;
}
}  // namespace torvu

namespace varlen::client {

// Under data/sounds, in this order.
inline constexpr std::array<std::string_view, 8> kPreloadedSoundFolders = {
    "bomb", "feedback", "flyby", "grenades", "impacts", "player", "radio", "weapons"};

// Appends a sound buffer request for every ".ogg" file (the extension exactly) below `folder`,
// depth first in listing order. Folders and entries that cannot be read are skipped, and links
// to folders are not followed, so a link loop ends.
void preload_oggs_in(const std::filesystem::path& folder, torvu::ResourceManager& resources,
                     std::vector<torvu::Resource<torvu::sound::SoundBuffer>>& list);

}  // namespace varlen::client
