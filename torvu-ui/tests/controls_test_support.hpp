#pragma once

// What the panel and control tests share: probes of fixed size that skip layout rounding, the
// placed rectangle of a widget, and the queued messages of one type as text.
#include <string>
#include <vector>

#include <fmt/format.h>

#include "ui_test_support.hpp"

namespace torvu::controls_test {

// A probe that desires `size` exactly (no rounding), optionally at a row and column.
inline Handle<UiNode> sized(UserInterface& ui, glm::vec2 size, usize row = 0, usize column = 0) {
  const Handle<UiNode> h = ui_test::add_probe(ui, WidgetBuilder().with_row(row).with_column(column), size);
  ui.node_mut(h).widget_mut().ignore_layout_rounding = true;
  return h;
}

inline void no_rounding(UserInterface& ui, Handle<UiNode> h) { ui.node_mut(h).widget_mut().ignore_layout_rounding = true; }

// The rectangle the last arrange gave the widget, in its parent's space.
inline Rect<f32> placed(const UserInterface& ui, Handle<UiNode> h) {
  const Widget& w = ui.node(h).widget();
  return Rect<f32>(w.actual_local_position, w.actual_local_size);
}

inline std::string rect_text(const Rect<f32>& r) { return fmt::format("({}, {}, {}, {})", r.x(), r.y(), r.w(), r.h()); }

// Measures and arranges `h` as a root would: offered `available`, placed at (0, 0, final).
inline void lay_out(UserInterface& ui, Handle<UiNode> h, glm::vec2 available, glm::vec2 final_size) {
  ui.measure_node(h, available);
  ui.arrange_node(h, Rect<f32>(glm::vec2(0.0f), final_size));
}

// What the widget's own draw hook produced in the last frame (children not included), as text.
inline std::string own_drawing(const UserInterface& ui, Handle<UiNode> h) {
  return ui.node(h).widget().render_data_set.draw_result.dump();
}

// Routes every queued message and keeps those carrying an M, as "To <payload>" / "From <payload>".
template <class M>
std::vector<std::string> drain_of(UserInterface& ui) {
  std::vector<std::string> out;
  while (auto message = ui.poll_message()) {
    if (message->data<M>() == nullptr) continue;
    out.push_back(std::string(message->direction() == MessageDirection::ToWidget ? "To " : "From ") +
                  message->payload().fmt());
  }
  return out;
}

}  // namespace torvu::controls_test
