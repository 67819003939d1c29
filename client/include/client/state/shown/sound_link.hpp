#pragma once

// The way the effects and the tick start a one-shot sound (or a fire's loop) without the sound
// engine's nodes and buffers: the scene's graph, the game's sound tracker and the resources behind
// one handle. The app binds it where the tracker was handed; each call starts its sound at once,
// so the sounds keep their order within the frame.
#include <string_view>

#include <glm/vec3.hpp>

#include "client/audio/sound_class.hpp"
#include "game/scalars.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Graph;
class Node;
class ResourceManager;
}  // namespace torvu

namespace varlen::client {

class SoundLink {
 public:
  SoundLink(torvu::Graph& graph, SoundTracker& tracker, const torvu::ResourceManager& resources)
      : graph_(&graph), tracker_(&tracker), resources_(&resources) {}

  // The file at `path` at its loudness gain, positional or not.
  void play_3d(SoundClass value, std::string_view path, glm::vec3 position) const;
  // The file at `path` at `gain` (and `pitch`).
  void play_2d_at(SoundClass value, std::string_view path, game::f32 gain) const;
  void play_3d_at(SoundClass value, std::string_view path, glm::vec3 position, game::f32 gain,
                  game::f64 pitch) const;
  // A burning fire's loop, none when the file is missing; the caller removes it.
  torvu::Handle<torvu::Node> play_fire_loop(std::string_view path, glm::vec3 position) const;

  // The loudness gain of the file at `path`.
  static game::f32 loudness(std::string_view path);

 private:
  torvu::Graph* graph_;
  SoundTracker* tracker_;
  const torvu::ResourceManager* resources_;
};

}  // namespace varlen::client
