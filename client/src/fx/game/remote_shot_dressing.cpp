/*
 * Turns shots fired by remote players into what the local player sees and hears.
 * dress_remote_shots empties the pending queue, reads the listener's position once, and hands each
 * shot to dress_remote_shot, which first settles the point p where the shot leaves the weapon;
 * flash, light, shell, sounds, tracers and impact rays all start from p. Flash, shell and tracers
 * go straight into frame.effects and sounds into frame.cues with a play time, while impacts are
 * queued there for launch_queued_impacts to drain. The returned list holds the kicks of the
 * followed player's shots.
 */
#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "client/fx/game/remote_characters.hpp"

#include "client/audio/early_reflections.hpp"
#include "client/fx/game/shot_launch.hpp"
#include "client/fx/remote_shots.hpp"
#include "client/fx/shell_eject.hpp"
#include "client/state/shown/sound_link.hpp"
#include "game/character/character_manager.hpp"
#include "game/log.hpp"
#include "game/log_gate.hpp"
#include "game/scene_util.hpp"
#include "game/tuning.hpp"
#include "game/weapon/spread.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/sound/context.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-sound/context.hpp"

namespace varlen::client {

namespace remote_shot_dressing_cpp {

using game::f32;
using game::f64;
using game::PlayerId;
using game::u32;
using game::u8;
using game::usize;
using game::WeaponType;
using Instant = std::chrono::steady_clock::time_point;
using NodeHandle = torvu::Handle<torvu::Node>;
template <class T>
using Res = torvu::Resource<T>;

constexpr std::string_view kRemoteShotsTarget = "client::game_remote_shots";
constexpr f32 kReportGain = 0.9f;

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Column 3 of the global matrix is the node's world translation. The handle is dereferenced
// unchecked, so callers test it with effect_node_lives first.
glm::vec3 global_position(const torvu::Graph& graph, NodeHandle node) {
  return glm::vec3(graph[node].base().global_transform()[3]);
}

glm::vec3 listener_position(torvu::Graph& graph) { return graph.sound_context.native().state()->listener.position; }

// A sound `delay` seconds from `now`, its file picked by `pick` when it has one; a delay that is
// not a finite non-negative number is dropped.
void schedule_after(FxSoundCues& cues, ScheduledSound sound, std::optional<SoundPick> pick, Instant now, f32 delay) {
  // This check must precede the conversion below: casting a NaN or infinite delay to the clock's
  // integer ticks is undefined. play_at is overwritten here, which is why callers leave that first
  // field empty.
  if (!std::isfinite(delay) || delay < 0.0f || !finite(sound.position)) return;
  sound.play_at = now + std::chrono::duration_cast<Instant::duration>(std::chrono::duration<f64>(delay));
  ask_scheduled(cues, ScheduledCue{std::move(sound), pick}, now);
}

Res<torvu::sound::SoundBuffer> buffer_of(const torvu::ResourceManager& resources, std::string_view path) {
  return resources.request<torvu::sound::SoundBuffer>(std::string(path));
}

// The sound is placed at flyby->closest and asked for only when the straight path from p to that
// point is open. A crack asks for two sounds, the crack itself and a whiz layered under it; a
// plain whiz asks for one.
void schedule_flyby(const RemoteShotFrame& frame, torvu::Scene& scene, PlayerId shooter,
                    u8 weapon_id, glm::vec3 p, std::span<const glm::vec3> rays, glm::vec3 listener) {
  const f32 speed = remote_bullet_speed(weapon_id);
  const auto flyby = find_flyby(p, rays, listener, speed,
                                game::tuned(game::TunableId::audio_supersonic_threshold));
  if (!flyby) return;
  const glm::vec3 r = flyby->closest - p;
  const f32 d = glm::length(r);
  bool clear = true;
  // The cast stops 0.05 short of the closest point, so a surface right at that point does not
  // count as blocking. With d = 10 the ray covers 9.95, and a hit at 4 blocks the sound. At 0.05
  // or less there is no cast, which also keeps r / d away from a zero division.
  if (d > 0.05f) {
    const auto hit = game::raycast_scene_and_get_hit_details(scene.graph, p, r / d, d - 0.05f);
    clear = !hit || hit->distance >= d - 0.05f;
  }
  const bool crack = flyby->kind == FlybyKind::Crack;
  // Recorded before the blocked path returns, so the observer also receives flybys that make no
  // sound, with clear set to false.
  if (frame.test_player) frame.test_player.record(Flyby{crack ? "crack" : "whiz", flyby->miss, clear});
  if (!clear) {
    VLOG_DEBUG(kRemoteShotsTarget, "[FLYBY] PATH BLOCKED shooter={} miss={:.2f}m — round stopped before listener",
               shooter.value, flyby->miss);
    return;
  }
  const Instant now = frame.clock();
  if (crack) {
    const FlybyVoice v = crack_voice(*flyby, speed);
    schedule_after(frame.cues,
                   ScheduledSound{{}, flyby->closest, SoundClass::FlybyCrack, {}, v.gain, v.pitch, true, "crack"},
                   FlybyPick{true}, now, flyby->delay);
    VLOG_INFO_GATED(frame.server_lines, "[FLYBY] CRACK", now, kRemoteShotsTarget, "[FLYBY] CRACK shooter={} miss={:.2f}m t*={:.1f}m delay={:.3f}s", shooter.value,
              flyby->miss, flyby->t_star, flyby->delay);
  }
  // Reached by cracks too: they share the position and delay but take their own gain and pitch
  // from whiz_voice, and the whiz log line is skipped for them.
  const FlybyVoice v = whiz_voice(*flyby, speed);
  schedule_after(frame.cues,
                 ScheduledSound{{}, flyby->closest, SoundClass::FlybyWhiz, {}, v.gain, v.pitch, true,
                                crack ? "whiz-layered" : "whiz"},
                 FlybyPick{false}, now, flyby->delay);
  if (!crack)
    VLOG_INFO_GATED(frame.server_lines, "[FLYBY] WHIZ", now, kRemoteShotsTarget, "[FLYBY] WHIZ shooter={} miss={:.2f}m t*={:.1f}m delay={:.3f}s", shooter.value,
              flyby->miss, flyby->t_star, flyby->delay);
}

// The shot's distant report, held back by the time sound needs from p to the listener, followed by
// its reflections. A weapon without a distant path gets neither.
void schedule_report(const RemoteShotFrame& frame, torvu::Scene& scene, const torvu::ResourceManager& resources, u8 weapon_id,
                     glm::vec3 p, glm::vec3 listener) {
  const auto path = distant_shot_path(weapon_id);
  if (!path) return;
  const Instant now = frame.clock();
  const f32 delay = glm::length(listener - p) / kSpeedOfSound;
  // schedule_after would reject such a delay for the direct sound, but the reflections use a time
  // converted separately below, so it has to be caught here as well.
  if (!std::isfinite(delay)) return;
  const auto buffer = buffer_of(resources, *path);
  const f32 gain = kReportGain * SoundLink::loudness(*path);
  schedule_after(frame.cues, ScheduledSound{{}, p, SoundClass::RemoteGunshot, buffer, gain, 1.0, true, "thump"},
                 std::nullopt, now, delay);
  const Instant at = now + std::chrono::duration_cast<Instant::duration>(std::chrono::duration<f64>(delay));
  // The reflections as the schedule would take them, with their debug lines; asked in their order.
  ScheduledAudio echoes;
  schedule_for_source(echoes, scene.graph, frame.surfaces, at, buffer, p, listener, gain, "thump-er");
  // Pushed directly rather than through ask_scheduled, which would log each echo again because it
  // has no pick.
  for (ScheduledSound& echo : echoes.queue) frame.cues.scheduled.push_back(ScheduledCue{std::move(echo), std::nullopt});
}

using RemoteShot = std::tuple<PlayerId, u8, u32, f32, glm::vec3, glm::vec3, u8>;

// The shot's kick in the watched shooter's first-person hands, when it is the followed player's.
std::optional<ShotInHand> dress_remote_shot(RemoteFigures& figures, const RemoteShotFrame& frame,
                                            torvu::Scene& scene, const torvu::ResourceManager& resources,
                                            const RemoteShot& shot, glm::vec3 listener) {
  const auto& [shooter, weapon_id, seed, spread, origin, direction, hand] = shot;
  torvu::Graph& graph = scene.graph;
  // Checked before anything is changed or spawned, so a dropped shot leaves no recoil, flash or
  // sound behind, only a rate-limited warning.
  if (!finite(origin) || !finite(direction)) {
    if (const auto held = figures.remote_shot_warnings.pass(0, frame.clock()))
      VLOG_WARN(kRemoteShotsTarget, "WeaponFired: non-finite shot from shooter {}{}", shooter.value,
                held_back_note(*held));
    return std::nullopt;
  }
  game::CharacterInstance* character = frame.characters ? frame.characters->find(shooter) : nullptr;
  NodeHandle muzzle, hand_bone;
  if (character != nullptr) {
    const bool off = hand == 1;
    // Hand 1 is the off hand. Where the character lacks a left marker or bone the main one stands
    // in, each decided separately.
    muzzle = off && character->muzzle_marker_l.is_some() ? character->muzzle_marker_l : character->muzzle_marker;
    hand_bone = off && character->hand_bone_l.is_some() ? character->hand_bone_l : character->hand_bone;
  }
  const bool watching = frame.followed == shooter;
  const Viewmodel& view = hand == 1 ? frame.arms.offhand_viewmodel : frame.arms.viewmodel;
  glm::vec3 p = origin;
  NodeHandle follow;
  bool followed = false;
  // The start point in order of preference: the viewmodel's muzzle when this shooter is being
  // followed, the character's muzzle marker, the hand bone pushed forward along the shot, and last
  // the origin sent with the event. The first three need a live node; the origin needs none, so p
  // is always set.
  if (watching && effect_node_lives(graph, view.muzzle_marker)) {
    p = global_position(graph, view.muzzle_marker);
    follow = view.muzzle_marker;
    followed = true;
  } else if (effect_node_lives(graph, muzzle)) {
    p = global_position(graph, muzzle);
  } else if (effect_node_lives(graph, hand_bone)) {
    p = global_position(graph, hand_bone) + 0.5f * direction;
  }
  if (!followed) follow = muzzle.is_some() ? muzzle : hand_bone;
  std::optional<ShotInHand> kick;
  // Given for a followed shooter even when the viewmodel's muzzle is not alive and p came from
  // elsewhere. Any hand value other than 1 becomes 0.
  if (watching) kick = ShotInHand{.hand = static_cast<u8>(hand == 1 ? 1 : 0)};
  if (character != nullptr) {
    character->recoil_progress = 1.0f;
    character->recoil_jitter = remote_recoil_jitter(seed);
  }
  const bool known = weapon_id < game::kWeaponTypeCount;
  if (!known)
    if (game::log::enabled(game::log::Level::Warn, kRemoteShotsTarget))
      if (u32 held = 0; frame.pass_unknown_weapon_warning(held))
        VLOG_WARN(kRemoteShotsTarget, "WeaponFired: unrecognized weapon_id={}{}", weapon_id, game::log::held_back_note(held));
  // Rifle here only styles the tracer of an unknown weapon: shells and the shotgun pattern also
  // require a known id, and the flash, flyby and report take the raw weapon_id.
  const WeaponType weapon = known ? static_cast<WeaponType>(weapon_id) : WeaponType::Rifle;

  const EffectTexture texture = effect_emission_texture(frame.effects);
  const FlashParams flash = remote_flash_params(weapon_id);
  MuzzleFlash record;
  record.mesh_handle = build_flash_mesh(graph, p, direction, flash.length_scale, flash.width_scale,
                                        remote_flash_seed(shooter.value, seed), texture);
  record.light_handle = create_muzzle_flash_effect(graph, p);
  record.follow_node = follow;
  record.duration = flash.lifetime;
  frame.effects.muzzle_flashes.push_back(record);
  if (known)
    if (auto shell = shell_eject::spawn(graph, p, direction, shot_right(direction), weapon, seed, false))
      frame.effects.shells.push_back(std::move(*shell));
  if (frame.screenshot_shots && frame.test_player) {
    frame.test_player.request_screenshot("remote_fire");
  }
  // Pellet directions are derived from the event's seed and spread; other weapons fly exactly
  // along direction, with spread unused.
  const std::vector<glm::vec3> rays =
      weapon_id == static_cast<u8>(WeaponType::Shotgun)
          ? game::shotgun_pellet_directions(direction, game::shotgun_pellet_count(), seed, spread)
          : std::vector<glm::vec3>{direction};
  schedule_flyby(frame, scene, shooter, weapon_id, p, rays, listener);
  schedule_report(frame, scene, resources, weapon_id, p, listener);

  const bool shotgun = weapon == WeaponType::Shotgun && known;
  for (usize i = 0; i < rays.size(); ++i) {
    const glm::vec3 u = rays[i];
    const ShotRayHit hit = cast_shot_ray(graph, p, u, frame.surfaces, frame.invisible_collider);
    const glm::vec3 end = p + u * hit.distance;
    // A shotgun draws a tracer for every second pellet, so 8 pellets give tracers for 0, 2, 4 and
    // 6. Impacts below are still queued for the odd ones.
    if (!shotgun || i % 2 == 0) launch_remote_tracer(frame.effects, scene, p, end, weapon);
    // The second value is the bullet's flight time in seconds. launch_queued_impacts adds the
    // sound's way back to the listener to it.
    if (hit.distance < 99.9f && hit.surface)
      frame.effects.pending_impact_particles.emplace_back(end, hit.distance / kRemoteBulletSpeed, *hit.surface, hit.normal);
  }
  return kick;
}

}  // namespace remote_shot_dressing_cpp

std::vector<ShotInHand> dress_remote_shots(RemoteEvents& events, RemoteFigures& figures, const RemoteShotFrame& frame,
                                           torvu::Scene& scene, const torvu::ResourceManager& resources) {
  using namespace remote_shot_dressing_cpp;
  std::vector<ShotInHand> kicks;
  if (events.pending_remote_shots.empty()) return kicks;
  std::vector<RemoteShot> shots;
  // Swapping leaves the event queue empty before any shot is handled, so no shot is dressed twice,
  // including those that are dropped as malformed.
  shots.swap(events.pending_remote_shots);
  const glm::vec3 listener = listener_position(scene.graph);
  for (const RemoteShot& shot : shots)
    if (auto kick = dress_remote_shot(figures, frame, scene, resources, shot, listener))
      kicks.push_back(*kick);
  return kicks;
}

}  // namespace varlen::client
