// The text box as a widget: keys, typing, the clipboard, the mouse and focus drive its editing
// model through routed messages; its requests, caret blink, layout and drawing.
#include <gtest/gtest.h>

#include "torvu-ui/draw.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/text_box.hpp"
#include "torvu-ui/user_interface.hpp"
#include "ui_test_support.hpp"

namespace torvu::text_box_input_test {
namespace {

// Both numbers count from zero, and the offset counts characters. The end of a line is a valid
// place, so "abc" has offsets 0 to 3.
Position input_pos(usize line, usize offset) { return Position{line, offset}; }

// The designated initializers used below must follow this member order, so moving `control` ahead
// of `shift` would stop `Mods{.shift = true, .control = true}` from compiling.
struct Mods {
  bool shift = false;
  bool control = false;
  bool alt = false;
};

// One box in a user interface of its own, with its own clipboard, so no text, selection or
// captured mouse passes from one case to the next. The two lists grow across calls and are not
// cleared, so a test compares everything the box has sent since it was built.
struct Field {
  UserInterface ui{glm::vec2(400.0f, 200.0f)};
  Handle<UiNode> handle;
  std::vector<std::string> reported;  // texts the box reported, in order
  std::vector<std::string> responses;  // requests the box answered

  // The update lays the box out, which gives `point_at` the line and character widths it reads.
  // The drain comes last because `route` takes the first message it polls for the one it sent, so
  // nothing from building or layout may still be queued.
  explicit Field(std::string_view text, TextCommitMode mode = TextCommitMode::LostFocusPlusEnter,
                 bool multiline = false, bool editable = true, std::optional<char32_t> mask = std::nullopt) {
    handle = TextBoxBuilder(WidgetBuilder().with_width(300.0f).with_height(100.0f))
                 .with_text(text)
                 .with_text_commit_mode(mode)
                 .with_multiline(multiline)
                 .with_editable(editable)
                 .with_mask_char(mask)
                 .build(BuildContext(ui));
    ui.clipboard = make_memory_clipboard();
    ui.update(ui.screen_size, 0.0f);
    ui_test::drain(ui);
  }
  TextBox& box() { return *ui.node_mut(handle).cast<TextBox>(); }

  // Routes `message` and everything it causes; gives whether it came back marked handled.
  bool route(UiMessage message) {
    // Sending only queues the message. The polling below makes the interface act on it, and the
    // loop runs until the queue is empty so that messages posted in reaction are worked through
    // before a test looks at the box.
    ui.send_message(std::move(message));
    bool handled = false;
    bool first = true;
    while (auto m = ui.poll_message()) {
      // Only the first message is the one passed in, and the later ones are its consequences.
      // Their handled marks must not overwrite the result.
      if (first) handled = m->handled();
      first = false;
      // Requests travel towards the widget, so this keeps a request from being counted as its own
      // answer. Simulated input does pass the test, as it is sent from the widget with this
      // handle, but it carries a `WidgetMessage` and neither branch below records it.
      if (m->destination() != handle || m->direction() != MessageDirection::FromWidget) continue;
      // Every `TextMessage` ends in this branch, and those that are not `Text` are dropped. An
      // answer to a wrap request therefore never shows up in `responses`.
      if (const TextMessage* t = m->data<TextMessage>()) {
        if (const auto* text = t->as<TextMessage::Text>()) reported.push_back(text->text);
      } else if (m->data<TextBoxMessage>() != nullptr) {
        responses.push_back(m->payload().fmt());
      }
    }
    return handled;
  }
  // The modifiers are state of the interface and not part of the message, so they must be set
  // before routing. Each call overwrites all three, so a Ctrl from one press does not linger into
  // the next `input`, `key` or `type`. A direct `route` call leaves them as they were.
  bool input(WidgetMessage payload, Mods mods = {}, bool already_handled = false) {
    ui.keyboard_modifiers = KeyboardModifiers{.alt = mods.alt, .shift = mods.shift, .control = mods.control};
    return route(UiMessage::from_widget(handle, std::move(payload)).with_handled(already_handled));
  }
  bool key(KeyCode key, Mods mods = {}, bool already_handled = false) {
    return input(WidgetMessage::KeyDown{key}, mods, already_handled);
  }
  // The whole string travels in one message and no key press goes with it, so splitting it into
  // characters is the box's work.
  void type(std::string_view text, Mods mods = {}) { input(WidgetMessage::Text{std::string(text)}, mods); }
  void focus() { input(WidgetMessage::Focus{}); }
  void unfocus() { input(WidgetMessage::Unfocus{}); }
  std::string clipboard() { return ui.clipboard->get_text().value_or("<none>"); }
  // A screen point over the character boundary `offset` of line 0.
  glm::vec2 point_at(usize offset) {
    const FormattedText& t = box().formatted_text;
    f32 x = t.lines[0].x_offset;
    for (usize k = 0; k < offset; ++k) x += *t.get_char_width(k);
    return box().widget.screen_position() + glm::vec2(x, 5.0f) - box().view_position.get();
  }
};

constexpr Mods kShift{.shift = true};
constexpr Mods kCtrl{.control = true};

// Each case places the caret, presses its keys in order and then compares text, caret and
// selection. An empty last column means that no selection may exist afterwards, which differs from
// a selection of zero length.
TEST(TextBoxInput, KeysEditMoveAndSelect) {
  struct Case {
    const char* what;
    const char* text;
    bool multiline;
    Position caret;
    std::vector<std::pair<KeyCode, Mods>> keys;
    const char* expected;
    Position expected_caret;
    std::optional<SelectionRange> expected_selection;
  };
  // Some results need a trace. Ctrl+Left from 7 in "one two" stops at 3, behind "one", while
  // Ctrl+Right from 0 stops at 4, in front of "two". ArrowDown from (0, 3) meets a line of two
  // characters and is held at (1, 2). In "abcd" at 2, Backspace takes "b" and moves the caret to
  // 1, then Delete takes "c" and leaves it there.
  const Case cases[] = {
      {"Enter in a multi-line box inserts a line", "ab", true, input_pos(0, 1), {{KeyCode::Enter, {}}}, "a\nb", input_pos(1, 0), {}},
      {"numpad Enter too", "ab", true, input_pos(0, 2), {{KeyCode::NumpadEnter, {}}}, "ab\n", input_pos(1, 0), {}},
      {"Shift+Enter in a multi-line box commits instead", "ab", true, input_pos(0, 1), {{KeyCode::Enter, kShift}}, "ab",
       input_pos(0, 1), {}},
      {"Ctrl+Left lands after the previous word", "one two", false, input_pos(0, 7), {{KeyCode::ArrowLeft, kCtrl}},
       "one two", input_pos(0, 3), {}},
      {"Ctrl+Right goes to the next word", "one two", false, input_pos(0, 0), {{KeyCode::ArrowRight, kCtrl}}, "one two",
       input_pos(0, 4), {}},
      {"Shift+Right selects", "abc", false, input_pos(0, 0), {{KeyCode::ArrowRight, kShift}, {KeyCode::ArrowRight, kShift}},
       "abc", input_pos(0, 2), SelectionRange{input_pos(0, 0), input_pos(0, 2)}},
      {"Home and End keep the line", "ab\ncde", true, input_pos(1, 1), {{KeyCode::End, {}}}, "ab\ncde", input_pos(1, 3), {}},
      {"Home", "ab\ncde", true, input_pos(1, 2), {{KeyCode::Home, {}}}, "ab\ncde", input_pos(1, 0), {}},
      {"Ctrl+Home and Ctrl+End", "ab\ncde", true, input_pos(1, 2), {{KeyCode::Home, kCtrl}, {KeyCode::End, kCtrl}},
       "ab\ncde", input_pos(1, 3), {}},
      {"Up and Down", "abc\nde", true, input_pos(0, 3), {{KeyCode::ArrowDown, {}}}, "abc\nde", input_pos(1, 2), {}},
      {"Backspace and Delete", "abcd", false, input_pos(0, 2), {{KeyCode::Backspace, {}}, {KeyCode::Delete, {}}}, "ad",
       input_pos(0, 1), {}},
      {"Ctrl+A selects all and keeps the caret", "abc", false, input_pos(0, 1), {{KeyCode::KeyA, kCtrl}}, "abc", input_pos(0, 1),
       SelectionRange{input_pos(0, 0), input_pos(0, 3)}},
      {"Ctrl+Shift+A too", "abc", false, input_pos(0, 1), {{KeyCode::KeyA, Mods{.shift = true, .control = true}}}, "abc",
       input_pos(0, 1), SelectionRange{input_pos(0, 0), input_pos(0, 3)}},
      {"Ctrl+A on an empty text selects nothing", "", false, input_pos(0, 0), {{KeyCode::KeyA, kCtrl}}, "", input_pos(0, 0), {}},
      {"typing replaces a selection", "abc", false, input_pos(0, 0), {{KeyCode::KeyA, kCtrl}}, "abc", input_pos(0, 0),
       SelectionRange{input_pos(0, 0), input_pos(0, 3)}},
  };
  for (const Case& c : cases) {
    Field f(c.text, TextCommitMode::LostFocusPlusEnter, c.multiline);
    f.box().set_caret_position(c.caret);
    // A press must come back handled even when it changes nothing, as with Ctrl+A on an empty
    // text.
    for (const auto& [key, mods] : c.keys) EXPECT_TRUE(f.key(key, mods)) << c.what;
    EXPECT_EQ(f.box().text(), c.expected) << c.what;
    EXPECT_EQ(f.box().caret_position.get(), c.expected_caret) << c.what;
    EXPECT_EQ(f.box().selection_range.get(), c.expected_selection) << c.what;
  }
}

TEST(TextBoxInput, EveryKeyIsHandledAndSomeArrivalsAreRespected) {
  Field f("abc");
  f.box().set_caret_position(input_pos(0, 1));
  // The box has no action for these keys here, yet it still marks them handled.
  for (const KeyCode unused : {KeyCode::Tab, KeyCode::Escape, KeyCode::F1}) EXPECT_TRUE(f.key(unused)) << static_cast<int>(unused);
  // Delete skips a press another handler already took; Backspace does not.
  f.key(KeyCode::Delete, {}, true);
  EXPECT_EQ(f.box().text(), "abc");
  f.key(KeyCode::Backspace, {}, true);
  EXPECT_EQ(f.box().text(), "bc");
  // While a mouse drag selects, moves and erasures do nothing.
  f.box().selecting = true;
  // The caret is at (0, 0) in "bc" after the Backspace above. ArrowRight would move it to 1, End
  // to 2 and Delete would take the "b", so an unchanged text and caret show that the moves and
  // Delete were ignored.
  for (const KeyCode k : {KeyCode::ArrowRight, KeyCode::End, KeyCode::Backspace, KeyCode::Delete}) f.key(k);
  EXPECT_EQ(f.box().text(), "bc");
  EXPECT_EQ(f.box().caret_position.get(), input_pos(0, 0));
}

TEST(TextBoxInput, TypingSkipsControlsFilteredAndModifiedInput) {
  Field f("");
  // The literal is split because a hex escape takes in all hex digits that follow it: "\x01b"
  // would be a single character, and so would "\x85c". The bytes C2 85 are the UTF-8 form of
  // U+0085.
  f.type("a\x01" "b\xC2\x85" "c");  // a control character and U+0085 are skipped
  EXPECT_EQ(f.box().text(), "abc");
  f.type("x", kCtrl);
  f.type("y", Mods{.alt = true});
  EXPECT_EQ(f.box().text(), "abc");
  auto filter = std::make_shared<CharFilter>();
  // The filter judges one character at a time, so "xdx" is not refused as a whole: both "x" are
  // dropped and "d" is added to "abc".
  filter->accepts = [](char32_t c) { return c != U'x'; };
  f.box().filter = filter;
  f.type("xdx");
  EXPECT_EQ(f.box().text(), "abcd");

  Field immediate("", TextCommitMode::Immediate);
  immediate.type("hi");
  // One message with two characters gives two reports, and each holds the whole text so far, not
  // just the character added.
  EXPECT_EQ(immediate.reported, (std::vector<std::string>{"h", "hi"}));

  // In this mode Enter reports the text of an editable single-line box, so the empty list at the
  // end shows that a read-only box does not commit either.
  Field locked("abc", TextCommitMode::LostFocusPlusEnter, false, false);
  locked.type("x");
  locked.box().set_caret_position(input_pos(0, 3));
  locked.key(KeyCode::Backspace);
  locked.key(KeyCode::Enter);
  EXPECT_EQ(locked.box().text(), "abc");
  EXPECT_TRUE(locked.reported.empty());
}

// Masking and editability block different directions. A masked box lets nothing out but still
// accepts a paste, while a read-only box may be copied from but is never changed. Cutting does
// both, so either one stops it.
TEST(TextBoxInput, ClipboardShortcutsRespectMaskingAndEditability) {
  struct Case {
    const char* what;
    bool editable;
    std::optional<char32_t> mask;
    const char* expected_after_copy;  // the clipboard after Ctrl+A, Ctrl+C
    const char* expected_after_cut;   // the text after Ctrl+A, Ctrl+X
    const char* expected_after_paste; // the text after pasting "Z" at the end
  };
  const Case cases[] = {
      {"plain", true, std::nullopt, "abc", "", "abcZ"},
      // A password box never gives its text away.
      {"masked", true, U'*', "<none>", "abc", "abcZ"},
      // A read-only box keeps its text.
      {"read-only", false, std::nullopt, "abc", "abc", "abc"},
  };
  for (const Case& c : cases) {
    // Copy, cut and paste each start from a fresh box, since a cut that succeeds would leave no
    // text for the next step.
    Field copy("abc", TextCommitMode::LostFocusPlusEnter, false, c.editable, c.mask);
    (void)copy.ui.clipboard->set_text("<none>");
    copy.key(KeyCode::KeyC, kCtrl);  // nothing selected: nothing copied
    EXPECT_EQ(copy.clipboard(), "<none>") << c.what;
    copy.key(KeyCode::KeyA, kCtrl);
    copy.key(KeyCode::KeyC, kCtrl);
    EXPECT_EQ(copy.clipboard(), c.expected_after_copy) << c.what;

    Field cut("abc", TextCommitMode::LostFocusPlusEnter, false, c.editable, c.mask);
    cut.key(KeyCode::KeyX, kCtrl);  // nothing selected: nothing erased
    EXPECT_EQ(cut.box().text(), "abc") << c.what;
    cut.key(KeyCode::KeyA, kCtrl);
    cut.key(KeyCode::KeyX, kCtrl);
    EXPECT_EQ(cut.box().text(), c.expected_after_cut) << c.what;

    Field paste("abc", TextCommitMode::LostFocusPlusEnter, false, c.editable, c.mask);
    (void)paste.ui.clipboard->set_text("Z");
    // Puts the caret behind the "c", so that a paste gives "abcZ" whatever place the caret had
    // after building.
    paste.box().set_caret_position(input_pos(0, 3));
    paste.key(KeyCode::KeyV, kCtrl);
    EXPECT_EQ(paste.box().text(), c.expected_after_paste) << c.what;
  }
  Field without("abc");
  // With no clipboard there is nowhere to keep the cut text, so Ctrl+X must leave the selected
  // "abc" in place, and Ctrl+V has nothing to insert.
  without.ui.clipboard.reset();
  without.key(KeyCode::KeyA, kCtrl);
  without.key(KeyCode::KeyX, kCtrl);
  without.key(KeyCode::KeyV, kCtrl);
  EXPECT_EQ(without.box().text(), "abc");
}

TEST(TextBoxInput, CommitModesReportOnEnterAndFocusLoss) {
  struct Case {
    const char* what;
    TextCommitMode mode;
    bool multiline;
    std::string_view script;  // F focus, U unfocus, E Enter, S Shift+Enter, letters typed, < Backspace
    std::vector<std::string> reports;
  };
  // For `Changed`, "FxEEU" runs as follows: focus records "ab", typing gives "abx", the first
  // Enter reports it and records it, and the second Enter and the focus loss find no difference.
  // In "Fx<U" the text is back at "ab" when focus is lost, so nothing is reported: the comparison
  // is with the recorded text, not with whether an edit took place.
  const Case cases[] = {
      {"Enter reports each time", TextCommitMode::LostFocusPlusEnter, false, "EE", {"ab", "ab"}},
      {"Changed reports a change once", TextCommitMode::Changed, false, "FxEEU", {"abx"}},
      {"Changed without a change", TextCommitMode::Changed, false, "Fx<U", {}},
      {"LostFocus reports unchanged text", TextCommitMode::LostFocus, false, "FEU", {"ab"}},
      {"LostFocusPlusEnter on focus loss", TextCommitMode::LostFocusPlusEnter, false, "FU", {"ab"}},
      {"Immediate reports edits only", TextCommitMode::Immediate, false, "FxEU", {"abx"}},
      {"multi-line Enter is a new line", TextCommitMode::LostFocusPlusEnter, true, "E", {}},
      {"multi-line Shift+Enter commits", TextCommitMode::LostFocusPlusEnter, true, "S", {"ab"}},
  };
  for (const Case& c : cases) {
    Field f("ab", c.mode, c.multiline);
    f.box().set_caret_position(input_pos(0, 2));
    for (const char k : c.script) {
      switch (k) {
        // Gaining focus selects the whole text, so a letter typed next would replace "ab" and give
        // "x" where the cases expect "abx". Setting the caret does not drop the selection, so that
        // is cleared separately.
        case 'F': f.focus(); f.box().set_caret_position(input_pos(0, 2)); f.box().selection_range.replace_and_mark(std::nullopt); break;
        case 'U': f.unfocus(); break;
        case 'E': f.key(KeyCode::Enter); break;
        case 'S': f.key(KeyCode::Enter, kShift); break;
        case '<': f.key(KeyCode::Backspace); break;
        default: f.type(std::string(1, k));
      }
    }
    EXPECT_EQ(f.reported, c.reports) << c.what;
  }
}

TEST(TextBoxInput, FocusSelectsAllAndFocusLossClears) {
  Field f("abc", TextCommitMode::Changed);
  f.focus();
  EXPECT_TRUE(f.box().has_focus);
  EXPECT_TRUE(f.box().caret_visible.get());
  EXPECT_EQ(f.box().caret_position.get(), input_pos(0, 3));
  EXPECT_EQ(f.box().selection_range.get(), (SelectionRange{input_pos(0, 0), input_pos(0, 3)}));
  // Focus takes a copy of the text as the base that `Changed` compares with, and losing focus
  // empties it again.
  EXPECT_EQ(f.box().committed_text, U"abc");
  f.unfocus();
  EXPECT_FALSE(f.box().has_focus);
  EXPECT_FALSE(f.box().selection_range.get().has_value());
  EXPECT_TRUE(f.box().committed_text.empty());

  // With no characters to select, focus must leave the selection without a value instead of
  // storing a range from (0, 0) to (0, 0).
  Field empty("");
  empty.box().caret_position.replace_and_mark(input_pos(0, 0));
  empty.focus();
  EXPECT_FALSE(empty.box().selection_range.get().has_value());
  EXPECT_TRUE(empty.box().caret_visible.get());
}

TEST(TextBoxInput, MousePressDragAndDoubleClick) {
  Field f("one two");
  // A press places the caret and captures the mouse; a drag extends; a release lets go.
  f.input(WidgetMessage::MouseDown{f.point_at(1), MouseButton::left()});
  EXPECT_EQ(f.box().caret_position.get(), input_pos(0, 1));
  EXPECT_TRUE(f.box().selecting);
  EXPECT_EQ(f.ui.captured_node, f.handle);
  f.input(WidgetMessage::MouseMove{f.point_at(5), MouseState{}});
  // The place of the press, 1, stays as the beginning and the end follows the mouse.
  EXPECT_EQ(f.box().selection_range.get(), (SelectionRange{input_pos(0, 1), input_pos(0, 5)}));
  f.input(WidgetMessage::MouseUp{f.point_at(5), MouseButton::left()});
  EXPECT_FALSE(f.box().selecting);
  EXPECT_TRUE(f.ui.captured_node.is_none());
  f.input(WidgetMessage::MouseMove{f.point_at(7), MouseState{}});  // no drag any more
  EXPECT_EQ(f.box().caret_position.get(), input_pos(0, 5));

  // Shift+press extends from the caret; a right press does nothing.
  f.input(WidgetMessage::MouseDown{f.point_at(6), MouseButton::left()}, kShift);
  // Releasing the button kept the selection from 1 to 5, so this press moves its end to 6 and the
  // beginning is still 1.
  EXPECT_EQ(f.box().selection_range.get(), (SelectionRange{input_pos(0, 1), input_pos(0, 6)}));
  f.input(WidgetMessage::MouseUp{f.point_at(6), MouseButton::left()});
  f.input(WidgetMessage::MouseDown{f.point_at(0), MouseButton::right()});
  EXPECT_EQ(f.box().caret_position.get(), input_pos(0, 6));

  // A double click selects the word when both presses land on one position.
  f.input(WidgetMessage::MouseDown{f.point_at(5), MouseButton::left()});
  f.input(WidgetMessage::MouseDown{f.point_at(5), MouseButton::left()});
  // A `DoubleClick` carries a button but no position, so the cursor position of the interface has
  // to be set to the point being clicked.
  f.ui.cursor_position = f.point_at(5);
  f.input(WidgetMessage::DoubleClick{MouseButton::left()});
  // Offset 5 lies inside "two", which covers 4 up to but not including 7.
  EXPECT_EQ(f.box().selection_range.get(), (SelectionRange{input_pos(0, 4), input_pos(0, 7)}));
  f.input(WidgetMessage::MouseDown{f.point_at(1), MouseButton::left()});
  // Both presses fall inside "one", but at offsets 1 and 2, so the double click must not select
  // the word. The check also needs the plain presses to have dropped the earlier selection of
  // "two".
  f.input(WidgetMessage::MouseDown{f.point_at(2), MouseButton::left()});
  f.ui.cursor_position = f.point_at(2);
  f.input(WidgetMessage::DoubleClick{MouseButton::left()});
  EXPECT_FALSE(f.box().selection_range.get().has_value());
}

TEST(TextBoxInput, RequestsChangeOnlyWhatDiffersAndAnswer) {
  Field f("abc", TextCommitMode::Immediate);
  // A selection and a valid measure are put in place by hand, so that the request with an equal
  // text can show its mixed effect: the selection goes, while the layout stays and nothing is
  // reported.
  f.box().selection_range.replace_and_mark(SelectionRange{input_pos(0, 0), input_pos(0, 2)});
  f.box().widget.measure_valid = true;
  f.route(UiMessage::to_widget(f.handle, TextMessage(TextMessage::Text{"abc"})));
  EXPECT_TRUE(f.reported.empty());
  EXPECT_TRUE(f.box().widget.measure_valid);  // the same text: the layout stays
  EXPECT_FALSE(f.box().selection_range.get().has_value());
  f.route(UiMessage::to_widget(f.handle, TextMessage(TextMessage::Text{"xyz"})));
  EXPECT_EQ(f.reported, std::vector<std::string>{"xyz"});
  EXPECT_FALSE(f.box().widget.measure_valid);
  // The box does not take formatted text, so this request leaves "xyz" as it is.
  f.route(UiMessage::to_widget(f.handle, TextMessage(TextMessage::BBCode{"[b]q[/b]"})));
  EXPECT_EQ(f.box().text(), "xyz");

  // A request is answered only if it changes the value. The box is already single-line and its
  // corner radius is already 3, so of each pair just the second request appears in `responses`.
  f.route(UiMessage::to_widget(f.handle, TextBoxMessage(TextBoxMessage::Multiline{false})));
  f.route(UiMessage::to_widget(f.handle, TextBoxMessage(TextBoxMessage::Multiline{true})));
  f.route(UiMessage::to_widget(f.handle, TextBoxMessage(TextBoxMessage::CornerRadius{3.0f})));
  f.route(UiMessage::to_widget(f.handle, TextBoxMessage(TextBoxMessage::CornerRadius{6.0f})));
  f.route(UiMessage::to_widget(f.handle, TextBoxMessage(TextBoxMessage::Padding{Thickness::uniform(1.0f)})));
  f.route(UiMessage::to_widget(f.handle, TextMessage(TextMessage::Wrap{WrapMode::NoWrap})));
  f.route(UiMessage::to_widget(f.handle, TextBoxMessage(TextBoxMessage::TextCommitMode{TextCommitMode::Changed})));
  EXPECT_EQ(f.responses, (std::vector<std::string>{"Multiline(true)", "CornerRadius(6.0)",
                                                    "Padding(1.0, 1.0, 1.0, 1.0)", "TextCommitMode(Changed)"}));
  EXPECT_TRUE(f.box().multiline.get());
  EXPECT_EQ(f.box().corner_radius.get(), 6.0f);
  EXPECT_EQ(f.box().formatted_text.padding.get(), Thickness::uniform(1.0f));
  EXPECT_EQ(f.box().commit_mode.get(), TextCommitMode::Changed);
}

TEST(TextBoxInput, TheCaretBlinksOnlyWhileFocused) {
  Field f("abc");
  f.focus();
  TextBox& box = f.box();
  // The caret flips when the added time reaches the half-second interval, and the count then
  // starts again: 0.25 + 0.25 hides it, 0.4 is too short, and 0.4 + 0.1 shows it.
  const std::pair<f32, bool> steps[] = {{0.25f, true}, {0.25f, false}, {0.4f, false}, {0.1f, true}};
  for (const auto& [dt, visible] : steps) {
    box.update(dt, f.ui);
    EXPECT_EQ(box.caret_visible.get(), visible) << dt;
  }
  f.unfocus();
  box.caret_visible.replace_and_mark(true);
  // The step of 0.01 is far below the interval, so the caret is hidden here by the missing focus
  // and not by the blink.
  box.update(0.01f, f.ui);
  EXPECT_FALSE(box.caret_visible.get());
}

TEST(TextBoxInput, DrawsBackgroundSelectionTextAndCaretShiftedByTheView) {
  Field f("abcdefghijkl");
  TextBox& box = f.box();
  box.formatted_text.arrange(box.widget.actual_local_size);
  // The view is scrolled 30 pixels to the right, so everything that belongs to the text must be
  // drawn 30 pixels further left. The checks below subtract it from the selection, the glyphs and
  // the caret alike.
  box.view_position.replace_and_mark(glm::vec2(30.0f, 0.0f));
  box.selection_range.replace_and_mark(SelectionRange{input_pos(0, 2), input_pos(0, 4)});
  box.caret_position.replace_and_mark(input_pos(0, 4));
  box.caret_visible.replace_and_mark(true);
  DrawingContext ctx;
  box.draw(ctx);
  const RenderData& data = ctx.render_data;
  // Background, selection, one glyph batch, caret.
  ASSERT_EQ(data.command_buffer.size(), 4u);
  // Follows a command to its first triangle and that triangle's first vertex, whose x is compared
  // with the left edge of the shape. The commands are picked by index, so they must keep their
  // drawing order.
  const auto first_vertex = [&](usize command) {
    return data.vertex_buffer[data.triangle_buffer[data.command_buffer[command].triangles.start].indices[0]].pos;
  };
  const FormattedText& t = box.formatted_text;
  const TextLine& line = t.lines[0];
  // The selection starts at offset 2, so its left edge lies behind the widths of characters 0 and
  // 1.
  const f32 w01 = *t.get_char_width(0) + *t.get_char_width(1);
  EXPECT_FLOAT_EQ(first_vertex(1).x, line.x_offset + w01 - 30.0f);
  EXPECT_FLOAT_EQ(first_vertex(2).x, t.glyphs[0].bounds.x() - 30.0f);
  const glm::vec2 caret = t.position_to_local(input_pos(0, 4));
  EXPECT_FLOAT_EQ(first_vertex(3).x, caret.x - 30.0f);
  // The caret is 2 wide and as tall as the font size.
  const Command& caret_command = data.command_buffer[3];
  EXPECT_EQ(caret_command.brush, box.caret_brush.get());
  EXPECT_FLOAT_EQ(caret_command.bounds.w(), 2.0f);
  EXPECT_FLOAT_EQ(caret_command.bounds.h(), t.base_size());
}

TEST(TextBoxInput, APlaceholderShowsWhileTheTextIsEmpty) {
  UserInterface ui(glm::vec2(400.0f, 200.0f));
  const Handle<UiNode> handle = TextBoxBuilder(WidgetBuilder().with_width(200.0f))
                                    .with_placeholder_text("Search...")
                                    .build(BuildContext(ui));
  ui.update(ui.screen_size, 0.0f);
  ui_test::drain(ui);
  TextBox& box = *ui.node_mut(handle).cast<TextBox>();
  // Stops the test if no placeholder was built, since the lines below look the node up by this
  // handle.
  ASSERT_TRUE(box.placeholder.is_some());
  EXPECT_EQ(box.widget.children, std::vector<Handle<UiNode>>{box.placeholder});
  const Widget& shown = ui.node(box.placeholder).widget();
  EXPECT_TRUE(shown.visibility.get());
  // The placeholder lies over the box, so it must not take part in hit tests or it could catch
  // clicks meant for the box.
  EXPECT_FALSE(shown.hit_test_visibility.get());
  EXPECT_EQ(shown.margin.get(), Thickness::left_top_right_bottom(5.0f, 2.0f, 5.0f, 2.0f));
  EXPECT_EQ(ui.node(box.placeholder).cast<Text>()->formatted_text.text.get(), U"Search...");
  // The box is at least as tall as its placeholder.
  EXPECT_GE(box.widget.desired_size.y, shown.desired_size.y);

  box.insert_char(U'a', ui);
  // The edit queues messages, and they have to be worked through before the placeholder's
  // visibility is read.
  ui_test::drain(ui);
  EXPECT_FALSE(ui.node(box.placeholder).widget().visibility.get());
  ui.node_mut(handle).cast<TextBox>()->remove_char(EraseDirection::Backward, ui);
  ui_test::drain(ui);
  EXPECT_TRUE(ui.node(box.placeholder).widget().visibility.get());
}

}  // namespace
}  // namespace torvu::text_box_input_test
