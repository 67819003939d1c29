#pragma once

// A stand-in for the definition of an element or inner type, for the tests of the definitions
// that hand their values on (arrays, lists, Cell and RefCell holders): it records what it is
// asked, builds a text box or a custom row, and can fail at one call.
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "torvu-ui/button.hpp"
#include "torvu-ui/inspector/editors/definition.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "torvu-ui/text_box.hpp"

namespace torvu::inspector_test {

// The recording definition's own payload: a sync request carries its call's index, a report
// the value it stands for.
struct RecordingProbe {
  usize element = 0;
  friend bool operator==(const RecordingProbe&, const RecordingProbe&) = default;
  std::string debug() const { return "Probe(" + std::to_string(element) + ")"; }
};

// Copies share the records and the knobs, so a test may turn them after registering a copy.
template <class T>
class RecordingDefinition final : public PropertyEditorDefinition {
 public:
  // A report becomes a change to this value type (T itself when it is a number).
  using Reported = std::conditional_t<std::is_arithmetic_v<T>, T, f32>;

  struct Asked {
    std::string name, display_name, path;
    usize layer = 0;
    std::optional<f64> minimum, maximum, step;
    bool read_only = false;
    std::string doc;
    bool reads_as_value = false;  // the field's value casts to T
  };
  struct Knobs {
    bool custom = false;           // a container around a button as the editor
    std::optional<usize> fail_at;  // the build and the sync with this index fail
  };
  std::shared_ptr<std::vector<Asked>> built = std::make_shared<std::vector<Asked>>();
  std::shared_ptr<std::vector<Asked>> synced = std::make_shared<std::vector<Asked>>();
  std::shared_ptr<std::vector<std::string>> translated_names = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<Knobs> knobs = std::make_shared<Knobs>();

  usize calls() const { return built->size() + synced->size() + translated_names->size(); }

  std::string debug() const override { return "RecordingDefinition"; }
  TypeId value_type_id() const override { return TypeId::of<T>(); }
  CreateInstanceResult create_instance(PropertyEditorBuildContext ctx) const override {
    built->push_back(asked(ctx.property, ctx.base_path, ctx.layer_index));
    if (knobs->fail_at == built->size() - 1) return std::unexpected(InspectorError::custom("element fails"));
    if (!knobs->custom) return PropertyEditorInstance::simple(TextBoxBuilder(WidgetBuilder()).build(ctx.build_ctx));
    // A button has widgets of its own inside it, which are not the editor.
    const Handle<UiNode> editor = ButtonBuilder(WidgetBuilder()).build(ctx.build_ctx);
    const Handle<UiNode> container = StackPanelBuilder(WidgetBuilder().with_child(editor)).build(ctx.build_ctx);
    return PropertyEditorInstance::custom(container, editor);
  }
  CreateMessageResult create_message(PropertyEditorMessageContext ctx) const override {
    synced->push_back(asked(ctx.property, ctx.base_path, ctx.layer_index));
    if (knobs->fail_at == synced->size() - 1) return std::unexpected(InspectorError::custom("element fails"));
    return UiMessage::to_widget(ctx.editor, RecordingProbe{synced->size() - 1});
  }
  std::optional<PropertyChanged> translate_message(PropertyEditorTranslationContext ctx) const override {
    translated_names->push_back(std::string(ctx.name));
    const RecordingProbe* probe = ctx.message.data<RecordingProbe>();
    if (probe == nullptr || ctx.message.direction() != MessageDirection::FromWidget) return std::nullopt;
    return PropertyChanged{std::string(ctx.name),
                           FieldAction::object(inspector::Value::of(static_cast<Reported>(probe->element)))};
  }

 private:
  static Asked asked(const FieldRef& property, std::string_view path, usize layer) {
    const FieldDescriptor& d = *property.descriptor;
    return Asked{std::string(d.name), std::string(d.display_name), std::string(path), layer,
                 d.minimum,           d.maximum,                   d.step,            d.read_only,
                 std::string(d.doc),  property.template cast_value<T>().has_value()};
  }
};

}  // namespace torvu::inspector_test
