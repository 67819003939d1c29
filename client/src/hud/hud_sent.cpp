/*
 * Remembers the last value given for each widget property and answers whether a new one differs,
 * so that a caller can skip sending repeats. An empty entry counts as a change. A true answer has
 * already stored the value, so a caller that then fails to send it gets false for the same value
 * next time.
 */
#include "client/hud/hud_sent.hpp"

#include <algorithm>

namespace varlen::client {

namespace hud_sent_cpp {

template <class T, class V>
bool replace_if_changed(std::optional<T>& last, const V& value) {
  if (last && *last == value) return false;
  last = T(value);
  return true;
}

}  // namespace hud_sent_cpp

bool HudSentValues::text(HudWidget widget, std::string_view value) {
  std::optional<std::string>& last = entries_[widget].text;
  // Comparing through the view means an unchanged text builds no new string.
  if (last && *last == value) return false;
  last.emplace(value);
  return true;
}

bool HudSentValues::source(HudWidget widget, std::size_t key) {
  return hud_sent_cpp::replace_if_changed(entries_[widget].source, key);
}

bool HudSentValues::visibility(HudWidget widget, bool value) {
  return hud_sent_cpp::replace_if_changed(entries_[widget].visible, value);
}

bool HudSentValues::foreground(HudWidget widget, torvu::Color value) {
  return hud_sent_cpp::replace_if_changed(entries_[widget].foreground, value);
}

bool HudSentValues::background(HudWidget widget, torvu::Color value) {
  return hud_sent_cpp::replace_if_changed(entries_[widget].background, value);
}

bool HudSentValues::width(HudWidget widget, f32 value) {
  return hud_sent_cpp::replace_if_changed(entries_[widget].width, value);
}

bool HudSentValues::height(HudWidget widget, f32 value) {
  return hud_sent_cpp::replace_if_changed(entries_[widget].height, value);
}

bool HudSentValues::position(HudWidget widget, glm::vec2 value) {
  return hud_sent_cpp::replace_if_changed(entries_[widget].position, value);
}

bool HudSentValues::runs(HudWidget widget, std::span<const HudRun> value) {
  std::optional<std::vector<HudRun>>& last = entries_[widget].runs;
  // Lists of different length compare unequal, so a list that only grew or shrank is stored as a
  // change.
  if (last && std::ranges::equal(*last, value)) return false;
  last.emplace(value.begin(), value.end());
  return true;
}

}  // namespace varlen::client
