#pragma once

// The scripted scenario a test client runs: its runner (and a bot's brain), what the server
// confirmed of the scripted loadout, the tick the run completed, the showcases it spawned once,
// and the report and kick vote the script asked for, sent by the next tick.
#include <optional>
#include <utility>

#include "client/state/optional_box.hpp"
#include "game/player_id.hpp"
#include "game/protocol/enums.hpp"
#include "game/scalars.hpp"
#include "game/weapon/weapon_type.hpp"

namespace varlen::client {

struct TestInputPlayer;

struct ScenarioHarness {
  // Out of line, where the runner is a whole type.
  ScenarioHarness();
  ScenarioHarness(const ScenarioHarness&);
  ScenarioHarness(ScenarioHarness&&) noexcept;
  ScenarioHarness& operator=(const ScenarioHarness&);
  ScenarioHarness& operator=(ScenarioHarness&&) noexcept;
  ~ScenarioHarness();

  std::optional<std::pair<game::PlayerId, game::protocol::ReportReason>> pending_scripted_report;
  std::optional<game::PlayerId> pending_scripted_kick_vote;
  OptionalBox<TestInputPlayer> test_player;
  std::optional<game::WeaponType> test_confirmed_offhand;
  std::optional<game::WeaponType> test_confirmed_primary;
  bool test_confirmed_has_pistol = true;
  bool axis_test_spawned = false;
  bool foliage_showcase_spawned = false;
  std::optional<game::u64> test_complete_tick;
};

}  // namespace varlen::client
