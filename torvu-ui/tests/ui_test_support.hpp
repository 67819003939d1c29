#pragma once

// Widgets and helpers shared by the UI tests: a rectangle that answers a chosen size and draws
// its own bounds, and readers of the message and layout queues as text.
#include <optional>
#include <string>
#include <vector>

#include "torvu-core/task_pool.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-texture/texture.hpp"
#include "torvu-ui/canvas.hpp"
#include "torvu-ui/constructor.hpp"
#include "torvu-ui/loader.hpp"
#include "torvu-ui/user_interface.hpp"
#include "ui_test_resources.hpp"

namespace torvu::ui_test {

// Answers `answer` to every measure (or the default when unset) and counts the override calls.
class Probe final : public ControlOf<Probe> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("c3f0c2f5-6a55-4d2b-9f3a-2f1d4f4a9e01");

  Widget widget;
  std::optional<glm::vec2> answer;
  std::optional<glm::vec2> arrange_answer;
  mutable glm::vec2 last_measure_offer{-1.0f};
  mutable glm::vec2 last_arrange_offer{-1.0f};
  mutable int measure_calls = 0;
  mutable int draw_calls = 0;
  f32 updates = 0.0f;
  Handle<UiNode> link;  // a handle field, for remapping

  Probe() = default;
  explicit Probe(Widget base) : widget(std::move(base)) {}

  glm::vec2 measure_override(const UserInterface& ui, glm::vec2 available) const override {
    ++measure_calls;
    last_measure_offer = available;
    const glm::vec2 children = Control::measure_override(ui, available);
    return answer.value_or(children);
  }
  glm::vec2 arrange_override(const UserInterface& ui, glm::vec2 final_size) const override {
    last_arrange_offer = final_size;
    Control::arrange_override(ui, final_size);
    return arrange_answer.value_or(final_size);
  }
  void draw(DrawingContext& ctx) const override {
    ++draw_calls;
    ctx.push_rect_filled(Rect<f32>(glm::vec2(0.0f), widget.actual_local_size));
    ctx.commit(widget.clip_bounds, widget.background_brush(), CommandTexture::none(), widget.material_resource(),
               std::nullopt);
  }
  void update(f32 dt, UserInterface&) override { updates += dt; }
  VisitResult visit(std::string_view name, Visitor& visitor) override {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    TORVU_VISIT_TRY(widget.visit("Widget", visitor));
    return torvu::visit("Link", link, visitor);
  }
  static WidgetConstructor constructor() { return WidgetConstructor::of<Probe>(); }

  TORVU_REFLECT(Probe, "torvu_ui::test::Probe", "torvu-ui", TORVU_FIELD(widget), TORVU_FIELD(link))
};

inline Handle<UiNode> add_probe(UserInterface& ui, WidgetBuilder builder, std::optional<glm::vec2> answer = {}) {
  Probe probe(std::move(builder).build(BuildContext(ui)));
  probe.answer = answer;
  return ui.add_node(UiNode(std::move(probe)));
}

inline Probe& probe(UserInterface& ui, Handle<UiNode> h) { return *ui.node_mut(h).cast<Probe>(); }

inline void link(UserInterface& ui, Handle<UiNode> child, Handle<UiNode> parent) {
  ASSERT_TRUE(ui.link_nodes(child, parent).has_value());
}

// Every queued message, routed, as "To:Width(10.0)" lines; handled ones marked.
inline std::vector<std::string> drain(UserInterface& ui) {
  std::vector<std::string> out;
  while (auto message = ui.poll_message()) {
    std::string line = message->direction() == MessageDirection::ToWidget ? "To " : "From ";
    line += fmt::format("{} ", message->destination());
    line += message->payload().fmt();
    out.push_back(line);
  }
  return out;
}

// A manager that knows the UI's resource types (no registry file: for reading embedded data).
inline std::shared_ptr<ResourceManager> make_manager() {
  auto manager = std::make_shared<ResourceManager>(std::make_shared<FsResourceIo>(), std::make_shared<TaskPool>(1));
  auto constructors = std::make_shared<WidgetConstructorContainer>(new_widget_constructor_container());
  constructors->add<Probe>();
  add_material_constructor(*manager);
  register_ui_resources(*manager, constructors, std::make_shared<DynTypeConstructorContainer>());
  return manager;
}

// A reader of what `writer` holds, with the context user interfaces need.
inline Visitor reader_of(const Visitor& writer, bool binary = true) {
  auto reader = binary ? Visitor::load_from_memory(writer.save_binary_to_vec().value())
                       : Visitor::load_from_memory(writer.save_ascii_to_string());
  static const std::shared_ptr<ResourceManager> manager = make_manager();
  auto constructors = std::make_shared<WidgetConstructorContainer>(new_widget_constructor_container());
  constructors->add<Probe>();
  reader->blackboard().register_object(manager);
  reader->blackboard().register_object(constructors);
  reader->blackboard().register_object(std::make_shared<DynTypeConstructorContainer>());
  return std::move(*reader);
}

// The widget messages queued so far, without routing them.
inline std::vector<std::string> queued_text(UserInterface& ui) { return drain(ui); }

}  // namespace torvu::ui_test
