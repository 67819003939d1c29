#pragma once

// The tree of audio buses of a sound context. Sources mix into the bus they name; once per block
// every bus runs its effects, scales by its gain and adds into its parent, and the root adds
// into the output block. Children are always summed before their parent's effects run.
#include <span>
#include <string>
#include <vector>

#include "torvu-core/pool/pool.hpp"
#include "torvu-sound/effect.hpp"
#include "torvu-sound/frame.hpp"

namespace torvu::sound {

// Two block buffers: sources add into the current half, each effect reads the current half and
// writes the spare, and then the spare becomes current.
struct PingPongBuffer {
  std::vector<Frame> buffer1;
  std::vector<Frame> buffer2;
  bool first_is_input = false;

  std::vector<Frame>& current() { return first_is_input ? buffer1 : buffer2; }
  const std::vector<Frame>& current() const { return first_is_input ? buffer1 : buffer2; }
  std::vector<Frame>& spare() { return first_is_input ? buffer2 : buffer1; }
  // Both halves become `frames` frames of silence; storage only ever grows.
  void prepare(usize frames);
};

class AudioBus {
 public:
  std::string name;
  std::vector<Effect> effects;
  f32 gain = 1.0f;
  std::vector<Handle<AudioBus>> child_buses;
  Handle<AudioBus> parent_bus;
  PingPongBuffer ping_pong_buffer;
  // Set once this bus has reported non-finite output (never saved).
  bool reported_non_finite = false;

  AudioBus() = default;
  explicit AudioBus(std::string name_) : name(std::move(name_)) {}

  // "Name", "Effects", "Gain", "ChildBuses", "ParentBus".
  VisitResult visit(std::string_view region_name, Visitor& visitor);
};

class AudioBusGraph {
 public:
  Pool<AudioBus> buses;
  Handle<AudioBus> root;

  static constexpr std::string_view kRootName = "Primary";

  // One root bus "Primary", gain 1, no effects.
  AudioBusGraph();

  // Links the bus under `parent`, which must be a live bus ("The handle must be valid!").
  Handle<AudioBus> add_bus(AudioBus bus, Handle<AudioBus> parent);
  // The first live bus in pool order with exactly this name, or the empty handle.
  Handle<AudioBus> find_bus(std::string_view name) const;
  AudioBus* try_get_bus_mut(Handle<AudioBus> handle);
  const AudioBus* try_get_bus(Handle<AudioBus> handle) const;

  // Every live bus gets `frames` frames of silence in both halves.
  void prepare(usize frames);
  // Effects of every bus, children into parents, the root (and any bus whose parent is gone)
  // into `output`. A bus whose output is not finite is muted for the block with one log line.
  void render(std::span<Frame> output);

  // "Buses" (the pool) and "Root".
  VisitResult visit(std::string_view name, Visitor& visitor);

 private:
  struct Pending {
    u32 generation = 0;  // 0: no entry
    u32 count = 0;
  };
  std::vector<Pending> pending_;
  std::vector<Handle<AudioBus>> queue_;
};

}  // namespace torvu::sound
