#pragma once

// What the animation widget tests share: animations over widget positions and properties, and
// the log lines written meanwhile.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "torvu-core/log.hpp"
#include "torvu-ui/absm/event_provider.hpp"
#include "torvu-ui/absm/state_machine.hpp"
#include "torvu-ui/animation/player.hpp"
#include "ui_test_support.hpp"

namespace torvu::ui_animation_test {

using H = Handle<UiNode>;

// A track of `kind` whose components follow `keys` (one list of (time, value) per component,
// linear between keys).
inline Track track_of(TrackValueKind kind, ValueBinding binding,
                      const std::vector<std::vector<std::pair<f32, f32>>>& keys) {
  TrackDataContainer frames(kind);
  for (usize c = 0; c < keys.size(); ++c) {
    std::vector<CurveKey> curve;
    for (const auto& [t, v] : keys[c]) curve.emplace_back(t, v, CurveKeyKind::linear());
    frames.set_curve(c, Curve(std::move(curve)));
  }
  return Track(std::move(frames), std::move(binding));
}

// An animation named `name` over a one-second looping slice.
inline UiAnimation animation_named(std::string_view name) {
  UiAnimation animation;
  animation.set_name(name);
  animation.set_time_slice({0.0f, 1.0f});
  return animation;
}

// Holds each node at a constant position.
inline UiAnimation holding(std::string_view name, std::initializer_list<std::pair<H, glm::vec2>> nodes) {
  UiAnimation animation = animation_named(name);
  for (const auto& [node, p] : nodes) {
    animation.add_track_with_binding(
        TrackBinding<H>(node),
        track_of(TrackValueKind::Vector2, ValueBinding::position(), {{{0.0f, p.x}}, {{0.0f, p.y}}}));
  }
  return animation;
}

// Moves the node's position from `from` at 0 to `to` at `seconds`, not looping.
inline UiAnimation sliding(std::string_view name, H node, glm::vec2 from, glm::vec2 to, f32 seconds) {
  UiAnimation animation = animation_named(name);
  animation.looped = false;
  animation.set_time_slice({0.0f, seconds});
  animation.add_track_with_binding(
      TrackBinding<H>(node),
      track_of(TrackValueKind::Vector2, ValueBinding::position(),
               {{{0.0f, from.x}, {seconds, to.x}}, {{0.0f, from.y}, {seconds, to.y}}}));
  return animation;
}

inline glm::vec2 position_of(const UserInterface& ui, H node) {
  return ui.node(node).widget().desired_local_position.get();
}

// The log lines written from its making on, without their line ends.
class LogLines {
 public:
  std::vector<std::string> take() {
    std::vector<std::string> out;
    while (auto message = receiver_->try_recv()) {
      std::string text = std::move(message->text);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      out.push_back(std::move(text));
    }
    return out;
  }

 private:
  std::shared_ptr<LogReceiver> receiver_ = Log::add_listener();
};

}  // namespace torvu::ui_animation_test
