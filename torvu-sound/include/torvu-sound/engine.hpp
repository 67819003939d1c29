#pragma once

// The sound engine: the owner of all registered sound contexts and the one entry of the mixer.
// It owns no device and runs no thread: a caller (the client's audio output thread) asks it for
// a block of stereo frames; the dedicated server makes one the same way and never asks.
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "torvu-sound/context.hpp"
#include "torvu-sound/frame.hpp"

namespace torvu::sound {

namespace engine {

struct State {
  // In the order they were added.
  std::vector<SoundContext> contexts;

  void add_context(SoundContext context) { contexts.push_back(std::move(context)); }
  // Removes the first entry that shares its state with `context`; nothing when there is none.
  void remove_context(const SoundContext& context);

  // Clears `output` and adds every context's mix, one after the other (each under its lock).
  // No master gain, no clipping: limiting is a bus effect.
  void render(std::span<Frame> output);
  // The same over interleaved samples (left, right, left, ...); an odd tail sample stays 0.
  void render_interleaved(std::span<f32> output);
};

}  // namespace engine

class SoundEngine {
 public:
  class Guard {
   public:
    engine::State& operator*() const { return *state_; }
    engine::State* operator->() const { return state_; }

   private:
    friend class SoundEngine;
    Guard(engine::State& state, std::unique_lock<std::timed_mutex> lock) : state_(&state), lock_(std::move(lock)) {}
    engine::State* state_;
    std::unique_lock<std::timed_mutex> lock_;
  };

  // An engine with no contexts and no device (both sides make it this way).
  static SoundEngine without_device();

  // Exclusive access; waits at most 10 seconds, then stops the program with "lock timeout".
  Guard state() const;

 private:
  struct Cell {
    std::timed_mutex mutex;
    engine::State state;
  };
  SoundEngine() : cell_(std::make_shared<Cell>()) {}
  std::shared_ptr<Cell> cell_;
};

}  // namespace torvu::sound
