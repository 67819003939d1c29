#include "client/scenario/test_input.hpp"

#include <cstdio>

#include <fmt/format.h>

#include "game/log.hpp"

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

void TestInputPlayer::record_event(TestEvent event) {
  std::string line;
  if (const auto* sample = std::get_if<ViewmodelRenderPathSample>(&event))
    line = fmt::format("[TICK:{}] Viewmodel render path sample: {} = {}\n", tick, sample->label,
                       sample->render_path);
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
  else if (const auto* damage = std::get_if<DamageTaken>(&event))
    line = fmt::format("[TICK:{}] {} {:.1}\n", tick,
                       damage->collision ? "Player collision damage" : "Took damage", damage->amount);
  else if (const auto* assist = std::get_if<AssistScored>(&event))
    line = assist->share ? fmt::format("[TICK:{}] DAMAGE ASSIST on player {} (share {:.2})\n", tick,
                                       assist->victim.value, *assist->share)
                         : fmt::format("[TICK:{}] FLASH ASSIST on player {}\n", tick, assist->victim.value);
  else if (const auto* flashed = std::get_if<Flashed>(&event))
    line = fmt::format("[TICK:{}] Flashed (intensity {:.2})\n", tick, flashed->intensity);
  else if (const auto* cooked = std::get_if<CookedGrenadeDropped>(&event))
    line = fmt::format("[TICK:{}] Cooked grenade {} dropped at ({:.1}, {:.1}, {:.1})\n", tick,
                       cooked->grenade_type, cooked->position.x, cooked->position.y, cooked->position.z);
  else if (const auto* bomb = std::get_if<BombEvent>(&event))
    line = bomb->planted_at ? fmt::format("[TICK:{}] BOMB PLANTED at ({:.1}, {:.1}, {:.1})\n", tick,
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
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
  events.push_back(std::move(event));
}

}  // namespace varlen::client
