/*
 * Checks the row widget on its own: its tree and drawing, how it answers messages, and how it is
 * reflected and saved. RowFixture builds a row around a plain probe widget that stands as the
 * inner editor, links it into the canvas and drains the queue. A test then posts or sends a
 * message, and routed() polls the UI, which lets the row react, and lists what passed. The
 * reflection and message tests need no UI.
 */
#include "torvu-ui/inspector/editors/inherit/editor.hpp"

#include <gtest/gtest.h>

#include "../../editors_test_support.hpp"
#include "inherit_test_support.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/image.hpp"

namespace torvu::inherit_editor_test {
namespace {

using inherit_test::ProbeValue;

struct RowFixture {
  UserInterface ui{glm::vec2(400.0f, 300.0f)};
  Handle<UiNode> inner;      // the inner editor
  Handle<UiNode> inside;     // a widget inside the inner editor
  Handle<UiNode> container;  // what the row shows: holds the inner editor
  Handle<UiNode> row;

  // modified decides whether the button starts visible. Without a container the stack panel is
  // still made, but it is not part of the row.
  explicit RowFixture(bool modified = false, bool with_container = true) {
    const BuildContext ctx(ui);
    inside = ui_test::add_probe(ui, WidgetBuilder());
    inner = ui_test::add_probe(ui, WidgetBuilder().with_child(inside));
    container = StackPanelBuilder(WidgetBuilder().with_child(inner)).build(ctx);
    // The two settings do different work: with_inner_editor names the widget whose reports the row
    // repeats, with_container the widget it places in its grid.
    InheritablePropertyEditorBuilder builder =
        InheritablePropertyEditorBuilder(WidgetBuilder()).with_inner_editor(inner).with_modified(modified);
    if (with_container) builder = std::move(builder).with_container(container);
    row = std::move(builder).build(ctx);
    // Linked and drained here, so that routed() later lists just what a test itself set off.
    ui_test::link(ui, row, ui.root_canvas);
    ui_test::drain(ui);
  }
  const InheritablePropertyEditor& get() const { return *ui.try_get_of<InheritablePropertyEditor>(row); }
  Handle<UiNode> button() const { return get().revert; }
  const Widget& grid() const { return ui.node(get().widget.children.back()).widget(); }
  bool button_visible() const { return ui.node(button()).widget().visibility.get(); }

  // Routes everything queued; names what the row and its button were sent or posted.
  std::vector<std::string> routed() {
    std::vector<std::string> out;
    // Polling is what makes the widgets act. A message queued by a handler is picked up by the
    // same loop, so a click and the Revert it causes come out as two entries in that order.
    while (auto m = ui.poll_message()) {
      const Handle<UiNode> to = m->destination();
      const char* who = to == row ? "row" : to == button() ? "button" : to == inner ? "inner" : to == inside ? "inside" : "other";
      out.push_back(fmt::format("{} {} {}", m->direction() == MessageDirection::ToWidget ? "To" : "From", who,
                                m->payload().fmt()));
    }
    return out;
  }
};

// ---- The tree -----------------------------------------------------------------------------------

TEST(InheritableRow, BuildsTheContainerBesideAnIconButton) {
  RowFixture f(true);
  const InheritablePropertyEditor& row = f.get();
  EXPECT_EQ(row.inner_editor, f.inner);
  ASSERT_EQ(row.widget.children.size(), 1u);
  const Grid* grid = f.ui.try_get_of<Grid>(row.widget.children[0]);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->widget.children, (std::vector<Handle<UiNode>>{f.container, f.button()}));
  ASSERT_EQ(grid->rows.get().size(), 1u);
  EXPECT_EQ(grid->rows.get()[0].size_mode, SizeMode::Auto);
  ASSERT_EQ(grid->columns.get().size(), 2u);
  // The first column takes the width left over and the second shrinks to the button, which keeps
  // the button at the right edge.
  EXPECT_EQ(grid->columns.get()[0].size_mode, SizeMode::Stretch);
  EXPECT_EQ(grid->columns.get()[1].size_mode, SizeMode::Auto);
  EXPECT_FALSE(grid->draw_border.get());

  const Button& button = *f.ui.try_get_of<Button>(f.button());
  EXPECT_EQ(std::pair(button.widget.width.get(), button.widget.height.get()), std::pair(22.0f, 22.0f));
  EXPECT_EQ(std::pair(button.widget.row.get(), button.widget.column.get()), std::pair(usize(0), usize(1)));
  EXPECT_EQ(button.widget.margin.get(), Thickness::uniform(1.0f));
  EXPECT_EQ(button.widget.vertical_alignment.get(), VerticalAlignment::Top);
  EXPECT_TRUE(button.widget.visibility.get());
  ASSERT_TRUE(button.widget.tooltip.has_value());
  EXPECT_EQ(editors_test::shown_text(f.ui, f.ui.node(button.widget.tooltip->handle()).children()[0]), "Revert To Parent");

  const Image* icon = f.ui.try_get_of<Image>(button.content.get());
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->texture.get(), *REVERT_ICON);
  // 16 and a margin of 3 on both sides make 22, the size of the button.
  EXPECT_EQ(std::pair(icon->widget.width.get(), icon->widget.height.get()), std::pair(16.0f, 16.0f));
  EXPECT_EQ(icon->widget.margin.get(), Thickness::uniform(3.0f));
  EXPECT_EQ(icon->widget.background.get().name.as_str(), "Global.Brush.Brightest");
}

TEST(InheritableRow, WithoutContainerTheButtonIsAloneAndHiddenByDefault) {
  RowFixture f(false, false);
  // Nothing takes the place of the absent container: the button is the grid's one child.
  EXPECT_EQ(f.grid().children, (std::vector<Handle<UiNode>>{f.button()}));
  EXPECT_FALSE(f.button_visible());
  // The inner editor is remembered, not placed.
  EXPECT_EQ(f.get().inner_editor, f.inner);
}

TEST(InheritableRow, DrawsTheIconInTheBrightestBrushAtTheRightOfTheRow) {
  RowFixture f(true);
  f.ui.node_mut(f.row).widget_mut().width = InheritableVariable<f32>(200.0f);
  // Across: the column takes 22 + 2 * 1 = 24 and starts at 200 - 24 = 176, the button at 177, the
  // icon at 180. Down: 1 + 3 = 4. These show in the clip and the translation, while the vertices
  // stay local to the icon.
  f.ui.update(f.ui.screen_size, 0.0f);
  const Handle<UiNode> icon = f.ui.try_get_of<Button>(f.button())->content.get();
  // 200 wide: the Auto column is the button's 22 and its margins, the icon 3 further in.
  EXPECT_EQ(controls_test::own_drawing(f.ui, icon),
            "v0: (0.0, 0.0) uv (0.0, 0.0) rgba(255, 255, 255, 255)\n"
            "v1: (16.0, 0.0) uv (1.0, 0.0) rgba(255, 255, 255, 255)\n"
            "v2: (16.0, 16.0) uv (1.0, 1.0) rgba(255, 255, 255, 255)\n"
            "v3: (0.0, 16.0) uv (0.0, 1.0) rgba(255, 255, 255, 255)\n"
            "t0: 0 1 2\n"
            "t1: 0 2 3\n"
            "c0: triangles 0..2 clip (180.0, 4.0, 16.0, 16.0) bounds (0.0, 0.0, 16.0, 16.0) opacity 1.0 brush "
            "Solid(Color { r: 160, g: 160, b: 160, a: 255 }) texture Texture(" +
                REVERT_ICON.get()->untyped.to_string() + ") translation (180.0, 4.0)\n");
}

// ---- Routing ------------------------------------------------------------------------------------

TEST(InheritableRow, RoutesClicksModifiedAndInnerReports) {
  // The table names its inputs instead of holding messages, since the handles they go to exist
  // only once the fixture of that case is built.
  enum class Input {
    ClickReport, ClickRequest, OtherButtonReport, ModifiedToRow, ModifiedFromRow, ModifiedToButton,
    InnerReport, InnerRequest, InsideReport, RevertFromRow
  };
  // routed is the full list in order, so an extra message fails a case as surely as a missing one.
  // For the Modified inputs start_visible is the opposite of what the message asks, so obeying or
  // ignoring it shows.
  struct Case {
    const char* name;
    Input input;
    bool start_visible;
    std::vector<std::string> routed;
    bool visible_after;
  };
  // Reports count by their sender: Click from the button becomes Revert, a report of the inner
  // editor is repeated from the row, one from a widget inside it is not. Modified is obeyed in
  // both directions, but not when the button is its destination. Requests to the button or the
  // inner editor bring no answer from the row.
  const Case cases[] = {
      {"a click of the button", Input::ClickReport, true, {"From button Click", "From row Revert"}, true},
      {"a click request", Input::ClickRequest, true, {"To button Click"}, true},
      {"another button report", Input::OtherButtonReport, true, {"From button RepeatInterval(0.5)"}, true},
      {"Modified(true) to the row", Input::ModifiedToRow, false, {"To row Modified(true)", "To button Visibility(true)"}, true},
      {"Modified(false) from the row", Input::ModifiedFromRow, true, {"From row Modified(false)", "To button Visibility(false)"}, false},
      {"Modified to the button", Input::ModifiedToButton, false, {"To button Modified(true)"}, false},
      {"an inner report", Input::InnerReport, false, {"From inner ProbeValue(2)", "From row ProbeValue(2)"}, false},
      {"a request to the inner editor", Input::InnerRequest, false, {"To inner ProbeValue(2)"}, false},
      {"a report from inside the inner editor", Input::InsideReport, false, {"From inside ProbeValue(2)"}, false},
      {"the row's own Revert", Input::RevertFromRow, false, {"From row Revert"}, false},
  };
  for (const Case& c : cases) {
    RowFixture f(c.start_visible);
    switch (c.input) {
      // post queues a report from the widget, send a request to it; routed() prints them as From
      // and To.
      case Input::ClickReport: f.ui.post(f.button(), ButtonMessage(ButtonMessage::Click{})); break;
      case Input::ClickRequest: f.ui.send(f.button(), ButtonMessage(ButtonMessage::Click{})); break;
      case Input::OtherButtonReport: f.ui.post(f.button(), ButtonMessage(ButtonMessage::RepeatInterval{0.5f})); break;
      case Input::ModifiedToRow: f.ui.send(f.row, InheritablePropertyEditorMessage::modified(true)); break;
      case Input::ModifiedFromRow: f.ui.post(f.row, InheritablePropertyEditorMessage::modified(false)); break;
      case Input::ModifiedToButton: f.ui.send(f.button(), InheritablePropertyEditorMessage::modified(true)); break;
      case Input::InnerReport: f.ui.post(f.inner, ProbeValue{2.0f}); break;
      case Input::InnerRequest: f.ui.send(f.inner, ProbeValue{2.0f}); break;
      case Input::InsideReport: f.ui.post(f.inside, ProbeValue{2.0f}); break;
      case Input::RevertFromRow: f.ui.post(f.row, InheritablePropertyEditorMessage::revert()); break;
    }
    // Has to run before the visibility is read: the button changes when the queued Visibility
    // message is routed.
    EXPECT_EQ(f.routed(), c.routed) << c.name;
    EXPECT_EQ(f.button_visible(), c.visible_after) << c.name;
  }
}

TEST(InheritableRow, TheRevertAndTheCopiesCarryTheRightRouting) {
  RowFixture f;
  // Just queued here. The listeners added next still hear the Revert, since the row does not make
  // it before the queue is polled.
  f.ui.post(f.button(), ButtonMessage(ButtonMessage::Click{}));
  const auto heard = inherit_test::Heard<InheritablePropertyEditorMessage, ProbeValue>::add(f.ui);
  std::vector<UiMessage> from_row;
  const auto collect = [&] {
    from_row.clear();
    while (f.ui.poll_message()) {
    }
    // Matching messages are moved out of the shared list, which is then emptied so that the next
    // call starts from nothing.
    for (UiMessage& m : *heard)
      if (m.destination() == f.row) from_row.push_back(std::move(m));
    heard->clear();
  };
  collect();
  ASSERT_EQ(from_row.size(), 1u);
  EXPECT_EQ(from_row[0], UiMessage::from_widget(f.row, InheritablePropertyEditorMessage::revert()));
  // The revert travels as a full cycle and bubbles, so widgets above the row can hear it.
  EXPECT_EQ(from_row[0].delivery(), MessageDelivery::FullCycle);
  EXPECT_EQ(from_row[0].routing(), MessageRouting::Bubble);

  // The copy keeps everything of the report but the destination, both deliveries included.
  // Routed to the row by hand: a report routed to its destination only never reaches it.
  for (const MessageDelivery delivery : {MessageDelivery::FullCycle, MessageDelivery::SyncOnly}) {
    // These settings mark the report. The Revert above went out with Bubble, so a copy made anew
    // from the payload alone would not match DestinationOnly.
    UiMessage report = UiMessage::from_widget(f.inner, ProbeValue{4.0f})
                           .with_flags(7)
                           .with_handled(true)
                           .with_routing(MessageRouting::DestinationOnly)
                           .with_delivery(delivery);
    // This call queues the copy but does not route it. collect then polls it out and picks it by
    // the row's handle, which checks the new destination.
    f.ui.node_mut(f.row).object().handle_routed_message(f.ui, report);
    collect();
    ASSERT_EQ(from_row.size(), 1u);
    const UiMessage& copy = from_row[0];
    EXPECT_EQ(copy.direction(), MessageDirection::FromWidget);
    EXPECT_EQ(copy.flags(), 7u);
    EXPECT_TRUE(copy.handled());
    EXPECT_EQ(copy.routing(), MessageRouting::DestinationOnly);
    EXPECT_EQ(copy.delivery(), delivery);
    ASSERT_NE(copy.data<ProbeValue>(), nullptr);
    EXPECT_EQ(copy.data<ProbeValue>()->value, 4.0f);
    // The report itself is left as it was.
    EXPECT_EQ(report.destination(), f.inner);
  }
}

// ---- The message --------------------------------------------------------------------------------

TEST(InheritableRow, MessagesPrintAndCompare) {
  using M = InheritablePropertyEditorMessage;
  EXPECT_EQ(M::revert().debug(), "Revert");
  EXPECT_EQ(M::modified(true).debug(), "Modified(true)");
  EXPECT_EQ(M::modified(false).debug(), "Modified(false)");
  // Comparison takes in both the kind of message and its flag. A payload of another type compares
  // as unequal and is not an error.
  const MessagePayload<M> revert(M::revert());
  EXPECT_TRUE(revert.compare(MessagePayload<M>(M::revert())));
  EXPECT_FALSE(revert.compare(MessagePayload<M>(M::modified(true))));
  EXPECT_FALSE(MessagePayload<M>(M::modified(true)).compare(MessagePayload<M>(M::modified(false))));
  EXPECT_FALSE(revert.compare(MessagePayload<ProbeValue>(ProbeValue{})));
  EXPECT_FALSE(revert.need_perform_layout());
  EXPECT_TRUE(revert.clone_box()->compare(revert));
}

// ---- Reflection and saving ----------------------------------------------------------------------

TEST(InheritableRow, ReflectsItsThreeFieldsAndAnswersOnlyItsOwnType) {
  // Made without a UI: reflection reads the row's own fields, so the handles need not lead to any
  // widget.
  InheritablePropertyEditor row;
  row.revert = Handle<Button>(3, 1);
  row.inner_editor = Handle<UiNode>(4, 2);
  const ReflectRef r = ReflectRef::of(row);
  EXPECT_EQ(r.type_name(), "torvu_ui::inspector::editors::inherit::InheritablePropertyEditor");
  EXPECT_EQ(r.doc(), "");
  EXPECT_EQ(std::vector<TypeId>(r.query_derived_types().begin(), r.query_derived_types().end()),
            std::vector<TypeId>{TypeId::of<UiNode>()});
  std::vector<std::string> names;
  r.fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields) names.push_back(fmt::format("{}/{}", f.descriptor->name, f.descriptor->display_name));
  });
  EXPECT_EQ(names, (std::vector<std::string>{"widget/Widget", "revert/Revert", "inner_editor/Inner Editor"}));
  // The lookup goes by the declared field name. Below, the display name "Inner Editor" finds
  // nothing, and neither does the empty name.
  r.field("inner_editor", [&](std::optional<ReflectRef> v) {
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(*v->as_any_raw().downcast<Handle<UiNode>>(), Handle<UiNode>(4, 2));
  });
  for (const char* other : {"Inner Editor", "InnerEditor", "handle", ""})
    r.field(other, [&](std::optional<ReflectRef> v) { EXPECT_FALSE(v.has_value()) << other; });

  // By name: a value of another type and an unknown name both come back.
  ReflectMut::of(row).set_field("revert", ReflectBox::make<f32>(1.0f), [](SetFieldResult result) {
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().is_wrong_value_type());
  });
  ReflectMut::of(row).set_field("nothing", ReflectBox::make<f32>(1.0f), [](SetFieldResult result) {
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().is_missing_field());
  });
  // Neither refused value touched the field; it still holds the handle set at the start.
  EXPECT_EQ(row.revert, Handle<Button>(3, 1));
  // A whole value of another type is given back.
  SetResult given = ReflectMut::of(row).set(ReflectBox::make<f32>(2.0f));
  ASSERT_FALSE(given.has_value());
  EXPECT_EQ(given.error().type_id(), TypeId::of<f32>());

  // Asked through the base class. Widget gets no answer although the row holds one as a field. The
  // row's own type does, with a pointer to the row itself and not to a copy.
  const Control& control = row;
  EXPECT_EQ(control.query_component_ref(TypeId::of<Widget>()), std::nullopt);
  const std::optional<AnyRef> own = control.query_component_ref(TypeId::of<InheritablePropertyEditor>());
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(own->ptr, &row);
  EXPECT_EQ(control.id().to_string(), "d5dce72c-a54b-4754-96a3-2e923eaa802f");
}

TEST(InheritableRow, SavesItsThreeRegionsAndNeedsThemBack) {
  RowFixture f;
  InheritablePropertyEditor source = f.get();
  const std::string saved = editors_test::saved_ascii(source, "Row");
  EXPECT_TRUE(editors_test::keys_in_order(saved, {"Row", "Widget", "Revert", "InnerEditor"})) << saved;

  Visitor writer;
  ASSERT_TRUE(source.visit("Row", writer).has_value());
  Visitor reader = ui_test::reader_of(writer);
  // Starts with default handles, so the saved ones can only have come from the data read.
  InheritablePropertyEditor read;
  ASSERT_TRUE(read.visit("Row", reader).has_value());
  EXPECT_EQ(read.revert, source.revert);
  EXPECT_EQ(read.inner_editor, source.inner_editor);

  // A saved row without its button.
  Visitor partial;
  {
    // A local object holds the region, and the braces end it before the data is read. Widget and
    // InnerEditor are written by hand, and Revert is left out.
    auto region = partial.enter_region("Row");
    ASSERT_TRUE(region.has_value());
    ASSERT_TRUE(source.widget.visit("Widget", partial).has_value());
    ASSERT_TRUE(source.inner_editor.visit("InnerEditor", partial).has_value());
  }
  Visitor missing = ui_test::reader_of(partial);
  InheritablePropertyEditor incomplete;
  // Reading fails with the path of the absent region instead of keeping a default handle for the
  // button.
  EXPECT_EQ(incomplete.visit("Row", missing).error().to_string(), "region does not exist: __ROOT__ > Row > Revert");
}

}  // namespace
}  // namespace torvu::inherit_editor_test
