#pragma once

// Keyboard shortcuts and their editors: a key binding is one physical key or nothing, a hot key
// one key with a set of modifiers or nothing. Each editor shows its value as text; a left click
// makes it wait for a key ("[WAITING INPUT]"), a second click or losing focus ends the wait.
#include <string>
#include <variant>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-ui/control.hpp"
#include "torvu-ui/input.hpp"
#include "torvu-ui/key_code.hpp"
#include "torvu-ui/text.hpp"

namespace torvu {

struct KeyBinding {
  struct NotSet {
    friend bool operator==(const NotSet&, const NotSet&) = default;
    TORVU_REFLECT_CASE(NotSet, "NotSet")
  };
  struct Some {
    KeyCode code = KeyCode::Unknown;
    friend bool operator==(const Some&, const Some&) = default;
    TORVU_REFLECT_CASE(Some, "Some", TORVU_FIELD_NAMED("0", code).display_name("0"))
  };
  std::variant<NotSet, Some> value;

  KeyBinding() = default;
  KeyBinding(NotSet n) : value(n) {}  // NOLINT: each case is a binding
  KeyBinding(Some s) : value(s) {}    // NOLINT
  static KeyBinding of(KeyCode code) { return KeyBinding(Some{code}); }

  const Some* some() const { return std::get_if<Some>(&value); }
  friend bool operator==(const KeyBinding&, const KeyBinding&) = default;

  // "Not Set", or the key's name ("KeyW").
  std::string text() const;
  // "NotSet" or "Some(KeyW)".
  std::string debug() const;
  // Region with the u32 "Id" (0 NotSet, 1 Some) and, for Some, the key under "0"; another Id
  // fails with "Unknown ID for type `KeyBinding`: `{}`".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT_VARIANT(KeyBinding, "torvu_ui::key::KeyBinding", "torvu-ui", value,
                        reflect_doc(" Key binding is a simplified version of a hot key that consists of a single "
                                    "physical key code. It is usually used for actions that are triggered "
                                    "regardless of the modifier keys."))
};

struct HotKey {
  struct NotSet {
    friend bool operator==(const NotSet&, const NotSet&) = default;
    TORVU_REFLECT_CASE(NotSet, "NotSet")
  };
  struct Some {
    KeyCode code = KeyCode::Unknown;
    KeyboardModifiers modifiers;
    friend bool operator==(const Some&, const Some&) = default;
    TORVU_REFLECT_CASE(Some, "Some", TORVU_FIELD(code).display_name("Code").doc(" Physical key code."),
                       TORVU_FIELD(modifiers).display_name("Modifiers").doc(" A set of keyboard modifiers."))
  };
  std::variant<NotSet, Some> value;

  HotKey() = default;
  HotKey(NotSet n) : value(n) {}  // NOLINT: each case is a hot key
  HotKey(Some s) : value(s) {}    // NOLINT
  static HotKey of(KeyCode code, KeyboardModifiers modifiers = {}) { return HotKey(Some{code, modifiers}); }

  const Some* some() const { return std::get_if<Some>(&value); }
  friend bool operator==(const HotKey&, const HotKey&) = default;

  // "Not Set", or "Ctrl+", "Alt+", "Shift+", "Sys+" (those held, in this order) and the key's name.
  std::string text() const;
  std::string debug() const;
  // Region with the u32 "Id" (0 NotSet, 1 Some) and, for Some, "Code" and "Modifiers"; another Id
  // fails with "Unknown ID for type `HotKey`: `{}`".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT_VARIANT(HotKey, "torvu_ui::key::HotKey", "torvu-ui", value,
                        reflect_doc(" Hot key is a combination of a key code with an arbitrary set of keyboard "
                                    "modifiers (such as Ctrl, Shift, Alt keys)."))
};

struct KeyBindingEditorMessage {
  struct Value {
    KeyBinding value;
    friend bool operator==(const Value&, const Value&) = default;
  };
  Value value;
  KeyBindingEditorMessage(Value v) : value(v) {}  // NOLINT: the one case
  friend bool operator==(const KeyBindingEditorMessage&, const KeyBindingEditorMessage&) = default;
  std::string debug() const;
};

struct HotKeyEditorMessage {
  struct Value {
    HotKey value;
    friend bool operator==(const Value&, const Value&) = default;
  };
  Value value;
  HotKeyEditorMessage(Value v) : value(v) {}  // NOLINT: the one case
  friend bool operator==(const HotKeyEditorMessage&, const HotKeyEditorMessage&) = default;
  std::string debug() const;
};

// The text shown while an editor waits for a key.
inline constexpr std::string_view kWaitingInputText = "[WAITING INPUT]";

class KeyBindingEditor final : public ControlOf<KeyBindingEditor> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::key::KeyBindingEditor");

  Widget widget;
  InheritableVariable<Handle<Text>> text;
  InheritableVariable<KeyBinding> value;
  InheritableVariable<bool> editing{false};

  KeyBindingEditor() = default;
  explicit KeyBindingEditor(Widget base) : widget(std::move(base)) {}

  // Takes every key that reaches it, waiting or not, handled or not.
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(KeyBindingEditor, "torvu_ui::key::KeyBindingEditor", "torvu-ui",
                reflect_doc(" Key binding editor shows a key binding and changes it to the next key pressed "
                            "after a click:\n\n KeyBindingEditorBuilder(WidgetBuilder())\n     "
                            ".with_value(KeyBinding::of(KeyCode::KeyW))\n     .build(ctx);\n\n Send "
                            "`KeyBindingEditorMessage::Value` to change the value; the same message comes back "
                            "from the editor on every change."),
                TORVU_FIELD(widget).display_name("Widget"), TORVU_FIELD(text).display_name("Text"),
                TORVU_FIELD(value).display_name("Value"), TORVU_FIELD(editing).display_name("Editing"))
};

class HotKeyEditor final : public ControlOf<HotKeyEditor> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::key::HotKeyEditor");

  Widget widget;
  InheritableVariable<Handle<Text>> text;
  InheritableVariable<HotKey> value;
  InheritableVariable<bool> editing{false};

  HotKeyEditor() = default;
  explicit HotKeyEditor(Widget base) : widget(std::move(base)) {}

  // Takes keys only while waiting; a modifier key alone is not a hot key.
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(HotKeyEditor, "torvu_ui::key::HotKeyEditor", "torvu-ui",
                reflect_doc(" Hot key editor shows a hot key and, after a click, takes the next key pressed "
                            "together with the modifiers held:\n\n HotKeyEditorBuilder(WidgetBuilder())\n     "
                            ".with_value(HotKey::of(KeyCode::KeyS, {.control = true}))\n     .build(ctx);\n\n "
                            "Send `HotKeyEditorMessage::Value` to change the value; the same message comes back "
                            "from the editor on every change."),
                TORVU_FIELD(widget).display_name("Widget"), TORVU_FIELD(text).display_name("Text"),
                TORVU_FIELD(value).display_name("Value"), TORVU_FIELD(editing).display_name("Editing"))
};

class KeyBindingEditorBuilder {
 public:
  explicit KeyBindingEditorBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  KeyBindingEditorBuilder&& with_value(KeyBinding value) && { value_ = value; return std::move(*this); }
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  KeyBinding value_;
};

class HotKeyEditorBuilder {
 public:
  explicit HotKeyEditorBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  HotKeyEditorBuilder&& with_value(HotKey value) && { value_ = value; return std::move(*this); }
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  HotKey value_;
};

TORVU_EXTERN_WIDGET(KeyBindingEditor)
TORVU_EXTERN_WIDGET(HotKeyEditor)

}  // namespace torvu
