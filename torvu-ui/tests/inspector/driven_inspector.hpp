#pragma once

// An inspector in a laid-out user interface, driven through its OS-event input as a user would;
// what the inspector posts is kept in `posted`. The editor families' end-to-end fixtures derive
// from it and add their record and host.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "inspector/inspector_test_support.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"

namespace torvu::inspector_test {

struct DrivenInspector {
  UserInterface ui;
  Handle<UiNode> inspector;
  std::vector<PropertyChanged> posted;

  explicit DrivenInspector(glm::vec2 size) : ui(size) {}

  // Builds the inspector over `object`, shows it and settles; what the build posted is dropped.
  void show(ReflectRef object, std::shared_ptr<PropertyEditorDefinitionContainer> registry,
            WidgetBuilder builder = WidgetBuilder()) {
    BuildContext ctx(ui);
    InspectorContext context = InspectorContext::from_object(
        InspectorContextArgs{.object = object, .ctx = ctx, .definition_container = std::move(registry)});
    inspector = InspectorBuilder(std::move(builder)).with_context(std::move(context)).build(ctx);
    EXPECT_TRUE(ui.link_nodes(inspector, ui.root_canvas).has_value());
    settle();
    posted.clear();
  }
  const InspectorContext& context() const { return ui.try_get_of<Inspector>(inspector)->context; }
  Handle<UiNode> editor(std::string_view name) const { return context().find_property_editor(name)->editor; }

  // Three updates, each routing every message to quiescence and keeping the inspector's changes.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      ui.update(ui.screen_size, 0.0f);
      while (auto message = ui.poll_message()) {
        if (message->destination() != inspector || message->direction() != MessageDirection::FromWidget) continue;
        if (const auto* m = message->data<InspectorMessage>()) {
          if (const auto* changed = m->as<InspectorMessage::PropertyChanged>()) posted.push_back(changed->changed);
        }
      }
    }
  }
  void click(Handle<UiNode> widget) {
    ui.process_os_event(UiInputEvent::CursorMoved{drawn_point(ui, widget)});
    settle();
    ui.process_os_event(UiInputEvent::MouseInput{MouseButton::left(), ButtonState::Pressed});
    ui.process_os_event(UiInputEvent::MouseInput{MouseButton::left(), ButtonState::Released});
    settle();
  }
  void key(KeyCode code, std::string text = {}) {
    ui.process_os_event(UiInputEvent::KeyboardInput{code, ButtonState::Pressed, std::move(text)});
    ui.process_os_event(UiInputEvent::KeyboardInput{code, ButtonState::Released, ""});
    settle();
  }
  // Replaces the text of the numeric cell `cell` with `text` and commits it with Enter.
  template <NumericScalar T>
  void type_into(Handle<UiNode> cell, std::string_view text) {
    click(Handle<UiNode>(ui.try_get_of<NumericUpDown<T>>(cell)->field.get()));
    key(KeyCode::End);
    for (int i = 0; i < 12; ++i) key(KeyCode::Backspace);
    for (const char c : text) key(KeyCode::KeyA, std::string(1, c));
    key(KeyCode::Enter);
  }
};

}  // namespace torvu::inspector_test
