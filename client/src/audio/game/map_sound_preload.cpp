/*
 * Replaces the audio state's list of preloaded buffers with the files of a fixed set of folders,
 * then builds the bomb beep track. Only a failure of the track is reported to the caller.
 */
#include "client/audio/game/map_sound_preload.hpp"

#include <fmt/format.h>

#include "client/audio/bomb_beep.hpp"
#include "client/audio/sound_preload.hpp"
#include "client/state/shown/audio_state.hpp"
#include "game/log.hpp"

namespace varlen::client {

std::expected<void, game::MapError> preload_map_sounds(AudioState& audio, BombBeepTrack& bomb_beep_track,
                                                       torvu::ResourceManager& resources) {
  audio.preloaded_sound_buffers.clear();
  for (std::string_view folder : kPreloadedSoundFolders)
    preload_oggs_in(std::filesystem::path("data/sounds") / folder, resources, audio.preloaded_sound_buffers);
  std::string folders;
  for (std::string_view folder : kPreloadedSoundFolders)
    folders += fmt::format("{}\"{}\"", folders.empty() ? "" : ", ", folder);
  VLOG_INFO("client::game_map_load", "[PRELOAD] requested {} sound buffers at map load ([{}])",
            audio.preloaded_sound_buffers.size(), folders);
  // The track is assigned only on success, so after an error bomb_beep_track keeps its former
  // value while the buffer list has already been replaced.
  auto track = build_bomb_beep_track(resources);
  if (!track) return std::unexpected(game::MapError{track.error()});
  bomb_beep_track = std::move(*track);
  return {};
}

}  // namespace varlen::client
