#pragma once

// A range or rectangle editor in a fresh user interface, and the transcript of the value
// messages of the editor and its parts as the interface routes them to quiescence.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "numeric/numeric_field_fixture.hpp"

namespace torvu::scalar_editor_test {

using Lines = std::vector<std::string>;

struct EditorUi {
  UserInterface ui{glm::vec2(400.0f, 300.0f)};
  Handle<UiNode> h;
  Handle<UiNode> recorder;
  // Names of the nodes a transcript mentions; others show as handles.
  std::vector<std::pair<Handle<UiNode>, std::string>> names;
  // The payload types a transcript keeps.
  std::vector<TypeId> kept;

  void start(Handle<UiNode> editor) {
    h = editor;
    ui_test::link(ui, h, ui.root_canvas);
    recorder = ui.add_node(
        UiNode(numeric_test::Recorder(WidgetBuilder().with_preview_messages(true).build(BuildContext(ui)))));
    names.emplace_back(h, "self");
    drain();
  }
  std::string name_of(Handle<UiNode> d) const {
    for (const auto& [handle, name] : names)
      if (handle == d) return name;
    return fmt::format("{}", d);
  }
  // Routes everything queued; "To start Value(5) flags 1 sync" for the kept payloads.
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
      bool keep = false;
      for (const TypeId type : kept) keep = keep || type == m.type;
      if (!keep || !m.payload.starts_with("Value")) continue;
      std::string line = fmt::format("{} {} {}", m.direction == MessageDirection::ToWidget ? "To" : "From",
                                     name_of(m.destination), m.payload);
      if (m.flags != 0) line += fmt::format(" flags {}", m.flags);
      if (m.delivery == MessageDelivery::SyncOnly) line += " sync";
      out.push_back(line);
    }
    return out;
  }
  template <class M>
  Lines send(Handle<UiNode> to, M message, u64 flags = 0) {
    ui.send_message(UiMessage::to_widget(to, std::move(message)).with_flags(flags));
    return drain();
  }
  template <class M>
  Lines post(Handle<UiNode> from, M message) {
    ui.post(from, std::move(message));
    return drain();
  }
};

// Nodes alive in `ui` made by `build`.
template <class Build>
usize nodes_built(Build build) {
  UserInterface ui(glm::vec2(100.0f));
  const usize before = ui.nodes().alive_count();
  build(BuildContext(ui));
  return ui.nodes().alive_count() - before;
}

}  // namespace torvu::scalar_editor_test
