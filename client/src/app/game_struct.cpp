#include "client/app/game_struct.hpp"

#include <iterator>
#include <numbers>

#include "client/app/game_display.hpp"
#include "client/app/shader_watcher.hpp"
#include "client/net/network_client.hpp"
#include "client/scenario/test_scenarios.hpp"
#include "debug_text.hpp"
#include "game/character/character_manager.hpp"
#include "game/protocol/network_socket.hpp"

namespace varlen::client {

namespace game_struct_cpp {

// The list's numbers are 1 to 580, each once and in order.
constexpr int kFieldNumbers[] = {
#define VARLEN_GAME_FIELD(number, ...) number,
#include "client/app/game_fields.inc"
#undef VARLEN_GAME_FIELD
};
static_assert(std::size(kFieldNumbers) == kGameFieldCount);
consteval bool numbered_in_order() {
  for (usize i = 0; i < std::size(kFieldNumbers); ++i)
    if (kFieldNumbers[i] != static_cast<int>(i + 1)) return false;
  return true;
}
static_assert(numbered_in_order());

}  // namespace game_struct_cpp

namespace debug_text {
template <>
struct EnumNames<GameState> {
  static std::optional<std::string_view> name(GameState s) { return game_state_name(s); }
};
template <>
struct EnumNames<game::Team> {
  static std::optional<std::string_view> name(game::Team t) { return game::team_name(t); }
};
template <>
struct EnumNames<game::WeaponType> {
  static std::optional<std::string_view> name(game::WeaponType t) { return game::weapon_type_name(t); }
};
template <>
struct EnumNames<MainMenuOption> {
  static std::optional<std::string_view> name(MainMenuOption o) { return main_menu_option_name(o); }
};
}  // namespace debug_text

std::string_view game_state_name(GameState state) {
  constexpr std::string_view names[] = {"MainMenu",    "SettingsMenu", "CrosshairEditor", "ServerBrowser",
                                        "Handshaking", "LoadingMap",   "JoiningGame",     "Playing"};
  return names[static_cast<usize>(state)];
}

PlayerController PlayerController::local(u32 money) {
  PlayerController player;
  player.state.yaw = std::numbers::pi_v<f32>;
  player.weapons.pistol = game::Weapon::with_ammo(game::WeaponType::Pistol, 12, 48, true);
  player.weapons.current_slot = game::WeaponSlot::Pistol;
  player.weapons.money = money;
  return player;
}

std::string PlayerController::debug() const {
  std::string state_text;
  const game::PlayerState& s = state;
  debug_text::Record(state_text, "PlayerState")
      .field("position", s.position)
      .field("velocity", s.velocity)
      .field("yaw", s.yaw)
      .field("pitch", s.pitch)
      .field("is_grounded", s.is_grounded)
      .field("is_crouching", s.is_crouching)
      .field("crouch_progress", s.crouch_progress)
      .field("health", s.health)
      .field("is_alive", s.is_alive)
      .field("team", s.team)
      .field("respawn_timer", s.respawn_timer)
      .field("was_grounded", s.was_grounded)
      .field("ground_time", s.ground_time)
      .field("jump_press_consumed", s.jump_press_consumed)
      .field("air_jump_press_time", s.air_jump_press_time)
      .field("time_since_grounded", s.time_since_grounded)
      .field("time_since_last_jump", s.time_since_last_jump)
      .field("wall_contact_normals", s.wall_contact_normals)
      .field("air_feet_lift", s.air_feet_lift)
      .finish();
  std::string out;
  debug_text::Record record(out, "PlayerController");
  record.field("state", debug_text::Raw{state_text}).field("weapons", weapons).finish();
  return out;
}

std::string RoundStatSnapshot::debug() const {
  std::string out;
  debug_text::Record(out, "RoundStatSnapshot")
      .field("kills", kills)
      .field("assists", assists)
      .field("deaths", deaths)
      .field("score", score)
      .finish();
  return out;
}

std::string KillFeedEntry::debug() const {
  std::string out;
  debug_text::Record(out, "KillFeedEntry")
      .field("text", text)
      .field("spans", spans)
      .field("time_remaining", time_remaining)
      .finish();
  return out;
}

usize NameplateKeyHash::operator()(const std::pair<std::string, torvu::Color>& key) const noexcept {
  const usize text = std::hash<std::string>{}(key.first);
  const usize color = (usize(key.second.r) << 24) | (usize(key.second.g) << 16) | (usize(key.second.b) << 8) |
                      usize(key.second.a);
  return text ^ (color + 0x9E3779B97F4A7C15ull + (text << 6) + (text >> 2));
}

Game::Game() = default;
Game::~Game() = default;

std::string Game::debug() const {
  std::string out;
  debug_text::Record record(out, "Game");
#define VARLEN_GAME_FIELD(number, name, ...) record.field(#name, name);
#include "client/app/game_fields.inc"
#undef VARLEN_GAME_FIELD
  record.finish();
  return out;
}

torvu::GameResult Game::init(const std::optional<std::string>&, torvu::PluginContext&) { return {}; }

torvu::GameResult Game::update(torvu::PluginContext&) {
  if (!initialized) return {};
  return {};
}

}  // namespace varlen::client
