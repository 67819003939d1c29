/*
 * Checks key bindings and hot keys as values and through the editors that capture them from the
 * keyboard. The value tests save through a Visitor, read back into an object that starts out
 * different, and offer case numbers that must be refused. The editor tests build a fixture with
 * its own user interface, turn short input scripts into widget messages, and compare the reports
 * and the shown text. The queue is drained after each input, because the next one depends on the
 * state the last one left. A binding editor takes keys at any time, a hot key editor only while it
 * waits.
 */
#include "torvu-ui/key_binding.hpp"

#include <gtest/gtest.h>

#include "editors_test_support.hpp"

namespace torvu {
namespace {

TEST(KeyBinding, TextFormsAndSavedValuesReadBack) {
  const std::pair<KeyBinding, const char*> bindings[] = {
      {KeyBinding(), "Not Set"}, {KeyBinding::of(KeyCode::KeyW), "KeyW"}, {KeyBinding::of(KeyCode::F35), "F35"}};
  for (const auto& [binding, text] : bindings) {
    EXPECT_EQ(binding.text(), text);
    Visitor writer;
    // visit serves for loading too and may change its object, so the const table entry is copied
    // for it.
    KeyBinding source = binding;
    ASSERT_TRUE(source.visit("Binding", writer).has_value());
    Visitor reader = ui_test::reader_of(writer, false);
    // KeyQ is in no table entry, so a visit that succeeds without storing anything fails the
    // comparison, for the unset binding as well.
    KeyBinding read = KeyBinding::of(KeyCode::KeyQ);
    ASSERT_TRUE(read.visit("Binding", reader).has_value());
    EXPECT_EQ(read, binding) << text;
  }
  const KeyboardModifiers all{.alt = true, .shift = true, .control = true, .system = true};
  // The text puts modifiers in the order Ctrl, Alt, Shift, Sys, which is not the member order alt,
  // shift, control, system.
  const std::pair<HotKey, const char*> hot_keys[] = {
      {HotKey(), "Not Set"},
      {HotKey::of(KeyCode::KeyC, {.control = true}), "Ctrl+KeyC"},
      {HotKey::of(KeyCode::KeyS, {.shift = true, .control = true}), "Ctrl+Shift+KeyS"},
      {HotKey::of(KeyCode::Delete, all), "Ctrl+Alt+Shift+Sys+Delete"},
      {HotKey::of(KeyCode::F5), "F5"},
  };
  for (const auto& [hot_key, text] : hot_keys) {
    EXPECT_EQ(hot_key.text(), text);
    Visitor writer;
    HotKey source = hot_key;
    ASSERT_TRUE(source.visit("HotKey", writer).has_value());
    Visitor reader = ui_test::reader_of(writer, false);
    HotKey read = HotKey::of(KeyCode::KeyQ, {.alt = true});
    ASSERT_TRUE(read.visit("HotKey", reader).has_value());
    EXPECT_EQ(read, hot_key) << text;
  }
  EXPECT_NE(HotKey::of(KeyCode::KeyA, {.alt = true}), HotKey::of(KeyCode::KeyA, {.system = true}));
  // Being unset is a state of its own and must not compare equal to a binding that holds
  // KeyCode::Unknown.
  EXPECT_NE(KeyBinding(), KeyBinding::of(KeyCode::Unknown));
}

TEST(KeyBinding, AnUnknownCaseFailsTheLoadWithItsNumber) {
  // Writes a saved value by hand: a region under the name that visit asks for, holding nothing but
  // the case number. The inner block lets region go out of scope before the writer is turned into
  // a reader.
  const auto stored_id = [](u32 id) {
    Visitor writer;
    {
      auto region = writer.enter_region("Value");
      EXPECT_TRUE(torvu::visit("Id", id, writer).has_value());
    }
    return ui_test::reader_of(writer, false);
  };
  for (const u32 id : {2u, 7u}) {
    Visitor reader = stored_id(id);
    KeyBinding binding;
    const VisitResult result = binding.visit("Value", reader);
    ASSERT_FALSE(result.has_value());
    // Only the end of the text is compared, so context in front of the message does not matter.
    EXPECT_TRUE(result.error().to_string().ends_with(fmt::format("Unknown ID for type `KeyBinding`: `{}`", id)));
    // A second reader, so the hot key's load does not depend on where the failed one left the
    // first.
    Visitor hot_reader = stored_id(id);
    HotKey hot_key;
    const VisitResult hot = hot_key.visit("Value", hot_reader);
    ASSERT_FALSE(hot.has_value());
    EXPECT_TRUE(hot.error().to_string().ends_with(fmt::format("Unknown ID for type `HotKey`: `{}`", id)));
  }
}

// Holds one editor in a user interface of its own, so queued messages and held modifiers do not
// carry over between cases.
template <class Editor, class Builder, class Value>
struct EditorFixture {
  UserInterface ui{glm::vec2(400.0f, 300.0f)};
  Handle<UiNode> editor;

  explicit EditorFixture(Value value) {
    editor = Builder(WidgetBuilder()).with_value(value).build(BuildContext(ui));
    ui_test::link(ui, editor, ui.root_canvas);
    // Empties the queue after building and linking, so the reports collected later come from the
    // test's own inputs.
    ui_test::drain(ui);
  }
  // Dereferences the lookup without a test, so the node must be alive and of type Editor.
  const Editor& get() const { return *ui.try_get_of<Editor>(editor); }
  std::string shown() const { return editors_test::shown_text(ui, get().text.get()); }
};
using BindingFixture = EditorFixture<KeyBindingEditor, KeyBindingEditorBuilder, KeyBinding>;
using HotKeyFixture = EditorFixture<HotKeyEditor, HotKeyEditorBuilder, HotKey>;

// One user action on an editor: a click with a button, a key (optionally already handled, with
// modifiers held), or the loss of focus.
struct EditorInput {
  enum Kind { LeftClick, RightClick, Key, HandledKey, Unfocus } kind;
  // Read for Key and HandledKey; the other kinds leave it at Unknown.
  KeyCode key = KeyCode::Unknown;
  // Replaces the modifiers of the input before it, so an input written without any clears them.
  KeyboardModifiers held{};
};

template <class Fixture, class Message>
std::vector<std::string> apply_inputs(Fixture& f, const std::vector<EditorInput>& inputs) {
  std::vector<std::string> reports;
  const Handle<UiNode> inner = f.get().text.get();
  for (const EditorInput& in : inputs) {
    f.ui.keyboard_modifiers = in.held;
    switch (in.kind) {
      case EditorInput::LeftClick:
        // Sent to the text inside the editor, so the cases also need the click to travel up to the
        // editor. The other inputs go to the editor itself.
        f.ui.post(inner, WidgetMessage(WidgetMessage::MouseDown{{}, MouseButton::Kind::Left}));
        break;
      case EditorInput::RightClick:
        f.ui.post(f.editor, WidgetMessage(WidgetMessage::MouseDown{{}, MouseButton::Kind::Right}));
        break;
      case EditorInput::Key: f.ui.post(f.editor, WidgetMessage(WidgetMessage::KeyDown{in.key})); break;
      case EditorInput::HandledKey:
        // The flag is set before sending, so the editor meets a key that something else has
        // already taken.
        f.ui.send_message(
            UiMessage::from_widget(f.editor, WidgetMessage(WidgetMessage::KeyDown{in.key})).with_handled(true));
        break;
      case EditorInput::Unfocus: f.ui.post(f.editor, WidgetMessage(WidgetMessage::Unfocus{})); break;
    }
    for (const std::string& line : controls_test::drain_of<Message>(f.ui)) {
      // Requests come out as lines beginning with To and are skipped. Five characters are cut off,
      // so "From Value(Some(KeyA))" becomes "Value(Some(KeyA))".
      if (line.starts_with("From ")) reports.push_back(line.substr(5));
    }
  }
  return reports;
}

TEST(KeyBindingEditor, TakesEveryKeyWaitingOrNotAndClicksToggleWaiting) {
  using enum KeyCode;
  using I = EditorInput;
  struct Case {
    const char* name;
    KeyBinding start;
    std::vector<EditorInput> inputs;
    const char* shown;
    bool editing;
    std::vector<std::string> reports;
  };
  // A key does not end the wait: after a click and KeyA the editor shows KeyA with editing still
  // true, and KeyB replaces it without another click. In these cases a second click or the loss of
  // focus ends it.
  const Case cases[] = {
      {"built", KeyBinding(), {}, "Not Set", false, {}},
      {"click waits", KeyBinding(), {{I::LeftClick}}, "[WAITING INPUT]", true, {}},
      {"two clicks show the value again", KeyBinding::of(KeyW), {{I::LeftClick}, {I::LeftClick}}, "KeyW", false, {}},
      {"right click is ignored", KeyBinding(), {{I::RightClick}}, "Not Set", false, {}},
      {"key while waiting", KeyBinding(), {{I::LeftClick}, {I::Key, KeyA}}, "KeyA", true, {"Value(Some(KeyA))"}},
      {"key while idle", KeyBinding(), {{I::Key, ArrowUp}}, "ArrowUp", false, {"Value(Some(ArrowUp))"}},
      {"handled key", KeyBinding(), {{I::HandledKey, F5}}, "F5", false, {"Value(Some(F5))"}},
      {"modifier keys too", KeyBinding(), {{I::Key, ShiftLeft}}, "ShiftLeft", false, {"Value(Some(ShiftLeft))"}},
      {"the same key reports nothing", KeyBinding::of(KeyW), {{I::Key, KeyW}}, "KeyW", false, {}},
      {"further keys replace it",
       KeyBinding(),
       {{I::LeftClick}, {I::Key, KeyA}, {I::Key, KeyB}},
       "KeyB",
       true,
       {"Value(Some(KeyA))", "Value(Some(KeyB))"}},
      {"losing focus ends waiting", KeyBinding::of(KeyW), {{I::LeftClick}, {I::Unfocus}}, "KeyW", false, {}},
  };
  for (const Case& c : cases) {
    BindingFixture f(c.start);
    EXPECT_EQ((apply_inputs<BindingFixture, KeyBindingEditorMessage>(f, c.inputs)), c.reports) << c.name;
    EXPECT_EQ(f.shown(), c.shown) << c.name;
    EXPECT_EQ(f.get().editing.get(), c.editing) << c.name;
  }
}

TEST(HotKeyEditor, TakesKeysWithTheHeldModifiersOnlyWhileWaiting) {
  using enum KeyCode;
  using I = EditorInput;
  const KeyboardModifiers ctrl_shift{.shift = true, .control = true};
  struct Case {
    const char* name;
    std::vector<EditorInput> inputs;
    const char* shown;
    std::vector<std::string> reports;
  };
  // Modifiers come from the state held at the accepted key, not from earlier presses: ShiftLeft
  // leaves the wait running, and KeyS then carries the held Ctrl and Shift. SuperLeft counts as
  // the key itself, with all four modifiers false.
  const Case cases[] = {
      {"idle keys are ignored", {{I::Key, KeyS}}, "Not Set", {}},
      {"a modifier alone changes nothing", {{I::LeftClick}, {I::Key, ShiftLeft, ctrl_shift}}, "[WAITING INPUT]", {}},
      {"a key with modifiers held",
       {{I::LeftClick}, {I::Key, ShiftLeft, ctrl_shift}, {I::Key, KeyS, ctrl_shift}},
       "Ctrl+Shift+KeyS",
       {"Value(Some { code: KeyS, modifiers: KeyboardModifiers { alt: false, shift: true, control: true, system: "
        "false } })"}},
      {"super keys are keys",
       {{I::LeftClick}, {I::Key, SuperLeft}},
       "SuperLeft",
       {"Value(Some { code: SuperLeft, modifiers: KeyboardModifiers { alt: false, shift: false, control: false, "
        "system: false } })"}},
      {"after the wait ends", {{I::LeftClick}, {I::LeftClick}, {I::Key, KeyS}}, "Not Set", {}},
  };
  for (const Case& c : cases) {
    HotKeyFixture f(HotKey{});
    EXPECT_EQ((apply_inputs<HotKeyFixture, HotKeyEditorMessage>(f, c.inputs)), c.reports) << c.name;
    EXPECT_EQ(f.shown(), c.shown) << c.name;
  }
  // A modifier alone stays unhandled for others; an accepted key is handled.
  for (const auto& [key, handled] : {std::pair{ControlRight, false}, std::pair{KeyZ, true}}) {
    HotKeyFixture f(HotKey{});
    // Starts the wait directly, since an idle editor ignores both keys and would show no
    // difference between them.
    f.ui.try_get_of_mut<HotKeyEditor>(f.editor)->editing.replace_and_mark(true);
    UiMessage message = UiMessage::from_widget(f.editor, WidgetMessage(WidgetMessage::KeyDown{key}));
    // Called on the node and not through the queue, because the handled flag is read from this
    // same message object afterwards.
    f.ui.node_mut(f.editor)->handle_routed_message(f.ui, message);
    EXPECT_EQ(message.handled(), handled) << static_cast<int>(key);
  }
}

TEST(KeyBindingEditor, RequestsApplyOnlyToTheEditorAndSavedEditorsReadBack) {
  BindingFixture f(KeyBinding::of(KeyCode::KeyW));
  const KeyBindingEditorMessage to_e(KeyBindingEditorMessage::Value{KeyBinding::of(KeyCode::KeyE)});
  f.ui.post(f.editor, to_e);  // a report, not a request
  f.ui.send(f.get().text.get(), to_e);
  f.ui.send(f.editor, KeyBindingEditorMessage(KeyBindingEditorMessage::Value{KeyBinding::of(KeyCode::KeyW)}));
  // The three lines are the messages sent above; a fourth would be a report from the editor. The
  // last of them asks for KeyW, which the editor already holds, so it has no change to report.
  EXPECT_EQ(controls_test::drain_of<KeyBindingEditorMessage>(f.ui).size(), 3u);
  EXPECT_EQ(f.shown(), "KeyW");
  f.ui.send(f.editor, to_e);
  EXPECT_EQ(controls_test::drain_of<KeyBindingEditorMessage>(f.ui),
            (std::vector<std::string>{"To Value(Some(KeyE))", "From Value(Some(KeyE))"}));
  EXPECT_EQ(f.shown(), "KeyE");

  // A copy, so switching it to editing leaves the live editor in f alone.
  KeyBindingEditor source = f.get();
  source.editing.replace_and_mark(true);
  const std::string saved = editors_test::saved_ascii(source, "Editor");
  // Pins the saved names and their order, so renaming or moving a field in visit fails here.
  EXPECT_TRUE(editors_test::keys_in_order(saved, {"Widget", "Text", "Value", "Editing"})) << saved;
  Visitor writer;
  ASSERT_TRUE(source.visit("Editor", writer).has_value());
  Visitor reader = ui_test::reader_of(writer, false);
  KeyBindingEditor read;
  ASSERT_TRUE(read.visit("Editor", reader).has_value());
  EXPECT_EQ(read.value.get(), KeyBinding::of(KeyCode::KeyE));
  // The handle reads back unchanged, although read itself belongs to no user interface.
  EXPECT_EQ(read.text.get(), source.text.get());
  EXPECT_TRUE(read.editing.get());

  // An editor built with a value shows its text at once, without a click or a key.
  HotKeyFixture h(HotKey::of(KeyCode::KeyC, {.control = true}));
  EXPECT_EQ(h.shown(), "Ctrl+KeyC");
  HotKeyEditor hot = h.get();
  Visitor hot_writer;
  ASSERT_TRUE(hot.visit("Editor", hot_writer).has_value());
  Visitor hot_reader = ui_test::reader_of(hot_writer, false);
  HotKeyEditor hot_read;
  ASSERT_TRUE(hot_read.visit("Editor", hot_reader).has_value());
  EXPECT_EQ(hot_read.value.get(), HotKey::of(KeyCode::KeyC, {.control = true}));
}

}  // namespace
}  // namespace torvu
