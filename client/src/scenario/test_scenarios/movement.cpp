#include "client/scenario/scenario_frames.hpp"

namespace varlen::client {

Frames ramp_setup_frames(game::u8 buy_menu_slot) {
  return seq({t(96), t(19).buymenu(), t(19).buy(buy_menu_slot), t(19).buymenu(), t(19).wait_play(),
              t(96).turn(16.35f, 0.0f), t(172).fwd()});
}

}  // namespace varlen::client
