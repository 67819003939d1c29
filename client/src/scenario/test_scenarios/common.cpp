/*
 * Joins script pieces into flat frame lists and supplies the openings and weapon cycles that
 * scenario builders append to their scripts. The push functions add to the caller's list, while
 * seq, repeat and pad_to_floor return a new one.
 */
#include "client/scenario/scenario_frames.hpp"

namespace varlen::client {

Frames seq(std::initializer_list<ScriptPiece> pieces) {
  Frames frames;
  for (const ScriptPiece& piece : pieces) frames.insert(frames.end(), piece.frames.begin(), piece.frames.end());
  return frames;
}

Frames repeat(u32 times, std::initializer_list<ScriptPiece> pieces) {
  const Frames once = seq(pieces);
  Frames frames;
  frames.reserve(once.size() * times);
  for (u32 i = 0; i < times; ++i) frames.insert(frames.end(), once.begin(), once.end());
  return frames;
}

// One idle frame fills the whole gap, and a script already at the floor comes back unchanged.
Frames pad_to_floor(Frames frames, PadAt at) {
  u32 ticks = 0;
  for (const test_input::InputFrame& frame : frames) ticks += frame.duration_ticks;
  // This return also keeps the unsigned subtraction below from wrapping around.
  if (ticks >= kMinScenarioTicks) return frames;
  const test_input::InputFrame idle = t(kMinScenarioTicks - ticks).frame();
  frames.insert(at == PadAt::Start ? frames.begin() : frames.end(), idle);
  return frames;
}

void push_playing_start(Frames& frames) {
  frames.push_back(t(38).wait_play().frame());
  frames.push_back(t(57).frame());
}

void push_dual_rifle_pistol(Frames& frames) {
  const Frames run = seq({t(19).buy(buy_slot::Rifle), t(192), t(24).slot(1), t(76), t(19).load(weapon_id::Pistol),
                          t(288)});
  frames.insert(frames.end(), run.begin(), run.end());
}

// The slot key must be where the bought weapon lands, or another weapon gets fired.
void push_weapon_cycle(Frames& frames, game::u8 buy_menu_slot, game::u8 slot_key) {
  const Frames run = seq({t(15).buymenu(), t(15), t(15).buy(buy_menu_slot), t(15), t(15).buymenu(),
                          t(19).slot(slot_key), t(153), t(28).fire(), t(153)});
  frames.insert(frames.end(), run.begin(), run.end());
}

}  // namespace varlen::client
