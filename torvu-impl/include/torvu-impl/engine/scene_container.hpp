#pragma once

// The engine's scenes: a pool walked in index order, and the scenes removed from it that wait
// until the script processing has de-initialised their scripts.
#include <memory>
#include <utility>
#include <vector>

#include "torvu-core/pool/pool.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace torvu {

namespace sound {
class SoundContext;
}

// What the engine needs of the sound engine: scenes join it when they join the engine and leave
// it when they leave.
class SoundEngineLink {
 public:
  virtual ~SoundEngineLink() = default;
  // Adds the context to the engine's list of contexts, which it mixes from then on.
  virtual void add_context(const sound::SoundContext& context) { (void)context; }
  // Drops the context (matched by identity) from the engine's list of contexts.
  virtual void remove_context(const sound::SoundContext& context) = 0;
};

class SceneContainer {
 public:
  explicit SceneContainer(std::shared_ptr<SoundEngineLink> sound_engine = nullptr)
      : sound_engine(std::move(sound_engine)) {}

  Pool<Scene> pool;
  // Removed scenes with the handle they had; drained by the script processing.
  std::vector<std::pair<Handle<Scene>, Scene>> destruction_list;
  std::shared_ptr<SoundEngineLink> sound_engine;

  // Registers the scene's sound context with the sound engine, then stores the scene.
  Handle<Scene> add(Scene scene) {
    if (sound_engine) sound_engine->add_context(scene.graph.sound_context.native());
    return pool.spawn(std::move(scene));
  }
  bool is_valid_handle(Handle<Scene> handle) const { return pool.is_valid_handle(handle); }
  Scene* try_get(Handle<Scene> handle) {
    auto scene = pool.try_borrow_mut(handle);
    return scene ? *scene : nullptr;
  }
  // Frees the slot; the scene waits in the destruction list.
  void remove(Handle<Scene> handle);
  std::vector<Handle<Scene>> live_handles() const;
};

}  // namespace torvu
