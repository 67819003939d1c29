/*
 * Calls the editing methods of the text box directly, without routed keys or mouse input, and
 * checks the text, caret, selection, scrolled view and reports that result. A `Box` builds one
 * laid-out text box in its own user interface and drains the queue, so that `reports` later
 * returns only what the test's edits have posted. Edits take that same interface, because their
 * reports go into its queue. The later tests treat the box as data: it is saved and read back, its
 * fields are listed through reflection, and a copy inherits values from its source.
 */
#include "torvu-ui/text_box.hpp"

#include <gtest/gtest.h>

#include "torvu-core/variable/inherit_properties.hpp"
#include "torvu-resource/untyped_resource.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/user_interface.hpp"
#include "ui_test_support.hpp"

namespace torvu {
namespace {

// The default mode is `Immediate`, so each edit that succeeds leaves a report without any focus or
// Enter. The size of 300 by 100 matters to the scrolling test, which calculates with the width.
struct Box {
  UserInterface ui{glm::vec2(400.0f, 200.0f)};
  Handle<UiNode> handle;

  explicit Box(std::string_view text, TextCommitMode mode = TextCommitMode::Immediate, bool multiline = false) {
    handle = TextBoxBuilder(WidgetBuilder().with_width(300.0f).with_height(100.0f))
                 .with_text(text)
                 .with_text_commit_mode(mode)
                 .with_multiline(multiline)
                 .build(BuildContext(ui));
    ui.update(ui.screen_size, 0.0f);
    ui_test::drain(ui);
  }
  TextBox& box() { return *ui.node_mut(handle).cast<TextBox>(); }
  // The reports posted since the last call.
  std::vector<std::string> reports() {
    std::vector<std::string> out;
    while (auto m = ui.poll_message()) {
      if (const TextMessage* t = m->data<TextMessage>(); t && m->direction() == MessageDirection::FromWidget) {
        out.push_back(t->as<TextMessage::Text>()->text);
      }
    }
    return out;
  }
};

Position pos(usize line, usize offset) { return Position{line, offset}; }

// A scripted edit: keys as letters ('<' Backspace, '>' Delete, 'L'/'R' caret left/right, '\n'
// Enter in a multi-line box), then the expected text and caret.
TEST(TextBox, ScriptedEditsGiveTheExpectedTextAndCaret) {
  struct Case {
    const char* text;
    Position caret;
    const char* keys;
    const char* expected;
    Position expected_caret;
  };
  // Traced, "RRxL<" on "abc" moves the caret to 2, inserts "x" for "abxc" with the caret at 3,
  // steps back to 2 and erases the "b", which leaves "axc" and the caret at 1. The keys of a case
  // run in one box, so each key starts from the result of the one before.
  const Case cases[] = {
      {"ab\ncd", pos(0, 2), "x", "abx\ncd", pos(0, 3)},  // typing at the end of a non-last line stays there
      {"ab\ncd", pos(0, 2), "<", "a\ncd", pos(0, 1)},
      {"ab\ncd", pos(0, 2), "\n", "ab\n\ncd", pos(1, 0)},
      {"ab\ncd", pos(1, 0), "<", "abcd", pos(0, 2)},
      {"ab", pos(0, 0), "<", "ab", pos(0, 0)},  // Backspace at the start changes nothing
      {"ab", pos(0, 2), ">", "ab", pos(0, 2)},  // Delete at the end neither
      {"ab", pos(0, 1), ">", "a", pos(0, 1)},
      {"abc", pos(0, 0), "RRxL<", "axc", pos(0, 1)},
      {"ab\ncd", pos(0, 1), "R", "ab\ncd", pos(1, 0)},  // never on the end of a line with a following line
      {"ab\ncd", pos(1, 0), "L", "ab\ncd", pos(0, 1)},
  };
  for (const Case& c : cases) {
    Box b(c.text, TextCommitMode::Immediate, true);
    // Setting the caret can place it at the end of a line that has a following line, as (0, 2) in
    // "ab\ncd". Moving right from (0, 1) skips that place and goes to (1, 0).
    b.box().set_caret_position(c.caret);
    for (const char* k = c.keys; *k != 0; ++k) {
      switch (*k) {
        case '<': b.box().remove_char(EraseDirection::Backward, b.ui); break;
        case '>': b.box().remove_char(EraseDirection::Forward, b.ui); break;
        case 'L': b.box().move_caret_x(-1, false); break;
        case 'R': b.box().move_caret_x(1, false); break;
        // Enter takes this path too: as the box is multi-line, inserting '\n' splits the line at
        // the caret.
        default: b.box().insert_char(static_cast<char32_t>(*k), b.ui);
      }
    }
    EXPECT_EQ(b.box().text(), c.expected) << c.text << " keys " << c.keys;
    EXPECT_EQ(b.box().caret_position.get(), c.expected_caret) << c.text << " keys " << c.keys;
  }
}

TEST(TextBox, WordNavigationAndSelection) {
  Box b("one two");
  TextBox& box = b.box();
  // Moving forward lands on the start of the next word, or on the end of the text if there is
  // none: 0 goes to 4, and 4 goes to 7. Moving back from 7 stops at 3, behind the previous word,
  // and from 3 at the start.
  EXPECT_EQ(box.find_next_word(pos(0, 0)), pos(0, 4));
  EXPECT_EQ(box.find_next_word(pos(0, 4)), pos(0, 7));
  EXPECT_EQ(box.find_prev_word(pos(0, 7)), pos(0, 3));
  EXPECT_EQ(box.find_prev_word(pos(0, 3)), pos(0, 0));
  EXPECT_EQ(box.find_next_word(pos(5, 0)), box.end_position());

  Box empty("");
  EXPECT_EQ(empty.box().find_next_word(pos(0, 0)), pos(0, 0));
  EXPECT_EQ(empty.box().find_prev_word(pos(0, 0)), pos(0, 0));
  EXPECT_EQ(empty.box().end_position(), pos(0, 0));

  Box dotted("a.b");
  // A skip character separates words as a space does, so from "a" the next word is the "b" at
  // offset 2.
  dotted.box().skip_chars.replace_and_mark({U'.'});
  EXPECT_EQ(dotted.box().find_next_word(pos(0, 0)), pos(0, 2));
  dotted.box().select_word(pos(0, 0));  // word selection ignores the skip characters
  EXPECT_EQ(dotted.box().selection_range.get(), (SelectionRange{pos(0, 0), pos(0, 3)}));

  Box spaced(" b");
  spaced.box().select_word(pos(0, 1));
  EXPECT_EQ(spaced.box().selection_range.get(), (SelectionRange{pos(0, 1), pos(0, 2)}));
  // On a space the selection covers the space itself, from 0 to 1, and does not jump to the word
  // beside it.
  spaced.box().select_word(pos(0, 0));
  EXPECT_EQ(spaced.box().selection_range.get(), (SelectionRange{pos(0, 0), pos(0, 1)}));
  spaced.box().select_word(pos(0, 9));  // past the end: the line's last character
  EXPECT_EQ(spaced.box().selection_range.get(), (SelectionRange{pos(0, 1), pos(0, 2)}));

  // Extending a selection whose moving end is not at the caret.
  Box words("one two three");
  TextBox& w = words.box();
  w.select_word(pos(0, 5));  // "two", caret still at (0, 0)
  // "two" covers 4 to 7 and the target 6 lies inside it, so the selection stays unchanged although
  // the caret moves.
  w.move_caret(pos(0, 6), true);
  EXPECT_EQ(w.selection_range.get(), (SelectionRange{pos(0, 4), pos(0, 7)}));
  // Setting the caret leaves the selection alone, so the caret is now away from both ends. The
  // move to 10 goes past the selection, which keeps its beginning at 4 and takes 10 as its new
  // end.
  w.set_caret_position(pos(0, 1));
  w.move_caret(pos(0, 10), true);
  EXPECT_EQ(w.selection_range.get(), (SelectionRange{pos(0, 4), pos(0, 10)}));
  w.move_caret(pos(0, 12), true);  // now the caret is the moving end
  EXPECT_EQ(w.selection_range.get(), (SelectionRange{pos(0, 4), pos(0, 12)}));
  // The typed character replaces offsets 4 to 11, "two thre", so "one " and the last "e" remain
  // around the "X".
  w.insert_char(U'X', words.ui);
  EXPECT_EQ(w.text(), "one Xe");
  EXPECT_FALSE(w.selection_range.get().has_value());
}

TEST(TextBox, VerticalMovesKeepTheColumn) {
  Box b("abcdefghijkl\nabcd\nabcdefghijkl", TextCommitMode::Immediate, true);
  TextBox& box = b.box();
  box.set_caret_position(pos(0, 10));
  box.move_caret_y(1, false);
  EXPECT_EQ(box.caret_position.get(), pos(1, 4));
  box.move_caret_y(1, false);
  // The column is taken from the present caret and not remembered from the first line: 10 was cut
  // to 4 on the short line, and the long line after it keeps 4.
  EXPECT_EQ(box.caret_position.get(), pos(2, 4));
  box.move_caret_y(-9, false);
  EXPECT_EQ(box.caret_position.get(), pos(0, 4));
}

TEST(TextBox, PasteNormalisesFiltersAndReportsOnce) {
  Box single("");
  single.box().insert_str("a\r\nb\tc", single.ui);
  // The pair "\r\n" counts as one line break, which a single-line box turns into one space. The
  // tab is dropped in both kinds of box.
  EXPECT_EQ(single.box().text(), "a bc");
  Box multi("", TextCommitMode::Immediate, true);
  multi.box().insert_str("a\r\nb\tc", multi.ui);
  EXPECT_EQ(multi.box().text(), "a\nbc");
  // A paste posts one report for the whole inserted text, while typing posts one per character.
  EXPECT_EQ(multi.reports(), std::vector<std::string>{"a\nbc"});
  EXPECT_EQ(multi.box().caret_position.get(), pos(1, 2));

  Box digits("");
  auto filter = std::make_shared<CharFilter>();
  filter->accepts = [](char32_t c) { return c >= U'0' && c <= U'9'; };
  digits.box().filter = filter;
  digits.box().insert_str("12ab3", digits.ui);
  EXPECT_EQ(digits.box().text(), "123");

  // Immediate mode reports every edit once; a refused erase reports nothing.
  Box typed("");
  typed.box().insert_char(U'a', typed.ui);
  typed.box().remove_char(EraseDirection::Backward, typed.ui);
  typed.box().remove_char(EraseDirection::Backward, typed.ui);
  // The first erase empties the text and reports the empty string. The second finds nothing to
  // erase and posts nothing.
  EXPECT_EQ(typed.reports(), (std::vector<std::string>{"a", ""}));

  Box changed("x", TextCommitMode::Changed);
  // Stands in for gaining focus, which would record the text to compare with.
  changed.box().committed_text = U"x";
  changed.box().commit_if_changed(changed.ui);
  changed.box().insert_char(U'y', changed.ui);
  changed.box().commit_if_changed(changed.ui);
  // The commit before this one recorded "yx", so this call finds no difference. The "y" comes
  // first because the caret is still at the start of the text.
  changed.box().commit_if_changed(changed.ui);
  EXPECT_EQ(changed.reports(), std::vector<std::string>{"yx"});
}

TEST(TextBox, TheViewScrollsToTheCaretAndPointsMapToPositions) {
  Box b(std::string(80, 'm'));
  TextBox& box = b.box();
  // Setting the caret also scrolls the view, so no update is needed before the view position is
  // checked.
  box.set_caret_position(box.end_position());
  const f32 caret_x = box.formatted_text.position_to_local(box.caret_position.get()).x;
  const f32 margin = box.formatted_text.get_font().data_ref()->ascender(14.0f);
  // The view moves just far enough to keep the caret one margin away from the right edge of the
  // 300 pixel wide box. The caret's x is measured within the text, before scrolling.
  EXPECT_FLOAT_EQ(box.view_position.get().x, caret_x - 300.0f + margin);
  box.set_caret_position(pos(0, 0));
  EXPECT_EQ(box.view_position.get().x, 0.0f);  // never negative

  Box hello("hello");
  TextBox& h = hello.box();
  const glm::vec2 origin = h.widget.screen_position();
  const f32 he = *h.formatted_text.get_char_width(0) + *h.formatted_text.get_char_width(1);
  const f32 x0 = h.formatted_text.lines[0].x_offset;
  // The point lies 0.4 pixels behind the boundary after "he", which gives offset 2. Points left of
  // the text or beyond its end are held to the line's limits, 0 and 5.
  EXPECT_EQ(h.screen_pos_to_text_pos(origin + glm::vec2(x0 + he + 0.4f, 5.0f)), pos(0, 2));
  EXPECT_EQ(h.screen_pos_to_text_pos(origin + glm::vec2(-50.0f, 5.0f)), pos(0, 0));
  EXPECT_EQ(h.screen_pos_to_text_pos(origin + glm::vec2(900.0f, 5.0f)), pos(0, 5));
}

TEST(TextBox, SavedFormReadsBackAndRefusesUnknownCommitModes) {
  Box b("ab\ncd", TextCommitMode::Changed, true);
  TextBox& box = b.box();
  box.set_caret_position(pos(1, 1));
  box.editable.replace_and_mark(false);
  // The beginning lies after the end on purpose: a saved selection must keep its direction and not
  // be put in order.
  box.selection_range.replace_and_mark(SelectionRange{pos(1, 2), pos(0, 1)});
  box.caret_brush.replace_and_mark(Brush::solid(Color(1, 2, 3, 255)));
  box.selection_brush.replace_and_mark(Brush::solid(Color(4, 5, 6, 255)));
  box.view_position.replace_and_mark(glm::vec2(7.0f, 8.0f));
  box.skip_chars.replace_and_mark({U'.', U'\u00e9'});
  // No such node has to exist, as just the index and generation of the handle are saved and
  // compared.
  box.placeholder = Handle<UiNode>(3, 1);
  box.corner_radius.replace_and_mark(9.0f);
  box.blink_interval.replace_and_mark(0.25f);
  box.has_focus = true;
  for (const bool binary : {false, true}) {
    Visitor writer;
    ASSERT_TRUE(box.visit("TextBox", writer).has_value());
    const std::string saved = writer.save_ascii_to_string();
    // The widget's keys sit in the text box's own region, before the text box's.
    EXPECT_LT(std::min(saved.find("Name<"), saved.find("Name[")), saved.find("CaretPosition["));
    EXPECT_EQ(saved.find("Widget["), std::string::npos);
    Visitor reader = ui_test::reader_of(writer, binary);
    TextBox read;
    ASSERT_TRUE(read.visit("TextBox", reader).has_value()) << binary;
    EXPECT_EQ(read.widget.width.get(), 300.0f);
    EXPECT_EQ(read.formatted_text.text.get(), U"ab\ncd");
    EXPECT_EQ(read.caret_position.get(), pos(1, 1));
    EXPECT_EQ(read.commit_mode.get(), TextCommitMode::Changed);
    EXPECT_TRUE(read.multiline.get());
    EXPECT_FALSE(read.editable.get());
    EXPECT_EQ(read.selection_range.get(), box.selection_range.get());
    EXPECT_EQ(read.caret_brush.get(), box.caret_brush.get());
    EXPECT_EQ(read.selection_brush.get(), box.selection_brush.get());
    EXPECT_EQ(read.view_position.get(), box.view_position.get());
    EXPECT_EQ(read.skip_chars.get(), box.skip_chars.get());
    EXPECT_EQ(read.placeholder, box.placeholder);
    EXPECT_EQ(read.corner_radius.get(), 9.0f);
    EXPECT_EQ(read.blink_interval.get(), 0.25f);
    EXPECT_TRUE(read.has_focus);
  }
  // The text box's own keys after its formatted text, in their saved form.
  {
    Visitor writer;
    ASSERT_TRUE(box.visit("TextBox", writer).has_value());
    const std::string saved = writer.save_ascii_to_string();
    const usize from = saved.find("SelectionRange[");
    ASSERT_NE(from, std::string::npos);
    // Fixes the order, types and layout of these keys exactly, so a saved field that is added,
    // renamed or moved changes this text. Skip characters are saved as code points, 46 for '.' and
    // 233 for U+00E9, and the commit mode as its number, 3 for `Changed`.
    EXPECT_EQ(saved.substr(from),
              "SelectionRange[Flags<u8:1>]\n"
              "\t\t{\n"
              "\t\t\tValue[IsSome<u8:1>]\n"
              "\t\t\t{\n"
              "\t\t\t\tData[]\n"
              "\t\t\t\t{\n"
              "\t\t\t\t\tBegin[Line<u64:1>Offset<u64:2>]{}\n"
              "\t\t\t\t\tEnd[Line<u64:0>Offset<u64:1>]{}\n"
              "\t\t\t\t}\n"
              "\t\t\t}\n"
              "\t\t}\n"
              "\t\tCaretBrush[Flags<u8:1>]\n"
              "\t\t{\n"
              "\t\t\tValue[Id<u32:0>]\n"
              "\t\t\t{\n"
              "\t\t\t\t0[R<u8:1>G<u8:2>B<u8:3>A<u8:255>]{}\n"
              "\t\t\t}\n"
              "\t\t}\n"
              "\t\tSelectionBrush[Flags<u8:1>]\n"
              "\t\t{\n"
              "\t\t\tValue[Id<u32:0>]\n"
              "\t\t\t{\n"
              "\t\t\t\t0[R<u8:4>G<u8:5>B<u8:6>A<u8:255>]{}\n"
              "\t\t\t}\n"
              "\t\t}\n"
              "\t\tCommitMode[Flags<u8:1>]\n"
              "\t\t{\n"
              "\t\t\tValue[Id<u32:3>]{}\n"
              "\t\t}\n"
              "\t\tMultiline[Value<bool:true>Flags<u8:1>]{}\n"
              "\t\tEditable[Value<bool:false>Flags<u8:1>]{}\n"
              "\t\tViewPosition[Value<vec2f32:7; 8>Flags<u8:1>]{}\n"
              "\t\tSkipChars[Flags<u8:1>]\n"
              "\t\t{\n"
              "\t\t\tValue[Length<u32:2>Item0<u32:46>Item1<u32:233>]{}\n"
              "\t\t}\n"
              "\t\tPlaceholder[Index<u32:3>Generation<u32:1>]{}\n"
              "\t\tCornerRadius[Value<f32:9>Flags<u8:1>]{}\n"
              "\t}\n"
              "}\n");
  }

  // No commit mode has the number 7. Writing it still succeeds, because the number is checked when
  // it is read, and that read must fail with an error that names the type and the value.
  box.commit_mode.replace_and_mark(static_cast<TextCommitMode>(7));
  Visitor bad_writer;
  ASSERT_TRUE(box.visit("TextBox", bad_writer).has_value());
  Visitor bad_reader = ui_test::reader_of(bad_writer, false);
  TextBox refused;
  const VisitResult result = refused.visit("TextBox", bad_reader);
  ASSERT_FALSE(result.has_value());
  EXPECT_NE(result.error().to_string().find("Unknown ID for type `TextCommitMode`: `7`"), std::string::npos);
}

TEST(TextBox, ReflectsItsFieldsAndAnInstanceFollowsItsPrefabFieldByField) {
  Box prefab("prefab");
  std::vector<std::string> names;
  ReflectRef::of(prefab.box()).fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields) names.push_back(std::string(f.descriptor->display_name));
  });
  const std::vector<std::string> expected = {
      "Widget", "Caret Position", "Caret Visible", "Blink Timer", "Blink Interval", "Formatted Text",
      "Selection Range", "Selecting", "Before Click Position", "Has Focus", "Caret Brush", "Selection Brush",
      "Commit Mode", "Multiline", "Editable", "View Position", "Skip Chars", "Placeholder", "Corner Radius"};
  // The order of the names is compared as well, so a field that is moved or newly reflected needs
  // its place in this list.
  EXPECT_EQ(names, expected);

  constexpr TypeId ignored[] = {TypeId::of<UntypedResource>()};
  TextBox instance = prefab.box();
  // The copy also takes over the marks set while the source was built. They are cleared first, so
  // that only values changed afterwards count as the instance's own and the others can follow the
  // source.
  mark_inheritable_properties_non_modified(ReflectMut::of(instance), ignored);
  instance.caret_brush.replace_and_mark(Brush::solid(Color(9, 9, 9, 255)));
  instance.formatted_text.set_text("mine");
  TextBox& source = prefab.box();
  source.caret_brush.replace_and_mark(Brush::solid(Color(1, 1, 1, 255)));
  source.commit_mode.replace_and_mark(TextCommitMode::LostFocus);
  source.corner_radius.replace_and_mark(7.0f);
  // Wrap and text both lie inside the formatted text. The instance has changed only the text, so
  // it must keep "mine" and still take over the new wrap mode, which shows that inheritance goes
  // down to the inner fields.
  source.formatted_text.wrap.replace_and_mark(WrapMode::Letter);
  ASSERT_TRUE(try_inherit_properties(ReflectMut::of(instance), ReflectRef::of(source), ignored).has_value());
  EXPECT_EQ(instance.caret_brush.get(), Brush::solid(Color(9, 9, 9, 255)));
  EXPECT_EQ(instance.text(), "mine");
  EXPECT_EQ(instance.commit_mode.get(), TextCommitMode::LostFocus);
  EXPECT_EQ(instance.corner_radius.get(), 7.0f);
  EXPECT_EQ(instance.formatted_text.wrap.get(), WrapMode::Letter);
}

TEST(TextBox, TextEqualsComparesCharacterByCharacter) {
  // The second argument is UTF-8, where U+00E9 takes the two bytes C3 A9. Two characters therefore
  // equal three bytes, and comparing lengths directly would give the wrong answer.
  EXPECT_TRUE(text_equals(U"x\u00e9", "x\xC3\xA9"));
  EXPECT_FALSE(text_equals(U"x", "xy"));
  EXPECT_FALSE(text_equals(U"xy", "x"));
  // The byte FF cannot occur in valid UTF-8, so it must not match the "x".
  EXPECT_FALSE(text_equals(U"x", "\xFF"));
}

}  // namespace
}  // namespace torvu
