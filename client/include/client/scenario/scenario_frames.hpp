#pragma once

// Building scenario scripts: one frame at a time with chained setters, runs of frames and
// repeats, and the opening sequences several families share.
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "client/scenario/test_input.hpp"

namespace varlen::client {

using Frames = std::vector<test_input::InputFrame>;

// One frame of `ticks`; every setter holds or sets its field for the whole frame.
class FrameSpec {
 public:
  explicit FrameSpec(u32 ticks) { frame_.duration_ticks = ticks; }

  FrameSpec& fwd() { return set(frame_.input.forward); }
  FrameSpec& back() { return set(frame_.input.backward); }
  FrameSpec& right() { return set(frame_.input.right); }
  FrameSpec& left() { return set(frame_.input.left); }
  FrameSpec& crouch() { return set(frame_.input.crouch); }
  FrameSpec& walk() { return set(frame_.input.walk); }
  FrameSpec& jump() { return set(frame_.input.jump); }
  FrameSpec& fire() { return set(frame_.input.fire); }
  FrameSpec& fire2() { return set(frame_.input.secondary_fire); }
  FrameSpec& reload() { return set(frame_.input.reload); }
  FrameSpec& use() { return set(frame_.input.use_key); }
  FrameSpec& drop() { return set(frame_.input.drop_key); }
  FrameSpec& alt() { return set(frame_.input.offhand_modifier); }
  FrameSpec& buymenu() { return set(frame_.input.toggle_buy_menu); }
  FrameSpec& zoom() { return set(frame_.input.zoom); }
  FrameSpec& wait_buy() { return set(frame_.wait_for_buy_phase); }
  FrameSpec& wait_play() { return set(frame_.wait_for_playing_phase); }
  FrameSpec& wait_peer() { return set(frame_.wait_for_live_peer); }
  FrameSpec& slot(game::u8 key) { return put(frame_.input.weapon_slot, key); }
  FrameSpec& buy(game::u8 buy_slot) { return put(frame_.input.buy_weapon, buy_slot); }
  FrameSpec& refund(game::u8 buy_slot) { return put(frame_.input.refund_weapon, buy_slot); }
  FrameSpec& load(game::u8 weapon_type) { return put(frame_.input.load_offhand, weapon_type); }
  FrameSpec& team(game::Team side) {
    frame_.team_switch = side;
    return *this;
  }
  FrameSpec& ready(bool on = true) {
    frame_.set_ready = on;
    return *this;
  }
  FrameSpec& consent(bool on = true) {
    frame_.set_short_consent = on;
    return *this;
  }
  FrameSpec& report(game::protocol::ReportReason reason) {
    frame_.report_first_enemy = reason;
    return *this;
  }
  // A chat line, to the team only when `team_only`.
  FrameSpec& chat(std::string_view text, bool team_only = false) {
    frame_.chat = std::pair{std::string(text), team_only};
    return *this;
  }
  FrameSpec& kick_vote() { return set(frame_.kick_vote_first_enemy); }
  FrameSpec& screenshot(std::string_view label) {
    frame_.screenshot = std::string(label);
    return *this;
  }
  FrameSpec& turn(f32 dx, f32 dy) {
    frame_.input.mouse_delta = {dx, dy};
    return *this;
  }

  const test_input::InputFrame& frame() const { return frame_; }

 private:
  FrameSpec& set(bool& field) {
    field = true;
    return *this;
  }
  FrameSpec& put(std::optional<game::u8>& field, game::u8 value) {
    field = value;
    return *this;
  }

  test_input::InputFrame frame_;
};

// A frame of `ticks` with nothing held.
inline FrameSpec t(u32 ticks) { return FrameSpec{ticks}; }

// One frame or a run of frames, so that a script reads in its written order.
struct ScriptPiece {
  Frames frames;
  ScriptPiece(const FrameSpec& frame) : frames{frame.frame()} {}  // NOLINT: a frame is a piece
  ScriptPiece(Frames run) : frames(std::move(run)) {}             // NOLINT: so is a run
};

// The pieces' frames in order.
Frames seq(std::initializer_list<ScriptPiece> pieces);
// The pieces' frames, `times` times in a row.
Frames repeat(u32 times, std::initializer_list<ScriptPiece> pieces);

// The buy-menu slots that sell each purchasable weapon (not `WeaponType` indices).
namespace buy_slot {
inline constexpr game::u8 BigPistol = 2;
inline constexpr game::u8 SMG = 3;
inline constexpr game::u8 Rifle = 4;
inline constexpr game::u8 Sniper = 5;
inline constexpr game::u8 Shotgun = 6;
inline constexpr game::u8 Flashbang = 7;
inline constexpr game::u8 Smoke = 8;
inline constexpr game::u8 Molotov = 9;
inline constexpr game::u8 HE = 10;
}  // namespace buy_slot

// `WeaponType` indices as `load_offhand` carries them.
namespace weapon_id {
inline constexpr game::u8 Knife = 0;
inline constexpr game::u8 Pistol = 1;
inline constexpr game::u8 BigPistol = 2;
inline constexpr game::u8 SMG = 3;
inline constexpr game::u8 Shotgun = 4;
inline constexpr game::u8 Rifle = 5;
inline constexpr game::u8 Sniper = 6;
inline constexpr game::u8 Flashbang = 7;
inline constexpr game::u8 Smoke = 8;
inline constexpr game::u8 Molotov = 9;
inline constexpr game::u8 HE = 10;
}  // namespace weapon_id

// The dual-wield scripts' opening: wait for the playing phase, then let the spawn settle.
void push_playing_start(Frames& frames);
// A rifle drawn in the right hand and the spawn pistol loaded into the left; no frame holds a button.
void push_dual_rifle_pistol(Frames& frames);
// Buy a gun between two presses of the buy menu, select its slot, and hold still, fire, hold still.
void push_weapon_cycle(Frames& frames, game::u8 buy_menu_slot, game::u8 slot_key);
// The ramp scripts' opening: buy, wait for play, turn about and walk up to the ramp (seven frames).
Frames ramp_setup_frames(u32 buy_menu_slot);
// The heavy loadout: a sniper rifle and nine grenades, one purchase a step (305 ticks).
Frames heavy_loadout_buy_frames();

// Where a script below the ten-second floor gets the idle ticks that bring it up to it: at the
// start when a check reads the end of the run, so that the end stays where the script puts it,
// or when a check gathered over the run must not see the ticks after the spawn, in which the
// player has not yet landed.
enum class PadAt : game::u8 { Start, End };
// `frames` with one idle frame at `at` making up the ticks below `kMinScenarioTicks`; unchanged
// when they already reach it.
Frames pad_to_floor(Frames frames, PadAt at);

// A builder of the registry under its name.
struct NamedBuilder {
  std::string_view name;
  TestScenario (*build)();
};

// The written builders of each family, in registry order.
std::span<const NamedBuilder> bot_scenarios();
std::span<const NamedBuilder> combat_scenarios();
std::span<const NamedBuilder> grenade_scenarios();
std::span<const NamedBuilder> dual_wield_scenarios();
std::span<const NamedBuilder> movement_scenarios();
std::span<const NamedBuilder> netcode_scenarios();
std::span<const NamedBuilder> match_flow_scenarios();
std::span<const NamedBuilder> misc_scenarios();
std::span<const NamedBuilder> ragdoll_scenarios();
std::span<const NamedBuilder> bomb_scenarios();
std::span<const NamedBuilder> ui_scenarios();
std::span<const NamedBuilder> audio_scenarios();
std::span<const NamedBuilder> anim_scenarios();
std::span<const NamedBuilder> render_scenarios();

// A module of builders under its name (the file its builders are written in).
struct ScenarioFamily {
  std::string_view module;
  std::span<const NamedBuilder> (*builders)();
};
// Every written family.
std::span<const ScenarioFamily> scenario_families();

}  // namespace varlen::client
