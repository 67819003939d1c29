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
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
  events.push_back(std::move(event));
}

}  // namespace varlen::client
