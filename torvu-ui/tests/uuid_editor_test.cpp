/*
 * Drives a UUID editor through its messages and compares the stored value, the text shown and the
 * transcript of value messages. The fixture builds the editor under the root canvas and drains the
 * start-up messages, so each test sees just its own. `send` makes a request to a widget and `post`
 * a report from one, and the editor treats the two differently: it obeys value requests to itself
 * and click reports from its button. The remaining tests cover the button's look and a save and
 * read round trip.
 */
#include "torvu-ui/uuid_editor.hpp"

#include <gtest/gtest.h>

#include "editors_test_support.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/image.hpp"

namespace torvu {
namespace {

struct UuidFixture {
  UserInterface ui{glm::vec2(400.0f, 300.0f)};
  Handle<UiNode> editor;

  explicit UuidFixture(Uuid value = Uuid::nil()) {
    editor = UuidEditorBuilder(WidgetBuilder()).with_value(value).build(BuildContext(ui));
    ui_test::link(ui, editor, ui.root_canvas);
    ui_test::drain(ui);
  }
  const UuidEditor& get() const { return *ui.try_get_of<UuidEditor>(editor); }
  std::string shown() const { return editors_test::shown_text(ui, get().text); }
};

constexpr Uuid kFirst = uuid_literal("0f8fad5b-d9cb-469f-a165-70867728950e");
constexpr Uuid kSecond = uuid_literal("7c9e6679-7425-40de-944b-e07fc1f90ae7");

TEST(UuidEditor, ValueRequestsApplyOnlyWhenAddressedAndChanging) {
  EXPECT_EQ(UuidFixture().shown(), "00000000-0000-0000-0000-000000000000");
  enum class Send { ToEditor, FromEditor, ToText };
  struct Case {
    const char* name;
    Send how;
    Uuid value;
    Uuid stored;
    std::vector<std::string> seen;
  };
  const std::string second = "Value(" + kSecond.to_string() + ")";
  const Case cases[] = {
      {"a new value", Send::ToEditor, kSecond, kSecond, {"To " + second, "From " + second}},
      {"the current value", Send::ToEditor, kFirst, kFirst, {"To Value(" + kFirst.to_string() + ")"}},
      {"a report", Send::FromEditor, kSecond, kFirst, {"From " + second}},
      {"another destination", Send::ToText, kSecond, kFirst, {"To " + second}},
  };
  // A report follows only a change: when kFirst is sent to an editor that holds kFirst, the
  // transcript ends with the request. The last two cases leave kFirst stored, since a report is
  // not a request and the text child is not the editor.
  for (const Case& c : cases) {
    UuidFixture f(kFirst);
    const UuidEditorMessage m(UuidEditorMessage::Value{c.value});
    switch (c.how) {
      case Send::ToEditor: f.ui.send(f.editor, m); break;
      case Send::FromEditor: f.ui.post(f.editor, m); break;
      case Send::ToText: f.ui.send(f.get().text, m); break;
    }
    EXPECT_EQ(controls_test::drain_of<UuidEditorMessage>(f.ui), c.seen) << c.name;
    EXPECT_EQ(f.get().value, c.stored) << c.name;
    EXPECT_EQ(f.shown(), c.stored.to_string()) << c.name;
  }
}

TEST(UuidEditor, TheButtonMakesOneNewVersionFourValue) {
  UuidFixture f;
  f.ui.post(f.get().generate, ButtonMessage(ButtonMessage::Click{}));
  const std::vector<std::string> seen = controls_test::drain_of<UuidEditorMessage>(f.ui);
  ASSERT_EQ(seen.size(), 2u);
  // The value is random, so it is read back from the editor, and the report and the text are held
  // against it.
  const Uuid made = f.get().value;
  EXPECT_EQ(seen[1], "From Value(" + made.to_string() + ")");
  const std::string text = f.shown();
  EXPECT_EQ(text, made.to_string());
  ASSERT_EQ(text.size(), 36u);
  // Groups of 8 and 4 digits with their hyphens put the third group at 8+1+4+1 = 14 and the fourth
  // at 14+4+1 = 19. The variant's top bits are 10, which leaves 8, 9, a or b for that digit.
  EXPECT_EQ(text[14], '4');                               // version nibble
  EXPECT_NE(std::string_view("89ab").find(text[19]), std::string_view::npos);  // RFC 4122 variant
  // A click request sent to the button is not the button's report.
  f.ui.send(f.get().generate, ButtonMessage(ButtonMessage::Click{}));
  EXPECT_EQ(controls_test::drain_of<UuidEditorMessage>(f.ui).size(), 0u);
  EXPECT_EQ(f.get().value, made);
}

TEST(UuidEditor, TheButtonShowsTheShuffleIconAndExplainsItself) {
  UuidFixture f;
  const Button& button = *f.ui.try_get_of<Button>(f.get().generate);
  EXPECT_EQ(std::pair(button.widget.width.get(), button.widget.height.get()), std::pair(20.0f, 20.0f));
  EXPECT_EQ(std::pair(button.widget.row.get(), button.widget.column.get()), std::pair(usize(0), usize(1)));
  EXPECT_EQ(button.widget.margin.get(), Thickness::uniform(1.0f));
  const Image* icon = f.ui.try_get_of<Image>(button.content.get());
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->texture.get(), *SHUFFLE);
  EXPECT_EQ(std::pair(icon->widget.width.get(), icon->widget.height.get()), std::pair(14.0f, 14.0f));
  EXPECT_EQ(icon->widget.background.get().name.as_str(), "Global.Brush.Brightest");
  ASSERT_TRUE(button.widget.tooltip.has_value());
  // The tooltip's handle names a container; the text is its first child.
  EXPECT_EQ(editors_test::shown_text(f.ui, f.ui.node(button.widget.tooltip->handle()).children()[0]), "New Random UUID");
}

TEST(UuidEditor, SavedEditorsReadBackInTheirKeyOrder) {
  UuidFixture f(kSecond);
  // A copy, because get() returns a const reference and visiting needs a mutable object even when
  // it writes.
  UuidEditor source = f.get();
  const std::string saved = editors_test::saved_ascii(source, "Editor");
  EXPECT_TRUE(editors_test::keys_in_order(saved, {"Widget", "Value", "Text", "Generate"})) << saved;
  Visitor writer;
  ASSERT_TRUE(source.visit("Editor", writer).has_value());
  Visitor reader = ui_test::reader_of(writer, false);
  UuidEditor read;
  ASSERT_TRUE(read.visit("Editor", reader).has_value());
  EXPECT_EQ(read.value, kSecond);
  // The editor read back belongs to no interface, so the child handles are compared, not the text
  // shown.
  EXPECT_EQ(read.text, source.text);
  EXPECT_EQ(read.generate, source.generate);
}

}  // namespace
}  // namespace torvu
