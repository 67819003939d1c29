#include "torvu-impl/sound/scene_sound.hpp"

#include <fmt/format.h>

namespace torvu {

std::string SceneSoundContext::debug(bool) const {
  const auto state = context.state();
  return fmt::format("SoundContext {{ sources: {}, paused: {} }}", state->sources.alive_count(),
                     state->paused);
}

void SceneSoundEngine::add_context(const NativeSoundContext* context) {
  const auto* ours = dynamic_cast<const SceneSoundContext*>(context);
  if (ours != nullptr) engine.state()->add_context(ours->context);
}

void SceneSoundEngine::remove_context(const NativeSoundContext* context) {
  const auto* ours = dynamic_cast<const SceneSoundContext*>(context);
  if (ours != nullptr) engine.state()->remove_context(ours->context);
}

void install_scene_sound() {
  SoundContext::set_native_factory(
      []() -> std::shared_ptr<NativeSoundContext> { return std::make_shared<SceneSoundContext>(); });
}

std::shared_ptr<SceneSoundEngine> make_scene_sound_engine() {
  install_scene_sound();
  return std::make_shared<SceneSoundEngine>();
}

const sound::SoundContext* scene_sound_context(const SoundContext& context) {
  const auto* ours = dynamic_cast<const SceneSoundContext*>(context.native());
  return ours != nullptr ? &ours->context : nullptr;
}

sound::SoundEngine* scene_sound_engine(const SceneContainer& scenes) {
  auto* ours = dynamic_cast<SceneSoundEngine*>(scenes.sound_engine.get());
  return ours != nullptr ? &ours->engine : nullptr;
}

}  // namespace torvu
