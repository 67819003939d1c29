/*
 * Wraps the mixer's sound context for a scene: it passes on pausing and render preparation, frees
 * sources for nodes, and saves or loads the mixer's state. A context made by default or loaded
 * here leaves its sources out of saved data, since the sound nodes create them again when they
 * synchronise. The state is reached through native_->state(), which keeps it locked while the
 * result is held.
 */
#include "torvu-impl/scene/sound/context.hpp"

#include <fmt/format.h>

#include <array>

#include "torvu-core/log.hpp"
#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-sound/context.hpp"

namespace torvu {

namespace scene_sound_context_cpp {

sound::SoundContext new_native() {
  sound::SoundContext native;
  native.state()->serialization_options.skip_sources = true;
  return native;
}

}  // namespace scene_sound_context_cpp

using namespace scene_sound_context_cpp;

SoundContext::SoundContext() : native_(std::make_unique<sound::SoundContext>(new_native())) {}
SoundContext::SoundContext(sound::SoundContext native)
    : native_(std::make_unique<sound::SoundContext>(std::move(native))) {}
SoundContext::SoundContext(SoundContext&&) noexcept = default;
SoundContext& SoundContext::operator=(SoundContext&&) noexcept = default;
SoundContext::~SoundContext() = default;

void SoundContext::prepare_update(bool paused) const {
  // Held across both steps, so the pause flag and the renderer's preparation belong to the same
  // locked section.
  auto state = native_->state();
  state->paused = paused;
  state->prepare_renderer();
}

std::chrono::nanoseconds SoundContext::last_render_time() const { return native_->state()->render_duration; }

SoundContext SoundContext::deep_clone() const { return SoundContext(native_->deep_clone()); }

void SoundContext::remove_sound(Handle<sound::SoundSource> handle, std::string_view node_name) const {
  auto state = native_->state();
  // A handle whose source is already gone frees nothing and logs nothing, so callers need not
  // check it first.
  if (!state->sources.try_free(handle)) return;
  Log::info(fmt::format("Native sound source was removed for node: {}", node_name));
}

VisitResult SoundContext::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  auto native_region = visitor.enter_region("Native");
  if (!native_region) return std::unexpected(std::move(native_region).error());
  auto state_region = visitor.enter_region("State");
  if (!state_region) return std::unexpected(std::move(state_region).error());
  u8 is_some = 1;
  TORVU_VISIT_TRY(torvu::visit("IsSome", is_some, visitor));
  // Writing ends here, with IsSome always saved as 1.
  if (!visitor.is_reading()) return native_->state()->visit("Data", visitor);
  if (is_some == 0) {
    // The sound nodes and the game rely on a native context being there.
    Log::warn("The scene's sound context was saved without its native state: the current one is kept.");
    return {};
  }
  // Reading goes into a separate context, so a failure returns with the current one untouched. The
  // inner scope gives up the lock on the new state before the context is moved from.
  sound::SoundContext fresh;
  {
    auto state = fresh.state();
    TORVU_VISIT_TRY(state->visit("Data", visitor));
    // Saved again, the sources would come back beside the ones the nodes make.
    state->serialization_options.skip_sources = true;
  }
  *native_ = std::move(fresh);
  return {};
}

std::string SoundContext::debug(bool alternate) const {
  std::string native_text;
  {
    auto state = native_->state();
    native_text = fmt::format("SoundContext {{ sources: {}, paused: {} }}", state->sources.alive_count(),
                              state->paused);
  }
  const std::array<debug_text::Field, 1> fields{{{"native", native_text}}};
  return debug_text::struct_text("SoundContext", fields, alternate);
}

}  // namespace torvu
