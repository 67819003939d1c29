#pragma once

// The engine's side of the sound engine: the scene container registers each scene's sound
// context (the graph's `SoundContext`, a context of the sound engine) with the sound engine when
// the scene is added, and drops it when the scene leaves.
#include <memory>

#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-sound/engine.hpp"

namespace torvu {

// The sound engine as the scene container sees it.
class SceneSoundEngine final : public SoundEngineLink {
 public:
  explicit SceneSoundEngine(sound::SoundEngine engine = sound::SoundEngine::without_device())
      : engine(std::move(engine)) {}

  void add_context(const sound::SoundContext& context) override;
  void remove_context(const sound::SoundContext& context) override;

  sound::SoundEngine engine;
};

// A sound engine without output device for the engine's scene container.
std::shared_ptr<SceneSoundEngine> make_scene_sound_engine();

// The sound engine behind a scene container; null when it has none of ours.
sound::SoundEngine* scene_sound_engine(const SceneContainer& scenes);

}  // namespace torvu
