/*
 * Mixes the registered sound contexts into one output block and hands out that shared state
 * together with a lock on its mutex.
 */
#include "torvu-sound/engine.hpp"

#include <algorithm>

#include "torvu-core/sync.hpp"

namespace torvu::sound {

namespace engine {

void State::remove_context(const SoundContext& context) {
  const auto found = std::find_if(contexts.begin(), contexts.end(),
                                  [&](const SoundContext& entry) { return entry.same_as(context); });
  if (found != contexts.end()) contexts.erase(found);
}

void State::render(std::span<Frame> output) {
  std::fill(output.begin(), output.end(), Frame{});
  for (const SoundContext& context : contexts) context.state()->render(output);
}

// Reinterprets the floats as frames, so Frame must be exactly two packed f32. With 7 floats, the
// last is zeroed and the first 6 are rendered as 3 frames.
void State::render_interleaved(std::span<f32> output) {
  if (output.size() % 2 != 0) output.back() = 0.0f;
  render(std::span<Frame>(reinterpret_cast<Frame*>(output.data()), output.size() / 2));
}

}  // namespace engine

SoundEngine SoundEngine::without_device() { return SoundEngine(); }

SoundEngine::Guard SoundEngine::state() const { return Guard(cell_->state, safe_lock(cell_->mutex)); }

}  // namespace torvu::sound
