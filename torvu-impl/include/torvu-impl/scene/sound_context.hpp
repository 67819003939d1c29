#pragma once

// The scene's sound context: the graph's handle on one context of the sound engine, which owns
// the scene's sound sources, listener and bus graph and mixes them on the audio thread. The
// scene side only pauses it, reads how long its last mix took, copies and saves it.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "torvu-core/reflect/reflector.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

// What the sound engine's context offers the scene. Each operation takes the context's own
// lock (10 s, then "lock timeout"), which the mixer also takes for every mix.
class NativeSoundContext {
 public:
  virtual ~NativeSoundContext() = default;
  // A paused context is skipped by the mixer: the scene goes silent.
  virtual void set_paused(bool paused) = 0;
  virtual bool is_paused() const = 0;
  // How long the context's most recent mix took.
  virtual std::chrono::nanoseconds render_duration() const = 0;
  // An independent context with the same state.
  virtual std::shared_ptr<NativeSoundContext> deep_clone() const = 0;
  virtual std::string debug(bool alternate = false) const = 0;
  // The context's saved state under `name`.
  virtual VisitResult visit(std::string_view name, Visitor& visitor) = 0;
};

// Makes the native context of every new scene; installed by the sound engine.
using NativeSoundContextFactory = std::shared_ptr<NativeSoundContext> (*)();

class SoundContext {
 public:
  // A new native context from the installed factory; none while no sound engine is installed.
  SoundContext();
  explicit SoundContext(std::shared_ptr<NativeSoundContext> native) : native_(std::move(native)) {}

  static void set_native_factory(NativeSoundContextFactory factory);

  NativeSoundContext* native() const { return native_.get(); }
  void set_paused(bool paused) const {
    if (native_) native_->set_paused(paused);
  }
  std::chrono::nanoseconds last_render_time() const {
    return native_ ? native_->render_duration() : std::chrono::nanoseconds(0);
  }
  SoundContext deep_clone() const { return SoundContext(native_ ? native_->deep_clone() : nullptr); }

  // Region `name` holding region "Native" with the optional "State" (u8 "IsSome", then the
  // native state under "Data"). A stored state is read into a fresh native context; without a
  // sound engine it is skipped.
  VisitResult visit(std::string_view name, Visitor& visitor);

  // SoundContext { native: <the engine's text of the context> }
  std::string debug(bool alternate = false) const;

 private:
  std::shared_ptr<NativeSoundContext> native_;
};

template <>
struct Reflector<SoundContext> : OpaqueReflector {
  static constexpr std::string_view type_name_text = "torvu_impl::scene::sound::context::SoundContext";
  static constexpr std::string_view assembly_name_text = "torvu-impl";
  static constexpr bool copyable = false;
};

}  // namespace torvu
