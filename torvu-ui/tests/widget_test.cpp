/*
 * Checks the base widget through its public surface: what the builder fills in, which layout
 * events the setters and routed messages queue, and what survives saving, loading and reflection.
 * Most tests wire a widget to a private channel, change it, then drain the channel and compare the
 * event kinds with an expected list, so the order of events is pinned as well as their presence.
 * The table-driven tests make a fresh widget per row, which keeps one row's events out of the
 * next. The saving tests write a widget out and read it into a default-made one, in one case after
 * damaging a key in the text.
 */
#include "torvu-ui/widget.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "torvu-core/visitor/visitor.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/widget_message.hpp"
#include "ui_test_support.hpp"

namespace torvu {
namespace {

using K = LayoutEventKind;
// An unset width is NaN, as the builder test shows. NaN compares unequal even to itself, so checks
// for it go through std::isnan.
constexpr f32 kWidgetNaN = std::numeric_limits<f32>::quiet_NaN();

// A detached widget wired to a channel of its own, so that its layout events can be read.
struct Wired {
  // Declared before the channel's receiver because members are initialised in declaration order
  // and the next initialiser writes into this widget.
  Widget widget = WidgetBuilder().build_with_style(default_style().resource);
  // Runs once per object as a default member initialiser: it keeps the receiving end here and
  // hands the sending end to the widget. The handle is made up and belongs to no user interface;
  // it only gives routed messages a destination to match.
  Receiver<LayoutEvent> events = [this] {
    auto [sender, receiver] = make_channel<LayoutEvent>();
    widget.layout_events_sender = sender;
    widget.handle = Handle<UiNode>(7, 1);
    // Names from a structured binding are not moved implicitly on return, so the move is spelled
    // out.
    return std::move(receiver);
  }();

  // Reading consumes the events, so a second call reports only what was queued since the first.
  // The loop stops as soon as the channel has nothing waiting.
  std::vector<K> drain() {
    std::vector<K> kinds;
    while (auto e = events.try_recv()) kinds.push_back(e->kind);
    return kinds;
  }
};

// A brush taken from the style keeps the key it came from next to the resolved value, which is
// what later lets a style change replace it. A brush passed in explicitly carries no key.
TEST(WidgetBuilder, DefaultsBindBrushesToTheStyleAndMarkEverythingModified) {
  const Widget w = WidgetBuilder().build_with_style(default_style().resource);
  EXPECT_EQ(w.background.get().name.as_str(), "Global.Brush.Primary");
  EXPECT_EQ(w.background.get().property, Brush::solid(Color{50, 50, 50, 255}));
  EXPECT_EQ(w.foreground.get().name.as_str(), "Global.Brush.Foreground");
  EXPECT_TRUE(std::isnan(w.width.get()));
  // The one-argument vector fills both axes, so neither width nor height has an upper limit by
  // default.
  EXPECT_EQ(w.max_size.get(), glm::vec2(std::numeric_limits<f32>::infinity()));
  EXPECT_TRUE(w.visibility.get() && w.enabled.get() && w.clip_to_bounds.get() && w.global_visibility);
  EXPECT_EQ(w.tooltip_time, 0.1f);
  // Width and margin were not set on this builder, yet they carry the modified flag: building
  // marks default values too. The comparison is for equality, so an additional flag would fail it.
  EXPECT_EQ(w.width.flags(), VariableFlags::MODIFIED);
  EXPECT_EQ(w.margin.flags(), VariableFlags::MODIFIED);
  // Each side is a separate builder, so the id is settled per builder and two widgets do not share
  // one.
  EXPECT_NE(WidgetBuilder().id, WidgetBuilder().id);

  const Brush red = Brush::solid(Color{255, 0, 0, 255});
  const Widget explicit_brush =
      WidgetBuilder().with_background(StyledProperty<Brush>(red)).build_with_style(default_style().resource);
  EXPECT_EQ(explicit_brush.background.get().property, red);
  EXPECT_TRUE(explicit_brush.background.get().name.as_str().empty());

  const Widget with_children =
      WidgetBuilder().with_children({Handle<UiNode>(1, 1), Handle<UiNode>::NONE, Handle<UiNode>(2, 1)})
          .build_with_style(default_style().resource);
  // Three handles go in and two come out: the empty handle in the middle is dropped instead of
  // being kept as a child.
  EXPECT_EQ(with_children.children.size(), 2u);
}

TEST(Widget, SettersQueueTheirEventsInOrder) {
  struct Case {
    const char* name;
    std::function<void(Widget&)> change;
    std::vector<K> expected;
  };
  // The notifying setters queue the layout triple in a fixed order, with a visibility event after
  // it where visibility may be affected. Passing an empty child list still queues all four. The
  // plain width setter writes the value silently, and removing a handle that is not a child queues
  // nothing.
  const std::vector<Case> cases{
      {"width", [](Widget& w) { w.set_width_notify(10.0f); }, {K::MeasureInvalidated, K::ArrangeInvalidated, K::TransformChanged}},
      {"visibility", [](Widget& w) { w.set_visibility_notify(false); },
       {K::MeasureInvalidated, K::ArrangeInvalidated, K::TransformChanged, K::VisibilityChanged}},
      {"children", [](Widget& w) { w.set_children({}); },
       {K::MeasureInvalidated, K::ArrangeInvalidated, K::TransformChanged, K::VisibilityChanged}},
      {"visual", [](Widget& w) { w.invalidate_visual(); }, {K::VisualInvalidated}},
      {"plain width", [](Widget& w) { w.set_width(10.0f); }, {}},
      {"remove missing child", [](Widget& w) { w.remove_child(Handle<UiNode>(99, 1)); }, {}},
  };
  for (const Case& c : cases) {
    Wired wired;
    // Both flags start as valid, so the change under test begins from a widget whose layout counts
    // as up to date.
    wired.widget.measure_valid = wired.widget.arrange_valid = true;
    c.change(wired.widget);
    EXPECT_EQ(wired.drain(), c.expected) << c.name;
  }
}

TEST(Widget, DetachedWidgetStillClearsItsFlagsAndClosedChannelsAreIgnored) {
  // No sender is attached at this point, so there is nowhere to queue events; the validity flags
  // have to be cleared independently of sending.
  Widget w = WidgetBuilder().build_with_style(default_style().resource);
  w.measure_valid = w.arrange_valid = true;
  w.set_width_notify(5.0f);
  EXPECT_FALSE(w.measure_valid || w.arrange_valid);
  {
    // Both ends are locals of this block. The widget keeps a sender of its own, while the receiver
    // is destroyed at the closing brace, which leaves the channel closed.
    auto [sender, receiver] = make_channel<LayoutEvent>();
    w.layout_events_sender = sender;
  }
  // The user interface is gone: a clone that outlived it must not stop the program.
  w.invalidate_visual();
  // No expectation follows these calls: getting to the end of the test without an exception or an
  // abort is the check.
  w.notify_z_index_changed();
  w.invalidate_layout();
}

TEST(Widget, PlainSizeSettersClampIntoTheLimits) {
  Widget w = WidgetBuilder().with_min_size({10.0f, 10.0f}).with_max_size({20.0f, 20.0f}).build_with_style(default_style().resource);
  // With limits of 10 and 20 on both axes, a width of 50 comes down to 20 and a height of 1 goes
  // up to 10.
  w.set_width(50.0f);
  w.set_height(1.0f);
  EXPECT_EQ(w.width.get(), 20.0f);
  EXPECT_EQ(w.height.get(), 10.0f);
  // Limits out of order: the maximum is raised to the minimum rather than asserting.
  w.min_size.get_mut() = {30.0f, 30.0f};
  // The minimum is now 30 and the maximum still 20, so the range becomes 30 to 30 and a request
  // for 50 gives 30. std::clamp has undefined behaviour for crossed bounds, so the setter has to
  // put them in order first.
  w.set_width(50.0f);
  EXPECT_EQ(w.width.get(), 30.0f);
}

TEST(Widget, ChildrenEditsAndQueries) {
  Widget w;
  // The flag chooses the front of the list over the back. The list goes from 1, to 1 2, to 3 1 2.
  w.add_child(Handle<UiNode>(1, 1), true);
  w.add_child(Handle<UiNode>(2, 1), false);
  w.add_child(Handle<UiNode>(3, 1), true);
  EXPECT_EQ(w.children, (std::vector<Handle<UiNode>>{{3, 1}, {1, 1}, {2, 1}}));
  // Removing from the middle keeps the order of the remaining children.
  w.remove_child(Handle<UiNode>(1, 1));
  EXPECT_EQ(w.children, (std::vector<Handle<UiNode>>{{3, 1}, {2, 1}}));

  // A zero matrix has no inverse. The conversion answers zero instead of letting infinities or NaN
  // reach hit testing.
  w.visual_transform = glm::mat3(0.0f);
  EXPECT_EQ(w.screen_to_local({5.0f, 6.0f}), glm::vec2(0.0f));
  w.visual_transform = glm::mat3(1.0f);
  // glm stores matrices by column, so [2][0] is the x translation. The transform doubles both axes
  // and then shifts x by 10.
  w.visual_transform[0][0] = 2.0f;
  w.visual_transform[1][1] = 2.0f;
  w.visual_transform[2][0] = 10.0f;
  w.actual_local_size = {10.0f, 20.0f};
  // Undoing the transform gives (30 - 10) / 2 = 10 and 40 / 2 = 20.
  EXPECT_EQ(w.screen_to_local({30.0f, 40.0f}), glm::vec2(10.0f, 20.0f));
  // The local size of 10 by 20 doubles to 20 by 40, and the corner lands on the translation (10,
  // 0).
  EXPECT_EQ(w.screen_bounds(), Rect<f32>(10.0f, 0.0f, 20.0f, 40.0f));
  // Here the local size is divided by the scale: 10 / 2 = 5 and 20 / 2 = 10. With the zero matrix
  // below, the result is zero instead of a division by zero.
  EXPECT_EQ(w.actual_initial_size(), glm::vec2(5.0f, 10.0f));
  w.visual_transform = glm::mat3(0.0f);
  EXPECT_EQ(w.actual_initial_size(), glm::vec2(0.0f));
}

TEST(Widget, UserDataIsSharedByClones) {
  Widget w = WidgetBuilder().with_user_data_value_opt(std::any(42)).build_with_style(default_style().resource);
  const Widget clone = w;
  EXPECT_EQ(clone.user_data_cloned<int>(), 42);
  // Asking for a type other than the stored one gives an empty result, with no conversion from int
  // to float.
  EXPECT_EQ(clone.user_data_cloned<float>(), std::nullopt);
  // Compares addresses, not values: the copy refers to the same stored object, so a change through
  // one is seen through the other.
  EXPECT_EQ(w.user_data.get(), clone.user_data.get());
}

// ---- Base reaction -----------------------------------------------------------------------------

struct ReactionCase {
  const char* name;
  WidgetMessage message;
  std::function<bool(const Widget&)> check;
  // The exact events, in order. An empty list means that the message must queue nothing.
  std::vector<K> events;
};

// Sends one message per row to a fresh widget and checks both the resulting field and the queued
// events. The rows named "same" repeat the current value and expect silence, apart from width: the
// current NaN and the requested NaN compare unequal, so the full layout triple is queued again.
TEST(Widget, BaseReactionTable) {
  UserInterface ui(glm::vec2(100.0f));
  const Brush blue = Brush::solid(Color{0, 0, 255, 255});
  using M = WidgetMessage;
  // Shared by the rows that change size or placement. The z index row has the same triple, but
  // with its own event in front.
  const std::vector<K> layout{K::MeasureInvalidated, K::ArrangeInvalidated, K::TransformChanged};
  const std::vector<ReactionCase> cases{
      {"background", M(M::Background{StyledProperty<Brush>(blue)}), [&](const Widget& w) { return w.background.get().property == blue; }, {K::VisualInvalidated}},
      {"foreground", M(M::Foreground{StyledProperty<Brush>(blue)}), [&](const Widget& w) { return w.foreground.get().property == blue; }, {K::VisualInvalidated}},
      {"name", M(M::Name{"abc"}), [](const Widget& w) { return w.name.as_str() == "abc"; }, {}},
      {"width", M(M::Width{12.0f}), [](const Widget& w) { return w.width.get() == 12.0f; }, layout},
      {"same width", M(M::Width{kWidgetNaN}), [](const Widget& w) { return std::isnan(w.width.get()); }, layout},
      {"height", M(M::Height{3.0f}), [](const Widget& w) { return w.height.get() == 3.0f; }, layout},
      {"valign", M(M::VerticalAlignment{VerticalAlignment::Top}), [](const Widget& w) { return w.vertical_alignment.get() == VerticalAlignment::Top; }, layout},
      {"same valign", M(M::VerticalAlignment{VerticalAlignment::Stretch}), [](const Widget&) { return true; }, {}},
      {"halign", M(M::HorizontalAlignment{HorizontalAlignment::Right}), [](const Widget& w) { return w.horizontal_alignment.get() == HorizontalAlignment::Right; }, layout},
      {"max size", M(M::MaxSize{{5.0f, 6.0f}}), [](const Widget& w) { return w.max_size.get() == glm::vec2(5.0f, 6.0f); }, layout},
      {"min size", M(M::MinSize{{1.0f, 2.0f}}), [](const Widget& w) { return w.min_size.get() == glm::vec2(1.0f, 2.0f); }, layout},
      {"same min size", M(M::MinSize{{0.0f, 0.0f}}), [](const Widget&) { return true; }, {}},
      {"row", M(M::Row{2}), [](const Widget& w) { return w.row.get() == 2; }, layout},
      {"column", M(M::Column{3}), [](const Widget& w) { return w.column.get() == 3; }, layout},
      {"margin", M(M::Margin{Thickness::uniform(2.0f)}), [](const Widget& w) { return w.margin.get() == Thickness::uniform(2.0f); }, layout},
      {"hit test", M(M::HitTestVisibility{false}), [](const Widget& w) { return !w.hit_test_visibility.get(); }, {}},
      {"visibility", M(M::Visibility{false}), [](const Widget& w) { return !w.visibility.get(); },
       {K::MeasureInvalidated, K::ArrangeInvalidated, K::TransformChanged, K::VisibilityChanged}},
      {"same visibility", M(M::Visibility{true}), [](const Widget&) { return true; }, {}},
      {"z index", M(M::ZIndex{4}), [](const Widget& w) { return w.z_index.get() == 4; },
       {K::ZIndexChanged, K::MeasureInvalidated, K::ArrangeInvalidated, K::TransformChanged}},
      {"desired position", M(M::DesiredPosition{{3.0f, 4.0f}}), [](const Widget& w) { return w.desired_local_position.get() == glm::vec2(3.0f, 4.0f); }, layout},
      {"enabled", M(M::Enabled{false}), [](const Widget& w) { return !w.enabled.get(); }, layout},
      {"cursor", M(M::Cursor{CursorIcon::Text}), [](const Widget& w) { return w.cursor.get() == CursorIcon::Text; }, {}},
      {"opacity", M(M::Opacity{0.5f}), [](const Widget& w) { return w.opacity.get() == 0.5f; }, {K::VisualInvalidated}},
      {"render transform", M(M::RenderTransform{glm::mat3(2.0f)}), [](const Widget& w) { return w.render_transform == glm::mat3(2.0f); }, {K::TransformChanged}},
      {"sort one child", M(M::SortChildren{SortingPredicate::make([](auto, auto, const UserInterface&) { return Ordering::Less; })}),
       [](const Widget&) { return true; }, layout},
      {"style", M(M::Style{light_style().resource}), [](const Widget& w) {
         // The widget was built with the default style, so its brush still names a style key; the
         // new style resolves that key again and the grey goes from 50 to 170.
         return w.background.get().property == Brush::solid(Color{170, 170, 170, 255}) && w.style == light_style().resource;
       }, {K::VisualInvalidated}},
      {"no base reaction", M(M::Center{}), [](const Widget&) { return true; }, {}},
  };
  for (const ReactionCase& c : cases) {
    Wired wired;
    wired.widget.height = InheritableVariable<f32>(kWidgetNaN);
    // The destination has to be the handle given in Wired, because a widget applies only requests
    // addressed to itself.
    UiMessage message = UiMessage::to_widget(wired.widget.handle, c.message);
    wired.widget.handle_routed_message(ui, message);
    EXPECT_TRUE(c.check(wired.widget)) << c.name;
    EXPECT_EQ(wired.drain(), c.events) << c.name;
  }
}

TEST(Widget, BaseReactionIgnoresReportsOtherDestinationsAndOtherPayloads) {
  UserInterface ui(glm::vec2(100.0f));
  Wired wired;
  const auto width = WidgetMessage(WidgetMessage::Width{50.0f});
  // A message from the widget is a report of something that already happened, so its payload must
  // not be applied again, although it carries the widget's own handle.
  wired.widget.handle_routed_message(ui, UiMessage::from_widget(wired.widget.handle, width));
  // Same payload, but the handle's index is 8 where the widget's is 7.
  wired.widget.handle_routed_message(ui, UiMessage::to_widget(Handle<UiNode>(8, 1), width));
  EXPECT_TRUE(std::isnan(wired.widget.width.get()));
  EXPECT_TRUE(wired.drain().empty());
  // A request already marked handled is still applied.
  wired.widget.handle_routed_message(ui, UiMessage::to_widget(wired.widget.handle, width).with_handled(true));
  EXPECT_EQ(wired.widget.width.get(), 50.0f);
}

// ---- Saving and reflection ---------------------------------------------------------------------

TEST(Widget, SavedFormRoundTripsAndMalformedKeysAreSkipped) {
  // The chosen values differ from the defaults, so a field that was skipped on reading shows up as
  // a mismatch.
  Widget w = WidgetBuilder().with_name("Panel").with_width(40.0f).with_margin(Thickness::uniform(3.0f))
                 .with_tab_index(5).with_cursor(CursorIcon::Help).build_with_style(default_style().resource);
  w.children = {Handle<UiNode>(4, 2)};
  Visitor writer;
  ASSERT_TRUE(w.visit("Widget", writer));
  const std::string text = writer.save_ascii_to_string();
  // The character after the key is part of the search: "<" follows a plain value and "[" a region.
  // Without it, TooltipTime would satisfy the search for Tooltip.
  for (const char* key : {"Handle", "Name", "DesiredLocalPosition", "Width", "MinSize", "MaxSize", "Background",
                          "Row", "VerticalAlignment", "Margin", "GlobalVisibility", "Children", "ZIndex", "Style",
                          "Cursor", "Opacity", "Tooltip", "TooltipTime", "ClipToBounds", "LayoutTransform",
                          "VisualTransform", "TabIndex", "NeedUpdate", "Id", "Resource", "Material",
                          "OriginalHandleInResource"}) {
    EXPECT_TRUE(text.find(std::string(key) + "<") != std::string::npos ||
                text.find(std::string(key) + "[") != std::string::npos)
        << key;
  }
  Visitor reader = ui_test::reader_of(writer);
  Widget read;
  ASSERT_TRUE(read.visit("Widget", reader));
  EXPECT_EQ(read.name.as_str(), "Panel");
  EXPECT_EQ(read.width.get(), 40.0f);
  EXPECT_EQ(read.margin.get(), Thickness::uniform(3.0f));
  EXPECT_EQ(read.tab_index.get(), std::optional<usize>(5));
  EXPECT_EQ(read.cursor.get(), CursorIcon::Help);
  EXPECT_EQ(read.children, w.children);
  // The id belongs to the saved form, so the loaded widget takes over the identity of the saved
  // one.
  EXPECT_EQ(read.id, w.id);
  EXPECT_EQ(read.background.get().property, w.background.get().property);

  // A malformed key keeps its field and the later keys are still read.
  std::string broken = text;
  // The position is asserted first because std::string::replace throws when it is given npos.
  const auto at = broken.find("Width[Value<f32:40>");
  ASSERT_NE(at, std::string::npos);
  // The key stays in place and only the type of its value changes, from a float to a bool.
  broken.replace(at, std::string("Width[Value<f32:40>").size(), "Width[Value<bool:true>");
  auto broken_reader = Visitor::load_from_memory(broken);
  ASSERT_TRUE(broken_reader);
  // The edited text cannot go through reader_of, which takes a writer, so the manager is
  // registered by hand.
  broken_reader->blackboard().register_object(ui_test::make_manager());
  Widget partial;
  // 7 is neither the saved 40 nor the NaN default, so finding 7 afterwards proves that the field
  // was left alone.
  partial.width = InheritableVariable<f32>(7.0f);
  ASSERT_TRUE(partial.visit("Widget", *broken_reader));
  EXPECT_EQ(partial.width.get(), 7.0f);
  EXPECT_EQ(partial.margin.get(), Thickness::uniform(3.0f));
  EXPECT_EQ(partial.id, w.id);
}

TEST(Widget, LoadedLimitsOutOfOrderOrNaNAreRepaired) {
  Widget w;
  // The two axes test separate repairs. On x the limits are crossed, 50 over 10, and the maximum
  // is raised to 50. On y both are NaN, and reading replaces them with the widest limits, 0 and
  // infinity.
  w.min_size = InheritableVariable<glm::vec2>(glm::vec2(50.0f, kWidgetNaN));
  w.max_size = InheritableVariable<glm::vec2>(glm::vec2(10.0f, kWidgetNaN));
  Visitor writer;
  ASSERT_TRUE(w.visit("Widget", writer));
  Visitor reader = ui_test::reader_of(writer);
  Widget read;
  ASSERT_TRUE(read.visit("Widget", reader));
  EXPECT_EQ(read.min_size.get(), glm::vec2(50.0f, 0.0f));
  EXPECT_EQ(read.max_size.get(), glm::vec2(50.0f, std::numeric_limits<f32>::infinity()));
}

TEST(Widget, ReflectionListsThirtySevenFieldsAndRoutesLayoutFieldsThroughSetters) {
  Wired wired;
  std::vector<std::string> names;
  ReflectRef::of(wired.widget).fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields) names.emplace_back(f.name());
  });
  // Asserted, because front and back are undefined on an empty vector.
  ASSERT_EQ(names.size(), 37u);
  EXPECT_EQ(names.front(), "name");
  EXPECT_EQ(names.back(), "material");

  bool set = false;
  // Reflection goes through the notifying setter for this field, so the layout triple appears just
  // as it does for a direct call.
  ReflectMut::of(wired.widget).set_field("width", ReflectBox::make<f32>(25.0f), [&](SetFieldResult r) { set = r.has_value(); });
  EXPECT_TRUE(set);
  EXPECT_EQ(wired.widget.width.get(), 25.0f);
  EXPECT_EQ(wired.drain(), (std::vector<K>{K::MeasureInvalidated, K::ArrangeInvalidated, K::TransformChanged}));

  bool refused = false;
  // The stored type is f32 and the value is f64. The types must match exactly; nothing is
  // narrowed, and the width stays at 25.
  ReflectMut::of(wired.widget).set_field("width", ReflectBox::make<f64>(3.0), [&](SetFieldResult r) { refused = !r; });
  EXPECT_TRUE(refused);
  EXPECT_EQ(wired.widget.width.get(), 25.0f);
  ReflectMut::of(wired.widget).set_field("tooltip_time", ReflectBox::make<f32>(2.0f), [](SetFieldResult) {});
  EXPECT_EQ(wired.widget.tooltip_time, 2.0f);
  // Covers two steps since the last drain: the refused width and the tooltip time, which is
  // written without touching layout.
  EXPECT_TRUE(wired.drain().empty());
}

}  // namespace
}  // namespace torvu
