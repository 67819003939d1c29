#include "client/scenario/test_input.hpp"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "game/log.hpp"
#include "torvu-core/decimal_text.hpp"

namespace varlen::client {

std::optional<u32> TestScenario::duration_ticks() const {
  u32 sum = 0;
  for (const test_input::InputFrame& frame : frames)
    if (__builtin_add_overflow(sum, frame.duration_ticks, &sum)) return std::nullopt;
  return sum;
}

f32 TestScenario::duration_seconds() const {
  return static_cast<f32>(duration_ticks().value_or(0)) / static_cast<f32>(kTestTicksPerSecond);
}

namespace test_input_cpp {

// True when the event was a measurement, folded into the runner's figures and not kept.
bool fold_measurement(TestInputPlayer& runner, const TestEvent& event) {
  if (const auto* e = std::get_if<SpeedSample>(&event)) {
    runner.last_speed = e->speed;
    runner.max_speed_observed = std::max(runner.max_speed_observed, e->speed);
  } else if (const auto* p = std::get_if<PositionSample>(&event)) {
    runner.last_position = p->position;
    for (const assertion::TraversedWaypoints* gates = nullptr;
         const TestAssertion& a : runner.scenario.assertions)
      if ((gates = std::get_if<assertion::TraversedWaypoints>(&a)) &&
          runner.waypoint_cursor < gates->gates.size()) {
        const Waypoint& next = gates->gates[runner.waypoint_cursor];
        if (glm::length(p->position - next.pos) <= next.tolerance) ++runner.waypoint_cursor;
      }
  } else if (const auto* c = std::get_if<ReconcileSnapCount>(&event)) {
    runner.reconcile_snap_count = c->count;
  } else if (const auto* r = std::get_if<ReconcileCorrection>(&event)) {
    runner.reconcile_max_correction_m = r->metres;
  } else if (std::holds_alternative<RemoteSampled>(event)) {
  } else if (std::holds_alternative<FrameStep>(event)) {
    if (runner.frames_seen != ~u32(0)) ++runner.frames_seen;
  } else if (const auto* travel = std::get_if<RagdollTravel>(&event)) {
    // NaN never raises the figure.
    if (travel->metres > runner.ragdoll_max_distance) runner.ragdoll_max_distance = travel->metres;
  } else {
    return false;
  }
  return true;
}

}  // namespace test_input_cpp

void TestInputPlayer::record_event(TestEvent event) {
  if (test_input_cpp::fold_measurement(*this, event)) return;
  std::string line;
  if (const auto* sample = std::get_if<ViewmodelRenderPathSample>(&event))
    line = fmt::format("[TICK:{}] Viewmodel render path sample: {} = {}\n", tick, sample->label,
                       sample->render_path);
  else if (const auto* site = std::get_if<SiteMarker>(&event))
    line = fmt::format("[TICK:{}] SITE MARKER: zone=({:.1f},{:.1f},{:.1f}) label=({:.1f},{:.1f},{:.1f})\n", tick,
                       site->zone.x, site->zone.y, site->zone.z, site->label.x, site->label.y, site->label.z);
  else if (std::holds_alternative<ConnectedToServer>(event))
    line = fmt::format("[TICK:{}] Connected to server\n", tick);
  else if (const auto* team = std::get_if<LocalTeamChanged>(&event))
    line = fmt::format("[TICK:{}] Local team changed to {}\n", tick, game::team_name(team->team));
  else if (const auto* joined = std::get_if<RemotePlayerJoined>(&event))
    line = fmt::format("[TICK:{}] Remote player joined: {} (id={})\n", tick, game::log::escape(joined->name),
                       joined->id.value);
  else if (const auto* round = std::get_if<RoundChanged>(&event))
    line = fmt::format("[TICK:{}] Round changed to {}\n", tick, round->round);
  else if (const auto* left = std::get_if<RemotePlayerLeft>(&event))
    line = fmt::format("[TICK:{}] Remote player left: {} (id={})\n", tick, game::log::escape(left->name),
                       left->id.value);
  else if (std::holds_alternative<Died>(event))
    line = fmt::format("[TICK:{}] Died!\n", tick);
  else if (std::holds_alternative<KillScored>(event))
    line = fmt::format("[TICK:{}] Got kill!\n", tick);
  else if (std::holds_alternative<EnvironmentalDeath>(event))
    line = fmt::format("[TICK:{}] ENVIRONMENTAL DEATH (fall/wall collision)\n", tick);
  else if (const auto* started = std::get_if<RoundStarted>(&event))
    line = fmt::format("[TICK:{}] Round {} started\n", tick, started->round);
  else if (const auto* damage = std::get_if<DamageTaken>(&event)) {
    total_damage_taken += damage->amount;
    line = fmt::format("[TICK:{}] {} {:.1f}\n", tick,
                       damage->collision ? "Player collision damage" : "Took damage", damage->amount);
  } else if (const auto* assist = std::get_if<AssistScored>(&event))
    line = assist->share ? fmt::format("[TICK:{}] DAMAGE ASSIST on player {} (share {:.2f})\n", tick,
                                       assist->victim.value, *assist->share)
                         : fmt::format("[TICK:{}] FLASH ASSIST on player {}\n", tick, assist->victim.value);
  else if (const auto* flashed = std::get_if<Flashed>(&event))
    line = fmt::format("[TICK:{}] Flashed (intensity {:.2f})\n", tick, flashed->intensity);
  else if (const auto* cooked = std::get_if<CookedGrenadeDropped>(&event))
    line = fmt::format("[TICK:{}] Cooked grenade {} dropped at ({:.1f}, {:.1f}, {:.1f})\n", tick,
                       cooked->grenade_type, cooked->position.x, cooked->position.y, cooked->position.z);
  else if (const auto* bomb = std::get_if<BombEvent>(&event))
    line = bomb->planted_at ? fmt::format("[TICK:{}] BOMB PLANTED at ({:.1f}, {:.1f}, {:.1f})\n", tick,
                                          bomb->planted_at->x, bomb->planted_at->y, bomb->planted_at->z)
                            : fmt::format("[TICK:{}] BOMB DEFUSED!\n", tick);
  else if (const auto* money = std::get_if<MoneyChanged>(&event))
    line = fmt::format("[TICK:{}] Money changed: {} -> {}\n", tick, money->before, money->after);
  else if (const auto* confirmed = std::get_if<InventoryConfirmed>(&event))
    line = confirmed->slot == "Pistol"
               ? fmt::format("[TICK:{}] PISTOL slot refilled\n", tick)
               : fmt::format("[TICK:{}] {} changed to {}\n", tick, confirmed->slot, confirmed->type_name);
  else if (const auto* gun = std::get_if<GroundGunAppeared>(&event))
    line = fmt::format("[TICK:{}] GROUND GUN appeared: {}\n", tick, gun->type_name);
  else if (const auto* gone = std::get_if<GroundGunGone>(&event))
    line = fmt::format("[TICK:{}] GROUND GUN gone: {}\n", tick, gone->type_name);
  else if (const auto* switched = std::get_if<WeaponSwitched>(&event))
    line = fmt::format("[TICK:{}] Weapon switched to: {} (slot {})\n", tick, switched->type_name, switched->slot);
  else if (const auto* result = std::get_if<MatchResult>(&event))
    line = result->reason.empty() ? fmt::format("[TICK:{}] Match ended: {} wins {}-{}\n", tick,
                                                result->winner, result->red, result->blue)
                                  : fmt::format("[TICK:{}] Round ended: {} ({}) {}-{}\n", tick,
                                                result->winner, result->reason, result->red, result->blue);
  else if (const auto* sides = std::get_if<SidesSwapped>(&event))
    line = fmt::format("[TICK:{}] Sides swapped: {}\n", tick, sides->swapped);
  else if (const auto* tally = std::get_if<KickTally>(&event))
    line = fmt::format("[TICK:{}] Kick tally for player {}: {}\n", tick, tally->target.value, tally->weight);
  else if (const auto* ban = std::get_if<BanAnnounced>(&event))
    line = fmt::format("[TICK:{}] Ban announced: {} ({})\n", tick, game::log::escape(ban->name),
                       game::protocol::ban_reason_name(ban->reason));
  else if (const auto* shot = std::get_if<ScreenshotCaptured>(&event))
    line = fmt::format("[TICK:{}] Screenshot captured: {}\n", tick, shot->path);
  else if (const auto* zoom = std::get_if<ZoomChanged>(&event))
    line = fmt::format("[TICK:{}] Zoom changed: {}\n", tick, zoom->zoomed);
  else if (const auto* fired = std::get_if<ShotCommitted>(&event))
    line = fmt::format("[TICK:{}] SHOT committed: hand={} weapon_id={}\n", tick, fired->hand == 0 ? "MAIN" : "OFFHAND",
                       fired->weapon_id);
  else if (const auto* reload = std::get_if<ReloadStarted>(&event))
    line = fmt::format("[TICK:{}] RELOAD started: {}\n", tick, reload->weapon);
  else if (const auto* hit = std::get_if<CollisionDamage>(&event)) {
    collision_damage_taken += hit->amount;
    total_damage_taken += hit->amount;
    line = fmt::format("[TICK:{}] Collision damage: {:.1f}\n", tick, hit->amount);
  } else if (const auto* ragdoll = std::get_if<RagdollSpawned>(&event)) {
    ragdoll_spawns.emplace_back(ragdoll->player, ragdoll->position);
    std::string at = "[";
    for (int i = 0; i < 3; ++i) {
      if (i > 0) at += ", ";
      torvu::decimal_text::append_with_fraction(at, ragdoll->position[i]);
    }
    at += ']';
    line = fmt::format("[TICK:{}] Ragdoll spawned for player {} at {}\n", tick, ragdoll->player.value, at);
  }
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
  events.push_back(std::move(event));
}

}  // namespace varlen::client

namespace varlen::client {

TestVerdict TestInputPlayer::check_assertions() const {
  if (scenario.name.empty() && scenario.frames.empty() && scenario.assertions.empty())
    return {TestVerdict::Kind::Failed, "No scenario loaded"};
  std::string out = fmt::format("\n[TEST] Checking {} assertions...\n", scenario.assertions.size());
  const auto count = [&]<class E>() {
    return static_cast<game::usize>(
        std::ranges::count_if(events, [](const TestEvent& e) { return std::holds_alternative<E>(e); }));
  };
  for (const TestAssertion& a : scenario.assertions) {
    bool pass = false;
    std::string report;
    if (const auto* gates = std::get_if<assertion::TraversedWaypoints>(&a)) {
      pass = waypoint_cursor == gates->gates.size();
      report = pass ? fmt::format("TraversedWaypoints: all {} gates reached in order", gates->gates.size())
                    : fmt::format("TraversedWaypoints: only {}/{} gates reached — never reached '{}'",
                                  waypoint_cursor, gates->gates.size(), gates->gates[waypoint_cursor].label);
    } else if (std::holds_alternative<assertion::TookDamage>(a)) {
      pass = total_damage_taken > 0.0f;
      report = fmt::format("TookDamage: {:.1f} > 0", total_damage_taken);
    } else if (std::holds_alternative<assertion::GotKill>(a)) {
      const game::usize kills = count.template operator()<KillScored>();
      pass = kills != 0;
      report = fmt::format("GotKill: {} kills", kills);
    } else if (std::holds_alternative<assertion::Connected>(a)) {
      pass = count.template operator()<ConnectedToServer>() != 0;
      report = fmt::format("Connected: {}", pass);
    } else if (const auto* ammo = std::get_if<assertion::AmmoCount>(&a)) {
      pass = current_ammo == ammo->rounds;
      report = fmt::format("AmmoCount: {} == {}", current_ammo, ammo->rounds);
    } else if (std::holds_alternative<assertion::BombPlanted>(a)) {
      report = "BombPlanted: false";
    } else if (std::holds_alternative<assertion::BombDefused>(a)) {
      report = "BombDefused: false";
    } else {
      report = "PoseMatrixCovered: no poses captured";
    }
    out += fmt::format("{} {}\n", pass ? "[ASSERT:PASS]" : "[ASSERT:FAIL]", report);
    if (!pass) {
      std::fputs(out.c_str(), stdout);
      std::fflush(stdout);
      return {TestVerdict::Kind::Failed, report};
    }
  }
  out += "[RESULT] PASS\n";
  std::fputs(out.c_str(), stdout);
  std::fflush(stdout);
  return {};
}

}  // namespace varlen::client
