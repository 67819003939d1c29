// Texture slice editing: the handle editor's placement, drags and zoom over a 64 x 32 texture,
// the window that keeps its fields and parent in step, and the inspector's field and definition.
#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "torvu-ui/text_box.hpp"
#include "inspector/inspector_test_support.hpp"
#include "torvu-texture/texture.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/canvas.hpp"
#include "torvu-ui/draw.hpp"
#include "torvu-ui/inspector/editors/texture_slice.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/rect.hpp"
#include "torvu-ui/thumb.hpp"
#include "ui_test_support.hpp"

namespace torvu::texture_slice_test {
namespace {

constexpr Uuid kTextureUuid = uuid_literal("7b0e2d51-3c44-4f6a-8a2e-1d9f5c6b7e30");
constexpr u32 kMax = std::numeric_limits<u32>::max();

TextureResource texture_64x32() {
  return TextureResource::new_ok(kTextureUuid, ResourceKind::Embedded,
                                 *Texture::from_bytes(TextureKind::rectangle(64, 32), TexturePixelKind::RGBA8,
                                                      std::vector<u8>(64 * 32 * 4, 200)));
}

TextureSlice slice_of(Rect<u32> region, u32 left = 0, u32 top = 0, u32 right = 0, u32 bottom = 0,
                      std::optional<TextureResource> texture = std::nullopt) {
  TextureSlice slice;
  slice.texture_source = std::move(texture);
  slice.texture_region = InheritableVariable<Rect<u32>>::new_non_modified(region);
  slice.left_margin = InheritableVariable<u32>::new_non_modified(left);
  slice.top_margin = InheritableVariable<u32>::new_non_modified(top);
  slice.right_margin = InheritableVariable<u32>::new_non_modified(right);
  slice.bottom_margin = InheritableVariable<u32>::new_non_modified(bottom);
  return slice;
}

std::string numbers(const TextureSlice& s) {
  const Rect<u32>& r = s.texture_region.get();
  return fmt::format("({}, {}, {}, {}) L{} T{} R{} B{}", r.x(), r.y(), r.w(), r.h(), s.left_margin.get(),
                     s.top_margin.get(), s.right_margin.get(), s.bottom_margin.get());
}

// A user interface holding one slice editor; everything queued is routed by `pump`, and the
// editor's Slice reports are kept.
struct EditorUi {
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  Handle<UiNode> handle;
  std::vector<TextureSlice> reported;

  explicit EditorUi(TextureSlice slice) {
    handle = TextureSliceEditorBuilder(WidgetBuilder()).with_texture_slice(std::move(slice)).build(BuildContext(ui));
    ui_test::link(ui, handle, ui.root_canvas);
    pump();
  }
  TextureSliceEditor& editor() { return *ui.try_get_of_mut<TextureSliceEditor>(handle); }
  void pump() {
    for (int i = 0; i < 3; ++i) {
      ui.update(ui.screen_size, 0.0f);
      while (auto message = ui.poll_message()) {
        const auto* slice = message->data<TextureSliceEditorMessage>();
        if (slice != nullptr && message->is_from(handle)) reported.push_back(slice->value.value);
      }
    }
  }
  glm::vec2 place(Handle<Thumb> thumb) const { return ui.node(thumb).widget().desired_local_position.get(); }
  std::vector<glm::vec2> places() {
    TextureSliceEditor& e = editor();
    return {place(e.region_min_thumb), place(e.region_max_thumb), place(e.slice_min_thumb), place(e.slice_max_thumb)};
  }
  // A whole drag of `thumb` by `offset`, as the thumb posts it.
  void drag(Handle<Thumb> thumb, glm::vec2 offset, bool complete = true) {
    const Handle<UiNode> from = thumb.transmute<UiNode>();
    ui.send_message(UiMessage::from_widget(from, ThumbMessage(ThumbMessage::DragStarted{glm::vec2(1.0f, 2.0f)})));
    ui.send_message(UiMessage::from_widget(from, ThumbMessage(ThumbMessage::DragDelta{offset * 0.5f})));
    ui.send_message(UiMessage::from_widget(from, ThumbMessage(ThumbMessage::DragDelta{offset})));
    if (complete) ui.send_message(UiMessage::from_widget(from, ThumbMessage(ThumbMessage::DragCompleted{})));
    pump();
  }
};

// ---- The editor ------------------------------------------------------------------------------

TEST(TextureSliceEditorPlaces, AnEmptyRegionPlacesTheHandlesAtItsCornerAndFramesTheWholeTexture) {
  EditorUi e(slice_of(Rect<u32>(0, 0, 0, 0), 3, 4, 0, 0, texture_64x32()));
  EXPECT_EQ(e.places(), (std::vector<glm::vec2>{{0, 0}, {0, 0}, {3, 4}, {0, 0}}));
  EXPECT_EQ(e.ui.node(e.handle).widget().desired_size, glm::vec2(64.0f, 32.0f));

  DrawingContext ctx;
  e.editor().draw(ctx);
  ASSERT_EQ(ctx.render_data.command_buffer.size(), 3u);  // the texture, the frame, the margin lines
  const Rect<f32>& frame = ctx.render_data.command_buffer[1].bounds;
  EXPECT_EQ(frame.x(), 0.0f);
  EXPECT_EQ(frame.y(), 0.0f);
  EXPECT_FLOAT_EQ(frame.w(), 64.0f);
  EXPECT_FLOAT_EQ(frame.h(), 32.0f);
}

TEST(TextureSliceEditorPlaces, WithoutATextureNothingIsDrawnAndTheHandlesStillMove) {
  EditorUi e(slice_of(Rect<u32>(2, 3, 10, 20), 1, 2, 3, 4));
  EXPECT_EQ(e.places(), (std::vector<glm::vec2>{{2, 3}, {12, 23}, {3, 5}, {9, 19}}));
  DrawingContext ctx;
  e.editor().draw(ctx);
  EXPECT_TRUE(ctx.render_data.command_buffer.empty());
  e.drag(e.editor().region_max_thumb, glm::vec2(5.0f, 5.0f));
  EXPECT_EQ(numbers(e.editor().slice), "(2, 3, 10, 20) L1 T2 R3 B4");  // no step without a texture
}

TEST(TextureSliceEditorPlaces, SumsBeyondTheU32RangeStopAtItsEnd) {
  // A typed region past the range's end and margins wider than the region.
  EditorUi e(slice_of(Rect<u32>(kMax - 5, 7, 100, 10), 20, 30, 150, 40));
  const f32 end = static_cast<f32>(kMax);
  EXPECT_EQ(e.places(), (std::vector<glm::vec2>{{static_cast<f32>(kMax - 5), 7}, {end, 17}, {end, 37}, {end, 7}}));
}

TEST(TextureSliceEditorDrags, EachHandleMovesItsCornerWithinTheLimits) {
  struct Case {
    const char* what;
    TextureSlice slice;
    int thumb;  // 0 region min, 1 region max, 2 inner min, 3 inner max
    glm::vec2 offset;
    const char* after;
  };
  const Rect<u32> r(10, 10, 50, 50);
  const Case cases[] = {
      {"region corner past the right edge", slice_of(r), 0, {1000, 0}, "(60, 10, 0, 50) L0 T0 R0 B0"},
      {"region corner past zero", slice_of(r), 0, {-20, 0}, "(0, 10, 60, 50) L0 T0 R0 B0"},
      {"region end past the texture", slice_of(r), 1, {500, 500}, "(10, 10, 64, 32) L0 T0 R0 B0"},
      {"top margin past the region", slice_of(r, 5, 5, 5, 8), 2, {2, 900}, "(10, 10, 50, 50) L7 T42 R5 B8"},
      {"bottom margin above the top one", slice_of(r, 5, 12, 5, 8), 3, {0, -900},
       "(10, 10, 50, 50) L5 T12 R5 B38"},
      {"right margin past the left one", slice_of(r, 9, 5, 5, 8), 3, {-900, 0}, "(10, 10, 50, 50) L9 T5 R41 B8"},
      // The lowest offset negates to the highest, not back to itself.
      {"lowest offset", slice_of(r, 5, 12, 5, 8), 3, {0, -std::numeric_limits<f32>::infinity()},
       "(10, 10, 50, 50) L5 T12 R5 B38"},
      // A margin above the region size gives a zero difference, never one near 2^32.
      {"top margin above the region", slice_of(r, 5, 70, 5, 8), 3, {0, -10}, "(10, 10, 50, 50) L5 T70 R5 B0"},
      {"NaN offset", slice_of(r, 5, 5, 5, 8), 2, {std::nanf(""), 3}, "(10, 10, 50, 50) L5 T8 R5 B8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextureSlice slice = c.slice;
    slice.texture_source = texture_64x32();
    EditorUi e(std::move(slice));
    const TextureSliceEditor& ed = e.editor();
    const Handle<Thumb> thumbs[] = {ed.region_min_thumb, ed.region_max_thumb, ed.slice_min_thumb,
                                    ed.slice_max_thumb};
    e.drag(thumbs[c.thumb], c.offset);
    EXPECT_EQ(numbers(e.editor().slice), c.after);
    EXPECT_TRUE(e.editor().slice.texture_region.is_modified());  // at every step, whichever handle
    ASSERT_EQ(e.reported.size(), 1u);
    EXPECT_EQ(numbers(e.reported[0]), c.after);
  }
}

TEST(TextureSliceEditorDrags, OneReportPerDragAtItsEndAndTheHandlesFollowEachStep) {
  EditorUi e(slice_of(Rect<u32>(10, 10, 20, 10), 0, 0, 0, 0, texture_64x32()));
  e.drag(e.editor().region_max_thumb, glm::vec2(6.0f, 4.0f), false);
  EXPECT_TRUE(e.reported.empty());
  EXPECT_TRUE(e.editor().drag_context.has_value());
  EXPECT_EQ(e.places()[1], glm::vec2(36.0f, 24.0f));
  e.ui.send_message(UiMessage::from_widget(e.editor().region_max_thumb.transmute<UiNode>(),
                                           ThumbMessage(ThumbMessage::DragCompleted{})));
  e.pump();
  ASSERT_EQ(e.reported.size(), 1u);
  EXPECT_EQ(numbers(e.reported[0]), "(10, 10, 26, 14) L0 T0 R0 B0");
  EXPECT_FALSE(e.editor().drag_context.has_value());
  // A request replaces the slice and moves the handles without a report.
  e.ui.send(e.handle, TextureSliceEditorMessage::slice(slice_of(Rect<u32>(1, 2, 3, 4))));
  e.pump();
  EXPECT_EQ(e.places()[1], glm::vec2(4.0f, 6.0f));
  EXPECT_EQ(e.reported.size(), 1u);
}

TEST(TextureSliceEditorZoom, TheWheelZoomsFromOneToTenAndSizesTheHandles) {
  EditorUi e(slice_of(Rect<u32>(0, 0, 10, 10), 0, 0, 0, 0, texture_64x32()));
  const auto wheel = [&](f32 amount) {
    e.ui.send(e.handle, WidgetMessage(WidgetMessage::MouseWheel{glm::vec2(0.0f), amount}));
    e.pump();
  };
  wheel(1.0f);
  EXPECT_FLOAT_EQ(e.editor().scale, 1.1f);
  for (int i = 0; i < 200; ++i) wheel(1.0f);
  EXPECT_EQ(e.editor().scale, 10.0f);
  EXPECT_FLOAT_EQ(e.ui.node(e.editor().slice_min_thumb).widget().width.get(), 0.8f);
  EXPECT_EQ(e.ui.node(e.handle).widget().layout_transform[0][0], 10.0f);
  // Amounts that are not numbers change nothing.
  for (const f32 bad : {std::nanf(""), std::numeric_limits<f32>::infinity()}) {
    wheel(bad);
    EXPECT_EQ(e.editor().scale, 10.0f);
    EXPECT_FLOAT_EQ(e.ui.node(e.editor().region_max_thumb).widget().height.get(), 0.8f);
  }
  wheel(-1000.0f);
  EXPECT_EQ(e.editor().scale, 1.0f);
  EXPECT_EQ(e.ui.node(e.editor().region_max_thumb).widget().height.get(), 8.0f);
  DrawingContext ctx;
  e.editor().draw(ctx);
  EXPECT_EQ(ctx.render_data.command_buffer.size(), 3u);
}

// ---- The window ------------------------------------------------------------------------------

// A window opened for a parent that keeps every slice sent to it.
struct WindowUi {
  UserInterface ui{glm::vec2(1024.0f, 768.0f)};
  Handle<UiNode> parent;
  Handle<UiNode> handle;
  std::vector<TextureSlice> to_parent;

  explicit WindowUi(TextureSlice slice) {
    parent = CanvasBuilder(WidgetBuilder()).build(BuildContext(ui));
    handle = TextureSliceEditorWindow::build(parent, slice, BuildContext(ui));
    pump();
  }
  TextureSliceEditorWindow& window() { return *ui.try_get_of_mut<TextureSliceEditorWindow>(handle); }
  void pump() {
    for (int i = 0; i < 4; ++i) {
      ui.update(ui.screen_size, 0.0f);
      while (auto message = ui.poll_message()) {
        const auto* slice = message->data<TextureSliceEditorMessage>();
        if (slice != nullptr && message->is_for(parent)) to_parent.push_back(slice->value.value);
      }
    }
  }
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
  EXPECT_TRUE(window.window.widget.parent == w.ui.root_canvas || window.window.widget.parent.is_none());
  for (const auto field : {window.left_margin, window.right_margin, window.top_margin, window.bottom_margin}) {
    EXPECT_EQ(w.field(field), 0u);
  }
  EXPECT_EQ(w.ui.try_get_of<RectEditor<u32>>(window.region)->value.get(), Rect<u32>(0, 0, 0, 0));
  EXPECT_TRUE(w.to_parent.empty());
}

TEST(TextureSliceWindow, ATypedMarginIsTakenAsTypedAndOnlyItIsFlagged) {
  WindowUi w(slice_of(Rect<u32>(0, 0, 20, 20), 1, 2, 3, 4, texture_64x32()));
  w.type(w.window().left_margin, 500);  // above the region's width: accepted
  ASSERT_EQ(w.to_parent.size(), 1u);
  const TextureSlice& sent = w.to_parent[0];
  EXPECT_EQ(numbers(sent), "(0, 0, 20, 20) L500 T2 R3 B4");
  EXPECT_TRUE(sent.left_margin.is_modified());
  EXPECT_FALSE(sent.top_margin.is_modified());
  EXPECT_FALSE(sent.right_margin.is_modified());
  EXPECT_FALSE(sent.bottom_margin.is_modified());
  EXPECT_FALSE(sent.texture_region.is_modified());
  // Fields and handles are in step.
  EXPECT_EQ(numbers(w.window().texture_slice), numbers(sent));
  const auto* editor = w.ui.try_get_of<TextureSliceEditor>(w.window().slice_editor);
  EXPECT_EQ(numbers(editor->slice), numbers(sent));
  EXPECT_EQ(w.ui.node(editor->slice_min_thumb).widget().desired_local_position.get(), glm::vec2(500.0f, 2.0f));
}

TEST(TextureSliceWindow, AnEditedRegionIsFlaggedAlone) {
  WindowUi w(slice_of(Rect<u32>(0, 0, 20, 20), 1, 2, 3, 4));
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
  TextureSlice slice;
  TORVU_REFLECT(Holder, "texture_slice_test::Holder", "torvu-ui", TORVU_FIELD(slice))
};

struct FieldUi {
  UserInterface ui{glm::vec2(1024.0f, 768.0f)};
  Handle<UiNode> field;
  std::vector<UiMessage> answers;       // the field's reports
  std::vector<TextureSlice> to_window;  // slices sent to a window

  explicit FieldUi(const TextureSlice& slice) {
    const Holder holder{slice};
    ReflectRef::of(holder).fields_ref([&](std::span<const FieldRef> fields) {
      BuildContext ctx(ui);
      auto instance = TextureSlicePropertyEditorDefinition{}.create_instance(
          PropertyEditorBuildContext{.build_ctx = ctx, .property = fields[0]});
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
        if (message->is_for(editor().editor.transmute<UiNode>())) to_window.push_back(slice->value.value);
      }
    }
  }
  void click_edit() {
    ui.send(editor().edit, ButtonMessage(ButtonMessage::Click{}));
    pump();
  }
};

TEST(TextureSliceField, EditOpensANewCentredModalWindowEachTime) {
  FieldUi f(slice_of(Rect<u32>(1, 2, 3, 4)));
  const Button* button = f.ui.try_get_of<Button>(f.editor().edit);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(f.ui.node(f.field).widget().margin.get(), Thickness::left_top_right_bottom(0.0f, 1.0f, 0.0f, 1.0f));
  EXPECT_TRUE(f.editor().editor.is_none());

  f.click_edit();
  const Handle<TextureSliceEditorWindow> first = f.editor().editor;
  const auto* window = f.ui.try_get_of<TextureSliceEditorWindow>(first);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->window.widget.visibility.get());
  EXPECT_EQ(window->parent_editor, f.field);
  EXPECT_EQ(numbers(window->texture_slice), "(1, 2, 3, 4) L0 T0 R0 B0");
  ASSERT_FALSE(f.ui.picking_stack.empty());
  EXPECT_EQ(f.ui.picking_stack.back().handle, first.transmute<UiNode>());  // modal
  const glm::vec2 at = window->window.widget.desired_local_position.get();
  EXPECT_FLOAT_EQ(at.x, (1024.0f - 700.0f) / 2.0f);
  EXPECT_FLOAT_EQ(at.y, (768.0f - 500.0f) / 2.0f);

  f.click_edit();
  EXPECT_NE(f.editor().editor, first);
  EXPECT_NE(f.ui.try_get_of<TextureSliceEditorWindow>(first), nullptr);  // the first stays open
}

TEST(TextureSliceField, RequestsAreStoredAnsweredAndForwardedUnlessEqual) {
  const TextureResource texture = texture_64x32();
  FieldUi f(slice_of(Rect<u32>(1, 2, 3, 4), 0, 0, 0, 0, texture));
  f.click_edit();
  f.to_window.clear();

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
  const Handle<UiNode> field(9, 1);
  const UiMessage report = UiMessage::from_widget(field, TextureSliceEditorMessage::slice(slice));
  const auto changed = definition.translate_message(PropertyEditorTranslationContext{.name = "patch", .message = report});
  ASSERT_TRUE(changed.has_value());
  EXPECT_EQ(changed->name, "patch");
  const TextureSlice* value = changed->action.object_value()->downcast<TextureSlice>();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(numbers(*value), numbers(slice));
  EXPECT_TRUE(value->left_margin.is_modified());
  const UiMessage request = UiMessage::to_widget(field, TextureSliceEditorMessage::slice(slice));
  EXPECT_FALSE(definition.translate_message(PropertyEditorTranslationContext{.name = "patch", .message = request}));
}

// ---- End to end ------------------------------------------------------------------------------

namespace texture_slice_e2e {

struct Patch {
  std::array<u8, 4> bytes{1, 2, 3, 4};
  TextureSlice patch;
  TORVU_REFLECT(Patch, "texture_slice_test::Patch", "torvu-ui", TORVU_FIELD(bytes).display_name("Bytes"),
                TORVU_FIELD(patch).display_name("Patch"))
};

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
    field = context.find_property_editor("patch")->editor;
    inspector = InspectorBuilder(WidgetBuilder()).with_context(std::move(context)).build(ctx);
    ui_test::link(ui, inspector, ui.root_canvas);
    settle();
  }
  void settle() {
    for (int i = 0; i < 4; ++i) {
      ui.update(ui.screen_size, 0.0f);
      while (auto message = ui.poll_message()) {
        if (!message->is_from(inspector)) continue;
        if (const auto* m = message->data<InspectorMessage>()) {
          if (const auto* changed = m->as<InspectorMessage::PropertyChanged>()) posted.push_back(changed->changed);
        }
      }
    }
  }
  void move_to(glm::vec2 at) {
    ui.process_os_event(UiInputEvent::CursorMoved{at});
    settle();
  }
  void button(ButtonState state) {
    ui.process_os_event(UiInputEvent::MouseInput{MouseButton::left(), state});
    settle();
  }
  void click(Handle<UiNode> widget) {
    move_to(inspector_test::drawn_point(ui, widget));
    button(ButtonState::Pressed);
    button(ButtonState::Released);
  }
  void key(KeyCode code, std::string text = {}) {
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
  EXPECT_NEAR(bounds.x() + bounds.w() / 2.0f, 512.0f, 1.0f);
  EXPECT_NEAR(bounds.y() + bounds.h() / 2.0f, 384.0f, 1.0f);
  EXPECT_TRUE(f.posted.empty());

  // "5" into Left Margin.
  const auto* left = f.ui.try_get_of<NumericUpDown<u32>>(window->left_margin);
  f.click(left->field.get());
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
  EXPECT_EQ(f.ui.node(editor->slice_min_thumb).widget().desired_local_position.get(), glm::vec2(5.0f, 0.0f));

  // Drag the region's bottom-right handle 10 left and 5 up: one change, at the release.
  const glm::vec2 start = f.centre(editor->region_max_thumb);
  f.move_to(start);
  f.button(ButtonState::Pressed);
  f.move_to(start + glm::vec2(-5.0f, -2.0f));
  f.move_to(start + glm::vec2(-10.0f, -5.0f));
  EXPECT_EQ(f.posted.size(), 1u);
  f.button(ButtonState::Released);
  ASSERT_EQ(f.posted.size(), 2u);
  const TextureSlice* dragged = f.posted[1].action.object_value()->downcast<TextureSlice>();
  EXPECT_EQ(numbers(*dragged), "(0, 0, 22, 11) L5 T0 R8 B8");
  EXPECT_EQ(f.ui.try_get_of<RectEditor<u32>>(window->region)->value.get(), Rect<u32>(0, 0, 22, 11));

  f.key(KeyCode::Escape);
  EXPECT_EQ(f.ui.try_get_of<TextureSliceEditorWindow>(window_handle), nullptr);
  EXPECT_EQ(f.posted.size(), 2u);
}

}  // namespace texture_slice_e2e

}  // namespace
}  // namespace torvu::texture_slice_test
