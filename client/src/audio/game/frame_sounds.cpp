// The frame's game sounds: the requests the message handlers, the tick and the effects left in
// their sound cues, each played once, with the variants, delays and schedules the pass keeps.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "client/audio/game/frame_sounds.hpp"

#include "client/audio/audio_gains.hpp"
#include "client/audio/early_reflections.hpp"
#include "client/audio/game/sound_picks.hpp"
#include "client/audio/sfx_tables.hpp"
#include "client/audio/sound_playback.hpp"
#include "game/scene_util.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/sound/context.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-sound/context.hpp"

namespace varlen::client {

using game::f32;
using game::usize;
using game::WeaponType;

namespace frame_sounds_cpp {

namespace proto = game::protocol;
using proto::PlayerSoundType;
using game::protocol::Hitbox;

constexpr std::string_view kBounce = "data/sounds/grenades/he_bounce-1.ogg";
constexpr f32 kMinus2Db = 0.794328213f;
constexpr f32 kDelaySlack = 1e-6f;

torvu::SoundBufferResource buffer(const torvu::ResourceManager& resources, std::string_view path) {
  return resources.request<torvu::sound::SoundBuffer>(std::string(path));
}

glm::vec3 vec(const std::array<f32, 3>& p) { return {p[0], p[1], p[2]}; }

// The footstep file for the ground under `feet`: a ray from 0.1 m above, 0.5 m down; nothing, or
// the invisible collider, walks on concrete.
std::string_view surface_footstep(const SfxFrame& frame, const torvu::Graph& graph, glm::vec3 feet, ShuffleBag& bag) {
  // Left empty on a miss or on the invisible collider. The ray starts 0.1 m up so that feet
  // resting on or slightly in the floor still hit it, and it reaches 0.4 m below them.
  std::optional<game::SurfaceMaterial> material;
  const auto hit = game::raycast_scene_and_get_hit_details(graph, feet + glm::vec3(0.0f, 0.1f, 0.0f),
                                                           glm::vec3(0.0f, -1.0f, 0.0f), 0.5f);
  if (hit && hit->collider != frame.invisible_collider) {
    // A collider that is neither listed nor the invisible one stops the program, so whatever adds
    // a collider to the scene that this ray can hit has to register its material as well.
    const auto found = frame.surface_colliders.find(hit->collider);
    if (found == frame.surface_colliders.end())
      torvu::panic(fmt::format(
          "raycast hit collider {} that is neither in surface_colliders nor the invisible collider — scene_loader bug",
          hit->collider.debug()));
    material = found->second;
  }
  const auto files = footstep_files(material);
  // One bag serves all surfaces, so it always draws from six and shorter lists wrap: with four
  // files, a draw of 5 becomes 1. A single subtraction is enough only while every list has at
  // least three files.
  usize i = bag.pick(6);
  if (i >= files.size()) i -= files.size();
  return files[i];
}

// Chest and stomach share a bag, and any zone besides them and the head counts as a limb. Hits
// taken and hits on others draw from the same bags, so the two advance one sequence.
ShuffleBag& flesh_bag(SoundSchedule& cues, Hitbox zone) {
  switch (zone) {
    case Hitbox::Head:
      return cues.took_head_hit_rr;
    case Hitbox::Chest:
    case Hitbox::Stomach:
      return cues.took_body_hit_rr;
    default:
      return cues.took_limb_hit_rr;
  }
}

std::string_view flesh_file(SoundSchedule& cues, Hitbox zone) {
  const auto files = flesh_hit_files(zone);
  return files[flesh_bag(cues, zone).pick(files.size())];
}

f32 stem_gain(std::string_view path) { return audio_gain(sound_stem_of_path(path)); }

// The bounces of grenades (the received ones, then those flown here) and of dropped guns.
void play_bounces(const SfxFrame& cues, torvu::Graph& graph, SoundTracker& tracker,
                  const torvu::ResourceManager& resources) {
  for (const std::vector<glm::vec3>* bounces :
       {&cues.net.pending_grenade_bounces, &cues.tick.grenade_bounces, &cues.tick.pending_ground_gun_impacts})
    for (const glm::vec3& at : *bounces) play_3d(graph, tracker, resources, SoundClass::SurfaceImpact, kBounce, at);
}

// The producers' new requests taken in: their delayed 2D sounds beside those counting down, the
// effects' scheduled sounds after those already waiting, in the order asked, each variant picked
// as it comes.
void take_new_requests(SoundSchedule& schedule, const SfxFrame& cues, const torvu::ResourceManager& resources,
                       AudioInstant now) {
  // Runs before play_due_delayed in the same pass, so a new delay is counted down from the frame
  // it arrives in: 0.3 s at 0.1 s a frame plays on the third pass, that one included.
  for (const std::vector<Delayed2dSound>* delayed : {&cues.net.delayed_2d, &cues.tick.delayed_2d, &cues.fx.delayed_2d})
    schedule.pending_delayed_2d_sounds.insert(schedule.pending_delayed_2d_sounds.end(), delayed->begin(),
                                              delayed->end());
  for (const ScheduledCue& cue : cues.fx.scheduled) {
    // A cue without a pick is handed on unchanged; one with a pick gets its buffer and final gain
    // here.
    if (!cue.pick) {
      schedule.scheduled_audio.take(cue.sound);
      continue;
    }
    // The cue is const, so its sound is copied before being completed. Its gain is a factor on the
    // picked file's: 0.5 with a stem gain of 0.8 schedules 0.4.
    ScheduledSound sound = cue.sound;
    const std::string path = picked_file(schedule, *cue.pick);
    sound.buffer = buffer(resources, path);
    sound.gain *= stem_gain(path);
    schedule.scheduled_audio.schedule(std::move(sound), now);
  }
}

// The ragdolls' impacts and the casings' drops of this frame, in the order the effects met them.
void play_picked(SoundSchedule& schedule, const FxSoundCues& fx, torvu::Graph& graph, SoundTracker& tracker,
                 const torvu::ResourceManager& resources) {
  for (const PickedSound& sound : fx.picked) {
    const std::string path = picked_file(schedule, sound.pick);
    spawn_3d(graph, tracker, sound.sound_class, buffer(resources, path), sound.at,
             stem_gain(path) * sound.gain, 1.0);
  }
}

// The delayed 2D sounds counted down by `dt`; a due entry makes way for the last one, which is
// examined next.
void play_due_delayed(SoundSchedule& cues, torvu::Graph& graph, SoundTracker& tracker,
                      const torvu::ResourceManager& resources, f32 dt) {
  for (usize i = 0; i < cues.pending_delayed_2d_sounds.size();) {
    // These bindings refer into the vector, so subtracting from delay updates the stored entry,
    // and path and class must be read out before the slot is overwritten.
    auto& [delay, path, value] = cues.pending_delayed_2d_sounds[i];
    delay -= dt;
    // A microsecond of slack: 0.3 s counted down in frames of 0.1 s leaves a rounding residue
    // that would hold the sound back a frame.
    if (delay > kDelaySlack) {
      ++i;
      continue;
    }
    const std::string_view due = path;
    const SoundClass due_class = value;
    // Moving the last entry here avoids shifting the rest, at the price of their order. That entry
    // has not been visited yet and i stays put, so it is counted down exactly once in this pass.
    cues.pending_delayed_2d_sounds[i] = cues.pending_delayed_2d_sounds.back();
    cues.pending_delayed_2d_sounds.pop_back();
    (void)play_2d(graph, tracker, resources, due_class, due);
  }
}

// The player's own impact, the hit feedback, the hits taken and the flesh hits on others.
void play_hit_feedback(SoundSchedule& schedule, const SfxFrame& cues, torvu::Graph& graph,
                       SoundTracker& tracker, const torvu::ResourceManager& resources) {
  // The cues are independent of each other, so a headshot that kills can play the hit, the dink
  // and the bass in one frame.
  const NetSoundCues& net = cues.net;
  if (cues.tick.pending_impact_sound)
    (void)play_2d(graph, tracker, resources, SoundClass::Movement, "data/sounds/player/impact.ogg");
  if (net.pending_hit_confirm_sound) {
    // The confirmation uses the chest files whatever zone was hit, from a bag of its own. At a
    // stem gain of 0.5 it plays at 0.175, against 0.45 for a hit taken and 0.3 for a hit on
    // someone else.
    const auto files = flesh_hit_files(Hitbox::Chest);
    const std::string_view path = files[schedule.hit_confirm_rr.pick(files.size())];
    (void)spawn_2d(graph, tracker, SoundClass::Ui, buffer(resources, path), stem_gain(path) * 0.35f);
  }
  if (net.pending_headshot_sound)
    (void)play_2d(graph, tracker, resources, SoundClass::Ui, "data/sounds/feedback/headshot_dink.ogg");
  if (net.pending_kill_confirm_sound)
    (void)play_2d(graph, tracker, resources, SoundClass::Ui, "data/sounds/feedback/kill_bass.ogg");
  if (const auto zone = net.pending_took_hit_sound) {
    const std::string_view path = flesh_file(schedule, *zone);
    (void)spawn_2d(graph, tracker, SoundClass::Ui, buffer(resources, path), stem_gain(path) * 0.9f);
  }
  for (const auto& [at, zone] : net.pending_bystander_flesh_impact) {
    const std::string_view path = flesh_file(schedule, zone);
    spawn_3d(graph, tracker, SoundClass::SurfaceImpact, buffer(resources, path), at, stem_gain(path) * 0.6f,
             1.0);
  }
}

// A loud positional sound with its early reflections from the surfaces around it.
void play_with_echoes(AudioState& audio, SoundSchedule& cues, const SfxFrame& frame, torvu::Graph& graph,
                      const torvu::ResourceManager& resources, SoundClass value, std::string_view path, f32 gain,
                      glm::vec3 at, std::string_view tag) {
  auto sound = buffer(resources, path);
  spawn_3d(graph, audio.sound_tracker, value, sound, at, gain, 1.0);
  const glm::vec3 listener = graph.sound_context.native().state()->listener.position;
  // The echoes reuse the direct sound's buffer and gain and go into scheduled_audio, so nothing of
  // them is heard until fire_due runs. Callers therefore stand before fire_due in the frame.
  schedule_for_source(cues.scheduled_audio, graph, frame.surface_colliders, frame.clock(), sound, at, listener, gain,
                      tag);
}

// A relayed sound of another player: positional at `at` with the spatial flag, else 2D.
void play_remote(SoundTracker& tracker, torvu::Graph& graph, const torvu::ResourceManager& resources, SoundClass value,
                 std::string_view path, f32 gain, glm::vec3 at, bool spatial) {
  // Without the spatial flag the position is ignored and the sound is equally loud at any
  // distance.
  auto sound = buffer(resources, path);
  if (spatial)
    spawn_3d(graph, tracker, value, std::move(sound), at, gain, 1.0);
  else
    (void)spawn_2d(graph, tracker, value, std::move(sound), gain);
}

void play_remote_sounds(AudioState& audio, SoundSchedule& cues, const NetSoundCues& net, const SfxFrame& frame,
                        torvu::Graph& graph, const torvu::ResourceManager& resources, AudioInstant now) {
  for (const auto& [at, sound, weapon_id, spatial] : net.pending_remote_player_sounds) {
    // An index that names no weapon falls back to the knife, so the switch below always has a
    // weapon to work with.
    const WeaponType weapon = game::weapon_type_from_index(weapon_id).value_or(WeaponType::Knife);
    const auto play = [&](SoundClass value, std::string_view path, f32 gain) {
      play_remote(audio.sound_tracker, graph, resources, value, path, gain, at, spatial);
    };
    switch (sound) {
      case PlayerSoundType::Footstep:
        // The ground is sampled under the reported position even for 2D sounds. Running and
        // walking steps share one bag, separate from the local player's, and differ in class and
        // gain, 0.3 against 0.15.
        play(SoundClass::Footstep, surface_footstep(frame, graph, at, cues.remote_footstep_index),
             0.3f);
        break;
      case PlayerSoundType::FootstepWalk:
        play(SoundClass::FootstepQuiet,
             surface_footstep(frame, graph, at, cues.remote_footstep_index), 0.15f);
        break;
      case PlayerSoundType::Jump: play(SoundClass::Movement, "data/sounds/player/jump.ogg", 0.1f); break;
      case PlayerSoundType::Land:
        // Local and remote landings draw from the same bag.
        play(SoundClass::Movement, land_file(cues.land_index.pick(kLandFileCount)), 0.2f);
        break;
      case PlayerSoundType::Reload:
        // A reload is a list of timed steps: one with a delay of 0.5 is set for now + 0.5 s.
        // fire_due has already run in this pass, so even a step without delay waits for a later
        // one. Each step carries the spatial flag and its file's own gain, where the other cases
        // use fixed gains.
        for (const ReloadStep& step : reload_sequence(weapon)) {
          cues.scheduled_audio.schedule(
              ScheduledSound{now + std::chrono::duration_cast<AudioInstant::duration>(
                                       std::chrono::duration<f32>(step.delay)),
                             at, SoundClass::Reload, buffer(resources, step.file),
                             audio_gain(sound_stem_of_path(step.file)), 1.0, spatial, "reload"},
              now);
        }
        break;
      case PlayerSoundType::WeaponSwitch: play(SoundClass::Reload, weapon_deploy_sound(weapon), 0.2f); break;
      case PlayerSoundType::PinPull: play(SoundClass::Reload, "data/sounds/grenades/pinpull.ogg", 0.25f); break;
      case PlayerSoundType::Zoom: play(SoundClass::Reload, "data/sounds/weapons/zoom.ogg", 0.3f); break;
      case PlayerSoundType::DryFire:
        play(SoundClass::Reload,
             game::is_pistol_class(weapon) ? "data/sounds/weapons/dryfire_pistol.ogg"
                                           : "data/sounds/weapons/dryfire_rifle.ogg",
             0.2f);
        break;
      case PlayerSoundType::KnifeSwing:
        play(SoundClass::Reload,
             cues.knife_swing_rr.pick(2) == 0 ? "data/sounds/weapons/knife_slash1.ogg"
                                                         : "data/sounds/weapons/knife_slash2.ogg",
             0.3f);
        break;
      case PlayerSoundType::GrenadeThrow: play(SoundClass::Reload, "data/sounds/grenades/throw.ogg", 0.2f); break;
      case PlayerSoundType::Impact: play(SoundClass::Movement, "data/sounds/player/impact.ogg", 0.25f); break;
      case PlayerSoundType::WeaponPickup: play(SoundClass::Reload, "data/sounds/player/weapon_pickup.ogg", 0.25f); break;
    }
  }
}

void play_grenade_detonations(AudioState& audio, SoundSchedule& cues, const FxSoundCues& fx, const SfxFrame& frame,
                              torvu::Graph& graph, const torvu::ResourceManager& resources) {
  for (const auto& [at, type] : fx.pending_grenade_sounds) {
    // The switch only picks file and factor; the sound itself is played after it, with the factor
    // scaling the file's own gain: a smoke at stem gain 0.6 plays at 0.35 × 0.6 = 0.21.
    std::string_view path;
    f32 factor = 0.0f;
    switch (type) {
      case WeaponType::Flashbang:
        path = cues.flashbang_rr.pick(2) == 0 ? "data/sounds/grenades/flashbang-1.ogg"
                                                         : "data/sounds/grenades/flashbang-2.ogg";
        factor = 0.4f;
        break;
      case WeaponType::Smoke:
        path = "data/sounds/grenades/smoke_detonate.ogg";
        factor = 0.35f;
        break;
      case WeaponType::Molotov: {
        static constexpr std::string_view kMolotov[] = {"data/sounds/grenades/molotov_detonate-1.ogg",
                                                        "data/sounds/grenades/molotov_detonate-2.ogg",
                                                        "data/sounds/grenades/molotov_detonate-3.ogg"};
        path = kMolotov[cues.molotov_rr.pick(3)];
        factor = 0.45f;
        break;
      }
      case WeaponType::HE: {
        static constexpr std::string_view kHe[] = {"data/sounds/grenades/hegrenade-1.ogg",
                                                   "data/sounds/grenades/hegrenade-2.ogg",
                                                   "data/sounds/grenades/hegrenade-3.ogg"};
        path = kHe[cues.he_rr.pick(3)];
        factor = 0.4f;
        break;
      }
      // This continues the loop over the detonations and thereby skips the playing below, so a
      // type without a file here makes no sound and never gets there with an empty path.
      default: continue;
    }
    play_with_echoes(audio, cues, frame, graph, resources, SoundClass::Grenade, path,
                     factor * audio_gain(sound_stem_of_path(path)), at, "grenade-er");
  }
}

// The local player's shot, dry fire and scope.
void play_own_weapon(AudioState& audio, const SfxFrame& frame, torvu::Graph& graph, SoundTracker& tracker,
                     const torvu::ResourceManager& resources) {
  // A new shot cuts off the last one of the same weapon; another weapon's keeps playing.
  if (const auto& shot = frame.fx.pending_weapon_sound) {
    const auto [path, weapon] = *shot;
    // Only the latest shot is remembered. Firing one weapon, then a second, then the first again
    // leaves the very first shot playing, because the second has replaced its handle. The node
    // test covers a shot that has already left the graph.
    if (audio.current_weapon_sound && audio.current_weapon_sound->first == weapon &&
        graph.try_get_node(audio.current_weapon_sound->second))
      graph.remove_node(audio.current_weapon_sound->second);
    // The offset lowers the table's gain by a fixed amount and the clamp bounds the result: 0.7
    // becomes 0.5, while 0.1 would go below zero and becomes 0.02, so no shot gets a gain of 0.
    const f32 gain = std::clamp(audio_gain(local_shot_gain_stem(weapon)) - 0.2f, 0.02f, 1.0f);
    audio.current_weapon_sound = std::pair{weapon, spawn_2d(graph, tracker, SoundClass::Gunshot, buffer(resources, path), gain)};
  }
  // The dry fire's cooldown is the fire path's.
  if (const auto& weapon = frame.fx.pending_dryfire_sound)
    (void)play_2d(graph, tracker, resources, SoundClass::Ui,
                  game::is_pistol_class(*weapon) ? "data/sounds/weapons/dryfire_pistol.ogg"
                                                 : "data/sounds/weapons/dryfire_rifle.ogg");
  // The scope drops a moment after a sniper shot: its timer runs just before this pass.
  if (frame.tick.pending_zoom_sound)
    (void)play_2d(graph, tracker, resources, SoundClass::Ui, "data/sounds/weapons/zoom.ogg");
}

// The local player's jump, landing and steps, each told to the server for the others to hear.
void play_own_movement(AudioState& audio, SoundSchedule& schedule, const SfxFrame& frame, torvu::Graph& graph,
                       SoundTracker& tracker, const torvu::ResourceManager& resources) {
  const TickSoundCues& tick = frame.tick;
  if (tick.pending_jump_sound) {
    (void)play_2d(graph, tracker, resources, SoundClass::Movement, "data/sounds/player/jump.ogg");
    frame.tell_server(PlayerSoundType::Jump);
  }
  if (const auto& speed = tick.pending_land_sound) {
    audio.last_land_sound_time = frame.elapsed_time;
    const std::string_view path = land_file(schedule.land_index.pick(kLandFileCount));
    // Landing speed maps to loudness: up to 2.5 gives 0.25, 11.25 gives 0.625, and 20 or more
    // gives 1. The result scales the file's gain together with the 2 dB cut.
    const f32 t = std::clamp((*speed - 2.5f) / 17.5f, 0.0f, 1.0f) * 0.75f + 0.25f;
    (void)spawn_2d(graph, tracker, SoundClass::Movement, buffer(resources, path), stem_gain(path) * kMinus2Db * t);
    frame.tell_server(PlayerSoundType::Land);
  }
  // Steps fall on the sign changes of the walking bob.
  const bool positive = std::sin(2.25f * frame.bob_phase) >= 0.0f;
  // The sign flips each time the phase advances by pi / 2.25, about 1.4.
  const bool changed = positive != audio.footstep_bob_sin_positive;
  // Stored on every frame, also when the conditions below reject the step; otherwise a sign change
  // in the air or while dead could sound late, as a step on the first frame back on the ground.
  audio.footstep_bob_sin_positive = positive;
  const game::PlayerState& s = frame.local_player;
  const glm::vec3 v = s.velocity.vec();
  const f32 speed = std::sqrt(v.x * v.x + v.z * v.z);
  if (changed && frame.spectator_mode == SpectatorMode::None && s.health.get() > 0.0f && s.is_grounded && speed > 1.0f) {
    const std::string_view path = surface_footstep(frame, graph, s.position.vec(), schedule.footstep_index);
    // Loudness is squared: speed 6 gives 0.3 × 0.25 = 0.075, speed 12 gives 0.3, and from 18 on it
    // stays at 0.675.
    const f32 loudness = std::min(speed / 12.0f, 1.5f);
    (void)spawn_2d(graph, tracker, SoundClass::Footstep, buffer(resources, path), 0.3f * loudness * loudness);
    // The server is told of a walk or a run, not of a speed: below 4.325 a receiver plays the
    // quiet class at half the gain, whereas the own step's loudness varies continuously.
    frame.tell_server(speed < 4.325f ? PlayerSoundType::FootstepWalk : PlayerSoundType::Footstep);
  }
}

// The bomb's plant and defuse, their starts, and the knife on a wall, where they happened.
void play_bomb_hands_and_knife_hits(const SfxFrame& frame, torvu::Graph& graph, SoundTracker& tracker,
                                    const torvu::ResourceManager& resources) {
  const NetSoundCues& net = frame.net;
  // This cue serves as a mere flag, so the planted bomb's position has to be in the countdown
  // already; the other bomb cues bring their own.
  if (net.pending_bomb_plant_sound)
    play_3d(graph, tracker, resources, SoundClass::Bomb, "data/sounds/bomb/c4_plant.ogg", frame.countdown.bomb.position);
  if (const auto& at = net.pending_bomb_defuse_sound)
    play_3d(graph, tracker, resources, SoundClass::Bomb, "data/sounds/bomb/c4_disarmed.ogg", vec(*at));
  if (const auto& at = net.pending_bomb_plant_start_sound)
    play_3d(graph, tracker, resources, SoundClass::Bomb, "data/sounds/bomb/c4_click.ogg", vec(*at));
  if (const auto& at = net.pending_bomb_defuse_start_sound)
    play_3d(graph, tracker, resources, SoundClass::Bomb, "data/sounds/bomb/c4_disarm.ogg", vec(*at));
  for (const glm::vec3& at : frame.fx.pending_knife_wall_hits)
    play_3d(graph, tracker, resources, SoundClass::SurfaceImpact, "data/sounds/weapons/knife_hitwall1.ogg", at);
}

}  // namespace frame_sounds_cpp

// Plays one frame's cues in a fixed order. Requests are taken in before the delayed sounds count
// down, sounds with echoes come before fire_due, and remote sounds come last. The cues are read
// and not cleared here, so the caller has to empty them between frames or they play again.
void play_frame_sounds(AudioState& audio, SoundSchedule& schedule, const SfxFrame& frame, torvu::Scene& scene,
                       const torvu::ResourceManager& resources, f32 dt) {
  using namespace frame_sounds_cpp;
  torvu::Graph& graph = scene.graph;
  SoundTracker& tracker = audio.sound_tracker;
  const NetSoundCues& net = frame.net;
  const FxSoundCues& fx = frame.fx;
  // Heard as the effects met them, before the frame's own occlusion is measured.
  play_picked(schedule, fx, graph, tracker, resources);
  tracker.occlusion.clear();
  take_new_requests(schedule, frame, resources, frame.clock());

  play_own_weapon(audio, frame, graph, tracker, resources);
  play_bounces(frame, graph, tracker, resources);
  update_bomb_beep(audio, frame.countdown, scene, resources, dt);
  play_due_delayed(schedule, graph, tracker, resources, dt);
  play_own_movement(audio, schedule, frame, graph, tracker, resources);
  play_hit_feedback(schedule, frame, graph, tracker, resources);
  play_bomb_hands_and_knife_hits(frame, graph, tracker, resources);
  if (const auto& at = net.pending_bomb_explode_sound) {
    play_with_echoes(audio, schedule, frame, graph, resources, SoundClass::BombExplode,
                     "data/sounds/bomb/c4_explode1.ogg", 2.0f * audio_gain("c4_explode1"), vec(*at), "bomb-er");
  }
  play_grenade_detonations(audio, schedule, fx, frame, graph, resources);
  // The clock is read anew after the explosion and the detonations have scheduled their echoes, so
  // an echo already due is fired in this same pass. The remote sounds share this instant as the
  // base of their reload delays.
  const AudioInstant now = frame.clock();
  schedule.scheduled_audio.fire_due(graph, tracker, now);
  play_remote_sounds(audio, schedule, net, frame, graph, resources, now);
}

}  // namespace varlen::client
