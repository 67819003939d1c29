#pragma once

// The scenes' side of the sound engine: each scene's sound context is a context of the sound
// engine, and the engine's scene container registers a scene's context with the sound engine
// when the scene is added (and drops it when the scene leaves).
#include <memory>

#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-sound/context.hpp"
#include "torvu-sound/engine.hpp"

namespace torvu {

class SceneSoundContext final : public NativeSoundContext {
 public:
  explicit SceneSoundContext(sound::SoundContext context = {}) : context(std::move(context)) {}

  void set_paused(bool paused) override { context.state()->paused = paused; }
  bool is_paused() const override { return context.state()->paused; }
  std::chrono::nanoseconds render_duration() const override { return context.state()->render_duration; }
  std::shared_ptr<NativeSoundContext> deep_clone() const override {
    return std::make_shared<SceneSoundContext>(context.deep_clone());
  }
  std::string debug(bool alternate = false) const override;
  VisitResult visit(std::string_view name, Visitor& visitor) override {
    return context.state()->visit(name, visitor);
  }

  sound::SoundContext context;
};

// The sound engine as the scene container sees it.
class SceneSoundEngine final : public SoundEngineLink {
 public:
  explicit SceneSoundEngine(sound::SoundEngine engine = sound::SoundEngine::without_device())
      : engine(std::move(engine)) {}

  void add_context(const NativeSoundContext* context) override;
  void remove_context(const NativeSoundContext* context) override;

  sound::SoundEngine engine;
};

// Every scene made from now on gets a context of the sound engine. Idempotent.
void install_scene_sound();
// A sound engine for the engine's scene container; installs the scenes' contexts first.
std::shared_ptr<SceneSoundEngine> make_scene_sound_engine();

// The sound engine's context of a scene's context; null when the scene has none of ours.
const sound::SoundContext* scene_sound_context(const SoundContext& context);
// The sound engine behind a scene container; null when it has none of ours.
sound::SoundEngine* scene_sound_engine(const SceneContainer& scenes);

}  // namespace torvu
