#pragma once

// Key bindings: each action's binding is the text of a physical key, a mouse button or a wheel
// step, stored, shown and matched as that text. A text that names nothing is kept and never
// matches.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "game/scalars.hpp"
#include "torvu-impl/window/event.hpp"

namespace varlen::client {

struct GameSettings;

// ---- Defaults (one function per binding field) -----------------------------------------------

std::string default_key_forward();
std::string default_key_backward();
std::string default_key_left();
std::string default_key_right();
std::string default_key_jump();
std::string default_key_crouch();
std::string default_key_walk();
std::string default_key_reload();
std::string default_key_inspect();
std::string default_key_buy_menu();
std::string default_key_chat();
std::string default_key_team_chat();
std::string default_key_scoreboard();
std::string default_key_primary();
std::string default_key_pistol();
std::string default_key_knife();
std::string default_key_flashbang();
std::string default_key_smoke();
std::string default_key_he();
std::string default_key_molotov();
std::string default_key_bomb();
std::string default_key_quick_switch();
std::string default_key_drop();
std::string default_key_interact();
std::string default_key_offhand_modifier();
std::string default_key_ready();
std::string default_key_team_switch();
std::string default_key_net_overlay();
std::string default_key_area_overlay();
std::string default_key_combat_overlay();
std::string default_key_perf_overlay();
std::string default_key_player_overlay();
std::string default_key_server_overlay();
std::string default_key_input_overlay();
std::string default_key_ptt();

// ---- The binding fields ----------------------------------------------------------------------

struct KeyBindingField {
  std::string_view key;          // the settings key, "key_jump"
  std::string_view screen_name;  // the settings screen's entry, "KeyJump"; empty when not offered
  std::string (*default_text)();
  std::string GameSettings::*member;
  bool on_settings_screen() const { return !screen_name.empty(); }
};

inline constexpr game::usize kKeyBindingCount = 35;

// The 35 binding fields in declaration order (28 offered on the settings screen; the seven
// overlay toggles change only by editing the file).
std::span<const KeyBindingField> key_binding_fields();
const KeyBindingField* find_key_binding(std::string_view key);

// ---- Input texts -------------------------------------------------------------------------------

// The key's name ("KeyW", "Space", "F4"), or none for a key the window system could not name.
std::optional<std::string_view> key_text(const torvu::PhysicalKey& key);
// "MouseLeft", "MouseRight", "MouseMiddle", "MouseBack", "MouseForward", else "MouseButton{n}".
std::string convert_mouse_button_to_string(const torvu::MouseButton& button);
// One wheel step: "MouseWheelUp" for a positive vertical amount (away from the player),
// "MouseWheelDown" for a negative one, none for zero.
std::optional<std::string_view> wheel_step_text(game::f32 vertical_amount);

// Byte for byte: no case folding, trimming or aliases.
inline bool binding_matches(std::string_view binding, std::string_view input_text) {
  return binding == input_text;
}

// ---- Rebinding from the settings screen ---------------------------------------------------------

// What the input the screen waited for did.
enum class RebindOutcome : game::u8 {
  Waiting,    // a key without a name: keep waiting
  Cancelled,  // Escape: the binding stays
  Rebound,    // the binding holds the input's text
};

// Only the chosen field changes: another binding holding the same text keeps it. `input_text`
// is the pressed key's, button's or wheel step's text, none for a key without a name. Logs
// "Rebound {} to {}" (target "client::ui::settings"); saving is the caller's.
RebindOutcome rebind(GameSettings& settings, const KeyBindingField& field,
                     std::optional<std::string_view> input_text);

}  // namespace varlen::client
