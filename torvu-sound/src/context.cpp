/*
 * Turns the playing sources of a scene into one mixed block as heard by a listener. State::render
 * samples and filters each source, derives gain and pan from its place relative to the listener,
 * mixes it into its bus and optionally into the reverb bus, and lets the bus graph produce the
 * output last. Gains used for one block are remembered in the source so the next block can ramp on
 * from them. State::visit saves and loads this state, and SoundContext keeps it in a shared cell
 * behind a mutex.
 */
#include "torvu-sound/context.hpp"

#include <fmt/core.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "torvu-core/log.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/sync.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-sound/sampling.hpp"

namespace torvu::sound {

// Distance is clamped to the range from radius to maximum, so a source inside its radius plays at
// full gain. With radius 1, roll-off 1 and distance 3, both the inverse and the exponent law give
// 1/3; the linear law with maximum 5 gives 1 - 1 * 2 / 4 = 0.5.
f32 distance_gain(DistanceModel model, const SoundSource& source, const Listener& listener) {
  const f32 r = source.radius;
  // The law needs radius <= max distance; a maximum below the radius counts as the radius.
  const f32 max_d = std::max(source.max_distance, r);
  const f32 d = std::clamp(glm::length(source.position - listener.position), r, max_d);
  f32 g = 1.0f;
  switch (model) {
    case DistanceModel::None:
      g = 1.0f;
      break;
    case DistanceModel::InverseDistance:
      g = r / (r + source.rolloff_factor * (d - r));
      break;
    case DistanceModel::LinearDistance:
      // The slope factor is the radius, not the roll-off factor.
      g = max_d > r ? 1.0f - r * (d - r) / (max_d - r) : 1.0f;
      break;
    case DistanceModel::ExponentDistance:
      g = std::pow(d / r, -source.rolloff_factor);
      break;
  }
  // A zero radius with the listener exactly at the source makes the inverse law 0 / 0; such
  // results count as no attenuation.
  return std::isfinite(g) ? g : 1.0f;
}

namespace context_cpp {

// A source no farther away than this counts as being at the listener, which keeps render() from
// dividing by a vanishing length.
constexpr f32 kEpsilon = 1.1920929e-7f;
// A low-pass cutoff at or above this is treated as no filter at all.
constexpr f32 kHalfMixingRate = 22050.0f;

bool finite(f32 v) { return std::isfinite(v); }

// Adds `src` into `dest`, the gains moving from the stored ones to the targets over the block.
void mix_ramped(std::span<Frame> dest, std::span<const Frame> src, std::optional<f32>& last_left,
                std::optional<f32>& last_right, f32 left, f32 right) {
  // The ramp is spread over the destination length. For 4 frames going from 0 to 1 the gains are
  // 0, 0.25, 0.5 and 0.75, and the next block starts at exactly 1, so there is no step between
  // blocks.
  const usize m = dest.size();
  const usize n = std::min(m, src.size());
  // The first block of a source has no stored gain and starts at its target, without a fade.
  const f32 start_left = last_left.value_or(left);
  const f32 start_right = last_right.value_or(right);
  if (start_left == left && start_right == right) {
    for (usize i = 0; i < n; ++i) {
      dest[i].left += src[i].left * left;
      dest[i].right += src[i].right * right;
    }
  } else {
    const f32 dt = 1.0f / static_cast<f32>(m);
    f32 t = 0.0f;
    for (usize i = 0; i < n; ++i) {
      dest[i].left += src[i].left * (start_left + (left - start_left) * t);
      dest[i].right += src[i].right * (start_right + (right - start_right) * t);
      t += dt;
    }
  }
  last_left = left;
  last_right = right;
}

// Works in place on frame_samples, so the direct, the HRTF and the reverb paths all get the
// filtered sound. An infinite, NaN or too high cutoff leaves both the samples and the filter
// memories as they are.
void apply_lowpass(SoundSource& source) {
  const f32 c = source.lowpass_cutoff_hz;
  if (std::isinf(c) || std::isnan(c) || c >= kHalfMixingRate) return;
  // Coefficients are recomputed only when the cutoff has changed; the filter memories are kept, so
  // moving the cutoff does not restart the filter.
  if (!(c == source.lpf_tuned_cutoff_hz)) {
    const f32 w0 = c / 44100.0f * kTwoPi;
    // Dividing by about the square root of 2 equals a quality of 0.7071 in Biquad::tune. For a
    // cutoff of 11025, w0 is a quarter turn, alpha is 0.7071, b0 is 0.5 / 1.7071 = 0.2929 and b1
    // is twice that.
    const f32 alpha = std::sin(w0) / 1.4142f;
    const f32 a0 = 1.0f + alpha;
    const f32 cw = std::cos(w0);
    for (Biquad* section : {&source.lpf_l, &source.lpf_r}) {
      section->b0 = (1.0f - cw) * 0.5f / a0;
      section->b2 = section->b0;
      section->b1 = (1.0f - cw) / a0;
      section->a1 = -2.0f * cw / a0;
      section->a2 = (1.0f - alpha) / a0;
    }
    source.lpf_tuned_cutoff_hz = c;
  }
  for (Frame& frame : source.frame_samples) {
    frame.left = source.lpf_l.feed(frame.left);
    frame.right = source.lpf_r.feed(frame.right);
  }
}

std::string vec_debug(glm::vec3 v) { return ReflectRef::of(v).debug(); }

std::string buffer_kind(const SoundSource& source) {
  if (!source.buffer()) return "None";
  return fmt::format("Some({})", to_string(source.buffer()->kind()));
}

// A source whose block or gains are not finite is left out of the mix for the block, so the
// buses never see such values; it is reported once.
bool block_is_finite(SoundSource& source, const Listener& listener, std::initializer_list<f32> gains) {
  // One bad gain or frame is enough to drop the source for the whole block.
  bool ok = true;
  for (const f32 g : gains) ok = ok && finite(g);
  const Frame* bad = nullptr;
  for (const Frame& frame : source.frame_samples) {
    if (!finite(frame.left) || !finite(frame.right)) {
      bad = &frame;
      break;
    }
  }
  if (ok && bad == nullptr) return true;
  if (!source.reported_non_finite) {
    source.reported_non_finite = true;
    // When only a gain is broken there is no bad frame to show, so a default one is printed and
    // the other fields have to tell the cause.
    const Frame shown = bad != nullptr ? *bad : Frame{};
    Log::err(fmt::format(
        "SoundContext::render: non-finite bus accumulation right after rendering source '{}' on stage {} — l={} r={} "
        "source_pos={} listener_pos={} spatial_blend={} pitch={} radius={} gain={} buffer={}. This source (or the "
        "listener transform feeding it) injected the NaN/Inf. Its sound is left out of the mix.",
        source.name, "primary", shown.left, shown.right, vec_debug(source.position), vec_debug(listener.position),
        source.spatial_blend, source.pitch, source.radius, source.gain, buffer_kind(source)));
  }
  // The filters' memories may hold the broken values too.
  source.lpf_l.prev1 = source.lpf_l.prev2 = 0.0f;
  source.lpf_r.prev1 = source.lpf_r.prev2 = 0.0f;
  return false;
}

}  // namespace context_cpp

namespace context {

void State::prepare_renderer() {
  if (HrtfRenderer* hrtf = renderer.as_hrtf()) hrtf->prepare();
}

// The value is moved in first, so that the stored renderer is the one being prepared.
void State::set_renderer(Renderer value) {
  renderer = std::move(value);
  prepare_renderer();
}

// Adds to the output instead of overwriting it, and leaves it untouched while paused. The order
// matters: bus_graph.prepare() clears the buses, the sources are then mixed in, and
// bus_graph.render() has to come last.
void State::render(std::span<Frame> output) {
  using namespace context_cpp;
  const auto started = std::chrono::steady_clock::now();
  const usize n = output.size();
  if (!paused) {
    // Finished one-shot sources are removed at the start of a block, while other stopped sources
    // stay in the pool.
    sources.retain([](const SoundSource& source) { return !(source.play_once && source.status == Status::Stopped); });
    bus_graph.prepare(n);
    // Without a reverb bus this handle is none, and the sends below are skipped.
    const Handle<AudioBus> reverb = bus_graph.find_bus(kReverbBusName);
    HrtfRenderer* hrtf = renderer.as_hrtf();
    for (SoundSource& source : sources) {
      if (source.status != Status::Playing) continue;
      Handle<AudioBus> bus_handle = bus_graph.find_bus(source.bus);
      // Sources are made on "Master" unless told otherwise; without such a bus they are heard
      // through the root.
      if (bus_handle.is_none() && source.bus == kDefaultSourceBus) bus_handle = bus_graph.root;
      AudioBus* bus = bus_graph.try_get_bus_mut(bus_handle);
      if (bus == nullptr) continue;
      // Sampling and filtering come before block_is_finite(), so that the check sees the very
      // frames about to be mixed.
      sample_source(source, n);
      apply_lowpass(source);

      const f32 g = distance_gain(distance_model, source, listener);
      const f32 sb = source.spatial_blend;
      // This vector points from the source to the listener, turned by the listener's basis, so a
      // positive x makes the left side louder. For v = (3, 0, 4) the pan is 3 / 5 = 0.6, giving a
      // left factor of 1.6 and a right factor of 0.4.
      const glm::vec3 v = listener.basis * (listener.position - source.position);
      const f32 v_len = glm::length(v);
      const f32 pan3d = v_len <= kEpsilon ? 0.0f : v.x / v_len;
      const f32 pan = source.panning + (pan3d - source.panning) * sb;
      // The blend fades distance attenuation in: with source gain 0.8, distance gain 0.5 and blend
      // 0.5 the result is 0.8 * 0.75 = 0.6.
      const f32 effective = source.gain * (1.0f + (g - 1.0f) * sb);
      // Skipping here leaves the stored gains alone, so later ramps go on from the last block that
      // was mixed.
      if (!block_is_finite(source, listener, {g, pan, effective})) continue;

      std::span<Frame> destination = bus->ping_pong_buffer.current();
      if (hrtf == nullptr) {
        mix_ramped(destination, source.frame_samples, source.last_left_gain, source.last_right_gain,
                   effective * (1.0f + pan), effective * (1.0f - pan));
      } else {
        // With HRTF the source is split in two: a share of 1 - sb is panned flat, and the share sb
        // goes through the processor. At blend 1 the flat part ramps to silence.
        const f32 flat = (1.0f - sb) * source.gain;
        mix_ramped(destination, source.frame_samples, source.last_left_gain, source.last_right_gain,
                   flat * (1.0f + source.panning), flat * (1.0f - source.panning));
        // A source at the listener has no direction, so a fixed unit vector stands in and the
        // division by zero is avoided.
        const glm::vec3 direction = v_len <= kEpsilon ? glm::vec3(0.0f, 0.0f, 1.0f) : v / v_len;
        const f32 spatial_gain = sb * source.gain * g;
        // As with the flat gains, the first block has nothing to ramp from and uses the target for
        // both ends.
        const f32 previous_gain = source.prev_distance_gain.value_or(spatial_gain);
        if (hrtf->processor) {
          const bool done = hrtf->processor->process(source.frame_samples, destination, source.prev_sampling_vector,
                                                     direction, previous_gain, spatial_gain, source.prev_left_samples);
          // A refused block is reported once per State, not once per source.
          if (!done && !reported_hrtf_block) {
            reported_hrtf_block = true;
            Log::err(fmt::format("The HRTF renderer needs blocks of {} frames, not {}: the spatial part is silent.",
                                 kHrtfRenderFrames, n));
          }
        }
        // Direction and gain are stored even when no processor ran, so they follow the source's
        // latest position.
        source.prev_sampling_vector = direction;
        source.prev_distance_gain = spatial_gain;
      }

      // The send has its own pair of stored gains, because its level ramps separately from the
      // direct sound. It scales with the effective gain, so a distant source also sends less to
      // the reverb.
      if (AudioBus* aux = bus_graph.try_get_bus_mut(reverb); aux != nullptr && source.reverb_send > 0.0f) {
        const f32 send = source.reverb_send * effective;
        mix_ramped(aux->ping_pong_buffer.current(), source.frame_samples, source.last_aux_left_gain,
                   source.last_aux_right_gain, send * (1.0f + pan), send * (1.0f - pan));
      }
    }
    bus_graph.render(output);
  }
  const auto elapsed = std::chrono::steady_clock::now() - started;
  render_duration = std::max(std::chrono::nanoseconds{0}, std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed));
}

namespace {

// Stores the variant index as an id, followed by a payload for HRTF alone. On reading, the
// alternative named by the id has to be in place before as_hrtf() is asked, since the payload is
// read into it.
VisitResult visit_renderer(Renderer& renderer, Visitor& visitor) {
  auto region = visitor.enter_region("Renderer");
  if (!region) return std::unexpected(std::move(region).error());
  u32 id = static_cast<u32>(renderer.value.index());
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  if (visitor.is_reading()) {
    if (id == 0) {
      renderer.value = Renderer::Default{};
    } else if (id == 1) {
      renderer.value = HrtfRenderer{};
    } else {
      return std::unexpected(VisitError::user(fmt::format("Unknown ID for type `Renderer`: `{}`", id)));
    }
  }
  HrtfRenderer* hrtf = renderer.as_hrtf();
  if (hrtf == nullptr) return {};
  auto payload = visitor.enter_region("0");
  if (!payload) return std::unexpected(std::move(payload).error());
  // A broken reference leaves the renderer without data (it still plays the flat part).
  const auto resource = [&]() -> VisitResult {
    auto inner = visitor.enter_region("HrirResource");
    if (!inner) return std::unexpected(std::move(inner).error());
    u8 is_some = hrtf->hrir_resource ? 1 : 0;
    TORVU_VISIT_TRY(torvu::visit("IsSome", is_some, visitor));
    if (!visitor.is_reading()) return is_some != 0 ? hrtf->hrir_resource->visit("Data", visitor) : VisitResult{};
    // The old resource is dropped first and the new one assigned only after its data was read, so
    // a failure in between leaves none.
    hrtf->hrir_resource.reset();
    if (is_some == 0) return {};
    auto handle = Resource<HrirSphereResourceData>::new_ok(Uuid::new_v4(), ResourceKind::Embedded, HrirSphereResourceData{});
    TORVU_VISIT_TRY(handle.visit("Data", visitor));
    hrtf->hrir_resource = std::move(handle);
    return {};
  }();
  // A failure here is logged and not returned, so the rest of the context still loads.
  if (!resource) {
    if (visitor.is_reading()) hrtf->hrir_resource.reset();
    Log::verify(resource);
  }
  return {};
}

}  // namespace

VisitResult State::visit(std::string_view name, Visitor& visitor) {
  // Old sources and the old renderer go before anything is read, so even a failing read does not
  // leave them mixed with new data.
  if (visitor.is_reading()) {
    sources = Pool<SoundSource>();
    renderer.value = Renderer::Default{};
  }
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  {
    auto listener_region = visitor.enter_region("Listener");
    if (!listener_region) return std::unexpected(std::move(listener_region).error());
    TORVU_VISIT_TRY(torvu::visit("Basis", listener.basis, visitor));
    TORVU_VISIT_TRY(torvu::visit("Position", listener.position, visitor));
  }
  if (!serialization_options.skip_sources) {
    // A context saved without its sources has no such region: reading it leaves the pool empty.
    bool stored = true;
    if (visitor.is_reading()) {
      // The probe lives only inside this block, so its region is closed before the pool enters the
      // same one.
      auto probe = visitor.enter_region("Sources");
      stored = probe.has_value();
      // Only a missing region means a context saved without sources; other errors still fail the
      // load.
      if (!probe && probe.error().kind() != VisitError::Kind::RegionDoesNotExist)
        return std::unexpected(std::move(probe).error());
    }
    if (stored) TORVU_VISIT_TRY(sources.visit("Sources", visitor));
  }
  if (!serialization_options.skip_bus_graph) TORVU_VISIT_TRY(bus_graph.visit("BusGraph", visitor));
  TORVU_VISIT_TRY(visit_renderer(renderer, visitor));
  TORVU_VISIT_TRY(torvu::visit("Paused", paused, visitor));
  {
    auto model_region = visitor.enter_region("DistanceModel");
    if (!model_region) return std::unexpected(std::move(model_region).error());
    u32 id = static_cast<u32>(distance_model);
    TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
    if (visitor.is_reading()) {
      // Checked before the cast, because an id above 3 would become an enumeration value that
      // distance_gain() has no case for.
      if (id > 3) return std::unexpected(VisitError::user(fmt::format("Unknown ID for type `DistanceModel`: `{}`", id)));
      distance_model = static_cast<DistanceModel>(id);
    }
  }
  return {};
}

}  // namespace context

SoundContext::SoundContext() : cell_(std::make_shared<Cell>()) {}

// The guard takes the lock together with the state, so the state is reached only with the mutex
// held.
SoundContext::Guard SoundContext::state() const { return Guard(cell_->state, safe_lock(cell_->mutex)); }

// Copies under the lock, so that no half-made change is captured. The copy gets its own cell and
// mutex and no longer shares them with this context.
SoundContext SoundContext::deep_clone() const {
  auto guard = safe_lock(cell_->mutex);
  auto copy = std::make_shared<Cell>();
  copy->state = cell_->state;
  return SoundContext(std::move(copy));
}

}  // namespace torvu::sound
