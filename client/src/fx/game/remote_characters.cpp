/*
 * Steps the figures of the other players once a frame: turns queued deaths into ragdolls, drops
 * what belonged to players who left, advances the ragdolls, then poses each living player's
 * character. The steps run in a fixed order and share the sorted ids kept in figures.scratch_ids.
 * A death takes the character out of the manager and hands its root to a ragdoll, which stays in
 * figures.ragdolls until it expires, is cleared or replaced, or its player leaves or lives again.
 * Where characters are not presented, the same pass runs without outlines, pose arrows or
 * blending.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "client/fx/game/remote_characters.hpp"

#include "client/config/settings.hpp"
#include "client/fx/character_blend.hpp"
#include "client/fx/player_outline.hpp"
#include "client/fx/ragdoll.hpp"
#include "client/fx/remote_character.hpp"
#include "game/character/character_manager.hpp"
#include "game/log.hpp"
#include "game/log_gate.hpp"
#include "remote_char_steps.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-resource/manager.hpp"

namespace varlen::client {

namespace remote_characters_cpp {

using game::AnimationState;
using game::f32;
using game::PlayerId;
using game::u32;
using game::u64;
using game::u8;
namespace proto = game::protocol;
using NodeHandle = torvu::Handle<torvu::Node>;
constexpr std::string_view kRemoteCharTarget = "client::game_remote_char";
constexpr std::string_view kPlayerOutlineTarget = "client::player_outline";
constexpr std::string_view kDeathThumpPath = "data/sounds/player/impact.ogg";

// A stored handle can outlive its node, so being set is not enough: the graph is asked as well.
bool remote_node_present(const torvu::Graph& graph, NodeHandle handle) {
  return handle.is_some() && graph.try_get_node(handle).has_value();
}

// Takes the shells out of the scene before the map entry that names them is erased; a player
// without an outline is left as he is.
void remove_outline(torvu::Graph& graph, RemoteFigures& figures, PlayerId player) {
  const auto it = figures.player_outlines.find(player);
  if (it == figures.player_outlines.end()) return;
  player_outline::remove(graph, it->second);
  figures.player_outlines.erase(it);
}

void despawn_ragdoll_of(torvu::Scene& scene, RemoteFigures& figures, PlayerId player) {
  const auto it = figures.ragdolls.find(player);
  if (it == figures.ragdolls.end()) return;
  // Moved out before the erase, which would otherwise destroy the record that the despawn still
  // has to read.
  const Ragdoll ragdoll = std::move(it->second);
  figures.ragdolls.erase(it);
  ragdoll::despawn(scene, ragdoll);
}

// The hand-over of the deaths queued since the last pass, after a clear request.
void hand_over_deaths(RemoteFigures& figures, RemoteEvents& events, const RemoteCharacterFrame& f, torvu::Scene& scene,
                      game::CharacterManager& manager) {
  torvu::Graph& graph = scene.graph;
  // The clear comes before the queue is read, so a death queued together with a clear request
  // still gets its ragdoll below.
  if (events.pending_clear_ragdolls) {
    auto all = std::move(figures.ragdolls);
    figures.ragdolls.clear();
    for (const auto& [id, ragdoll] : all) ragdoll::despawn(scene, ragdoll);
    events.pending_clear_ragdolls = false;
  }
  // The queue is moved to a local and then cleared, because a moved-from container is not
  // guaranteed to be empty; a leftover entry would be handled again on the next pass.
  const auto deaths = std::move(events.pending_ragdolls);
  events.pending_ragdolls.clear();
  for (const auto& [player, position, heading, direction, impulse, velocity] : deaths) {
    despawn_ragdoll_of(scene, figures, player);
    // Extracting takes the character out of the manager without destroying it, so the stale-player
    // removal later in the pass cannot take it away from the ragdoll. The extracted entry owns the
    // instance, and c refers into it until the end of this iteration. A player with no character
    // gets no ragdoll.
    auto taken = manager.characters_mut().extract(player);
    if (taken.empty()) continue;
    game::CharacterInstance& c = taken.mapped();
    remove_outline(graph, figures, player);
    // Animation is switched off before the ragdoll takes the root, so that the two do not both
    // pose the same skeleton.
    for (const NodeHandle animation : {c.animation_player, c.absm})
      if (auto node = graph.try_get_node_mut(animation)) (**node).base_mut().set_enabled(false);
    for (const NodeHandle part : {c.collider_body, c.back_bomb})
      if (remote_node_present(graph, part)) graph.remove_node(part);
    Ragdoll ragdoll = ragdoll::spawn(scene, c.root, c.weapon, position, direction, impulse, velocity);
    if (f.test_player) f.test_player.record(RagdollSpawned{player, position});
    figures.ragdolls.insert_or_assign(player, std::move(ragdoll));
  }
  // Thumps have a queue of their own and sound even when a death above found no character to hand
  // over.
  const auto thumps = std::move(events.pending_collision_thumps);
  events.pending_collision_thumps.clear();
  for (const glm::vec3 at : thumps)
    f.sounds.play_3d(SoundClass::Movement, kDeathThumpPath, at);
}

// Ragdolls of players who left or are alive again, outlines of players who left (not in the
// pass's `scratch_ids`).
void clean_up_after_departures(RemoteFigures& figures, const RemotePlayers& remote, torvu::Scene& scene) {
  // The binary search needs scratch_ids filled and sorted for this pass, so the caller must do
  // that before calling here.
  const auto present = [&](PlayerId id) { return std::ranges::binary_search(figures.scratch_ids, id); };
  // Ids are gathered first because despawn_ragdoll_of erases from the very map this loop walks.
  std::vector<PlayerId> gone;
  for (const auto& [id, ragdoll] : figures.ragdolls) {
    const auto record = remote.remote_players.find(id);
    // A player who is present but dead keeps his ragdoll; one whose record says alive loses it,
    // since his character is shown again.
    if (!present(id) || (record != remote.remote_players.end() && record->second.is_alive)) gone.push_back(id);
  }
  for (const PlayerId id : gone) despawn_ragdoll_of(scene, figures, id);
  // Their shells hung under the character model, which went with the player.
  std::erase_if(figures.player_outlines, [&](const auto& entry) { return !present(entry.first); });
}

// Whatever is neither Chest nor Head ends up as Limb, through the return after the switch.
RagdollImpactPick::Part impact_part(ImpactBank bank) {
  switch (bank) {
    case ImpactBank::Chest:
      return RagdollImpactPick::Part::Chest;
    case ImpactBank::Head:
      return RagdollImpactPick::Part::Head;
    case ImpactBank::Limb: break;
  }
  return RagdollImpactPick::Part::Limb;
}

// Advances all ragdolls in one call, then reports their impacts and removes the expired ones. ids,
// live and results run in parallel: entry i of each belongs to the same ragdoll, which is how the
// last loop finds the player of an expired result.
void run_ragdolls(RemoteFigures& figures, const RemoteCharacterFrame& f, torvu::Scene& scene, f32 dt) {
  if (figures.ragdolls.empty()) return;
  torvu::Graph& graph = scene.graph;
  std::vector<PlayerId> ids;
  ids.reserve(figures.ragdolls.size());
  for (const auto& [id, ragdoll] : figures.ragdolls) ids.push_back(id);
  // Sorted so that the order of the simulation, the log lines and the sounds does not depend on
  // the map's own order.
  std::ranges::sort(ids);
  std::vector<Ragdoll*> live;
  live.reserve(ids.size());
  // These pointers lead into figures.ragdolls, so nothing may be erased from the map until the
  // last use of live.
  for (const PlayerId id : ids) live.push_back(&figures.ragdolls.at(id));
  std::vector<ragdoll::FrameResult> results;
  ragdoll::advance(graph, live, dt, results);

  for (const ragdoll::FrameResult& result : results) {
    if (!result.impact) continue;
    const ragdoll::Impact& impact = *result.impact;
    // A fall sets off impacts on several frames, in every client that sees it: a line a second.
    VLOG_INFO_GATED(f.diagnostic_lines, "Ragdoll impact", f.clock(), kRemoteCharTarget,
                    "Ragdoll impact: bank={} gain={:.2f} pos=[{:.1f},{:.1f},{:.1f}]", impact_bank_name(impact.bank),
                    impact.gain, impact.position.x, impact.position.y, impact.position.z);
    // The sound is queued for every impact; only the log line above is held back by the gate.
    f.cues.picked.push_back(
        PickedSound{RagdollImpactPick{impact_part(impact.bank)}, SoundClass::Movement, impact.position, impact.gain});
  }
  // The travel is the straight distance from the spawn position to the first limb's body, not the
  // length of the path. A ragdoll without limbs, or whose first body has left the graph, reports
  // nothing.
  if (f.test_player)
    for (const Ragdoll* r : live)
      if (!r->limbs.empty() && remote_node_present(graph, r->limbs.front().body))
        f.test_player.record(
            RagdollTravel{glm::distance(graph[r->limbs.front().body].base().global_position(), r->spawn_position)});
  // Expired ragdolls go last, as each removal leaves its pointer in live dangling.
  for (std::size_t i = 0; i < ids.size(); ++i)
    if (results[i].expired) despawn_ragdoll_of(scene, figures, ids[i]);
}

// The outline of a living player's character: built once per character, refreshed every frame.
void outline_step(RemoteFigures& figures, const RemoteCharacterFrame& f, torvu::Graph& graph, PlayerId player, const game::CharacterInstance& c, bool is_red) {
  auto it = figures.player_outlines.find(player);
  // A new character (a respawn the hand-over did not see) gets a new outline.
  if (it != figures.player_outlines.end() && it->second.character_root != c.root) {
    // Clearing the iterator afterwards lets the next block build the new outline in this same
    // frame.
    player_outline::remove(graph, it->second);
    figures.player_outlines.erase(it);
    it = figures.player_outlines.end();
  }
  if (it == figures.player_outlines.end()) {
    // With no root yet nothing is stored, so the spawn is tried again on the next frame.
    if (c.root.is_none()) return;
    auto outline = player_outline::spawn(graph, c.root);
    if (!outline) {
      // Kept empty, so that the shader is not parsed and the warning not repeated every frame.
      VLOG_WARN(kPlayerOutlineTarget, "PlayerOutline::spawn found no skinned meshes under character root");
      outline.emplace();
      // The root is recorded even for the empty outline; without it the check at the top would see
      // a different character and drop the entry every frame.
      outline->character_root = c.root;
    }
    it = figures.player_outlines.emplace(player, std::move(*outline)).first;
  }
  // Built from the settings on every call, so a changed colour, thickness or switch reaches
  // outlines that already exist.
  const player_outline::OutlineSettings settings{f.settings.ally_outline_enabled, f.settings.enemy_outline_enabled,
                                                 f.settings.ally_outline_color, f.settings.enemy_outline_color,
                                                 f.settings.outline_thickness_3d};
  player_outline::refresh(graph, it->second,
                          player_outline::outline_style(is_red, f.local_team == game::Team::Red, settings));
}

// A character nobody sees keeps its pose: its animation nodes are switched off (as a dead one's).
void stand_unanimated(torvu::Graph& graph, const game::CharacterInstance& c) {
  // Only a node that is still enabled is written to, so a character already standing still is left
  // untouched on later frames.
  for (const NodeHandle animation : {c.animation_player, c.absm})
    if (auto node = graph.try_get_node_mut(animation); node && (**node).base().is_enabled())
      (**node).base_mut().set_enabled(false);
}

// The player's animation state this frame, from what the server says he does and his smoothed
// motion; a change is counted for the window and logged where characters are drawn.
AnimationState next_animation_state(RemoteAnimState& anim, const RemoteCharacterFrame& f,
                                    const proto::NetworkPlayer& p, f32 dt) {
  // This has to come first: it is handed anim.smoothed_grounded, which the choice and the landing
  // step read further down.
  const bool was_grounded = debounce_grounded(anim.smoothed_grounded, anim.grounded_mismatch_accum, p.is_grounded, dt);
  const u64 now = f.interp.latest_server_tick;
  // The end tick itself is no longer part of the action: with an end tick of 500 the player throws
  // at server tick 499 and not at 500. Knifing and the hit reaction are compared the same way.
  const bool throwing = now < p.throw_end_tick.value;
  const bool knifing = now < p.knife_attack_end_tick.value;
  // The size of the intent on the ground plane, whatever its direction: components 1 and 1 give
  // about 1.41.
  const f32 intent = std::hypot(f32(p.intent_x), f32(p.intent_z));
  AnimChoice choice;
  choice.alive = p.is_alive;
  choice.planting = f.bomb.bomb_state.planter_id == p.id;
  choice.defusing = f.bomb.bomb_state.defuser_id == p.id;
  choice.throwing = throwing;
  choice.knifing = knifing;
  // Unlike the throw and the knife, a reload is not compared with the current tick: any end tick
  // other than zero counts as reloading.
  choice.reloading = p.reload_end_tick.value != 0;
  choice.grounded = anim.smoothed_grounded;
  choice.crouching = p.is_crouching;
  choice.velocity = anim.smoothed_velocity;
  choice.intent = intent;
  choice.last_state = anim.last_state;
  // The landing step has the last word over the chosen state. It needs both the old and the new
  // grounded value to see the moment of touching down.
  const AnimationState state = apply_landing(choose_animation_state(choice), anim.smoothed_grounded, was_grounded,
                                             anim.landing_until_dt, dt);
  if (state == anim.last_state) return state;
  // The count stops at the largest u32 value instead of wrapping round to zero.
  if (anim.transitions_this_window != ~u32(0)) ++anim.transitions_this_window;
  const glm::vec3 v = anim.smoothed_velocity;
  // Only where characters are animated and drawn: a host's bot has nothing to show for it.
  if (f.presents_characters)
    VLOG_INFO_GATED(
        f.diagnostic_lines, "ANIMSTATE", f.clock(), kRemoteCharTarget,
        "[ANIMSTATE] pid={} {}->{} v_h={:.2f} v_y={:.2f} intent={:.2f} crouch={} grounded={} reload={} "
        "throw={} knife={}",
        p.id.value, animation_state_text(anim.last_state), animation_state_text(state), std::hypot(v.x, v.z), v.y,
        intent, p.is_crouching, anim.smoothed_grounded, p.reload_end_tick.value != 0, throwing, knifing);
  // Stored only after the log line, which still prints the previous state as the one being left.
  anim.last_state = state;
  return state;
}

// Gathers one player's frame into a CharacterUpdate, lets the manager apply it, then adds what
// needs the resulting character: weapon pullback, outline and pose arrows.
void step_living_player(RemoteFigures& figures, RemoteAnimations& animations, const RemoteCharacterFrame& f,
                        torvu::Scene& scene, game::CharacterManager& manager, const proto::NetworkPlayer& p, f32 dt) {
  torvu::Graph& graph = scene.graph;
  const PlayerId id = p.id;
  glm::vec3 position = p.position;
  bool drawn = false;
  if (const auto track = f.interp.interp_tracks.find(id);
      track != f.interp.interp_tracks.end() && track->second.rendered) {
    // The smoothed position of the last rendering replaces the received one when there is one.
    position = track->second.rendered->second;
    drawn = true;
  }
  const auto [yaw, pitch] = aim_yaw_pitch(p.rotation);

  // The made state only seeds a player who has none; an existing one keeps its smoothing. Death
  // erases the entry, so a respawn starts afresh from the received velocity and ground contact.
  RemoteAnimState& anim = animations.remote_anim_states
                              .try_emplace(id, RemoteAnimState::make(p.velocity, p.is_alive, p.is_grounded))
                              .first->second;
  const AnimationState state = next_animation_state(anim, f, p, dt);
  const u64 now = f.interp.latest_server_tick;

  const bool is_red = p.team == game::Team::Red;
  if (f.debug_cylinders) remote_debug::update_cylinder(figures, graph, id, position, is_red, drawn);

  game::CharacterUpdate update;
  update.player_id = id;
  update.position = position;
  update.yaw = yaw;
  update.pitch = pitch;
  update.velocity = anim.smoothed_velocity;
  update.dt = dt;
  update.tint_saturation = f.settings.player_saturation;
  update.tint_brightness = f.settings.player_brightness;
  update.weapon = p.current_weapon;
  // 255 is passed when no offhand weapon is drawn, whatever offhand_weapon still holds.
  update.offhand_weapon = p.offhand_drawn ? p.offhand_weapon : u8(255);
  update.animation_state = state;
  update.is_red_team = is_red;
  update.is_crouching = p.is_crouching;
  update.hit_react = now < p.hit_react_end_tick.value;
  update.carries_bomb = f.bomb.bomb_carrier == id;
  // Where characters are drawn, the render smoothing places the root at this frame's drawn
  // position; a host's bot draws nothing and places it here.
  update.place_root = !f.presents_characters;
  manager.update_player(scene, update);

  // Looked up only after the update, and the result may be null, in which case there is nothing to
  // dress.
  game::CharacterInstance* c = manager.find(id);
  if (c == nullptr) return;
  if (!f.presents_characters) {
    stand_unanimated(graph, *c);
    return;
  }
  update_weapon_pullback(graph, *c, dt);
  outline_step(figures, f, graph, id, *c, is_red);
  if (f.debug_pose_gizmo) remote_debug::update_gizmo(figures, graph, id, position, p.rotation, *c);
}

}  // namespace remote_characters_cpp

using game::f32;
using game::PlayerId;
namespace proto = game::protocol;

using namespace remote_characters_cpp;

// The order matters. Deaths are handed over before stale characters are removed, or a player who
// died and left at once would lose his character before a ragdoll could take it. Departures are
// cleaned up before the ragdolls advance, so none is simulated for a player already gone.
void update_remote_characters(RemoteFigures& figures, RemoteAnimations& animations, RemoteEvents& events,
                              const RemoteCharacterFrame& f, torvu::Scene& scene, f32 dt) {
  // Without a manager the pass ends before the queues are touched, so queued deaths and thumps
  // wait for a later pass.
  if (f.characters == nullptr) return;
  game::CharacterManager& manager = *f.characters;
  const RemotePlayers& remote = f.remote;
  torvu::Graph& graph = scene.graph;
  hand_over_deaths(figures, events, f, scene, manager);

  // The players of the pass in id order, in the record's room.
  std::vector<PlayerId>& ids = figures.scratch_ids;
  ids.clear();
  for (const auto& [id, p] : remote.remote_players) ids.push_back(id);
  // In id order, so that the logs and the scene's changes come out the same every run.
  std::ranges::sort(ids);
  // ids holds dead players as well as living ones, so being dead does not make a character stale.
  manager.remove_stale_players(graph, ids);
  clean_up_after_departures(figures, remote, scene);
  run_ragdolls(figures, f, scene, dt);

  for (const PlayerId id : ids) {
    const proto::NetworkPlayer& p = remote.remote_players.at(id);
    // The living step is skipped for the dead, so their animation state and debug views have to be
    // dropped here.
    if (!p.is_alive) {
      animations.remote_anim_states.erase(id);
      remote_debug::remove_views(figures, graph, id);
      continue;
    }
    step_living_player(figures, animations, f, scene, manager, p, dt);
  }
  // The loop above visits only players still on record, so the states of those who left are erased
  // here.
  std::erase_if(animations.remote_anim_states,
                [&](const auto& entry) { return !remote.remote_players.contains(entry.first); });
  remote_debug::remove_views_of_departed(figures, remote, graph);
  // Blending follows the loop because it works on the poses and states that the loop has just set
  // for all characters.
  if (f.presents_characters) blend_characters(graph, manager, dt);
}

}  // namespace varlen::client
