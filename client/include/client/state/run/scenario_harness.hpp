#pragma once

// The scripted scenario a test client runs: its runner (and a bot's brain), what the server
// confirmed of the scripted loadout, the tick the run completed, the showcases it spawned once,
// and the report and kick vote the script asked for, sent by the next tick.
#include <optional>
#include <utility>

#include "client/state/field_list.hpp"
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

#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/run/scenario_harness_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
