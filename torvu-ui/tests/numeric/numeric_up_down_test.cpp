// The numeric up/down field on a real user interface: its builder and tree, registry entries,
// reflection and saved form for the twelve scalar types, and its behaviour as message transcripts.
#include "torvu-ui/numeric/numeric_up_down.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "numeric/numeric_field_fixture.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/type_list.hpp"
#include "torvu-test/expect_panic.hpp"
#include "torvu-ui/constructor.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/vector_image.hpp"

namespace torvu {
namespace {

using NumericTypes = TypeList<i8, u8, i16, u16, i32, u32, i64, u64, isize, usize, f32, f64>;

using numeric_test::Field;
using Lines = std::vector<std::string>;

// ---- Builder and tree --------------------------------------------------------------------------

TEST(NumericBuilder, SettersLimitTheValueToTheBoundsAsTheyStand) {
  using B = NumericUpDownBuilder<f32>;
  // make is a plain function pointer, so the lambdas in the table cannot capture anything. value
  // is what the widget stores and text is what its box shows; the two differ where the precision
  // rounds, as in the row that stores 1.23456 and shows 1.23.
  struct Case {
    const char* name;
    B (*make)(B);
    std::string_view text;
    f32 value;
  };
  // The bounds act on the value at each setter call, so the order of calls matters. From 0, a
  // minimum of 10 lifts the value to 10 and a later maximum of 5 pulls it down to 5. With the two
  // calls swapped, the value stays 0 under the maximum and ends at 10 under the minimum. An
  // infinity is cut to the largest f32 unless the maximum was raised to infinity before it.
  const Case cases[] = {
      {"default", [](B b) { return b; }, "0.000", 0.0f},
      {"precision 2", [](B b) { return std::move(b).with_value(1.23456f).with_precision(2); }, "1.23",
       1.23456f},
      {"tie down", [](B b) { return std::move(b).with_precision(0).with_value(2.5f); }, "2", 2.5f},
      {"tie up", [](B b) { return std::move(b).with_precision(0).with_value(3.5f); }, "4", 3.5f},
      {"inf bounded", [](B b) { return std::move(b).with_value(numeric_test::kInf); },
       "340282346638528859811704183484516925440.000", std::numeric_limits<f32>::max()},
      {"inf kept",
       [](B b) { return std::move(b).with_max_value(numeric_test::kInf).with_value(numeric_test::kInf); },
       "inf", numeric_test::kInf},
      {"min then crossed max", [](B b) { return std::move(b).with_min_value(10).with_max_value(5); }, "5.000",
       5},
      {"max then crossed min", [](B b) { return std::move(b).with_max_value(5).with_min_value(10); },
       "10.000", 10},
      {"value then bounds",
       [](B b) { return std::move(b).with_value(50).with_min_value(10).with_max_value(20); }, "20.000", 20},
      {"min then value", [](B b) { return std::move(b).with_min_value(10).with_value(3); }, "10.000", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row builds its own field from a fresh WidgetBuilder, so no row sees the bounds or the
    // value another one set.
    Field<f32> f(c.make(B(WidgetBuilder())));
    EXPECT_EQ(f.text(), c.text);
    EXPECT_EQ(f.get().value.get(), c.value);
  }
  // formatted_value holds the number that the text shows, not the stored value: 1.23456 at
  // precision 2 must equal the literal 1.23f exactly, and the tie 3.5 at precision 0 becomes 4.
  Field<f32> rounded(B(WidgetBuilder()).with_value(1.23456f).with_precision(2));
  EXPECT_EQ(rounded.get().formatted_value, 1.23f);
  Field<f32> tie(B(WidgetBuilder()).with_precision(0).with_value(3.5f));
  EXPECT_EQ(tie.get().formatted_value, 4.0f);
  // A NaN is neither below 0 nor above 1, so both bound tests are false and it is stored
  // unchanged, even between finite bounds.
  Field<f32> nan(B(WidgetBuilder()).with_min_value(0).with_max_value(1).with_value(numeric_test::kNan));
  EXPECT_TRUE(std::isnan(nan.get().value.get()));
  EXPECT_EQ(nan.text(), "NaN");
  // The sign of a negative zero must survive into the text; a plain comparison of values would not
  // notice its loss, since 0.0 == -0.0.
  Field<f64> minus_zero(NumericUpDownBuilder<f64>(WidgetBuilder()).with_value(-0.0));
  EXPECT_EQ(minus_zero.text(), "-0.000");
  Field<i32> integer;
  EXPECT_EQ(integer.text(), "0");  // the precision adds no decimals to integers

  // The step is checked in the setter itself, before anything is built. A negative step fails the
  // comparison with zero, and so does a NaN, because every ordered comparison with NaN is false.
  // Zero passes and is kept.
  EXPECT_PANIC(NumericUpDownBuilder<i32>(WidgetBuilder()).with_step(-1),
               "assertion failed: step >= T::zero()");
  EXPECT_PANIC(B(WidgetBuilder()).with_step(numeric_test::kNan), "assertion failed: step >= T::zero()");
  Field<i32> zero_step(NumericUpDownBuilder<i32>(WidgetBuilder()).with_step(0));
  EXPECT_EQ(zero_step.get().step.get(), 0);
}

TEST(NumericBuilder, DefaultsAreTheTypesRangeStepOnePrecisionThree) {
  Field<f32> f;
  const NumericUpDown<f32>& n = f.get();
  // The default f32 range ends at the largest finite values, not at the infinities, which is why
  // an infinite value is cut unless a caller widens the range.
  EXPECT_EQ(n.min_value.get(), -3.4028235e38f);
  EXPECT_EQ(n.max_value.get(), 3.4028235e38f);
  EXPECT_EQ(n.step.get(), 1.0f);
  EXPECT_EQ(n.precision.get(), 3u);
  EXPECT_EQ(n.drag_value_scaling.get(), 0.1f);
  EXPECT_EQ(n.formatted_value, 0.0f);
  EXPECT_FALSE(n.drag_context.has_value());
  // A freshly built field has its settings marked as modified. Saving depends on that mark: a
  // setting without it is left out of the saved form.
  EXPECT_TRUE(n.value.is_modified() && n.step.is_modified() && n.drag_value_scaling.is_modified());
  EXPECT_TRUE(f.ui.try_get_of<TextBox>(f.box())->editable.get());
  EXPECT_TRUE(f.ui.node(f.up()).widget().enabled.get());
  EXPECT_TRUE(f.ui.node(f.down()).widget().enabled.get());
  // The narrowest type shows that the default bounds come from the scalar type and not from one
  // shared range; the pair compares both ends at once.
  Field<i8> i8s;
  EXPECT_EQ(std::pair(i8s.get().min_value.get(), i8s.get().max_value.get()), std::pair(i8(-128), i8(127)));
  Field<usize> sizes;
  EXPECT_EQ(sizes.get().max_value.get(), std::numeric_limits<usize>::max());
}

TEST(NumericBuilder, BuildsElevenNodesChildrenFirstAndTheFieldLast) {
  UserInterface ui(glm::vec2(400.0f, 300.0f));
  const Handle<UiNode> a = ui_test::add_probe(ui, WidgetBuilder());
  const Handle<UiNode> b = ui_test::add_probe(ui, WidgetBuilder());
  // The next free handle is read after the two probes are added and before the build, so the range
  // from first to the returned handle covers just the nodes that the builder makes.
  const u32 first = ui.next_handle().index();
  const Handle<UiNode> h = NumericUpDownBuilder<i32>(WidgetBuilder().with_child(a).with_child(b))
                               .build(BuildContext(ui))
                               .transmute<UiNode>();
  std::vector<std::string_view> made;
  // Nothing has been removed from this interface, so each index is in its first use and the
  // handles can be put together with generation 1.
  for (u32 i = first; i <= h.index(); ++i) made.push_back(ui.node(Handle<UiNode>(i, 1)).object().type_name());
  // The order of creation is part of the result, because it fixes the handle indices that go into
  // the saved form. The frame takes the first handle although it ends up as the parent of the
  // outer grid; each arrow's decorator and image come before their button, and both grids come
  // before the field.
  EXPECT_EQ(
      made,
      (std::vector<std::string_view>{
          "torvu_ui::border::Border", "torvu_ui::text_box::TextBox", "torvu_ui::decorator::Decorator",
          "torvu_ui::vector_image::VectorImage", "torvu_ui::button::Button", "torvu_ui::decorator::Decorator",
          "torvu_ui::vector_image::VectorImage", "torvu_ui::button::Button", "torvu_ui::grid::Grid",
          "torvu_ui::grid::Grid", "torvu_ui::numeric::NumericUpDown<i32>"}));

  const NumericUpDown<i32>& n = *ui.try_get_of<NumericUpDown<i32>>(h);
  // The children are copied into a vector so that they can be compared with a list of handles in
  // one step.
  const auto children = [&](Handle<UiNode> x) {
    const auto c = ui.node(x).children();
    return std::vector<Handle<UiNode>>(c.begin(), c.end());
  };
  // The caller's children a and b come first and the frame is appended after them, so the frame
  // has to be taken from the back, not from index 0.
  const Handle<UiNode> border = children(h).back();
  EXPECT_EQ(children(h), (std::vector<Handle<UiNode>>{a, b, border}));
  const Handle<UiNode> outer = children(border).at(0);
  const Handle<UiNode> box = n.field.get().transmute<UiNode>();
  // The outer grid holds the text box first and the grid of arrows second; the whole list is
  // compared just below, so a third child would fail there.
  const Handle<UiNode> inner = children(outer).at(1);
  EXPECT_EQ(children(outer), (std::vector<Handle<UiNode>>{box, inner}));
  EXPECT_EQ(children(inner), (std::vector<Handle<UiNode>>{n.increase.get().transmute<UiNode>(),
                                                          n.decrease.get().transmute<UiNode>()}));

  const Border& frame = *ui.try_get_of<Border>(border);
  EXPECT_EQ(frame.corner_radius.get().property, 4.0f);
  EXPECT_EQ(frame.stroke_thickness.get().property, Thickness::uniform(1.0f));
  EXPECT_FALSE(frame.pad_by_corner_radius.get());
  EXPECT_EQ(frame.widget.background.get().name.as_str(), "Global.Brush.Dark");
  EXPECT_EQ(frame.widget.foreground.get().name.as_str(), "Global.Brush.Light");
  const Grid& outer_grid = *ui.try_get_of<Grid>(outer);
  // The sizes are asserted, not merely expected, because the next two lines index into the
  // columns.
  ASSERT_EQ(outer_grid.columns.get().size(), 2u);
  // The stretched column gives the text box the space that is left, while the automatic one takes
  // its width from the arrows.
  EXPECT_EQ(outer_grid.columns.get()[0].size_mode, SizeMode::Stretch);
  EXPECT_EQ(outer_grid.columns.get()[1].size_mode, SizeMode::Auto);
  const Grid& inner_grid = *ui.try_get_of<Grid>(inner);
  EXPECT_EQ(inner_grid.widget.column.get(), 1u);
  EXPECT_EQ(inner_grid.rows.get().size(), 2u);

  const TextBox& text = *ui.try_get_of<TextBox>(box);
  EXPECT_EQ(text.commit_mode.get(), TextCommitMode::Changed);
  EXPECT_EQ(text.editable.get(), true);
  // Both arrows must have the same look and settings, so one loop checks them. Their rows differ
  // and are compared after it.
  for (const Handle<Button> arrow : {n.increase.get(), n.decrease.get()}) {
    const Button& button = *ui.try_get_of<Button>(arrow.transmute<UiNode>());
    EXPECT_FALSE(button.widget.accepts_input);  // an ordinary button takes keyboard input
    EXPECT_FALSE(button.repeat_clicks_on_hold.get());
    // The third number is the right margin: it leaves one unit between the arrows and the stroke
    // of the frame, which the drawing test below confirms with coordinates.
    EXPECT_EQ(button.widget.margin.get(), (Thickness{0.0f, 0.0f, 1.0f, 0.0f}));
    const Decorator& back = *ui.try_get_of<Decorator>(button.decorator.get());
    EXPECT_EQ(back.normal_brush.get().name.as_str(), "Global.Brush.Primary");
    EXPECT_EQ(back.hover_brush.get().name.as_str(), "Global.Brush.Light");
    EXPECT_EQ(back.pressed_brush.get().name.as_str(), "Global.Brush.BrightBlue");
    EXPECT_EQ(back.border.corner_radius.get().property, 2.0f);
    EXPECT_EQ(back.border.widget.foreground.get().name.as_str(), "Global.Brush.Lighter");
    const VectorImage& arrow_image = *ui.try_get_of<VectorImage>(button.content.get());
    EXPECT_EQ(std::pair(arrow_image.widget.width.get(), arrow_image.widget.height.get()),
              std::pair(6.0f, 6.0f));
  }
  // The increase arrow sits in row 0, above the decrease arrow in row 1; the loop above could not
  // tell the two apart if they were swapped.
  EXPECT_EQ(ui.node(n.increase.get().transmute<UiNode>()).widget().row.get(), 0u);
  EXPECT_EQ(ui.node(n.decrease.get().transmute<UiNode>()).widget().row.get(), 1u);
}

// Turning editing off must reach three nodes: the text box stops being editable and both arrows
// are disabled. The arrows are still built and linked, so code that follows the increase and
// decrease handles finds nodes in either case.
TEST(NumericBuilder, ANonEditableFieldStillHasItsArrowsButDisabled) {
  Field<u16> f(NumericUpDownBuilder<u16>(WidgetBuilder()).with_editable(false));
  EXPECT_FALSE(f.ui.try_get_of<TextBox>(f.box())->editable.get());
  EXPECT_FALSE(f.ui.node(f.up()).widget().enabled.get());
  EXPECT_FALSE(f.ui.node(f.down()).widget().enabled.get());
  EXPECT_TRUE(f.get().widget.has_descendant(f.up(), f.ui));
}

TEST(NumericRegistry, TenTypesAreOfferedAndTheirDefaultInstanceIsAllZero) {
  WidgetConstructorContainer registry = new_widget_constructor_container();
  std::vector<std::string> variants;
  // The registry also holds widgets of other groups, so these are skipped by group name. The
  // variant count is asserted before variants[0] is read.
  for (const auto& [uuid, entry] : *registry.map()) {
    if (entry.group != "Numeric") continue;
    ASSERT_EQ(entry.variants.size(), 1u);
    EXPECT_EQ(entry.assembly_name, "torvu-ui");
    variants.push_back(entry.variants[0].name);
  }
  // The order of the registry's map is not part of the expectation, so the names are sorted first.
  // The sort is by characters, which puts i16, i32 and i64 before i8.
  std::sort(variants.begin(), variants.end());
  EXPECT_EQ(variants,
            (std::vector<std::string>{"Numeric Up Down<f32>", "Numeric Up Down<f64>", "Numeric Up Down<i16>",
                                      "Numeric Up Down<i32>", "Numeric Up Down<i64>", "Numeric Up Down<i8>",
                                      "Numeric Up Down<u16>", "Numeric Up Down<u32>", "Numeric Up Down<u64>",
                                      "Numeric Up Down<u8>"}));
  // The widget exists for isize and usize too, but these two are not offered in the registry; ten
  // of the twelve scalar types remain.
  EXPECT_FALSE(registry.map()->contains(NumericUpDown<isize>::kTypeUuid));
  EXPECT_FALSE(registry.map()->contains(NumericUpDown<usize>::kTypeUuid));
  // The identities are compared as literal text, so a change in how they are derived shows up here
  // and not just as a mismatch between two computed values.
  EXPECT_EQ(NumericUpDown<u8>::kTypeUuid.to_string(), "82deded8-1afc-02eb-111b-2741c1b5eec1");
  EXPECT_EQ(NumericUpDown<f64>::kTypeUuid.to_string(), "229270f0-c88c-0374-29a0-0c0799d00da5");

  // An entry gives two ways to make a widget, and they differ. The variant goes through a user
  // interface and yields a usable field with the bounds 0 to 255 and a text box; the default
  // constructor yields a bare node with every number zero and no parts.
  const std::optional<WidgetConstructor> u8s = registry.remove(NumericUpDown<u8>::kTypeUuid);
  ASSERT_TRUE(u8s.has_value());
  UserInterface ui(glm::vec2(100.0f));
  const Handle<UiNode> made = *u8s->variants[0].constructor(ui).as_handle();
  const NumericUpDown<u8>& built = *ui.try_get_of<NumericUpDown<u8>>(made);
  EXPECT_EQ(built.widget.name.as_str(), "Numeric Up Down");
  EXPECT_EQ(std::tuple(built.min_value.get(), built.max_value.get(), built.value.get()),
            std::tuple(0, 255, 0));
  EXPECT_EQ(editors_test::shown_text(ui, built.field.get().transmute<UiNode>()), "0");

  const UiNode blank = u8s->default_constructor();
  const NumericUpDown<u8>& zero = *blank.cast<NumericUpDown<u8>>();
  // Both bounds are zero here, unlike in a built field, where the type's own range is the default.
  // Code that takes a default instance must set the bounds before it can hold any other value
  // within them.
  EXPECT_EQ(std::tuple(zero.min_value.get(), zero.max_value.get(), zero.step.get(), zero.precision.get()),
            std::tuple(0, 0, 0, 0u));
  EXPECT_EQ(zero.drag_value_scaling.get(), 0.0f);
  EXPECT_TRUE(zero.field.get().is_none());
  // Even the zeros of a default instance count as modified, so they would be written when it is
  // saved.
  EXPECT_TRUE(zero.precision.is_modified());
}

// ---- The twelve types alike --------------------------------------------------------------------

TEST(NumericFamily, EveryScalarTypeAnswersAlikeWithItsOwnIdentity) {
  // The text is taken from a temporary widget and used after that widget is gone, so it must not
  // live inside the instance.
  const std::string_view doc = ReflectRef::of(NumericUpDown<f32>()).doc();
  EXPECT_FALSE(doc.empty());
  // The body runs once for each type of the list, with T as that type; the trace names the type in
  // any failure.
  for_each_type(NumericTypes{}, [&]<class T>() {
    SCOPED_TRACE(std::string(ScalarTraits<T>::name));
    using W = NumericUpDown<T>;
    W w;
    const std::string type_name = fmt::format("torvu_ui::numeric::NumericUpDown<{}>", ScalarTraits<T>::name);
    EXPECT_EQ(w.type_name(), type_name);
    // The identity is looked up by the type name compared just before, so the name and the
    // identity have to agree for each scalar type.
    EXPECT_EQ(w.id().to_string(), find_widget_identity(type_name)->uuid);
    const ReflectRef reflected = w.reflect();
    EXPECT_EQ(reflected.doc(), doc);
    EXPECT_EQ(reflected.assembly_name(), "torvu-ui");
    const std::span<const TypeId> derived = reflected.query_derived_types();
    ASSERT_EQ(derived.size(), 1u);
    EXPECT_EQ(derived[0], TypeId::of<UiNode>());

    // The ten descriptions, verbatim, with no bounds of their own.
    struct Row {
      std::string_view name, display, doc;
    };
    // The leading space in each description is part of the expected text and must stay. The order
    // of the rows counts as well, since they are compared with the reflected fields by index.
    const Row rows[] = {
        {"widget", "Widget", " Base widget of the [`NumericUpDown`] widget."},
        {"field", "Field", " A handle of the input field (usually a [`TextBox`] instance)."},
        {"increase", "Increase", " A handle of the increase button."},
        {"decrease", "Decrease", " A handle of the decrease button."},
        {"value", "Value", " Current value of the widget."},
        {"step", "Step", " Step value of the widget."},
        {"min_value", "Min Value", " Min value of the widget."},
        {"max_value", "Max Value", " Max value of the widget."},
        {"precision", "Precision", " Current precision of the widget in decimal places."},
        {"drag_value_scaling", "Drag Value Scaling",
         " Defines how movement in Y axis will be translated in the actual value change. It is some sort of "
         "scaling modifier."},
    };
    // The fields are handed to a callback. The count is asserted first, so that a shorter or
    // longer list stops the check before rows is indexed past its end.
    reflected.fields_ref([&](std::span<const FieldRef> fields) {
      ASSERT_EQ(fields.size(), std::size(rows));
      for (usize i = 0; i < fields.size(); ++i) {
        const FieldDescriptor& d = *fields[i].descriptor;
        EXPECT_EQ(d.name, rows[i].name);
        EXPECT_EQ(d.display_name, rows[i].display);
        EXPECT_EQ(d.doc, rows[i].doc);
        EXPECT_FALSE(d.minimum || d.maximum || d.step || d.precision || d.read_only) << d.name;
      }
    });

    // Components: the widget itself, never its base or a node, nor another scalar's widget.
    EXPECT_EQ(w.query_component_ref(TypeId::of<W>())->template downcast<W>(), &w);
    EXPECT_TRUE(w.query_component_mut(TypeId::of<W>()).has_value());
    EXPECT_FALSE(w.query_component_ref(TypeId::of<Widget>()));
    EXPECT_FALSE(w.query_component_mut(TypeId::of<Widget>()));
    EXPECT_FALSE(w.query_component_ref(TypeId::of<UiNode>()));
    using Other = std::conditional_t<std::is_same_v<T, f32>, NumericUpDown<f64>, NumericUpDown<f32>>;
    EXPECT_FALSE(w.query_component_ref(TypeId::of<Other>()));

    // `set` takes only a field of the same scalar type.
    w.value.get_value_mut_silent() = T(3);
    // Other is f64 for the f32 widget and f32 for the rest, so the boxed widget has a different
    // type from w in every round.
    ReflectBox foreign = make_reflect_box(Other());
    // The address is noted before the box is moved away. A refused set has to hand back the very
    // same object, not a copy, and the pointer comparison below proves it.
    const void* foreign_at = foreign->data();
    SetResult refused = w.reflect_mut().set(std::move(foreign));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error()->data(), foreign_at);
    EXPECT_EQ(w.value.get(), T(3));
    W replacement;
    replacement.value.get_value_mut_silent() = T(7);
    SetResult taken = w.reflect_mut().set(make_reflect_box(std::move(replacement)));
    ASSERT_TRUE(taken);
    EXPECT_EQ(w.value.get(), T(7));
    // A successful set swaps the contents: w now has 7, and the box that comes back holds the
    // previous widget with its 3.
    EXPECT_EQ(static_cast<const W*>((*taken)->data())->value.get(), T(3));

    // A copy carries the transient state too.
    w.formatted_value = T(5);
    // The drag state and formatted_value are not written by saving, so a copy is the case where
    // they must be carried over explicitly.
    w.drag_context = numeric::DragContext<T>{typename numeric::DragContext<T>::Dragging{T(2), 300.0f}};
    const std::unique_ptr<Control> copy = w.clone_boxed();
    const W& copied = *copy->as_any().template downcast<W>();
    EXPECT_EQ(copied.drag_context, w.drag_context);
    EXPECT_EQ(copied.formatted_value, T(5));
    std::optional<ReflectBox> boxed = reflected.try_clone_box();
    ASSERT_TRUE(boxed);

    // Messages of one scalar type are not another's.
    const UiMessage m = UiMessage::to_widget(
        Handle<UiNode>(1, 1), NumericUpDownMessage<T>(typename NumericUpDownMessage<T>::Value{T(1)}));
    EXPECT_NE(m.data<NumericUpDownMessage<T>>(), nullptr);
    using OtherMessage =
        std::conditional_t<std::is_same_v<T, i64>, NumericUpDownMessage<isize>, NumericUpDownMessage<i64>>;
    // OtherMessage is isize for i64 and i64 for the rest. Since i64 and isize have the same width,
    // that round shows that a payload is matched by its type and not by its size or value.
    EXPECT_EQ(m.data<OtherMessage>(), nullptr);
    // Float payloads print with a decimal, as Value(1.0), and integer payloads without one, as
    // Value(1).
    EXPECT_EQ(m.payload().fmt(), "Value(1" + std::string(ScalarTraits<T>::is_float ? ".0" : "") + ")");
  });
}

TEST(NumericFamily, MessagesAreEqualInOneCaseWithAnEqualPayloadAndSoAreTheirCopies) {
  // usize: Precision's payload and the other cases' are one type, so only the case tells them apart.
  using U = NumericUpDownMessage<usize>;
  using F = NumericUpDownMessage<f32>;
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  struct Case {
    UiMessage a;
    UiMessage b;
    bool equal;
  };
  // Every message goes to the same handle, so only the payloads can make a pair differ.
  const auto to = [](auto message) { return UiMessage::to_widget(Handle<UiNode>(1, 1), message); };
  const Case cases[] = {
      {to(U(U::Value{3})), to(U(U::Value{3})), true},
      {to(U(U::Value{3})), to(U(U::Value{4})), false},
      {to(U(U::Value{3})), to(U(U::Precision{3})), false},
      {to(U(U::MinValue{3})), to(U(U::MaxValue{3})), false},
      {to(U(U::Step{3})), to(U(U::Step{3})), true},
      {to(U(U::Precision{3})), to(U(U::Precision{3})), true},
      {to(U(U::Precision{3})), to(U(U::Precision{2})), false},
      // IEEE: a NaN payload is unequal to itself, the two zeros are equal.
      {to(F(F::Value{nan})), to(F(F::Value{nan})), false},
      {to(F(F::MaxValue{-0.0f})), to(F(F::MaxValue{0.0f})), true},
      {to(F(F::Step{0.5f})), to(F(F::Step{0.25f})), false},
      {to(F(F::Value{1.0f})), to(U(U::Value{1})), false},
  };
  for (const Case& c : cases) {
    // Equality is tested in both directions and again on a copy. For a NaN payload this means that
    // even the copy is unequal to the message it was made from.
    const MessageData& a = c.a.payload();
    const MessageData& b = c.b.payload();
    EXPECT_EQ(a.compare(b), c.equal) << a.fmt() << " against " << b.fmt();
    EXPECT_EQ(b.compare(a), c.equal) << b.fmt() << " against " << a.fmt();
    EXPECT_EQ(a.clone_box()->compare(b), c.equal) << a.fmt() << " copied, against " << b.fmt();
    EXPECT_EQ(a.clone_box()->fmt(), a.fmt());
  }
  EXPECT_TRUE(U(U::Value{3}) == U(U::Value{3}));
  EXPECT_FALSE(U(U::Value{3}) == U(U::Precision{3}));
}

TEST(NumericFamily, TheDerivedTypeListIsBuiltOnceForEveryThread) {
  // The slots are made before any thread starts, so the vector does not reallocate and each thread
  // writes only its own element. The joins come before the first read, which makes the reads free
  // of races.
  std::vector<const TypeId*> seen(8);
  std::vector<std::thread> threads;
  for (usize i = 0; i < seen.size(); ++i) {
    threads.emplace_back(
        [&seen, i] { seen[i] = ReflectRef::of(NumericUpDown<u32>()).query_derived_types().data(); });
  }
  for (std::thread& t : threads) t.join();
  // Equal addresses show that the callers share one list. The widgets the list was asked from are
  // temporaries, so the pointers stay usable only because the list does not belong to an instance.
  for (const TypeId* p : seen) EXPECT_EQ(p, seen[0]);
  EXPECT_EQ(ReflectRef::of(NumericUpDown<u32>()).query_derived_types().data(), seen[0]);
}

TEST(NumericFamily, ACopiedFieldNamesItsOwnParts) {
  Field<f32> f;
  NodeHandleMap<UiNode> map;
  // The copy fills the map with pairs of source node and copied node. Until remap_handles rewrites
  // them, handles inside the copy can still name the parts of the source field.
  const Handle<UiNode> copy = f.ui.copy_node_recursive(f.h, map);
  f.ui.remap_handles(map);
  const NumericUpDown<f32>& copied = *f.ui.try_get_of<NumericUpDown<f32>>(copy);
  // The typed handles are node handles: remapped into the copy like every other.
  EXPECT_EQ(copied.field.get().transmute<UiNode>(), *map.get(f.box()));
  EXPECT_EQ(copied.increase.get().transmute<UiNode>(), *map.get(f.up()));
  EXPECT_EQ(copied.decrease.get().transmute<UiNode>(), *map.get(f.down()));
  EXPECT_TRUE(f.ui.try_get_of<TextBox>(copied.field.get().transmute<UiNode>()));
}

TEST(NumericFamily, DebugTextsNameTheFieldsAndTheDragState) {
  NumericUpDown<i32> w;
  const std::string text = w.reflect().debug();
  EXPECT_TRUE(text.starts_with("NumericUpDown { widget: ")) << text;
  // Only pieces of the text are searched for, because the base widget's own long text stands
  // between the start and these fields.
  EXPECT_NE(text.find("formatted_value: 0, step: "), std::string::npos) << text;
  EXPECT_NE(text.find("drag_context: None, drag_value_scaling: "), std::string::npos) << text;
  // Before a drag begins only the mouse position is known; once it is running, the state also
  // holds the value it started from, which is printed first.
  w.drag_context = numeric::DragContext<i32>{numeric::DragContext<i32>::PreDrag{300.0f}};
  EXPECT_NE(w.reflect().debug().find("drag_context: Some(PreDrag { start_mouse_pos: 300.0 })"),
            std::string::npos);
  w.drag_context = numeric::DragContext<i32>{numeric::DragContext<i32>::Dragging{-2, 1.5f}};
  EXPECT_NE(w.reflect().debug().find("Some(Dragging { start_value: -2, start_mouse_pos: 1.5 })"),
            std::string::npos);
  using M = NumericUpDownMessage<f32>;
  EXPECT_EQ(M(M::MinValue{-1.5f}).debug(), "MinValue(-1.5)");
  // The precision is a count and not a scalar of the message's type, so an f32 message prints 3
  // and not 3.0.
  EXPECT_EQ(M(M::Precision{3}).debug(), "Precision(3)");
  EXPECT_FALSE(M(M::Step{numeric_test::kNan}) ==
               M(M::Step{numeric_test::kNan}));  // floats compare by IEEE equality
}

// ---- Saved form -------------------------------------------------------------------------------

// The saved text with the base widget's region taken out (the widget's own tests hold that one).
std::string without_base_widget(const std::string& text) {
  std::string out;
  usize at = 0;
  // A depth of -1 means that lines are being copied; any other number is the indentation of the
  // Widget region being dropped.
  int skipping_depth = -1;
  while (at < text.size()) {
    const usize end = text.find('\n', at);
    // The line keeps its newline, so the copied lines join up exactly as they were. A last line
    // without one is taken to the end of the text.
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
    at = end == std::string::npos ? text.size() : end + 1;
    // The indentation is counted as the position of the first character that is not a tab, so it
    // equals the nesting depth of the region.
    const int depth = static_cast<int>(line.find_first_not_of('\t'));
    const std::string_view body = std::string_view(line).substr(static_cast<usize>(depth));
    if (skipping_depth < 0 && body.starts_with("Widget[")) {
      skipping_depth = depth;
      // The name and its tabs are kept and the attributes are replaced by a marker, so the
      // expected texts still show that the base region is there and comes first.
      out += line.substr(0, line.find('[')) + "[...]\n";
      // An empty region is closed on its own line and has no closing brace further down, so the
      // skipping has to end at once or it would swallow the settings that follow.
      if (line.find("]{}") != std::string::npos) skipping_depth = -1;
      continue;
    }
    if (skipping_depth >= 0) {
      // Only a closing brace at the region's own depth ends the skipping; braces of nested regions
      // are deeper. The brace itself is dropped too.
      if (depth == skipping_depth && body.starts_with("}")) skipping_depth = -1;
      continue;
    }
    out += line;
  }
  return out;
}

// The fixed id keeps the saved form the same from run to run. The numbers differ from the
// defaults, so a setting that was lost would be noticed when it is read back.
NumericUpDownBuilder<f32> saved_builder() {
  return NumericUpDownBuilder<f32>(
             WidgetBuilder().with_id(*Uuid::parse("00000000-0000-4000-8000-000000000001")))
      .with_min_value(-1.0f)
      .with_max_value(10.0f)
      .with_value(1.5f)
      .with_step(0.25f)
      .with_precision(2)
      .with_drag_value_scaling(0.5f);
}

TEST(NumericSavedForm, ABuiltFieldSavesItsNineSettingsAfterItsBase) {
  Field<f32> f(saved_builder());
  // The handle indices follow from the build order: with the frame at 1, the text box is 2, the
  // first arrow's decorator, image and button are 3 to 5 and the second arrow's are 6 to 8. That
  // gives the indices 2, 5 and 8 in the text. Neither formatted_value nor the drag state appears.
  const std::string saved = without_base_widget(editors_test::saved_ascii(f.get(), "Numeric"));
  EXPECT_EQ(
      saved,
      "QXTN:0;\n__ROOT__[]\n{\n\tNumeric[]\n\t{\n\t\tWidget[...]\n"
      "\t\tField[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Index<u32:2>Generation<u32:1>]{}\n\t\t}\n"
      "\t\tIncrease[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Index<u32:5>Generation<u32:1>]{}\n\t\t}\n"
      "\t\tDecrease[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Index<u32:8>Generation<u32:1>]{}\n\t\t}\n"
      "\t\tValue[Value<f32:1.5>Flags<u8:1>]{}\n\t\tStep[Value<f32:0.25>Flags<u8:1>]{}\n"
      "\t\tMinValue[Value<f32:-1>Flags<u8:1>]{}\n\t\tMaxValue[Value<f32:10>Flags<u8:1>]{}\n"
      "\t\tPrecision[Value<u64:2>Flags<u8:1>]{}\n\t\tDragValueScaling[Value<f32:0.5>Flags<u8:1>]{}\n\t}\n}\n")
      << saved;
}

TEST(NumericSavedForm, BothEncodingsReadBackTheSettingsButNotTheTransientState) {
  for (const bool binary : {true, false}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    Field<f32> f(saved_builder());
    // The extra flag is set on one setting only. After the reading its flags must be MODIFIED
    // alone, in both encodings.
    f.get().step.set_flags(VariableFlags::MODIFIED | VariableFlags::NEED_SYNC);  // written without NEED_SYNC
    Visitor writer;
    ASSERT_TRUE(f.get().visit("Numeric", writer).has_value());
    Visitor reader = ui_test::reader_of(writer, binary);
    NumericUpDown<f32> read;
    // The receiving widget gets its own transient state beforehand. Finding 42 and the drag still
    // there afterwards shows that reading leaves these two members alone and does not reset them.
    read.formatted_value = 42.0f;
    read.drag_context = numeric::DragContext<f32>{numeric::DragContext<f32>::PreDrag{7.0f}};
    ASSERT_TRUE(read.visit("Numeric", reader).has_value());
    const NumericUpDown<f32>& source = f.get();
    EXPECT_EQ(read.widget.id, source.widget.id);
    EXPECT_EQ(read.field.get(), source.field.get());
    EXPECT_EQ(read.increase.get(), source.increase.get());
    EXPECT_EQ(read.decrease.get(), source.decrease.get());
    EXPECT_EQ(std::tuple(read.value.get(), read.step.get(), read.min_value.get(), read.max_value.get()),
              std::tuple(1.5f, 0.25f, -1.0f, 10.0f));
    EXPECT_EQ(read.precision.get(), 2u);
    EXPECT_EQ(read.drag_value_scaling.get(), 0.5f);
    EXPECT_EQ(read.step.flags(), VariableFlags::MODIFIED);
    EXPECT_EQ(read.formatted_value, 42.0f);
    EXPECT_TRUE(read.drag_context.has_value());
  }
}

TEST(NumericSavedForm, UnmodifiedSettingsAreLeftOutAndAMissingOneKeepsItsValue) {
  NumericUpDown<i16> plain;
  // The four settings of the scalar type share one variable type and fit in a loop; the handles,
  // the precision and the scaling have other types and are reset one by one. All nine must be
  // reset for the saved form to hold nothing but the base region.
  for (auto* flags : {&plain.value, &plain.step, &plain.min_value, &plain.max_value})
    flags->reset_modified_flag();
  plain.field.reset_modified_flag();
  plain.increase.reset_modified_flag();
  plain.decrease.reset_modified_flag();
  plain.precision.reset_modified_flag();
  plain.drag_value_scaling.reset_modified_flag();
  EXPECT_EQ(without_base_widget(editors_test::saved_ascii(plain, "Numeric")),
            "QXTN:0;\n__ROOT__[]\n{\n\tNumeric[]\n\t{\n\t\tWidget[...]\n\t}\n}\n");

  NumericUpDown<i16> source;
  source.value.get_value_mut_silent() = 5;
  // The step is left out of the writer on purpose, while the value 5 is written. The reading must
  // succeed all the same, take the 5 and keep the 9 that the receiver already had.
  source.step.reset_modified_flag();
  Visitor writer;
  ASSERT_TRUE(source.visit("Numeric", writer).has_value());
  Visitor reader = ui_test::reader_of(writer);
  NumericUpDown<i16> read;
  read.step = InheritableVariable<i16>(9);
  ASSERT_TRUE(read.visit("Numeric", reader).has_value());
  EXPECT_EQ(read.value.get(), 5);
  EXPECT_EQ(read.step.get(), 9);
  EXPECT_FALSE(read.step.is_modified());

  // Another scalar type's saved values are not taken (the settings follow their prefab).
  Visitor other_kind = ui_test::reader_of(writer);
  NumericUpDown<f64> floats;
  floats.value.get_value_mut_silent() = 0.5;
  // The mismatch of scalar types is not an error: the visit succeeds and the 0.5 stays where the
  // i16 data would have put 5.
  ASSERT_TRUE(floats.visit("Numeric", other_kind).has_value());
  EXPECT_EQ(floats.value.get(), 0.5);
  // A missing region for the whole widget is an error, unlike a missing setting inside it, and the
  // message gives the path that was looked for.
  Visitor elsewhere = ui_test::reader_of(writer);
  EXPECT_EQ(read.visit("Missing", elsewhere).error().to_string(),
            "region does not exist: __ROOT__ > Missing");
}

// ---- Through real input ------------------------------------------------------------------------

struct NumericScreen {
  // With a scaling of 1, each unit of mouse travel is worth one step of 1, so the expected values
  // can be read straight off the distances.
  Field<i32> f{NumericUpDownBuilder<i32>(
                   WidgetBuilder().with_width(120.0f).with_height(24.0f).with_desired_local_position(
                       glm::vec2(40.0f, 50.0f)))
                   .with_drag_value_scaling(1.0f)};
  Lines reports;

  // One update runs before a test asks for positions, because the centres and the hit tests need a
  // laid-out screen.
  NumericScreen() { frame(); }
  void frame() {
    f.ui.update(f.ui.screen_size, 0.0f);
    route();
  }
  // The queue is emptied completely, since handling one message can post another. Only messages
  // sent from the field itself are recorded, so the traffic of its text box and arrows does not
  // show up in reports.
  void route() {
    while (auto m = f.ui.poll_message()) {
      if (m->is_from(f.h)) reports.push_back(m->payload().fmt());
    }
  }
  // Every input event is followed by routing, so its effects on the text, the value and the
  // reports can be checked directly afterwards.
  void event(UiInputEvent e) {
    f.ui.process_os_event(e);
    route();
  }
  void move_to(glm::vec2 p) { event(UiInputEvent::CursorMoved{p}); }
  void button(ButtonState state) { event(UiInputEvent::MouseInput{MouseButton::left(), state}); }
  // The text goes only with the press; the release carries none, so one call types one character.
  // Keys such as End leave the text empty.
  void key(KeyCode code, std::string text = {}) {
    event(UiInputEvent::KeyboardInput{code, ButtonState::Pressed, std::move(text)});
    event(UiInputEvent::KeyboardInput{code, ButtonState::Released, ""});
  }
  glm::vec2 centre_of(Handle<UiNode> h) {
    const Rect<f32> r = f.ui.node(h).widget().screen_bounds();
    return r.position + r.size * 0.5f;
  }
};

TEST(NumericInput, ClicksDragsAndTypingReachTheFieldThroughPicking) {
  NumericScreen s;
  const glm::vec2 up = s.centre_of(s.f.up());
  ASSERT_EQ(s.f.ui.hit_test(up).is_some(), true);
  // The node under the cursor may be a part inside the arrow, so the test asks only that it
  // belongs to the field.
  EXPECT_TRUE(s.f.get().widget.has_descendant(s.f.ui.hit_test(up), s.f.ui));
  s.move_to(up);
  s.button(ButtonState::Pressed);
  s.button(ButtonState::Released);
  EXPECT_EQ(s.reports, (Lines{"Value(1)"}));
  EXPECT_EQ(s.f.text(), "1");

  // Press, 20 units up a unit at a time (the text follows, the value stays), back to 3 above.
  s.reports.clear();
  s.move_to(up);
  s.button(ButtonState::Pressed);
  // The drag starts at value 1, so 20 units up show 21. The later move to 3 above the press point
  // shows 4, since the result is counted from the start of the drag and not from the last text.
  for (int dy = 1; dy <= 20; ++dy) s.move_to(up - glm::vec2(0.0f, static_cast<f32>(dy)));
  EXPECT_EQ(s.f.text(), "21");
  EXPECT_EQ(s.f.get().value.get(), 1);
  s.move_to(up - glm::vec2(0.0f, 3.0f));
  EXPECT_EQ(s.f.text(), "4");
  s.button(ButtonState::Released);
  // The release happens 3 units above the centre of an arrow 11 units high, so still over the
  // arrow. Even so there is just one report, with the value of the drag and no extra step for a
  // click.
  EXPECT_EQ(s.reports, (Lines{"Value(4)"}));
  EXPECT_FALSE(s.f.get().drag_context.has_value());

  // Into the text: replace it, Enter commits.
  s.reports.clear();
  s.move_to(s.centre_of(s.f.box()));
  s.button(ButtonState::Pressed);
  s.button(ButtonState::Released);
  s.frame();
  // End puts the caret behind the 4, Backspace removes it, and the two digits make 42. Typing
  // changes only the text; the value is reported once, at Enter.
  s.key(KeyCode::End);
  s.key(KeyCode::Backspace);
  s.key(KeyCode::Digit4, "4");
  s.key(KeyCode::Digit2, "2");
  EXPECT_EQ(s.f.text(), "42");
  EXPECT_TRUE(s.reports.empty());
  s.key(KeyCode::Enter);
  EXPECT_EQ(s.reports, (Lines{"Value(42)"}));
  EXPECT_EQ(s.f.get().value.get(), 42);
}

// The draw commands of a node's own drawing, without their vertices and triangles.
std::string commands_of(const UserInterface& ui, Handle<UiNode> h) {
  const std::string dump = controls_test::own_drawing(ui, h);
  std::string out;
  usize at = 0;
  while (at < dump.size()) {
    const usize end = dump.find('\n', at);
    const std::string_view line = std::string_view(dump).substr(at, end - at + 1);
    if (line.starts_with("c")) out += line;
    at = end + 1;
  }
  return out;
}

TEST(NumericInput, TheFrameAndArrowsDrawWhatTheirStyleSays) {
  NumericScreen s;
  s.frame();
  // The field draws nothing itself; its frame fills, then strokes; each arrow is a body and a triangle.
  EXPECT_EQ(commands_of(s.f.ui, s.f.h), "");
  const Handle<UiNode> border = s.f.ui.node(s.f.h).children().back();
  // The fill is inset by half of the stroke width of 1 on each side, so 120 by 24 becomes 119 by
  // 23 starting at 0.5. The bounds are local to the node, while the clip and the translation are
  // in screen coordinates.
  EXPECT_EQ(
      commands_of(s.f.ui, border),
      "c0: triangles 0..24 clip (40.0, 50.0, 120.0, 24.0) bounds (0.5, 0.5, 119.0, 23.0) opacity 1.0 brush "
      "Solid(Color { r: 40, g: 40, b: 40, a: 255 }) texture None translation (40.0, 50.0)\n"
      "c1: triangles 24..72 clip (40.0, 50.0, 120.0, 24.0) bounds (0.0, 0.0, 120.0, 24.0) opacity 1.0 brush "
      "Solid(Color { r: 70, g: 70, b: 70, a: 255 }) texture None translation (40.0, 50.0)\n");
  const Button& up = *s.f.ui.try_get_of<Button>(s.f.up());
  // The arrow ends at 158: the field ends at 160, less 1 for the stroke and 1 for the right
  // margin. It is 8 wide, so it starts at 150. The 22 units inside the stroke are shared by two
  // rows, which gives a height of 11.
  EXPECT_EQ(
      commands_of(s.f.ui, up.decorator.get()),
      "c0: triangles 0..16 clip (150.0, 51.0, 8.0, 11.0) bounds (0.5, 0.5, 7.0, 10.0) opacity 1.0 brush "
      "Solid(Color { r: 50, g: 50, b: 50, a: 255 }) texture None translation (150.0, 51.0)\n"
      "c1: triangles 16..48 clip (150.0, 51.0, 8.0, 11.0) bounds (0.0, 0.0, 8.0, 11.0) opacity 1.0 brush "
      "Solid(Color { r: 85, g: 85, b: 85, a: 255 }) texture None translation (150.0, 51.0)\n");
  // The image is 6 units wide and starts at 151, one unit inside the arrow on either side. A
  // single triangle makes up the drawing.
  EXPECT_EQ(commands_of(s.f.ui, up.content.get()),
            "c0: triangles 0..1 clip (151.0, 53.0, 6.0, 6.0) bounds (0.0, 0.0, 6.0, 6.0) opacity 1.0 brush "
            "Solid(Color { r: 130, g: 130, b: 130, a: 255 }) texture None translation (151.0, 53.0)\n");
}

}  // namespace
}  // namespace torvu
