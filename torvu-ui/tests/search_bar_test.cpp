/*
 * Builds a search bar in a real user interface, drives it with typed text, clicks and requests,
 * and checks the messages and widget state that result. A fixture owns the interface and the bar,
 * and finds the inner text field and clear button through the handles the bar stores. Input is
 * queued first and takes effect when the queue is drained, so each check comes after a drain. The
 * remaining tests cover the forwarding of focus and tab index, the two icons, and a round trip
 * through the visitor.
 */
#include "torvu-ui/search_bar.hpp"

#include <gtest/gtest.h>

#include "editors_test_support.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/decorator.hpp"
#include "torvu-ui/vector_image.hpp"

namespace torvu {
namespace {

// Messages left over from building are drained in the constructor, so whatever a test drains later
// was caused by its own steps. The layout pass before that gives the icons the actual sizes that
// one test compares.
struct SearchFixture {
  UserInterface ui{glm::vec2(400.0f, 300.0f)};
  Handle<UiNode> bar;

  explicit SearchFixture(WidgetBuilder builder = WidgetBuilder().with_width(200.0f).with_height(24.0f)) {
    bar = SearchBarBuilder(std::move(builder)).with_placeholder_text("Search...").build(BuildContext(ui));
    ui_test::link(ui, bar, ui.root_canvas);
    ui.update(ui.screen_size, 0.0f);
    ui_test::drain(ui);
  }
  const SearchBar& get() const { return *ui.try_get_of<SearchBar>(bar); }
  Handle<UiNode> field() const { return get().text_box.get(); }
  // Reads the text from the inner field, so it shows what the user would see, not what the bar
  // last reported.
  std::string shown() const { return editors_test::shown_text(ui, field()); }
};

TEST(SearchBar, EveryTextChangeOfTheFieldIsReportedOnce) {
  enum class Act { Type, Clear, Request };
  struct Step {
    Act act;
    const char* text = "";
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    const char* shown;
    std::vector<std::string> seen;  // the bar's messages, in order
  };
  // A "To" line is a request addressed to the bar and a "From" line is its report. Typing "a" and
  // then "b" yields "ab", so a text message to the field inserts and does not replace. Clearing an
  // empty field still logs the request, but no report follows because the text stays "".
  const Case cases[] = {
      {"typing", {{Act::Type, "a"}, {Act::Type, "b"}}, "ab", {"From Text(\"a\")", "From Text(\"ab\")"}},
      {"clear", {{Act::Type, "c"}, {Act::Clear}}, "", {"From Text(\"c\")", "To Text(\"\")", "From Text(\"\")"}},
      {"clear when empty", {{Act::Clear}}, "", {"To Text(\"\")"}},
      {"a request", {{Act::Request, "x"}}, "x", {"To Text(\"x\")", "From Text(\"x\")"}},
  };
  for (const Case& c : cases) {
    SearchFixture f;
    std::vector<std::string> seen;
    for (const Step& step : c.steps) {
      switch (step.act) {
        case Act::Type: f.ui.post(f.field(), WidgetMessage(WidgetMessage::Text{step.text})); break;
        case Act::Clear: f.ui.post(f.get().clear.get(), ButtonMessage(ButtonMessage::Click{})); break;
        case Act::Request: f.ui.send(f.bar, SearchBarMessage(SearchBarMessage::Text{step.text})); break;
      }
      // Draining after each step keeps the messages of one step ahead of those of the next and
      // lets the field settle before more input arrives.
      for (std::string& line : controls_test::drain_of<SearchBarMessage>(f.ui)) seen.push_back(std::move(line));
    }
    EXPECT_EQ(seen, c.seen) << c.name;
    EXPECT_EQ(f.shown(), c.shown) << c.name;
  }
}

TEST(SearchBar, FocusAndTabIndexGoToTheField) {
  SearchFixture f(WidgetBuilder().with_tab_index(3));
  // The index 3 is given to the bar's own widget builder but must end up on the field alone; if
  // the bar kept it too, tabbing would have two stops for one control.
  EXPECT_EQ(f.get().widget.tab_index.get(), std::nullopt);
  EXPECT_EQ(f.ui.node(f.field()).widget().tab_index.get(), std::optional<usize>(3));
  f.ui.send(f.bar, WidgetMessage(WidgetMessage::Focus{}));
  ui_test::drain(f.ui);
  EXPECT_EQ(f.ui.keyboard_focus_node, f.field());

  const Button& clear = *f.ui.try_get_of<Button>(f.get().clear.get());
  const Decorator& body = *f.ui.try_get_of<Decorator>(clear.decorator.get());
  EXPECT_EQ(body.normal_brush.get().get(), Brush::solid(Color(0, 0, 0, 0)));
  EXPECT_EQ(body.border.corner_radius.get().get(), 4.0f);
}

TEST(SearchBar, MagnifierAndCrossAreVectorImages) {
  using P = Primitive;
  SearchFixture f;
  // The magnifier is reached by position: first child of the bar, then first child of that, then
  // first child again. Changing the nesting or the order of children breaks this path, whereas the
  // cross is found through the button's content handle.
  const Handle<UiNode> frame = f.ui.node(f.bar).children()[0];
  const Handle<UiNode> grid = f.ui.node(frame).children()[0];
  const Handle<UiNode> magnifier = f.ui.node(grid).children()[0];
  const Handle<UiNode> cross = f.ui.try_get_of<Button>(f.get().clear.get())->content.get();
  struct Case {
    const char* what;
    Handle<UiNode> icon;
    std::vector<Primitive> primitives;
    glm::vec2 size;
    const char* brush;
    Thickness margin;
  };
  const Case cases[] = {
      {"magnifier", magnifier, {P::WireCircle{{4.0f, 4.0f}, 4.0f, 1.5f, 16}, P::Line{{6.0f, 6.0f}, {11.0f, 11.0f}, 1.5f}},
       {12.0f, 12.0f}, "Global.Brush.Bright", Thickness{4.0f, 2.0f, 0.0f, 0.0f}},
      {"cross", cross, {P::Line{{0.0f, 0.0f}, {8.0f, 8.0f}, 2.0f}, P::Line{{8.0f, 0.0f}, {0.0f, 8.0f}, 2.0f}},
       {8.0f, 8.0f}, "Global.Brush.Brightest", Thickness::zero()},
  };
  for (const Case& c : cases) {
    const VectorImage* image = f.ui.try_get_of<VectorImage>(c.icon);
    ASSERT_NE(image, nullptr) << c.what;
    EXPECT_EQ(image->primitives.get(), c.primitives) << c.what;
    EXPECT_EQ(glm::vec2(image->widget.width.get(), image->widget.height.get()), c.size) << c.what;
    EXPECT_EQ(image->widget.foreground.get().name.as_str(), c.brush) << c.what;
    EXPECT_EQ(image->widget.margin.get(), c.margin) << c.what;
    // Laid out at its own size inside the bar.
    EXPECT_EQ(image->widget.actual_local_size, c.size) << c.what;
  }
  // The circle of radius 4 about (4, 4) reaches x = 0 and y = 0, so part of its 1.5 wide stroke
  // can fall outside the 12 by 12 bounds and would be cut if clipping were on.
  EXPECT_EQ(f.ui.node(magnifier).widget().clip_to_bounds.get(), false);
}

TEST(SearchBar, SavedBarsReadBackInTheirKeyOrder) {
  SearchFixture f;
  // Visiting is done on a mutable copy, because the fixture hands out a const reference.
  SearchBar source = f.get();
  const std::string saved = editors_test::saved_ascii(source, "Bar");
  EXPECT_TRUE(editors_test::keys_in_order(saved, {"Widget", "TextBox", "Clear"})) << saved;
  Visitor writer;
  ASSERT_TRUE(source.visit("Bar", writer).has_value());
  Visitor reader = ui_test::reader_of(writer, false);
  SearchBar read;
  ASSERT_TRUE(read.visit("Bar", reader).has_value());
  EXPECT_EQ(read.text_box.get(), source.text_box.get());
  EXPECT_EQ(read.clear.get(), source.clear.get());
}

}  // namespace
}  // namespace torvu
