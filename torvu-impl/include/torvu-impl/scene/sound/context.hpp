#pragma once

// The scene's sound context: the graph's share of one context of the sound engine, which holds
// the native sources of the scene's sound nodes, the listener and the bus graph, and which the
// mixer renders once the game has added it to the sound engine. The sound nodes create, change
// and remove their sources in it; saving never writes those sources, since the nodes own them.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "torvu-core/pool/handle.hpp"
#include "torvu-core/reflect/reflector.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

namespace sound {
class SoundContext;
class SoundSource;
}  // namespace sound

class SoundContext {
 public:
  // A new native context (no sources, the identity listener, the root bus "Primary") that saves
  // without its sources.
  SoundContext();
  // Shares `native` as it is.
  explicit SoundContext(sound::SoundContext native);
  SoundContext(SoundContext&&) noexcept;
  SoundContext& operator=(SoundContext&&) noexcept;
  ~SoundContext();

  // Lock it (`state()`, 10 s, then "lock timeout") for every use; the mixer takes the same lock.
  const sound::SoundContext& native() const { return *native_; }

  // Once per graph update: a paused context is skipped by the mixer. The HRTF renderer is
  // built here once its data has loaded, under the same lock.
  void prepare_update(bool paused) const;
  // How long the context's most recent mix took.
  std::chrono::nanoseconds last_render_time() const;
  // An independent context with the same state.
  SoundContext deep_clone() const;

  // Frees the source when `handle` names a live one and logs "Native sound source was removed
  // for node: {}"; an empty or stale handle changes nothing and logs nothing.
  void remove_sound(Handle<sound::SoundSource> handle, std::string_view node_name) const;

  // Region `name` holding region "Native" with the optional "State" (u8 "IsSome", then the
  // native state under "Data"). A stored state is read into a fresh native context, which is
  // then kept from saving sources again; a file without one keeps the current context.
  VisitResult visit(std::string_view name, Visitor& visitor);

  // SoundContext { native: SoundContext { sources: 2, paused: false } }
  std::string debug(bool alternate = false) const;

 private:
  std::unique_ptr<sound::SoundContext> native_;  // never null, except after a move
};

template <>
struct Reflector<SoundContext> : OpaqueReflector {
  static constexpr std::string_view type_name_text = "torvu_impl::scene::sound::context::SoundContext";
  static constexpr std::string_view assembly_name_text = "torvu-impl";
  static constexpr bool copyable = false;
};

}  // namespace torvu
