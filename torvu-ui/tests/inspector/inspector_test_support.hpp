#pragma once

// What the inspector tests share: a reflected record with a field of each kind the tests need
// (leaf values, a read-only field, a type without definition, one whose definition fails, one
// whose definition builds a whole row), the test definitions, and a user interface that collects
// the inspector's posts.
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "torvu-core/color.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-math/curve.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/inspector/mod.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/text_box.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu::inspector_test {

// A value type no definition is registered for.
struct Opaque {
  i32 x = 0;
  friend bool operator==(const Opaque&, const Opaque&) = default;
  TORVU_REFLECT(Opaque, "inspector_test::Opaque", "torvu-ui", TORVU_FIELD(x))
};
// A value type whose definition always fails.
struct Broken {
  u8 level = 0;
  friend bool operator==(const Broken&, const Broken&) = default;
  TORVU_REFLECT(Broken, "inspector_test::Broken", "torvu-ui", TORVU_FIELD(level))
};
// A value type whose definition builds the whole row (a framed label holding a text box).
struct Framed {
  u8 width = 0;
  friend bool operator==(const Framed&, const Framed&) = default;
  TORVU_REFLECT(Framed, "inspector_test::Framed", "torvu-ui", TORVU_FIELD(width))
};

struct Record {
  bool flag = true;
  std::string title = "hello";
  Color tint = Color::opaque(255, 0, 0);
  Curve curve;
  std::string locked = "fixed";
  Opaque opaque;
  Broken broken;
  Framed framed;

  TORVU_REFLECT(Record, "inspector_test::Record", "torvu-ui",
                TORVU_FIELD(flag).display_name("Flag").doc(" Whether it is on."),
                TORVU_FIELD(title).display_name("Title"), TORVU_FIELD(tint).display_name("Tint"),
                TORVU_FIELD(curve).display_name("Curve"),
                TORVU_FIELD(locked).display_name("Locked").doc(" Cannot be changed.").read_only(),
                TORVU_FIELD(opaque).display_name("Opaque"), TORVU_FIELD(broken).display_name("Broken"),
                TORVU_FIELD(framed).display_name("Framed"))
};

// Another type with a `flag` field: synchronising a context of Record with it is out of sync.
struct Other {
  bool flag = false;
  TORVU_REFLECT(Other, "inspector_test::Other", "torvu-ui", TORVU_FIELD(flag))
};

class BrokenDefinition final : public PropertyEditorDefinition {
 public:
  std::string debug() const override { return "BrokenDefinition"; }
  TypeId value_type_id() const override { return TypeId::of<Broken>(); }
  CreateInstanceResult create_instance(PropertyEditorBuildContext) const override {
    return std::unexpected(InspectorError::custom("no editor today"));
  }
  CreateMessageResult create_message(PropertyEditorMessageContext) const override {
    return std::unexpected(InspectorError::custom("no editor today"));
  }
  std::optional<PropertyChanged> translate_message(PropertyEditorTranslationContext) const override {
    return std::nullopt;
  }
};

class FramedDefinition final : public PropertyEditorDefinition {
 public:
  std::string debug() const override { return "FramedDefinition"; }
  TypeId value_type_id() const override { return TypeId::of<Framed>(); }
  CreateInstanceResult create_instance(PropertyEditorBuildContext ctx) const override {
    const Handle<UiNode> editor = TextBoxBuilder(WidgetBuilder()).build(ctx.build_ctx);
    const Handle<UiNode> label = TextBuilder(WidgetBuilder()).with_text("Framed!").build(ctx.build_ctx);
    const Handle<UiNode> container =
        StackPanelBuilder(WidgetBuilder().with_children({label, editor})).build(ctx.build_ctx);
    return PropertyEditorInstance::custom(container, editor);
  }
  CreateMessageResult create_message(PropertyEditorMessageContext) const override { return std::nullopt; }
  std::optional<PropertyChanged> translate_message(PropertyEditorTranslationContext) const override {
    return std::nullopt;
  }
};

inline std::shared_ptr<PropertyEditorDefinitionContainer> test_registry() {
  auto registry = PropertyEditorDefinitionContainer::shared_default_editors();
  registry->insert(BrokenDefinition{});
  registry->insert(FramedDefinition{});
  return registry;
}

// The text of a Text widget.
inline std::string text_of(const UserInterface& ui, Handle<UiNode> handle) {
  const Text* text = ui.try_get_of<Text>(handle);
  return text != nullptr ? text->formatted_text.text_string() : std::string("<not a text>");
}

// Sees every message the interface routes (sync-only ones included, which polling consumes) and
// keeps the requests: destination and delivery.
class Recorder final : public ControlOf<Recorder> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("0c3e1f52-6d8a-4a3b-9c27-5e4b1d2f8a61");
  struct Seen {
    Handle<UiNode> destination;
    MessageDelivery delivery;
  };

  Widget widget;
  std::shared_ptr<std::vector<Seen>> seen = std::make_shared<std::vector<Seen>>();

  Recorder() = default;
  explicit Recorder(Widget base) : widget(std::move(base)) {}
  void preview_message(const UserInterface&, UiMessage& message) override {
    if (message.direction() == MessageDirection::ToWidget) seen->push_back({message.destination(), message.delivery()});
  }
  VisitResult visit(std::string_view name, Visitor& visitor) override { return widget.visit(name, visitor); }
  TORVU_REFLECT(Recorder, "inspector_test::Recorder", "torvu-ui", TORVU_FIELD(widget))
};

// The sync-only requests `recorder` saw, by destination; forgets them.
inline std::vector<Handle<UiNode>> take_synced(const std::shared_ptr<std::vector<Recorder::Seen>>& seen) {
  std::vector<Handle<UiNode>> out;
  for (const Recorder::Seen& s : *seen) {
    if (s.delivery == MessageDelivery::SyncOnly) out.push_back(s.destination);
  }
  seen->clear();
  return out;
}
inline std::shared_ptr<std::vector<Recorder::Seen>> add_recorder(UserInterface& ui) {
  Recorder recorder(WidgetBuilder().with_preview_messages(true).build(BuildContext(ui)));
  auto seen = recorder.seen;
  ui.add_node(UiNode(std::move(recorder)));
  return seen;
}

// The first widget at or under `widget` that draws something: what a pointer has to be over to
// pick the widget (a check box is picked by its box, not by the empty rest of its row).
inline Handle<UiNode> visible_part(const UserInterface& ui, Handle<UiNode> widget) {
  const Widget& w = ui.node(widget).widget();
  if (!w.render_data_set.draw_result.triangle_buffer.empty() && w.actual_local_size.x > 0.0f) return widget;
  for (const Handle<UiNode> child : w.children) {
    const Handle<UiNode> found = visible_part(ui, child);
    if (found.is_some()) return found;
  }
  return Handle<UiNode>();
}

// A screen point where `widget` (or the first part of it that draws) drew its first triangle:
// picking goes by what was drawn, so the middle of a text box's empty rest picks nothing.
inline glm::vec2 drawn_point(const UserInterface& ui, Handle<UiNode> widget) {
  const Widget& w = ui.node(visible_part(ui, widget)).widget();
  const RenderData& drawn = w.render_data_set.draw_result;
  const TriangleDefinition& first = drawn.triangle_buffer.front();
  glm::vec2 centre(0.0f);
  for (const u32 index : first.indices) centre += drawn.vertex_buffer[index].pos / 3.0f;
  return glm::vec2(w.visual_transform * glm::vec3(centre, 1.0f));
}

// A user interface with an inspector over a record, and the inspector's posts.
struct Fixture {
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  std::shared_ptr<PropertyEditorDefinitionContainer> registry = test_registry();
  Record record;
  Handle<UiNode> inspector;
  std::vector<InspectorMessage> posted;

  InspectorContext build_context(const Record& object, bool string_values = true, usize layer = 0,
                                 std::string base_path = {}) {
    BuildContext ctx(ui);
    return InspectorContext::from_object(InspectorContextArgs{
        .object = ReflectRef::of(object),
        .ctx = ctx,
        .definition_container = registry,
        .layer_index = layer,
        .generate_property_string_values = string_values,
        .base_path = std::move(base_path),
    });
  }
  void build_inspector() {
    InspectorContext context = build_context(record);
    inspector = InspectorBuilder(WidgetBuilder()).with_context(std::move(context)).build(BuildContext(ui));
    EXPECT_TRUE(ui.link_nodes(inspector, ui.root_canvas).has_value());
    pump();
    posted.clear();
  }
  const Inspector& widget() const { return *ui.try_get_of<Inspector>(inspector); }
  const ContextEntry& entry(std::string_view name) const {
    const ContextEntry* found = widget().context.find_property_editor(name);
    EXPECT_NE(found, nullptr) << name;
    return *found;
  }
  // Routes everything queued; keeps what the inspector posted.
  void pump() {
    while (auto message = ui.poll_message()) {
      if (message->destination() != inspector || message->direction() != MessageDirection::FromWidget) continue;
      if (const InspectorMessage* m = message->data<InspectorMessage>()) posted.push_back(*m);
    }
  }
  void settle() {
    for (int i = 0; i < 3; ++i) {
      ui.update(ui.screen_size, 0.0f);
      pump();
    }
  }
  std::vector<std::string> posted_texts() const {
    std::vector<std::string> out;
    for (const InspectorMessage& m : posted) out.push_back(m.debug());
    return out;
  }
};

}  // namespace torvu::inspector_test
