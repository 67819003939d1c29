#pragma once

// The last value the HUD refresh queued to each widget, per property, so that a step queues only
// what changed: every step sets every line, and each message costs its routing and, for texts and
// brushes, a new layout or redraw even when the value is the one shown. A widget shows the last
// value queued to it once the queue is processed, so skipping a repeat changes nothing on screen
// provided every change of these properties of these widgets goes through here.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "client/hud/hud_widgets.hpp"

namespace varlen::client {

class HudSentValues {
 public:
  // Each is true when `value` differs from the last one recorded for the widget (or none was),
  // and then records it: the caller queues the message exactly when it is true. Sizes and
  // positions compare exactly; a NaN never equals, so it is always queued.
  bool text(HudWidget widget, std::string_view value);
  bool visibility(HudWidget widget, bool value);
  bool foreground(HudWidget widget, torvu::Color value);
  bool background(HudWidget widget, torvu::Color value);
  bool width(HudWidget widget, f32 value);
  bool height(HudWidget widget, f32 value);
  bool position(HudWidget widget, glm::vec2 value);
  bool runs(HudWidget widget, std::span<const HudRun> value);
  // The same for a digest of what a widget's text is made from: a text costly to build is built
  // only when this is true.
  bool source(HudWidget widget, std::size_t key);

  // Forgets everything: the next value of every property is queued.
  void clear() { entries_.clear(); }
  bool empty() const { return entries_.empty(); }

 private:
  struct Entry {
    std::optional<std::string> text;
    std::optional<bool> visible;
    std::optional<torvu::Color> foreground, background;
    std::optional<f32> width, height;
    std::optional<glm::vec2> position;
    std::optional<std::vector<HudRun>> runs;
    std::optional<std::size_t> source;
  };
  std::unordered_map<HudWidget, Entry> entries_;
};

}  // namespace varlen::client
