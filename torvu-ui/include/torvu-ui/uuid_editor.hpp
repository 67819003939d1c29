/*
 * Holds one UUID in a control made of two further nodes, named by the text and generate handles.
 * UuidEditorBuilder gathers the widget base and the starting value, and build uses it up and
 * returns the handle of the new node. After that the editor takes part in the interface through
 * handle_routed_message, with UuidEditorMessage as the payload that carries a whole UUID.
 */
#pragma once

// Shows a UUID in its hyphenated form beside a small button that replaces it by a new random
// one; the inspector edits UUID fields with it.
#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/uuid.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/control.hpp"
#include "torvu-ui/text.hpp"

namespace torvu {

struct UuidEditorMessage {
  struct Value {
    Uuid value;
    friend bool operator==(const Value&, const Value&) = default;
  };
  Value value;
  // Not explicit, so a Value converts to the message wherever one is expected.
  UuidEditorMessage(Value v) : value(v) {}  // NOLINT: the one case
  friend bool operator==(const UuidEditorMessage&, const UuidEditorMessage&) = default;
  // "Value(01234567-89ab-...)".
  std::string debug() const;
};

class UuidEditor final : public ControlOf<UuidEditor> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::uuid::UuidEditor");

  Widget widget;
  Uuid value;
  // Both are handles only: the text and the button are nodes of their own, not parts stored inside
  // the editor.
  Handle<Text> text;
  Handle<Button> generate;

  UuidEditor() = default;
  explicit UuidEditor(Widget base) : widget(std::move(base)) {}

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(UuidEditor, "torvu_ui::uuid::UuidEditor", "torvu-ui",
                reflect_doc(" UUID editor shows an arbitrary UUID and can generate a new random value; the "
                            "inspector uses it for UUID fields:\n\n UuidEditorBuilder(WidgetBuilder())\n     "
                            ".with_value(Uuid::new_v4())\n     .build(ctx);"),
                TORVU_FIELD(widget).display_name("Widget"), TORVU_FIELD(value).display_name("Value"),
                TORVU_FIELD(text).display_name("Text"), TORVU_FIELD(generate).display_name("Generate"))
};

class UuidEditorBuilder {
 public:
  explicit UuidEditorBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  // Callable only on an rvalue, so a named builder needs std::move first. The result refers to the
  // same builder rather than a copy; a chain begun on a temporary has to reach build within the
  // same expression.
  UuidEditorBuilder&& with_value(Uuid value) && { value_ = value; return std::move(*this); }
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  Uuid value_;
};

TORVU_EXTERN_WIDGET(UuidEditor)

}  // namespace torvu
