#pragma once

// The local player's controls as the input capture holds them between ticks: the held input and
// the latch of presses shorter than a tick, the last of two opposing keys, the pointer's grab and
// place, the fire and chord guards, the key edges the tick has seen, the held modifiers and the
// wheel's pulses. Window and key events write it; the tick reads and clears it.
#include <optional>
#include <string>
#include <utility>

#include "client/tick/game_input.hpp"
#include "game/player.hpp"
#include "game/scalars.hpp"
#include "game/vec_deque.hpp"

namespace varlen::client {

struct LocalControls {
  game::PlayerInput input;
  PlayerInputPressLatch input_press_latch;
  // The newer of each pair of opposing movement keys held together.
  std::optional<HeldBind> socd_lr_last;
  std::optional<HeldBind> socd_fb_last;
  std::pair<bool, bool> input_trace_last_lr;
  bool cursor_grabbed = false;
  // Fire stays off for a few frames, or until released, after a screen or a chord took the click.
  game::u32 fire_suppress_frames = 0;
  bool fire_release_required = false;
  bool rmb_release_required = false;
  bool drop_chord_clicked = false;
  bool use_chord_clicked = false;
  std::optional<bool> reload_chord;
  bool offhand_modifier_held = false;
  // The key states of the previous tick, for edges.
  bool last_drop_key_input = false;
  bool last_use_key_input = false;
  bool last_chord_fire_input = false;
  bool last_chord_secondary_input = false;
  bool last_reload_key_input = false;
  bool last_zoom_input = false;
  bool last_buy_menu_input = false;
  std::optional<game::u8> last_buy_weapon_input;
  std::optional<game::u8> last_refund_weapon_input;
  std::optional<game::u8> last_load_offhand_input;
  bool shift_held = false;
  bool tab_held = false;
  bool ptt_held = false;
  // Wheel notches as presses and releases of their binding names, and the pixels of a smooth
  // wheel not yet a notch.
  game::VecDeque<std::pair<std::string, bool>> wheel_pulse_queue;
  game::f32 wheel_pixel_accum_y = 0.0f;
  std::pair<game::f32, game::f32> cursor_screen_pos;
  bool tab_cursor_unlocked = false;
  bool pending_cursor_grab_for_gameplay = false;
};

}  // namespace varlen::client
