/*
 * Provides the key binding and hot key values, with their display text and saved form, and the two
 * editors that capture them from the keyboard. A left click toggles the waiting state and losing
 * focus ends it, while the text child shows either the prompt or the current value. A captured key
 * is not stored directly: the editor sends itself a value request, and handling that request
 * stores the value, updates the text and sends the response. Both editors share the templates
 * below and differ only in their types and in how they treat a key press.
 */
#include "torvu-ui/key_binding.hpp"

#include <fmt/format.h>

#include "control_helpers.hpp"
#include "inspector/value_of_impl.hpp"
#include "saved_form.hpp"
#include "torvu-core/variable/inheritable_visit.hpp"
#include "torvu-ui/text.hpp"

namespace torvu {

namespace key_binding_cpp {

std::string modifiers_debug(const KeyboardModifiers& m) {
  return fmt::format("KeyboardModifiers {{ alt: {}, shift: {}, control: {}, system: {} }}", m.alt, m.shift,
                     m.control, m.system);
}

// Reads or writes the case number; an unknown one fails with the type's message.
VisitResult visit_case_id(std::string_view type, usize index, Visitor& visitor, u32& id) {
  // When writing, the visitor stores this number; when reading, it overwrites it, so the caller
  // must use `id` and not the index it passed in.
  id = static_cast<u32>(index);
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  // Both value types have two cases, so 0 and 1 are the valid numbers and a stored 2 is refused.
  // Writing needs no check, since the number comes from the variant itself.
  if (visitor.is_reading() && id > 1) return std::unexpected(saved_form::unknown_id(type, id));
  return {};
}

void show(UserInterface& ui, Handle<UiNode> text, std::string_view shown) {
  ui.send(text, TextMessage(TextMessage::Text{std::string(shown)}));
}

// What both editors share: the click that toggles waiting, the loss of focus that ends it, and
// the value request. `on_key` decides about key presses.
template <class Editor, class Message, class OnKey>
void handle_editor_message(Editor& editor, UserInterface& ui, UiMessage& message, OnKey on_key) {
  editor.widget.handle_routed_message(ui, message);
  const Handle<UiNode> self = editor.widget.handle;
  if (const WidgetMessage* msg = message.data<WidgetMessage>()) {
    if (const auto* down = msg->as<WidgetMessage::MouseDown>()) {
      if (down->button != MouseButton::Kind::Left) return;
      // A second click while waiting cancels it and brings the value's text back.
      const bool waiting = !editor.editing.get();
      editor.editing.replace_and_mark(waiting);
      show(ui, editor.text.get(), waiting ? std::string(kWaitingInputText) : editor.value.get().text());
    } else if (msg->is<WidgetMessage::Unfocus>()) {
      // Without this check, each loss of focus would mark `editing` and send the text again, even
      // when nothing was being captured.
      if (!editor.editing.get()) return;
      editor.editing.replace_and_mark(false);
      show(ui, editor.text.get(), editor.value.get().text());
    } else if (const auto* key = msg->as<WidgetMessage::KeyDown>()) {
      on_key(key->key);
    }
    // Widget messages end here, whether or not a branch above used them; only other messages are
    // tried as value requests.
    return;
  }
  const Message* request = control_helpers::request_for<Message>(message, self);
  if (request == nullptr) return;
  const auto& value = request->value.value;
  // A value already held is neither marked nor answered, so widgets that pass each other's value
  // on do not keep echoing it.
  if (value == editor.value.get()) return;
  editor.value.replace_and_mark(value);
  show(ui, editor.text.get(), value.text());
  // The response goes out last, when the editor already holds the new value.
  ui.try_send_response(message);
}

template <class Builder, class Editor, class Value>
Handle<UiNode> build_editor(const BuildContext& ctx, WidgetBuilder widget_builder, const Value& value) {
  // The text is built first because the editor needs its handle twice: as a child, and in `text`
  // for later updates.
  const Handle<UiNode> text = TextBuilder(WidgetBuilder()).with_text(value.text()).build(ctx);
  Editor editor(std::move(widget_builder).with_child(text).build(ctx));
  // The builder returns a general node handle; this only changes the handle's type to that of the
  // widget just built.
  editor.text = InheritableVariable<Handle<Text>>(text.transmute<Text>());
  editor.value = InheritableVariable<Value>(value);
  editor.editing = InheritableVariable<bool>(false);
  return ctx.add(std::move(editor));
}

// The names given here are the saved field names, so renaming one changes the saved form.
// `Editing` is included, so the waiting state is saved along with the value.
template <class Editor>
VisitResult visit_editor(Editor& editor, std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(editor.widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(editor.text.visit("Text", visitor));
  TORVU_VISIT_TRY(editor.value.visit("Value", visitor));
  return editor.editing.visit("Editing", visitor);
}

}  // namespace key_binding_cpp

// ---- Values ------------------------------------------------------------------------------------

std::string KeyBinding::text() const {
  // This is the wording the editor shows; debug() below spells the empty case `NotSet`, without a
  // space.
  if (const Some* s = some()) return std::string(as_ref(s->code));
  return "Not Set";
}

std::string KeyBinding::debug() const {
  if (const Some* s = some()) return fmt::format("Some({})", as_ref(s->code));
  return "NotSet";
}

VisitResult KeyBinding::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 id = 0;
  TORVU_VISIT_TRY(key_binding_cpp::visit_case_id("KeyBinding", value.index(), visitor, id));
  // The case must be chosen before the payload is read, because the next line looks for Some in
  // `value`. The default code put in here is then overwritten by the read. A refused number has
  // already returned, leaving `value` as it was.
  if (visitor.is_reading()) value = id == 0 ? KeyBinding(NotSet{}).value : KeyBinding(Some{}).value;
  if (Some* s = std::get_if<Some>(&value)) return torvu::visit("0", s->code, visitor);
  return {};
}

// Modifiers appear in a fixed order, whatever order they were pressed in: with control and shift
// set, the text is `Ctrl+Shift+` followed by the key's name.
std::string HotKey::text() const {
  const Some* s = some();
  if (s == nullptr) return "Not Set";
  std::string out;
  if (s->modifiers.control) out += "Ctrl+";
  if (s->modifiers.alt) out += "Alt+";
  if (s->modifiers.shift) out += "Shift+";
  if (s->modifiers.system) out += "Sys+";
  out += as_ref(s->code);
  return out;
}

std::string HotKey::debug() const {
  if (const Some* s = some()) {
    return fmt::format("Some {{ code: {}, modifiers: {} }}", as_ref(s->code),
                       key_binding_cpp::modifiers_debug(s->modifiers));
  }
  return "NotSet";
}

VisitResult HotKey::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 id = 0;
  TORVU_VISIT_TRY(key_binding_cpp::visit_case_id("HotKey", value.index(), visitor, id));
  // As in KeyBinding, the case is set before its fields are read. Here the payload has two named
  // fields, `Code` and `Modifiers`, where KeyBinding saves its code under `0`.
  if (visitor.is_reading()) value = id == 0 ? HotKey(NotSet{}).value : HotKey(Some{}).value;
  if (Some* s = std::get_if<Some>(&value)) {
    TORVU_VISIT_TRY(torvu::visit("Code", s->code, visitor));
    return s->modifiers.visit("Modifiers", visitor);
  }
  return {};
}

std::string KeyBindingEditorMessage::debug() const { return "Value(" + value.value.debug() + ")"; }
std::string HotKeyEditorMessage::debug() const { return "Value(" + value.value.debug() + ")"; }

// ---- Editors -----------------------------------------------------------------------------------

void KeyBindingEditor::handle_routed_message(UserInterface& ui, UiMessage& message) {
  const Handle<UiNode> self = widget.handle;
  key_binding_cpp::handle_editor_message<KeyBindingEditor, KeyBindingEditorMessage>(
      *this, ui, message, [&](KeyCode key) {
        // Sent as a request, so a key press takes the same path as a value set from outside,
        // including the equality check and the response.
        ui.send(self, KeyBindingEditorMessage(KeyBindingEditorMessage::Value{KeyBinding::of(key)}));
        message.set_handled(true);
      });
}

// Adds a filter to the shared handling: keys count only while the editor waits, and a modifier
// alone never completes a hot key.
void HotKeyEditor::handle_routed_message(UserInterface& ui, UiMessage& message) {
  const Handle<UiNode> self = widget.handle;
  key_binding_cpp::handle_editor_message<HotKeyEditor, HotKeyEditorMessage>(*this, ui, message, [&](KeyCode key) {
    // Keys pressed outside the waiting state stay unhandled, so that others can still use them.
    if (!editing.get()) return;
    switch (key) {
      case KeyCode::AltLeft:
      case KeyCode::AltRight:
      case KeyCode::ControlLeft:
      case KeyCode::ControlRight:
      case KeyCode::ShiftLeft:
      case KeyCode::ShiftRight:
        // Waiting goes on. For control, shift, then a letter, the first two presses return here
        // and the letter reaches the send below with both modifiers held.
        return;
      default:
        break;
    }
    // The modifiers are those the interface holds at the moment of this key press.
    ui.send(self, HotKeyEditorMessage(HotKeyEditorMessage::Value{HotKey::of(key, ui.keyboard_modifiers)}));
    message.set_handled(true);
  });
}

VisitResult KeyBindingEditor::visit(std::string_view name, Visitor& visitor) {
  return key_binding_cpp::visit_editor(*this, name, visitor);
}

VisitResult HotKeyEditor::visit(std::string_view name, Visitor& visitor) {
  return key_binding_cpp::visit_editor(*this, name, visitor);
}

WidgetConstructor KeyBindingEditor::constructor() {
  return WidgetConstructor::of<KeyBindingEditor>()
      .with_variant("Key Binding Editor",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          KeyBindingEditorBuilder(WidgetBuilder().with_name("Key Binding Editor"))
                              .build(BuildContext(ui)));
                    })
      .with_group("Input");
}

WidgetConstructor HotKeyEditor::constructor() {
  return WidgetConstructor::of<HotKeyEditor>()
      .with_variant("Hot Key Editor",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          HotKeyEditorBuilder(WidgetBuilder().with_name("Hot Key Editor")).build(BuildContext(ui)));
                    })
      .with_group("Input");
}

// The widget builder is moved out, so the builder is spent after this call; the value is copied
// into the editor, and the text starts out showing it.
Handle<UiNode> KeyBindingEditorBuilder::build(const BuildContext& ctx) && {
  return key_binding_cpp::build_editor<KeyBindingEditorBuilder, KeyBindingEditor>(ctx, std::move(widget_builder_),
                                                                                  value_);
}

Handle<UiNode> HotKeyEditorBuilder::build(const BuildContext& ctx) && {
  return key_binding_cpp::build_editor<HotKeyEditorBuilder, HotKeyEditor>(ctx, std::move(widget_builder_), value_);
}

TORVU_INSTANTIATE_WIDGET(KeyBindingEditor)
TORVU_INSTANTIATE_WIDGET(HotKeyEditor)

// The inspector's value family takes these tables from here (inspector/value_table.hpp): this
// unit builds them anyway, and the family's unit then builds none of their field graphs.
template const ReflectVTable* inspector::value_table<KeyBinding>();
// value_family_ui.cpp declares this table `extern template`, so it relies on the definition made
// here when it links.
template const ReflectVTable* inspector::value_table<KeyboardModifiers>();

}  // namespace torvu
