#pragma once

// What the styled-editor tests share: stand-in definitions for the value types whose own
// definitions live elsewhere (a real numeric field for f32, a whole row for Brush, a text for
// textures), a record with a styled field of each kind, environments that offer a style, and a
// user interface laid out at 1280 x 720.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "torvu-core/reflect/record.hpp"
#include "torvu-ui/inspector/editors/container.hpp"
#include "torvu-ui/inspector/editors/style/definition.hpp"
#include "torvu-ui/inspector/editors/style/editor.hpp"
#include "torvu-ui/inspector/mod.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu::styled_test {

// f32 through a real numeric field.
class NumberProbe final : public PropertyEditorDefinition {
 public:
  std::string debug() const override { return "NumberProbe"; }
  TypeId value_type_id() const override { return TypeId::of<f32>(); }
  CreateInstanceResult create_instance(PropertyEditorBuildContext ctx) const override {
    const auto value = ctx.property.cast_value<f32>();
    if (!value) return std::unexpected(InspectorError(value.error()));
    seen_names->push_back(std::string(ctx.property.name()));
    return PropertyEditorInstance::simple(
        NumericUpDownBuilder<f32>(WidgetBuilder()).with_value(**value).build(ctx.build_ctx));
  }
  CreateMessageResult create_message(PropertyEditorMessageContext ctx) const override {
    const auto value = ctx.property.cast_value<f32>();
    if (!value) return std::unexpected(InspectorError(value.error()));
    return UiMessage::to_widget(ctx.editor, NumericUpDownMessage<f32>(NumericUpDownMessage<f32>::Value{**value}));
  }
  std::optional<PropertyChanged> translate_message(PropertyEditorTranslationContext ctx) const override {
    if (ctx.message.direction() != MessageDirection::FromWidget) return std::nullopt;
    const auto* report = ctx.message.data<NumericUpDownMessage<f32>>();
    if (report == nullptr || report->as<NumericUpDownMessage<f32>::Value>() == nullptr) return std::nullopt;
    return PropertyChanged{std::string(ctx.name),
                           FieldAction::object(inspector::Value::of(report->as<NumericUpDownMessage<f32>::Value>()->value))};
  }
  // The field names the probe was built for (shared by copies).
  std::shared_ptr<std::vector<std::string>> seen_names = std::make_shared<std::vector<std::string>>();
};

// Brush as a whole row: a stack panel holding a label and the editor (a text).
class BrushRowProbe final : public PropertyEditorDefinition {
 public:
  std::string debug() const override { return "BrushRowProbe"; }
  TypeId value_type_id() const override { return TypeId::of<Brush>(); }
  CreateInstanceResult create_instance(PropertyEditorBuildContext ctx) const override {
    const auto value = ctx.property.cast_value<Brush>();
    if (!value) return std::unexpected(InspectorError(value.error()));
    const Handle<UiNode> editor = TextBuilder(WidgetBuilder()).with_text("brush").build(ctx.build_ctx);
    const Handle<UiNode> label = TextBuilder(WidgetBuilder()).with_text("Back").build(ctx.build_ctx);
    const Handle<UiNode> row = StackPanelBuilder(WidgetBuilder().with_children({label, editor})).build(ctx.build_ctx);
    return PropertyEditorInstance::custom(row, editor);
  }
  CreateMessageResult create_message(PropertyEditorMessageContext ctx) const override {
    const auto value = ctx.property.cast_value<Brush>();
    if (!value) return std::unexpected(InspectorError(value.error()));
    return UiMessage::to_widget(ctx.editor, TextMessage(TextMessage::Text{"brush"}));
  }
  std::optional<PropertyChanged> translate_message(PropertyEditorTranslationContext ctx) const override {
    if (ctx.message.direction() != MessageDirection::FromWidget || ctx.message.data<TextMessage>() == nullptr) {
      return std::nullopt;
    }
    return PropertyChanged{std::string(ctx.name), FieldAction::object(inspector::Value::of(Brush::solid(Color::opaque(1, 2, 3))))};
  }
};

// Textures as a plain text; the default registry has no texture definition.
class TextureProbe final : public PropertyEditorDefinition {
 public:
  std::string debug() const override { return "TextureProbe"; }
  TypeId value_type_id() const override { return TypeId::of<TextureResource>(); }
  CreateInstanceResult create_instance(PropertyEditorBuildContext ctx) const override {
    const auto value = ctx.property.cast_value<TextureResource>();
    if (!value) return std::unexpected(InspectorError(value.error()));
    return PropertyEditorInstance::simple(TextBuilder(WidgetBuilder()).with_text("texture").build(ctx.build_ctx));
  }
  CreateMessageResult create_message(PropertyEditorMessageContext) const override {
    return std::unexpected(InspectorError::custom("texture probe refuses"));
  }
  std::optional<PropertyChanged> translate_message(PropertyEditorTranslationContext) const override {
    return std::nullopt;
  }
};

struct StyledRecord {
  StyledProperty<f32> size{12.0f};
  StyledProperty<Brush> back{Brush::solid(Color::opaque(10, 20, 30)), ImmutableString("Global.Brush.BrightBlue")};
  StyledProperty<TextureResource> texture;
  StyledProperty<Thickness> margin;
  StyledProperty<Color> tint;
  f32 plain = 1.0f;

  TORVU_REFLECT(StyledRecord, "styled_test::StyledRecord", "torvu-ui",
                TORVU_FIELD(size).display_name("Size").doc(" How big.").min(1.0).max(100.0),
                TORVU_FIELD(back).display_name("Back"), TORVU_FIELD(texture).display_name("Texture"),
                TORVU_FIELD(margin).display_name("Margin"), TORVU_FIELD(tint).display_name("Tint"),
                TORVU_FIELD(plain).display_name("Plain"))
};

// The named field of a record, as the inspector hands it to definitions.
inline FieldRef field_of(const StyledRecord& record, std::string_view name) {
  std::optional<FieldRef> found;
  ReflectRef::of(record).fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields) {
      if (f.name() == name) found = f;
    }
  });
  return *found;
}

// Offers `answer` under the optional-style identity (`offered_as` another identity, to lie).
class StyleEnvironment final : public EditorEnvironment {
 public:
  explicit StyleEnvironment(std::optional<StyleResource> style) : style(std::move(style)) {}
  std::optional<AnyRef> query_component_ref(TypeId type) const override {
    if (type != TypeId::of<std::optional<StyleResource>>()) return std::nullopt;
    if (wrong_type) return AnyRef{&plain_number, TypeId::of<f32>()};
    return AnyRef{&style, type};
  }
  std::optional<StyleResource> style;
  bool wrong_type = false;
  f32 plain_number = 0.0f;
};

inline std::shared_ptr<EditorEnvironment> environment_with(std::optional<StyleResource> style) {
  return std::make_shared<StyleEnvironment>(std::move(style));
}

// The default registry with the probes.
inline std::shared_ptr<PropertyEditorDefinitionContainer> probe_registry(bool with_texture = false) {
  auto registry = PropertyEditorDefinitionContainer::shared_default_editors();
  registry->insert(NumberProbe{});
  registry->insert(BrushRowProbe{});
  if (with_texture) registry->insert(TextureProbe{});
  return registry;
}

// Sees every message the interface routes, sync-only ones included (polling consumes those).
class Watcher final : public ControlOf<Watcher> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("5d0f1b7e-2c4a-4f0e-9a37-8e1c6b2d4f90");
  Widget widget;
  std::shared_ptr<std::vector<UiMessage>> seen = std::make_shared<std::vector<UiMessage>>();

  Watcher() = default;
  explicit Watcher(Widget base) : widget(std::move(base)) {}
  void preview_message(const UserInterface&, UiMessage& message) override {
    // A copy resets the delivery; keep it.
    seen->push_back(UiMessage(message).with_delivery(message.delivery()));
  }
  VisitResult visit(std::string_view name, Visitor& visitor) override { return widget.visit(name, visitor); }
  TORVU_REFLECT(Watcher, "styled_test::Watcher", "torvu-ui", TORVU_FIELD(widget))
};

inline std::shared_ptr<std::vector<UiMessage>> add_watcher(UserInterface& ui) {
  Watcher watcher(WidgetBuilder().with_preview_messages(true).build(BuildContext(ui)));
  auto seen = watcher.seen;
  ui.add_node(UiNode(std::move(watcher)));
  return seen;
}

// A laid-out user interface (no renderer) and helpers over it.
struct Screen1280 {
  UserInterface ui{glm::vec2(1280.0f, 720.0f)};

  void layout() { ui.update(ui.screen_size, 0.0f); }
  // Routes everything queued and returns it (sync-only messages included).
  std::vector<UiMessage> pump() {
    std::vector<UiMessage> out;
    while (auto m = ui.poll_message()) out.push_back(std::move(*m));
    return out;
  }
  std::vector<UiMessage> settle() {
    std::vector<UiMessage> out;
    for (int i = 0; i < 3; ++i) {
      layout();
      for (UiMessage& m : pump()) out.push_back(std::move(m));
    }
    return out;
  }
};

template <class T>
std::vector<const UiMessage*> of_type(const std::vector<UiMessage>& messages) {
  std::vector<const UiMessage*> out;
  for (const UiMessage& m : messages) {
    if (m.data<T>() != nullptr) out.push_back(&m);
  }
  return out;
}

}  // namespace torvu::styled_test
