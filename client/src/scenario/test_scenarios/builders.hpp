#pragma once

// What every family's builders use to assemble a record.
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "client/scenario/scenario_frames.hpp"
#include "client/scenario/test_assertions.hpp"
#include "client/scenario/test_input.hpp"

namespace varlen::client::scenario_builders {

inline constexpr std::string_view kDeterministicMap = "data/maps/_tests/test_deterministic/map_baked.glb";
inline constexpr std::string_view kNetcodeMap = "data/maps/_tests/test_netcode/map.glb";
inline constexpr std::string_view kStairsMap = "data/maps/_tests/stairs_climb/map_baked.glb";
inline constexpr std::string_view kStepMap = "data/maps/_tests/test_step_0375/map.glb";
inline constexpr std::string_view kNavGauntletMap = "data/maps/_tests/nav_gauntlet/map_baked.glb";
inline constexpr std::string_view kRenderMap = "data/maps/_tests/test_render/map_baked.glb";

inline constexpr std::optional<TestRole> kShooter = TestRole::Shooter;
inline constexpr std::optional<TestRole> kTarget = TestRole::Target;
inline constexpr std::optional<TestRole> kNoRole = std::nullopt;

namespace a = assertion;

inline TestScenario scripted(std::string_view name, std::optional<TestRole> role, std::string_view description,
                             Frames frames, std::vector<TestAssertion> assertions,
                             std::string_view map = kDeterministicMap) {
  return TestScenario{name, description, std::move(frames), std::move(assertions), role, map, false};
}

// `frames`, then the pieces.
inline Frames after(Frames frames, std::initializer_list<ScriptPiece> own) {
  const Frames rest = seq(own);
  frames.insert(frames.end(), rest.begin(), rest.end());
  return frames;
}
// The dual-wield opening, then the pieces.
inline Frames playing_start_then(std::initializer_list<ScriptPiece> own) {
  Frames frames;
  push_playing_start(frames);
  return after(std::move(frames), own);
}

// B(n): the buy menu opened, weapon n bought and the menu closed, then the wait for the playing
// phase (140 ticks).
inline Frames menu_purchase(game::u8 buy_menu_slot) {
  return seq({t(38), t(15).buymenu(), t(19), t(15).buy(buy_menu_slot), t(19), t(15).buymenu(), t(19).wait_play()});
}

// A short script brought up to the floor: idle ticks in front for checks that read the state the
// run ends in, behind for checks that gather over the run.
inline Frames pad_start(Frames frames) { return pad_to_floor(std::move(frames), PadAt::Start); }
inline Frames pad_end(Frames frames) { return pad_to_floor(std::move(frames), PadAt::End); }

}  // namespace varlen::client::scenario_builders
