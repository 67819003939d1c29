// Texture slice editing: the window that keeps its fields and parent in step, and the
// inspector's field and definition.
#include <array>

#include "inspector/texture_slice_test_support.hpp"

namespace torvu::texture_slice_test {
namespace {

// A window opened for a parent that keeps every slice sent to it.
struct WindowUi {
  // Large enough to hold the 700 x 500 window.
  UserInterface ui{glm::vec2(1024.0f, 768.0f)};
  Handle<UiNode> parent;
  Handle<UiNode> handle;
  std::vector<TextureSlice> to_parent;

  // The parent is a bare canvas that has no slice handling of its own, so what it receives comes
  // from the window and can be counted. It has to exist first because the window is built with its
  // handle.
  explicit WindowUi(TextureSlice slice) {
    parent = CanvasBuilder(WidgetBuilder()).build(BuildContext(ui));
    handle = TextureSliceEditorWindow::build(parent, slice, BuildContext(ui));
    pump();
  }
  TextureSliceEditorWindow& window() { return *ui.try_get_of_mut<TextureSliceEditorWindow>(handle); }
  void pump() {
    // A change passes from a field through the window to the other widgets and the parent, so
    // several rounds of layout and routing are run before a test looks at the result.
    for (int i = 0; i < 4; ++i) {
      ui.update(ui.screen_size, 0.0f);
      while (auto message = ui.poll_message()) {
        const auto* slice = message->data<TextureSliceEditorMessage>();
        // Filters by receiver, unlike the editor harness, which filters by sender: what matters
        // here is what the window tells its parent.
        if (slice != nullptr && message->is_for(parent)) to_parent.push_back(slice->value.value);
      }
    }
  }
  // Dereferences the lookup unchecked, so the handle must belong to a live numeric field.
  u32 field(Handle<NumericUpDown<u32>> h) const { return ui.try_get_of<NumericUpDown<u32>>(h)->value.get(); }
  // A value typed into a field reaches it as a request of its own.
  void type(Handle<NumericUpDown<u32>> h, u32 value) {
    ui.send(h, NumericUpDownMessage<u32>(NumericUpDownMessage<u32>::Value{value}));
    pump();
  }
};

TEST(TextureSliceWindow, BuiltHiddenWithTheSlicesValuesInItsFields) {
  WindowUi w(slice_of(Rect<u32>(0, 0, 0, 0)));
  const TextureSliceEditorWindow& window = w.window();
  EXPECT_FALSE(window.window.widget.visibility.get());
  EXPECT_EQ(window.window.widget.width.get(), 700.0f);
  EXPECT_EQ(window.window.widget.height.get(), 500.0f);
  EXPECT_TRUE(window.window.remove_on_close);
  // Either place is accepted: directly on the root canvas or not linked to a parent at all.
  EXPECT_TRUE(window.window.widget.parent == w.ui.root_canvas || window.window.widget.parent.is_none());
  for (const auto field : {window.left_margin, window.right_margin, window.top_margin, window.bottom_margin}) {
    EXPECT_EQ(w.field(field), 0u);
  }
  EXPECT_EQ(w.ui.try_get_of<RectEditor<u32>>(window.region)->value.get(), Rect<u32>(0, 0, 0, 0));
  // Filling the fields while building must not look like an edit to the parent.
  EXPECT_TRUE(w.to_parent.empty());
}

TEST(TextureSliceWindow, ATypedMarginIsTakenAsTypedAndOnlyItIsFlagged) {
  WindowUi w(slice_of(Rect<u32>(0, 0, 20, 20), 1, 2, 3, 4, texture_64x32()));
  w.type(w.window().left_margin, 500);  // above the region's width: accepted
  // Exactly one message, although the edit also updates the slice editor: bringing the other
  // widgets in step must not echo back as further changes.
  ASSERT_EQ(w.to_parent.size(), 1u);
  const TextureSlice& sent = w.to_parent[0];
  EXPECT_EQ(numbers(sent), "(0, 0, 20, 20) L500 T2 R3 B4");
  // The flag marks a value as set by hand on this slice, so an edit of one margin must leave the
  // other margins and the region unflagged.
  EXPECT_TRUE(sent.left_margin.is_modified());
  EXPECT_FALSE(sent.top_margin.is_modified());
  EXPECT_FALSE(sent.right_margin.is_modified());
  EXPECT_FALSE(sent.bottom_margin.is_modified());
  EXPECT_FALSE(sent.texture_region.is_modified());
  // Fields and handles are in step.
  EXPECT_EQ(numbers(w.window().texture_slice), numbers(sent));
  const auto* editor = w.ui.try_get_of<TextureSliceEditor>(w.window().slice_editor);
  EXPECT_EQ(numbers(editor->slice), numbers(sent));
  // The handle follows the typed value without being held to the region: 0 + 500 across and 0 + 2
  // down. Limits apply to drags, not to typing.
  EXPECT_EQ(w.ui.node(editor->slice_min_thumb).widget().desired_local_position.get(), glm::vec2(500.0f, 2.0f));
}

TEST(TextureSliceWindow, AnEditedRegionIsFlaggedAlone) {
  WindowUi w(slice_of(Rect<u32>(0, 0, 20, 20), 1, 2, 3, 4));
  // The region editor sends its rectangle as one value, so all four numbers change with a single
  // message to the parent.
  w.ui.send(w.window().region, RectEditorMessage<u32>(RectEditorMessage<u32>::Value{Rect<u32>(1, 1, 9, 9)}));
  w.pump();
  ASSERT_EQ(w.to_parent.size(), 1u);
  EXPECT_EQ(numbers(w.to_parent[0]), "(1, 1, 9, 9) L1 T2 R3 B4");
  EXPECT_TRUE(w.to_parent[0].texture_region.is_modified());
  EXPECT_FALSE(w.to_parent[0].left_margin.is_modified());
}

TEST(TextureSliceWindow, RequestsDifferingInFlagsOnlyAreIgnoredEditorReportsAlwaysForwarded) {
  TextureSlice slice = slice_of(Rect<u32>(0, 0, 20, 20), 1, 2, 3, 4);
  WindowUi w(slice);
  TextureSlice flagged = slice;
  // Only the flag differs from the window's slice. The comparison ignores flags, so the request is
  // dropped whole and the stored flag stays clear.
  flagged.left_margin.mark_modified();
  w.ui.send(w.handle, TextureSliceEditorMessage::slice(flagged));
  w.pump();
  EXPECT_TRUE(w.to_parent.empty());
  EXPECT_FALSE(w.window().texture_slice.left_margin.is_modified());

  // The editor's report of an equal slice still goes to the fields and the parent.
  w.ui.send_message(UiMessage::from_widget(w.window().slice_editor.transmute<UiNode>(),
                                           TextureSliceEditorMessage::slice(slice)));
  w.pump();
  EXPECT_EQ(w.to_parent.size(), 1u);

  // A report of a numeric field inside the region editor changes nothing by itself.
  w.to_parent.clear();
  // The first child of the position row is one of the numeric fields that make up the region
  // editor. Its reports have the same message type as those of the margin fields, so the window
  // must go by the sender; otherwise this 7 could end up in a margin.
  const auto* rect = w.ui.try_get_of<RectEditor<u32>>(w.window().region);
  const Handle<UiNode> row = rect->position.get().transmute<UiNode>();
  w.ui.send_message(UiMessage::from_widget(w.ui.node(row).widget().children.front(),
                                           NumericUpDownMessage<u32>(NumericUpDownMessage<u32>::Value{7})));
  w.pump();
  EXPECT_TRUE(w.to_parent.empty());
  EXPECT_EQ(numbers(w.window().texture_slice), "(0, 0, 20, 20) L1 T2 R3 B4");
}

// ---- The field and the definition ------------------------------------------------------------

struct Holder {
  // The definition builds its editor from a reflected field, so the slice needs a reflected owner.
  TextureSlice slice;
  TORVU_REFLECT(Holder, "texture_slice_test::Holder", "torvu-ui", TORVU_FIELD(slice))
};

struct FieldUi {
  UserInterface ui{glm::vec2(1024.0f, 768.0f)};
  Handle<UiNode> field;
  // Whole messages are kept, and only those sent by the field itself; requests addressed to it are
  // not counted.
  std::vector<UiMessage> answers;       // the field's reports
  std::vector<TextureSlice> to_window;  // slices sent to a window

  explicit FieldUi(const TextureSlice& slice) {
    // Lives only until the constructor returns, so the field editor has to work from its own slice
    // afterwards.
    const Holder holder{slice};
    ReflectRef::of(holder).fields_ref([&](std::span<const FieldRef> fields) {
      BuildContext ctx(ui);
      auto instance = TextureSlicePropertyEditorDefinition{}.create_instance(
          PropertyEditorBuildContext{.build_ctx = ctx, .property = fields[0]});
      // ASSERT_TRUE needs a function returning void, which this lambda is and a constructor is
      // not. A failure leaves only the lambda, with the field handle still unset.
      ASSERT_TRUE(instance.has_value());
      field = instance->editor();
    });
    ui_test::link(ui, field, ui.root_canvas);
    pump();
  }
  TextureSliceFieldEditor& editor() { return *ui.try_get_of_mut<TextureSliceFieldEditor>(field); }
  void pump() {
    for (int i = 0; i < 4; ++i) {
      ui.update(ui.screen_size, 0.0f);
      while (auto message = ui.poll_message()) {
        const auto* slice = message->data<TextureSliceEditorMessage>();
        if (slice == nullptr) continue;
        if (message->is_from(field)) answers.push_back(*message);
        // The window handle is read anew for each message because every click on Edit replaces it.
        // Slices sent to an earlier window are therefore not counted.
        if (message->is_for(editor().editor.transmute<UiNode>())) to_window.push_back(slice->value.value);
      }
    }
  }
  void click_edit() {
    // Sends the click as a message, so neither pointer nor layout matters here; the end-to-end
    // test goes through real pointer events.
    ui.send(editor().edit, ButtonMessage(ButtonMessage::Click{}));
    pump();
  }
};

TEST(TextureSliceField, EditOpensANewCentredModalWindowEachTime) {
  FieldUi f(slice_of(Rect<u32>(1, 2, 3, 4)));
  const Button* button = f.ui.try_get_of<Button>(f.editor().edit);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(f.ui.node(f.field).widget().margin.get(), Thickness::left_top_right_bottom(0.0f, 1.0f, 0.0f, 1.0f));
  // No window exists until the first click on Edit.
  EXPECT_TRUE(f.editor().editor.is_none());

  f.click_edit();
  const Handle<TextureSliceEditorWindow> first = f.editor().editor;
  const auto* window = f.ui.try_get_of<TextureSliceEditorWindow>(first);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->window.widget.visibility.get());
  // The window reports back to the field, which makes the field its parent in the sense of the
  // window tests above.
  EXPECT_EQ(window->parent_editor, f.field);
  EXPECT_EQ(numbers(window->texture_slice), "(1, 2, 3, 4) L0 T0 R0 B0");
  ASSERT_FALSE(f.ui.picking_stack.empty());
  // The top of the picking stack limits which widgets the pointer can reach, so the window being
  // there is what makes it modal.
  EXPECT_EQ(f.ui.picking_stack.back().handle, first.transmute<UiNode>());  // modal
  const glm::vec2 at = window->window.widget.desired_local_position.get();
  // Centred on the 1024 x 768 screen: (1024 - 700) / 2 = 162 and (768 - 500) / 2 = 134.
  EXPECT_FLOAT_EQ(at.x, (1024.0f - 700.0f) / 2.0f);
  EXPECT_FLOAT_EQ(at.y, (768.0f - 500.0f) / 2.0f);

  f.click_edit();
  // The field now points to the second window only. The first is neither reused nor closed.
  EXPECT_NE(f.editor().editor, first);
  EXPECT_NE(f.ui.try_get_of<TextureSliceEditorWindow>(first), nullptr);  // the first stays open
}

TEST(TextureSliceField, RequestsAreStoredAnsweredAndForwardedUnlessEqual) {
  const TextureResource texture = texture_64x32();
  FieldUi f(slice_of(Rect<u32>(1, 2, 3, 4), 0, 0, 0, 0, texture));
  f.click_edit();
  // Drops anything sent while the window opened, so the checks below see only the effect of the
  // requests.
  f.to_window.clear();

  // Shares the texture object and all numbers with the stored slice, so just the flag differs and
  // the request counts as equal: no answer and nothing forwarded.
  TextureSlice flagged = slice_of(Rect<u32>(1, 2, 3, 4), 0, 0, 0, 0, texture);
  flagged.top_margin.mark_modified();
  f.ui.send(f.field, TextureSliceEditorMessage::slice(flagged));
  f.pump();
  EXPECT_TRUE(f.answers.empty());
  EXPECT_TRUE(f.to_window.empty());

  // Another texture object with the same numbers is another slice.
  const TextureResource other = texture_64x32();
  f.ui.send(f.field, TextureSliceEditorMessage::slice(slice_of(Rect<u32>(1, 2, 3, 4), 0, 0, 0, 0, other)));
  f.pump();
  EXPECT_EQ(f.answers.size(), 1u);
  const auto* window = f.ui.try_get_of<TextureSliceEditorWindow>(f.editor().editor);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(*window->texture_slice.texture_source == other);  // forwarded to the open window

  // Sync-only: stored and forwarded, unanswered.
  f.ui.send_sync(f.field, TextureSliceEditorMessage::slice(slice_of(Rect<u32>(5, 5, 5, 5))));
  f.pump();
  EXPECT_EQ(f.answers.size(), 1u);
  EXPECT_EQ(numbers(window->texture_slice), "(5, 5, 5, 5) L0 T0 R0 B0");
  EXPECT_EQ(numbers(f.editor().texture_slice), "(5, 5, 5, 5) L0 T0 R0 B0");
  // The new slice has no texture, and that replaces the old one too: the slice is stored as a
  // whole, not merged.
  EXPECT_FALSE(f.editor().texture_slice.texture_source.has_value());
  // Reopening starts from the field's slice.
  f.click_edit();
  EXPECT_EQ(numbers(f.ui.try_get_of<TextureSliceEditorWindow>(f.editor().editor)->texture_slice),
            "(5, 5, 5, 5) L0 T0 R0 B0");
}

TEST(TextureSliceDefinition, MessagesAndChangeRecords) {
  const TextureSlicePropertyEditorDefinition definition;
  EXPECT_EQ(definition.value_type_id(), TypeId::of<TextureSlice>());
  EXPECT_EQ(definition.debug(), "TextureSlicePropertyEditorDefinition");
  TextureSlice slice = slice_of(Rect<u32>(1, 2, 3, 4), 5);
  slice.left_margin.mark_modified();
  // Translation looks only at the message, so the handle needs no widget behind it.
  const Handle<UiNode> field(9, 1);
  const UiMessage report = UiMessage::from_widget(field, TextureSliceEditorMessage::slice(slice));
  // The name comes from the context and is copied into the change record; the message itself does
  // not carry it.
  const auto changed = definition.translate_message(PropertyEditorTranslationContext{.name = "patch", .message = report});
  ASSERT_TRUE(changed.has_value());
  EXPECT_EQ(changed->name, "patch");
  const TextureSlice* value = changed->action.object_value()->downcast<TextureSlice>();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(numbers(*value), numbers(slice));
  // The text comparison above leaves flags out, so the flag's way into the change record is
  // checked separately.
  EXPECT_TRUE(value->left_margin.is_modified());
  // The same slice in the other direction. A request to the field is not an edit by the user, and
  // translating it would record a change nobody made.
  const UiMessage request = UiMessage::to_widget(field, TextureSliceEditorMessage::slice(slice));
  EXPECT_FALSE(definition.translate_message(PropertyEditorTranslationContext{.name = "patch", .message = request}));
}

// ---- End to end ------------------------------------------------------------------------------

namespace texture_slice_e2e {

// Two reflected fields, so the inspector has to pick the right one by name. Lookups and change
// records use the field name "patch", not the display name "Patch".
struct Patch {
  std::array<u8, 4> bytes{1, 2, 3, 4};
  TextureSlice patch;
  TORVU_REFLECT(Patch, "texture_slice_test::Patch", "torvu-ui", TORVU_FIELD(bytes).display_name("Bytes"),
                TORVU_FIELD(patch).display_name("Patch"))
};

// Drives a whole inspector through operating system events, so hit testing, focus and layout take
// part. Posted changes are collected but not applied to the record, which keeps its first values.
struct InspectorUi {
  UserInterface ui{glm::vec2(1024.0f, 768.0f)};
  Patch record;
  Handle<UiNode> inspector;
  Handle<UiNode> field;
  std::vector<PropertyChanged> posted;

  InspectorUi() {
    // Inner corner apart from the region's, so that the pointer can tell the handles apart.
    record.patch = slice_of(Rect<u32>(0, 0, 32, 16), 0, 0, 8, 8, texture_64x32());
    BuildContext ctx(ui);
    InspectorContext context = InspectorContext::from_object(
        InspectorContextArgs{.object = ReflectRef::of(record),
                             .ctx = ctx,
                             .definition_container = PropertyEditorDefinitionContainer::shared_default_editors()});
    // Must come before the context is moved into the builder below.
    field = context.find_property_editor("patch")->editor;
    inspector = InspectorBuilder(WidgetBuilder()).with_context(std::move(context)).build(ctx);
    ui_test::link(ui, inspector, ui.root_canvas);
    settle();
  }
  void settle() {
    for (int i = 0; i < 4; ++i) {
      ui.update(ui.screen_size, 0.0f);
      while (auto message = ui.poll_message()) {
        // Only the inspector's own messages count; the field and the window exchange slices of
        // their own on the way.
        if (!message->is_from(inspector)) continue;
        if (const auto* m = message->data<InspectorMessage>()) {
          if (const auto* changed = m->as<InspectorMessage::PropertyChanged>()) posted.push_back(changed->changed);
        }
      }
    }
  }
  void move_to(glm::vec2 at) {
    ui.process_os_event(UiInputEvent::CursorMoved{at});
    // Each event is settled before the next one, so a press is tested against the layout the
    // previous event left behind.
    settle();
  }
  void button(ButtonState state) {
    ui.process_os_event(UiInputEvent::MouseInput{MouseButton::left(), state});
    settle();
  }
  void click(Handle<UiNode> widget) {
    // A button event carries no position, so the cursor has to be on the widget before the press.
    move_to(inspector_test::drawn_point(ui, widget));
    button(ButtonState::Pressed);
    button(ButtonState::Released);
  }
  void key(KeyCode code, std::string text = {}) {
    // The text goes with the press only; keys such as End or Enter send none.
    ui.process_os_event(UiInputEvent::KeyboardInput{code, ButtonState::Pressed, std::move(text)});
    ui.process_os_event(UiInputEvent::KeyboardInput{code, ButtonState::Released, ""});
    settle();
  }
  glm::vec2 centre(Handle<UiNode> widget) const {
    const Rect<f32> r = ui.node(widget).widget().screen_bounds();
    return glm::vec2(r.x() + r.w() / 2.0f, r.y() + r.h() / 2.0f);
  }
};

TEST(TextureSliceEndToEnd, EditTypeAMarginDragAHandleAndCloseWithEscape) {
  InspectorUi f;
  const auto* field = f.ui.try_get_of<TextureSliceFieldEditor>(f.field);
  ASSERT_NE(field, nullptr);
  f.click(field->edit);
  const Handle<UiNode> window_handle = field->editor;
  const auto* window = f.ui.try_get_of<TextureSliceEditorWindow>(window_handle);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->window.widget.visibility.get());
  EXPECT_EQ(f.ui.picking_stack.back().handle, window_handle);
  const Rect<f32> bounds = f.ui.node(window_handle).widget().screen_bounds();
  // The middle of the 1024 x 768 screen, with one pixel of tolerance for layout rounding.
  EXPECT_NEAR(bounds.x() + bounds.w() / 2.0f, 512.0f, 1.0f);
  EXPECT_NEAR(bounds.y() + bounds.h() / 2.0f, 384.0f, 1.0f);
  EXPECT_TRUE(f.posted.empty());

  // "5" into Left Margin.
  const auto* left = f.ui.try_get_of<NumericUpDown<u32>>(window->left_margin);
  f.click(left->field.get());
  // The margin starts as 0. End puts the caret behind that digit and Backspace removes it, so
  // typing 5 gives 5 and not 05 or 50. The whole entry must lead to a single change.
  f.key(KeyCode::End);
  f.key(KeyCode::Backspace);
  f.key(KeyCode::Digit5, "5");
  f.key(KeyCode::Enter);
  ASSERT_EQ(f.posted.size(), 1u);
  EXPECT_EQ(f.posted[0].name, "patch");
  const TextureSlice* typed = f.posted[0].action.object_value()->downcast<TextureSlice>();
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(numbers(*typed), "(0, 0, 32, 16) L5 T0 R8 B8");
  EXPECT_TRUE(typed->left_margin.is_modified());
  EXPECT_FALSE(typed->right_margin.is_modified());
  EXPECT_FALSE(typed->texture_region.is_modified());
  const auto* editor = f.ui.try_get_of<TextureSliceEditor>(window->slice_editor);
  // The typed margin reaches the handle in the slice editor: 0 + 5 across, 0 + 0 down.
  EXPECT_EQ(f.ui.node(editor->slice_min_thumb).widget().desired_local_position.get(), glm::vec2(5.0f, 0.0f));

  // Drag the region's bottom-right handle 10 left and 5 up: one change, at the release.
  const glm::vec2 start = f.centre(editor->region_max_thumb);
  f.move_to(start);
  f.button(ButtonState::Pressed);
  f.move_to(start + glm::vec2(-5.0f, -2.0f));
  f.move_to(start + glm::vec2(-10.0f, -5.0f));
  // Still only the typed margin's change: the two moves update the handles but post nothing until
  // the release.
  EXPECT_EQ(f.posted.size(), 1u);
  f.button(ButtonState::Released);
  ASSERT_EQ(f.posted.size(), 2u);
  const TextureSlice* dragged = f.posted[1].action.object_value()->downcast<TextureSlice>();
  // At scale 1 a pixel on screen is a pixel of the texture, so the end moves from (32, 16) to (22,
  // 11). The margins, including the typed 5, stay as they were.
  EXPECT_EQ(numbers(*dragged), "(0, 0, 22, 11) L5 T0 R8 B8");
  EXPECT_EQ(f.ui.try_get_of<RectEditor<u32>>(window->region)->value.get(), Rect<u32>(0, 0, 22, 11));

  f.key(KeyCode::Escape);
  // Closing removes the window from the interface, so the lookup finds nothing. The window and
  // editor pointers taken above must not be used from here on.
  EXPECT_EQ(f.ui.try_get_of<TextureSliceEditorWindow>(window_handle), nullptr);
  // Closing is not an edit: both changes were already posted, and Escape neither repeats nor
  // reverts them.
  EXPECT_EQ(f.posted.size(), 2u);
}

}  // namespace texture_slice_e2e

}  // namespace
}  // namespace torvu::texture_slice_test
