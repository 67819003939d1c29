/*
 * Lets a test watch the traffic between an inheritable editor and the editor inside it, in both
 * directions. ProbeDefinition builds a ProbeField from an f32 field, turns a later value of that
 * field into a ProbeValue request, and turns the field's report back into a PropertyChanged. Heard
 * joins the interface as a node of its own and copies matching messages into a vector, which
 * take_requests turns into strings and empties. Both recorders keep their vector behind a
 * shared_ptr, so a test that holds the pointer still reads what is recorded after the definition
 * or the widget has been moved away.
 */
#pragma once

// What the inheritable-editor tests share: a probe field that answers a value request as the
// numeric field does (a changed value is reported with the request's delivery), a probe
// definition of f32 built on it that records the contexts it gets, and a record with
// inheritable fields.
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "torvu-core/reflect/record.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-ui/inspector/editors/container.hpp"
#include "torvu-ui/inspector/editors/inherit/definition.hpp"
#include "torvu-ui/inspector/editors/inherit/editor.hpp"
#include "torvu-ui/inspector/value.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu::inherit_test {

// Travels both ways: the message's direction, not its payload, tells a request to the field from
// the field's report.
struct ProbeValue {
  f32 value = 0.0f;
  friend bool operator==(const ProbeValue&, const ProbeValue&) = default;
  std::string debug() const { return fmt::format("ProbeValue({})", value); }
};

class ProbeField final : public ControlOf<ProbeField> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("5a0c2e7d-43f1-4b8e-9d61-2c7f0e8b3a14");
  Widget widget;
  f32 value = 0.0f;

  ProbeField() = default;
  explicit ProbeField(Widget base) : widget(std::move(base)) {}
  void handle_routed_message(UserInterface& ui, UiMessage& message) override {
    widget.handle_routed_message(ui, message);
    const ProbeValue* m = message.data<ProbeValue>();
    // A request for the value already held gets no report: at 2, a request for 2 is silent, while
    // one for 3 stores 3 and reports 3.
    if (m == nullptr || !message.is_for(widget.handle) || m->value == value) return;
    // Stored before the report is sent, so a report that is routed back through this handler meets
    // an equal value and ends at the test above.
    value = m->value;
    ui.send_message(UiMessage::from_widget(widget.handle, *m).with_delivery(message.delivery()));
  }
  VisitResult visit(std::string_view name, Visitor& visitor) override { return widget.visit(name, visitor); }
  TORVU_REFLECT(ProbeField, "inherit_test::ProbeField", "torvu-ui", TORVU_FIELD(widget))
};

// Sees every message the interface routes, sync-only ones included (polling never returns
// those), and keeps the requests and reports of the given payload types as "Modified(true) sync".
template <class... Payloads>
class Heard final : public ControlOf<Heard<Payloads...>> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("8e41d0a7-2b6c-4f35-a9d8-71c3e5f0b296");
  Widget widget;
  std::shared_ptr<std::vector<UiMessage>> seen = std::make_shared<std::vector<UiMessage>>();

  Heard() = default;
  explicit Heard(Widget base) : widget(std::move(base)) {}
  // The fold over the payload types is false for an empty pack, so Heard<> would keep nothing.
  void preview_message(const UserInterface&, UiMessage& message) override {
    // A copied message is delivered full cycle: the delivery is set back.
    if ((... || (message.data<Payloads>() != nullptr))) seen->push_back(UiMessage(message).with_delivery(message.delivery()));
  }
  VisitResult visit(std::string_view name, Visitor& visitor) override { return widget.visit(name, visitor); }
  TORVU_REFLECT(Heard, "inherit_test::Heard", "torvu-ui", TORVU_FIELD(widget))

  static std::shared_ptr<std::vector<UiMessage>> add(UserInterface& ui) {
    Heard heard(WidgetBuilder().with_preview_messages(true).build(BuildContext(ui)));
    // The pointer is copied out before the widget is moved into the interface; it is the caller's
    // way to the recorded messages.
    auto seen = heard.seen;
    ui.add_node(UiNode(std::move(heard)));
    return seen;
  }
};

// The requests among `seen` as "Modified(true) sync"; forgets them all.
inline std::vector<std::string> take_requests(const std::shared_ptr<std::vector<UiMessage>>& seen) {
  std::vector<std::string> out;
  for (const UiMessage& m : *seen) {
    // Reports are skipped here but still dropped by the clear below, so the next call starts from
    // an empty record.
    if (m.direction() != MessageDirection::ToWidget) continue;
    out.push_back(m.payload().fmt() + (m.delivery() == MessageDelivery::SyncOnly ? " sync" : " full"));
  }
  seen->clear();
  return out;
}

// What the probe definition saw of one call.
struct Seen {
  std::string call;
  std::string name;
  std::string display_name;
  std::optional<f64> minimum, maximum, step;
  std::optional<usize> precision;
  // An address kept for comparing identity: it shows which object the definition was handed, not
  // just an equal value.
  const void* value = nullptr;
  // Filled by create_message alone; the other calls leave the handle at its default.
  Handle<UiNode> editor;
  usize layer_index = 0;
  f32 name_column_width = 0.0f;
  bool string_values = false;
  bool has_parent_object = false;
  std::string base_path;
  const void* environment = nullptr;
  const void* filter = nullptr;
};

class ProbeDefinition final : public PropertyEditorDefinition {
 public:
  // Chooses whether the instance's container and editor are the same node or a panel around the
  // field.
  bool custom = false;
  // A copy of the definition shares this vector, so calls made on the copy are seen through the
  // original.
  std::shared_ptr<std::vector<Seen>> seen = std::make_shared<std::vector<Seen>>();

  std::string debug() const override { return "ProbeDefinition"; }
  TypeId value_type_id() const override { return TypeId::of<f32>(); }
  CreateInstanceResult create_instance(PropertyEditorBuildContext ctx) const override {
    const auto value = ctx.property.cast_value<f32>();
    // A failed cast returns before record(), so such a call leaves no entry.
    if (!value) return std::unexpected(InspectorError(value.error()));
    record("create_instance", ctx.property, ctx);
    ProbeField field(WidgetBuilder().build(ctx.build_ctx));
    field.value = **value;
    const Handle<UiNode> editor = ctx.build_ctx.add(std::move(field));
    if (!custom) return PropertyEditorInstance::simple(editor);
    const Handle<UiNode> container = StackPanelBuilder(WidgetBuilder().with_child(editor)).build(ctx.build_ctx);
    return PropertyEditorInstance::custom(container, editor);
  }
  CreateMessageResult create_message(PropertyEditorMessageContext ctx) const override {
    const auto value = ctx.property.cast_value<f32>();
    if (!value) return std::unexpected(InspectorError(value.error()));
    record("create_message", ctx.property, ctx).editor = ctx.editor;
    return UiMessage::to_widget(ctx.editor, ProbeValue{**value});
  }
  std::optional<PropertyChanged> translate_message(PropertyEditorTranslationContext ctx) const override {
    // Recorded before the message is examined, so a message that is then refused still counts as a
    // call. Just call and name are filled in.
    Seen& s = seen->emplace_back();
    s.call = "translate_message";
    s.name = std::string(ctx.name);
    const ProbeValue* m = ctx.message.data<ProbeValue>();
    if (m == nullptr || ctx.message.direction() != MessageDirection::FromWidget) return std::nullopt;
    return PropertyChanged{std::string(ctx.name), FieldAction::object(inspector::Value::of(m->value))};
  }

 private:
  // Serves the build and the message context alike, as both have the members read here. The
  // returned reference lasts until the next entry is added, because the vector may then move its
  // elements.
  template <class Ctx>
  Seen& record(std::string call, const FieldRef& field, const Ctx& ctx) const {
    const FieldDescriptor& d = *field.descriptor;
    Seen& s = seen->emplace_back();
    s.call = std::move(call);
    s.name = std::string(d.name);
    s.display_name = std::string(d.display_name);
    s.minimum = d.minimum;
    s.maximum = d.maximum;
    s.step = d.step;
    s.precision = d.precision;
    s.value = field.value.field_value_as_any_ref().ptr;
    s.layer_index = ctx.layer_index;
    s.name_column_width = ctx.name_column_width;
    s.string_values = ctx.generate_property_string_values;
    s.has_parent_object = ctx.has_parent_object;
    s.base_path = ctx.base_path;
    s.environment = ctx.environment.get();
    s.filter = ctx.filter.get();
    return seen->back();
  }
};

// speed alone carries a range, a step and a precision, so a record of it can be checked against
// 0.0, 10.0, 0.5 and 2; plain is the one field that is not inheritable.
struct Tuned {
  InheritableVariable<f32> speed = InheritableVariable<f32>(2.0f);
  InheritableVariable<bool> flag = InheritableVariable<bool>::new_non_modified(true);
  f32 plain = 1.0f;

  TORVU_REFLECT(Tuned, "inherit_test::Tuned", "torvu-ui",
                TORVU_FIELD(speed).display_name("Speed").min(0.0).max(10.0).step(0.5).precision(2),
                TORVU_FIELD(flag).display_name("Flag"), TORVU_FIELD(plain).display_name("Plain"))
};

}  // namespace torvu::inherit_test
