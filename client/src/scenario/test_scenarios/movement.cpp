#include "builders.hpp"

namespace varlen::client {

Frames heavy_loadout_buy_frames() {
  namespace b = buy_slot;
  return seq({t(96), t(19).buy(b::Sniper), repeat(2, {t(19).buy(b::Flashbang), t(19).buy(b::HE), t(19).buy(b::Smoke)}),
              t(19).buy(b::Flashbang), t(19).buy(b::HE), t(19), t(19).buy(b::Flashbang)});
}

// A number outside the menu's 2 to 10 names nothing on sale: its step buys nothing rather than
// some weapon its low byte would name.
Frames ramp_setup_frames(u32 buy_menu_slot) {
  FrameSpec buy = t(19);
  if (buy_menu_slot >= buy_slot::BigPistol && buy_menu_slot <= buy_slot::HE)
    buy.buy(static_cast<game::u8>(buy_menu_slot));
  return seq({t(96), t(19).buymenu(), buy, t(19).buymenu(), t(19).wait_play(), t(96).turn(16.35f, 0.0f),
              t(172).fwd()});
}

std::span<const NamedBuilder> movement_scenarios() { return {}; }

}  // namespace varlen::client
