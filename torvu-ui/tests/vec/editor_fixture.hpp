#pragma once

// A vector or matrix editor in a fresh user interface, and the transcript of the editor's and its
// cells' value messages as the interface routes them to quiescence.
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "numeric/numeric_field_fixture.hpp"
#include "torvu-ui/matrix/matrix_editor.hpp"
#include "torvu-ui/vec/vec_editor.hpp"

namespace torvu::editor_test {

using Lines = std::vector<std::string>;

template <class Editor, class T>
struct EditorUi {
  using Cell = NumericUpDownMessage<T>;
  UserInterface ui{glm::vec2(400.0f, 300.0f)};
  Handle<UiNode> h;
  Handle<UiNode> recorder;

  template <class Builder>
  explicit EditorUi(Builder builder) {
    h = std::move(builder).build(BuildContext(ui));
    ui_test::link(ui, h, ui.root_canvas);
    recorder = ui.add_node(
        UiNode(numeric_test::Recorder(WidgetBuilder().with_preview_messages(true).build(BuildContext(ui)))));
    drain();
  }
  Editor& get() { return *ui.try_get_of_mut<Editor>(h); }
  Handle<UiNode> cell(usize k) { return get().fields.at(k).template transmute<UiNode>(); }
  const NumericUpDown<T>& cell_widget(usize k) { return *ui.try_get_of<NumericUpDown<T>>(cell(k)); }

  std::string name_of(Handle<UiNode> d) {
    if (d == h) return "self";
    const auto& fields = get().fields;
    for (usize k = 0; k < fields.size(); ++k)
      if (fields[k].template transmute<UiNode>() == d) return fmt::format("cell{}", k);
    return fmt::format("{}", d);
  }
  // Routes everything queued; keeps the editor's and the cells' value messages.
  Lines drain() {
    // A pass that never settles is a fault of its own: stop it and say so.
    for (usize routed = 0; ui.poll_message(); ++routed) {
      if (routed == 1000) {
        ADD_FAILURE() << "the messages never settle";
        break;
      }
    }
    Lines out;
    for (const auto& m : std::exchange(ui.try_get_of_mut<numeric_test::Recorder>(recorder)->seen, {})) {
      if (m.type != TypeId::of<typename Editor::Message>() &&
          !(m.type == TypeId::of<Cell>() && m.payload.starts_with("Value"))) {
        continue;
      }
      std::string line = fmt::format("{} {} {}", m.direction == MessageDirection::ToWidget ? "To" : "From",
                                     name_of(m.destination), m.payload);
      if (m.delivery == MessageDelivery::SyncOnly) line += " sync";
      out.push_back(line);
    }
    return out;
  }
  template <class V>
  Lines request(V value) {
    ui.send(h, typename Editor::Message(typename Editor::Message::Value{value}));
    return drain();
  }
  // The text box of cell k holds `text` and commits it, as on Enter.
  Lines commit(usize k, std::string_view text) {
    const Handle<UiNode> box = cell_widget(k).field.get().template transmute<UiNode>();
    ui.send_handled(box, TextMessage(TextMessage::Text{std::string(text)}));
    ui.post(box, TextMessage(TextMessage::Text{std::string(text)}));
    return drain();
  }
  // Cell k takes `v` (as typing it would) and reports it.
  Lines type_into(usize k, T v) {
    ui.send(cell(k), Cell(typename Cell::Value{v}));
    return drain();
  }
};

}  // namespace torvu::editor_test
