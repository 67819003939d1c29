#pragma once

// A sound context: one self-contained mixing world of sources, a listener, a distance model,
// a renderer (stereo panning or HRTF) and a tree of buses. The engine renders every registered
// context into its output block; each context is used only under its own lock.
#include <chrono>
#include <memory>
#include <mutex>
#include <span>
#include <variant>

#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

#include "torvu-core/pool/pool.hpp"
#include "torvu-sound/bus.hpp"
#include "torvu-sound/frame.hpp"
#include "torvu-sound/hrtf.hpp"
#include "torvu-sound/source.hpp"

namespace torvu::sound {

// The ear: a basis (column-major, identity by default) and a world position.
struct Listener {
  glm::mat3 basis{1.0f};
  glm::vec3 position{0.0f};
};

enum class DistanceModel : u32 { None = 0, InverseDistance = 1, LinearDistance = 2, ExponentDistance = 3 };

struct Renderer {
  struct Default {};
  std::variant<Default, HrtfRenderer> value;

  bool is_hrtf() const { return value.index() == 1; }
  HrtfRenderer* as_hrtf() { return std::get_if<HrtfRenderer>(&value); }
};

struct SerializationOptions {
  bool skip_sources = false;
  bool skip_bus_graph = false;
};

// The name of the bus that receives every source's reverb send.
inline constexpr std::string_view kReverbBusName = "Reverb";

// The distance attenuation of a source for a listener. A source without a defined law (radius
// 0 at distance 0, a maximum distance equal to the radius, ...) gets 1 instead of a number
// that is not one.
f32 distance_gain(DistanceModel model, const SoundSource& source, const Listener& listener);

namespace context {

struct State {
  Pool<SoundSource> sources;
  Listener listener;
  // Wall-clock time the last render of this context took.
  std::chrono::nanoseconds render_duration{0};
  Renderer renderer;
  AudioBusGraph bus_graph;
  DistanceModel distance_model = DistanceModel::InverseDistance;
  bool paused = false;
  SerializationOptions serialization_options;

  Handle<SoundSource> add_source(SoundSource source) { return sources.spawn(std::move(source)); }
  // Main-thread housekeeping: builds the HRTF processor once its HRIR data has loaded (the
  // mixer never builds it). The scene's sound synchronisation calls it every update.
  void prepare_renderer();
  void set_renderer(Renderer value);

  // Mixes every playing source into its bus and runs the bus pass, adding the root bus into
  // `output`. With the HRTF renderer `output` must be 2052 frames long for the spatial part.
  void render(std::span<Frame> output);

  // Listener, Sources (unless skipped), BusGraph (unless skipped), Renderer, Paused,
  // DistanceModel. Reading drops every source and resets the renderer first.
  VisitResult visit(std::string_view name, Visitor& visitor);

  bool reported_hrtf_block = false;  // set once a block of an unusable length was reported
};

}  // namespace context

class SoundContext {
 public:
  class Guard {
   public:
    context::State& operator*() const { return *state_; }
    context::State* operator->() const { return state_; }

   private:
    friend class SoundContext;
    Guard(context::State& state, std::unique_lock<std::timed_mutex> lock) : state_(&state), lock_(std::move(lock)) {}
    context::State* state_;
    std::unique_lock<std::timed_mutex> lock_;
  };

  // A new context: no sources, the root bus "Primary", the default renderer, the identity
  // listener at the origin, the inverse distance law.
  SoundContext();

  // Exclusive access; waits at most 10 seconds, then stops the program with "lock timeout".
  Guard state() const;
  // An independent copy taken under the lock. Streaming buffers are not shared with the copy
  // (its sources that played one have none); everything else is copied, read-only resources
  // and transform plans shared.
  SoundContext deep_clone() const;
  // Whether both handles share one state.
  bool same_as(const SoundContext& other) const { return cell_ == other.cell_; }

 private:
  struct Cell {
    std::timed_mutex mutex;
    context::State state;
  };
  explicit SoundContext(std::shared_ptr<Cell> cell) : cell_(std::move(cell)) {}
  std::shared_ptr<Cell> cell_;
};

}  // namespace torvu::sound
