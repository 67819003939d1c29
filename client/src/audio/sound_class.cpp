/*
 * Holds the fixed mixing table of the sound classes and limits how many sounds live at once. A
 * class value indexes both the spec and the name table, and the spec's dB ceiling and volume
 * category turn a requested gain into the mixed one. SoundTracker keeps one queue of node handles
 * per class. Registering a sound first evicts within its own class, then across the other classes
 * while the total is above the global cap. Eviction removes the node from the graph, so it can end
 * a sound that is still playing.
 */
#include "client/audio/sound_class.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <vector>

#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/sound/context.hpp"
#include "torvu-sound/context.hpp"

namespace varlen::client {

using game::f32;
using game::usize;

namespace sound_class_cpp {

using enum VolumeCategory;
// max_live, priority, ceiling dB, volume, reverb tier, radius, max distance, rolloff
constexpr std::array<SoundClassSpec, kSoundClassCount> kSpecs = {{
    {6, 2, -8.0f, Combat, 2, 3.0f, 40.0f, 1.0f},       // Footstep
    {6, 2, -14.0f, Combat, 1, 0.2f, 7.0f, 1.3f},       // FootstepQuiet
    {16, 7, 0.0f, Combat, 5, 1.0f, 400.0f, 1.5f},      // Gunshot
    {32, 3, -4.4f, Combat, 5, 2.5f, 500.0f, 1.1f},     // RemoteGunshot
    {4, 7, -2.0f, Combat, 4, 0.3f, 3.0f, 1.7f},        // FlybyCrack
    {6, 6, -4.4f, Combat, 3, 0.3f, 3.0f, 1.4f},        // FlybyWhiz
    {4, 6, -0.9f, Explosion, 5, 3.0f, 600.0f, 1.0f},   // Grenade
    {2, 7, 0.0f, Explosion, 5, 20.0f, 5000.0f, 0.3f},  // BombExplode
    {6, 4, -8.0f, Movement, 3, 0.5f, 28.0f, 1.1f},     // Movement
    {4, 5, -8.0f, Combat, 2, 0.2f, 8.0f, 1.6f},        // Reload
    {8, 8, 0.0f, Ui, 0, 0.0f, 0.0f, 1.0f},             // Ui
    {16, 1, -6.0f, Ambience, 0, 8.0f, 25.0f, 1.0f},    // Ambience
    {8, 3, -14.9f, Combat, 2, 4.0f, 18.0f, 1.0f},      // SurfaceImpact
    {3, 6, 0.0f, Combat, 0, 8.0f, 500.0f, 0.35f},      // Bomb
    {16, 4, -10.0f, Combat, 2, 1.0f, 35.0f, 1.3f},     // PlayerWind
    {32, 4, -18.0f, Combat, 3, 1.0f, 30.0f, 1.2f},     // EarlyReflection
}};

// Must keep the order of kSpecs, because both arrays are indexed by the numeric value of
// SoundClass.
constexpr std::array<std::string_view, kSoundClassCount> kNames = {
    "Footstep",      "FootstepQuiet", "Gunshot",    "RemoteGunshot",  "FlybyCrack", "FlybyWhiz",
    "Grenade",       "BombExplode",   "Movement",   "Reload",         "Ui",         "Ambience",
    "SurfaceImpact", "Bomb",          "PlayerWind", "EarlyReflection"};

AudioMixGlobals g_mix;

using NodeHandle = torvu::Handle<torvu::Node>;

bool is_live(const torvu::Graph& graph, NodeHandle handle) { return graph.try_get_node(handle).has_value(); }

// A node can leave the graph without the tracker being told, so stale handles are swept out before
// a queue is counted; otherwise they would take up slots.
void drop_dead(const torvu::Graph& graph, std::deque<NodeHandle>& queue) {
  std::erase_if(queue, [&](NodeHandle h) { return !is_live(graph, h); });
}

glm::vec3 listener_position(const torvu::Graph& graph) {
  return graph.sound_context.native().state()->listener.position;
}

// The index of the entry farthest from the listener; on a tie the later one.
usize farthest(const torvu::Graph& graph, const std::deque<NodeHandle>& queue) {
  const glm::vec3 listener = listener_position(graph);
  usize best = 0;
  f32 best_distance = -1.0f;
  for (usize i = 0; i < queue.size(); ++i) {
    const auto node = graph.try_get_node(queue[i]);
    // A dead handle counts as infinitely far, so it is given up before a live sound.
    const f32 d = node ? glm::length((*node)->base().global_position() - listener)
                       : std::numeric_limits<f32>::infinity();
    if (d >= best_distance) best = i, best_distance = d;
  }
  return best;
}

// Needs a non-empty queue, since farthest returns 0 even for an empty one. Both loops in
// register_sound check this first.
void evict_farthest(torvu::Graph& graph, std::deque<NodeHandle>& queue) {
  const usize at = farthest(graph, queue);
  const NodeHandle handle = queue[at];
  queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(at));
  if (is_live(graph, handle)) graph.remove_node(handle);
}

}  // namespace sound_class_cpp

std::string_view sound_class_name(SoundClass value) {
  return sound_class_cpp::kNames[static_cast<usize>(value)];
}

const SoundClassSpec& sound_class_spec(SoundClass value) {
  return sound_class_cpp::kSpecs[static_cast<usize>(value)];
}

f32 AudioMixGlobals::volume(VolumeCategory category) const {
  switch (category) {
    case VolumeCategory::Combat:
      return vol_combat;
    case VolumeCategory::Explosion:
      return vol_explosion;
    case VolumeCategory::Movement:
      return vol_movement;
    case VolumeCategory::Ui:
      return vol_ui;
    case VolumeCategory::Ambience:
      return vol_ambience;
  }
  // A category without a case above leaves the gain unscaled.
  return 1.0f;
}

AudioMixGlobals& audio_mix_globals() { return sound_class_cpp::g_mix; }
// Assigns defaults into the same object, so references from audio_mix_globals stay valid.
void reset_audio_mix_globals() { sound_class_cpp::g_mix = AudioMixGlobals{}; }

f32 class_mixed_gain(SoundClass value, f32 gain) {
  const SoundClassSpec& spec = sound_class_spec(value);
  // The ceiling is converted from dB to a linear factor: Footstep's -8 dB is 10^(-0.4), about
  // 0.398, so a requested gain of 1.0 becomes 0.398. The category volume is applied after the
  // limit, not before it.
  return std::min(gain, std::pow(10.0f, spec.ceiling_db / 20.0f)) * audio_mix_globals().volume(spec.volume);
}

void SoundTracker::register_sound(torvu::Graph& graph, SoundClass value, torvu::Handle<torvu::Node> handle) {
  using namespace sound_class_cpp;
  std::deque<NodeHandle>& queue = tracked[value];
  drop_dead(graph, queue);
  while (!queue.empty() && queue.size() >= sound_class_spec(value).max_live) evict_farthest(graph, queue);
  // The new handle joins after the eviction, so its own class cannot evict it however far away it
  // is. With max_live 6, a full queue drops to 5 and is back at 6 here.
  queue.push_back(handle);

  // The cap counts all classes, so the other queues are swept as well before the total is taken.
  for (auto& [c, q] : tracked) drop_dead(graph, q);
  while (total() > kGlobalSoundCap) {
    // Map order is class order: between equal priorities the lower class gives way first.
    std::deque<NodeHandle>* victim = nullptr;
    game::u8 lowest = std::numeric_limits<game::u8>::max();
    for (auto& [c, q] : tracked) {
      // The class being registered is spared, which also protects the new sound.
      if (c == value || q.empty()) continue;
      const game::u8 p = sound_class_spec(c).priority;
      if (victim == nullptr || p < lowest) victim = &q, lowest = p;
    }
    // Nothing is left to evict outside the new sound's class. The total may then stay above the
    // cap, but the loop ends.
    if (victim == nullptr) break;
    evict_farthest(graph, *victim);
  }
}

usize SoundTracker::total() const {
  usize n = 0;
  for (const auto& [c, q] : tracked) n += q.size();
  return n;
}

std::string SoundTracker::debug() const {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& [c, q] : tracked) {
    std::vector<std::string> items;
    for (const auto h : q) items.push_back(h.debug());
    entries.emplace_back(std::string(sound_class_name(c)), torvu::debug_text::list_text(items, false));
  }
  return fmt::format("SoundTracker {{ tracked: {} }}", torvu::debug_text::map_text(entries, false));
}

}  // namespace varlen::client
