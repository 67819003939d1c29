// The UI toolkit's side of the HUD benchmarks, in the UI's unit group (the toolkit's headers and
// the engine's name some types alike): how many messages a step queued, and their routing and
// layout without the drawing.
#include "torvu-ui/user_interface.hpp"

namespace bench_support {

// Routes every queued message and counts them.
torvu::usize route_and_count(torvu::UserInterface& ui) {
  torvu::usize n = 0;
  while (ui.poll_message()) ++n;
  return n;
}

// Routes every queued message and lays the interface out, as the frame does before drawing.
void route_and_layout(torvu::UserInterface& ui) {
  while (ui.poll_message()) {
  }
  ui.update_layout(ui.screen_size);
}

}  // namespace bench_support
