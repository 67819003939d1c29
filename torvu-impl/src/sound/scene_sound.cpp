/*
 * Hands sound contexts to the state of the wrapped sound engine, and recovers that engine from a
 * scene container.
 */
#include "torvu-impl/sound/scene_sound.hpp"

#include "torvu-sound/context.hpp"

namespace torvu {

void SceneSoundEngine::add_context(const sound::SoundContext& context) {
  engine.state()->add_context(context);
}

void SceneSoundEngine::remove_context(const sound::SoundContext& context) {
  engine.state()->remove_context(context);
}

std::shared_ptr<SceneSoundEngine> make_scene_sound_engine() { return std::make_shared<SceneSoundEngine>(); }

sound::SoundEngine* scene_sound_engine(const SceneContainer& scenes) {
  // The cast also gives null when the container holds another engine type, so callers must check.
  auto* ours = dynamic_cast<SceneSoundEngine*>(scenes.sound_engine.get());
  return ours != nullptr ? &ours->engine : nullptr;
}

}  // namespace torvu
