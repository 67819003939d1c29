/*
 * Drives a message box through a live UserInterface and checks the messages, visibility, modal
 * state and saved form that come out. The fixture builds the box on an 800 x 600 screen and
 * settles it; a test then sends or posts a message, and reports() polls the queue and settles
 * again before any state is read. The picking stack serves as the modal check, as it holds the box
 * while it is open and is empty once it has closed. The registry's default box is made in a second
 * interface of its own, and the saved form is read back from both text and binary.
 */
#include "torvu-ui/messagebox.hpp"

#include <gtest/gtest.h>

#include "editors_test_support.hpp"
#include "torvu-ui/button.hpp"

namespace torvu {
namespace {

// The interface is declared before the handle because the constructor builds into it, and the
// handle means something only within that interface. The box has a fixed 300 x 120 size so that
// its centred position can be worked out.
struct BoxFixture {
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  Handle<UiNode> box;

  explicit BoxFixture(MessageBoxButtons buttons, bool open = true) {
    box = MessageBoxBuilder(WindowBuilder(WidgetBuilder().with_width(300.0f).with_height(120.0f))
                                .with_title(WindowTitle::text("Question"))
                                .open(open))
              .with_text("Save changes?")
              .with_buttons(buttons)
              .build(BuildContext(ui));
    settle();
  }
  // Looks the box up afresh on each call and dereferences the result unchecked, so the node must
  // still exist and still be a MessageBox.
  const MessageBox& get() const { return *ui.try_get_of<MessageBox>(box); }
  // Handling a message can queue more messages or call for another layout, so update and drain run
  // three times. What is drained here is dropped; a test that cares about the messages calls
  // reports() first.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      ui.update(ui.screen_size, 0.0f);
      ui_test::drain(ui);
    }
  }
  // The box's answers and the window requests it made, as "From Close(Yes)" / "To Close".
  std::vector<std::string> reports() {
    std::vector<std::string> out;
    // Messages raised while polling are picked up by the same loop, which is how one click can
    // yield several lines.
    while (auto m = ui.poll_message()) {
      if (m->destination() != box) continue;
      const bool from = m->direction() == MessageDirection::FromWidget;
      // The box's own messages are kept in both directions, window messages only on their way to
      // the box. The window's "From Close" is thus left out and can't be mistaken for the box's
      // answer.
      if (m->data<MessageBoxMessage>() != nullptr || (m->data<WindowMessage>() != nullptr && !from)) {
        out.push_back(std::string(from ? "From " : "To ") + m->payload().fmt());
      }
    }
    // Brings layout and modal state up to date for the caller's next checks. Messages handled in
    // this pass do not appear in the returned list.
    settle();
    return out;
  }
};

TEST(MessageBox, EachButtonReportsItsResultAndClosesTheBox) {
  // The result is the name printed inside Close(...) and, except for Ok, also the caption of the
  // button that gives it.
  struct Case {
    MessageBoxButtons buttons;
    const char* result;
  };
  const Case cases[] = {
      {MessageBoxButtons::Ok, "Ok"},          {MessageBoxButtons::YesNo, "Yes"},
      {MessageBoxButtons::YesNo, "No"},       {MessageBoxButtons::YesNoCancel, "Yes"},
      {MessageBoxButtons::YesNoCancel, "No"}, {MessageBoxButtons::YesNoCancel, "Cancel"},
  };
  for (const Case& c : cases) {
    BoxFixture f(c.buttons);
    // Checked before the click, so that the empty stack at the end shows a real change.
    ASSERT_EQ(f.ui.picking_stack, (std::vector<RestrictionEntry>{{f.box, true}}));
    const std::string result = c.result;
    // Ok and Yes share the one ok_yes button, so both fall through to the last branch.
    const Handle<UiNode> pressed = (result == "No"       ? f.get().no.get()
                                    : result == "Cancel" ? f.get().cancel.get()
                                                         : f.get().ok_yes.get())
                                       .transmute<UiNode>();
    EXPECT_EQ(editors_test::shown_text(f.ui, f.ui.try_get_of<Button>(pressed)->content.get()),
              result == "Ok" ? "OK" : result);
    f.ui.post(pressed, ButtonMessage(ButtonMessage::Click{}));
    // The order is part of the check: the request with the result comes first, then the box's
    // request to its window to close, and the answer with the result last.
    EXPECT_EQ(f.reports(), (std::vector<std::string>{"To Close(" + result + ")", "To Close",
                                                     "From Close(" + result + ")"}));
    EXPECT_FALSE(f.ui.node(f.box).widget().visibility.get());
    EXPECT_TRUE(f.ui.picking_stack.empty());
  }
  // Buttons outside the chosen set have no node and their handles stay none, so code that uses no
  // or cancel must allow for that.
  BoxFixture ok(MessageBoxButtons::Ok);
  EXPECT_TRUE(ok.get().no.get().is_none());
  EXPECT_TRUE(ok.get().cancel.get().is_none());
  EXPECT_TRUE(BoxFixture(MessageBoxButtons::YesNo).get().cancel.get().is_none());
}

TEST(MessageBox, ACopyNamesItsOwnTextAndButtons) {
  // The set with all three buttons is used so that each handle compared below names a real node.
  BoxFixture f(MessageBoxButtons::YesNoCancel);
  NodeHandleMap<UiNode> map;
  // The copy fills the map with pairs of old and new handles, and remap_handles works from that
  // map, so the calls must come in this order.
  const Handle<UiNode> copy = f.ui.copy_node_recursive(f.box, map);
  f.ui.remap_handles(map);
  const MessageBox& original = f.get();
  const MessageBox& copied = *f.ui.try_get_of<MessageBox>(copy);
  // Dereferences the lookup unchecked, so it suits only handles of nodes that were copied.
  const auto remapped = [&](Handle<UiNode> h) { return *map.get(h); };
  EXPECT_EQ(Handle<UiNode>(copied.text.get()), remapped(original.text.get()));
  EXPECT_EQ(Handle<UiNode>(copied.ok_yes.get()), remapped(original.ok_yes.get()));
  EXPECT_EQ(Handle<UiNode>(copied.no.get()), remapped(original.no.get()));
  EXPECT_EQ(Handle<UiNode>(copied.cancel.get()), remapped(original.cancel.get()));
  EXPECT_EQ(editors_test::shown_text(f.ui, copied.text.get()), "Save changes?");
}

TEST(MessageBox, OpenReopensCentredModalAndFocusedReplacingWhatIsGiven) {
  BoxFixture f(MessageBoxButtons::YesNo, false);
  EXPECT_FALSE(f.ui.node(f.box).widget().visibility.get());
  EXPECT_TRUE(f.ui.picking_stack.empty());  // not modal until opened
  f.ui.send(f.box, MessageBoxMessage(MessageBoxMessage::Open{}));
  // An Open without title or text still asks the window to open, centred, modal and with its
  // content focused. The None fields leave the built title and text as they were, as checked
  // below.
  EXPECT_EQ(f.reports(),
            (std::vector<std::string>{"To Open { title: None, text: None }",
                                      "To Open { alignment: Center, modal: true, focus_content: true }"}));
  EXPECT_TRUE(f.ui.node(f.box).widget().visibility.get());
  EXPECT_EQ(f.ui.picking_stack, (std::vector<RestrictionEntry>{{f.box, true}}));
  // Centred on the 800 x 600 screen: (800 - 300) / 2 = 250 and (600 - 120) / 2 = 240.
  EXPECT_EQ(controls_test::rect_text(controls_test::placed(f.ui, f.box)), "(250, 240, 300, 120)");
  EXPECT_EQ(editors_test::shown_text(f.ui, f.get().text.get().transmute<UiNode>()), "Save changes?");
  EXPECT_EQ(editors_test::shown_text(f.ui, f.get().window.title), "Question");

  // The box is still open here, so this also covers a second Open on a visible box.
  f.ui.send(f.box, MessageBoxMessage(MessageBoxMessage::Open{"Quit", "Really quit?"}));
  f.settle();
  EXPECT_EQ(editors_test::shown_text(f.ui, f.get().text.get().transmute<UiNode>()), "Really quit?");
  EXPECT_EQ(editors_test::shown_text(f.ui, f.get().window.title), "Quit");
  // Opening twice must not add a second entry, or one close would leave the interface restricted.
  EXPECT_EQ(f.ui.picking_stack.size(), 1u);

  // The title bar's close button closes without a result.
  f.ui.post(f.get().window.close_button, ButtonMessage(ButtonMessage::Click{}));
  EXPECT_EQ(f.reports(), (std::vector<std::string>{"To Close"}));
  EXPECT_FALSE(f.ui.node(f.box).widget().visibility.get());
}

TEST(MessageBox, IsFoundAsAWindowAndTheRegistryDefaultIsOpenAndModal) {
  BoxFixture f(MessageBoxButtons::Ok);
  const UiNode& node = f.ui.node(f.box);
  // The window is a field inside the box, so the query must give the address of that very field
  // and not of a copy.
  EXPECT_EQ(node.query_component<torvu::ui::Window>(), &f.get().window);
  EXPECT_EQ(node.query_component<MessageBox>(), &f.get());
  EXPECT_NE(node->summary().find("<window::Window>"), std::string::npos) << node->summary();
  // Its grips are never laid out: only the window's top-left point is on one.
  for (const Grip& g : f.get().window.grips) EXPECT_EQ(g.bounds, Rect<f32>()) << static_cast<int>(g.kind);
  const glm::vec2 corner = node.widget().screen_position();
  // The press goes to the text, inside the box, at 5 units right of and below the corner, which
  // lies outside the empty grip bounds.
  f.ui.post(f.get().text.get().transmute<UiNode>(),
            WidgetMessage(WidgetMessage::MouseDown{corner + glm::vec2(5.0f, 5.0f), MouseButton::left()}));
  f.settle();
  for (const Grip& g : f.get().window.grips) EXPECT_FALSE(g.is_dragging);
  f.ui.post(f.get().text.get().transmute<UiNode>(), WidgetMessage(WidgetMessage::MouseDown{corner, MouseButton::left()}));
  f.settle();
  EXPECT_TRUE(f.get().window.grips[0].is_dragging);

  UserInterface ui(glm::vec2(800.0f, 600.0f));
  const WidgetConstructor c = MessageBox::constructor();
  EXPECT_EQ(c.group, "Input");
  ASSERT_EQ(c.variants.size(), 1u);
  EXPECT_EQ(c.variants[0].name, "Message Box");
  // The handle is copied out before the temporary result it is read from goes away at the end of
  // the statement.
  const Handle<UiNode> made = *c.variants[0].constructor(ui).as_handle();
  const MessageBox& box = *ui.try_get_of<MessageBox>(made);
  EXPECT_TRUE(ui.node(made).widget().visibility.get());
  // No update or drain has run on this interface, so the box is modal as soon as it is
  // constructed.
  EXPECT_EQ(ui.picking_stack, (std::vector<RestrictionEntry>{{made, true}}));
  EXPECT_EQ(ui.node(made).widget().min_size.get(), glm::vec2(200.0f, 100.0f));
  EXPECT_EQ(box.buttons.get(), MessageBoxButtons::Ok);
  EXPECT_EQ(editors_test::shown_text(ui, box.text.get().transmute<UiNode>()), "");
}

TEST(MessageBox, SavedFormsReadBackAndUnknownButtonSetsAreRefused) {
  BoxFixture f(MessageBoxButtons::YesNoCancel);
  MessageBox source = f.get();
  for (const bool binary : {false, true}) {
    Visitor writer;
    ASSERT_TRUE(source.visit("Box", writer).has_value());
    const std::string text = writer.save_ascii_to_string();
    EXPECT_TRUE(editors_test::keys_in_order(text, {"Window", "Buttons", "OkYes", "No", "Cancel", "Text"}));
    // YesNoCancel is stored as the number 2, so renumbering the button sets would change the
    // meaning of files already saved.
    EXPECT_NE(text.find("\t\tButtons[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Id<u32:2>]{}\n\t\t}\n"),
              std::string::npos);
    Visitor reader = ui_test::reader_of(writer, binary);
    MessageBox read;
    ASSERT_TRUE(read.visit("Box", reader).has_value());
    EXPECT_EQ(read.buttons.get(), MessageBoxButtons::YesNoCancel);
    EXPECT_EQ(read.cancel.get(), source.cancel.get());
    EXPECT_EQ(read.window.header, source.window.header);
  }
  // Writes by hand a button set numbered 3, one past YesNoCancel. The inner scope closes the
  // region before the visitor is turned into a reader.
  Visitor bad;
  {
    auto region = bad.enter_region("Buttons");
    u32 id = 3;
    ASSERT_TRUE(torvu::visit("Id", id, bad).has_value());
  }
  Visitor reader = ui_test::reader_of(bad, false);
  MessageBoxButtons buttons{};
  const VisitResult r = torvu::visit("Buttons", buttons, reader);
  ASSERT_FALSE(r.has_value());
  // Only the end of the message is compared, which leaves room for context in front of it.
  EXPECT_TRUE(r.error().to_string().ends_with("Unknown ID for type `MessageBoxButtons`: `3`"));
}

}  // namespace
}  // namespace torvu
