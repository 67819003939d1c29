// The range editor: requests and field edits as transcripts, the order it keeps for typed edits
// and not for requests, NaN bounds, its correction mark, what the builder makes and the saved form.
#include "torvu-ui/range.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editors_test_support.hpp"
#include "scalar_editor_fixture.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/text.hpp"

namespace torvu::range_test {
namespace {

using scalar_editor_test::Lines;

constexpr f32 kNan = std::numeric_limits<f32>::quiet_NaN();

// Takes the bounds as they are, in either order, so tests can send ranges such as 5..3.
template <class T>
RangeEditorMessage<T> range_message(T start, T end) {
  return RangeEditorMessage<T>(typename RangeEditorMessage<T>::Value{Range<T>{start, end}});
}

// One range editor in its own interface, with the handles of both number fields at hand. Requests
// go to the editor itself and typed values to a field; both return the resulting transcript.
template <class T>
struct RangeUi : scalar_editor_test::EditorUi {
  using Message = RangeEditorMessage<T>;
  using Field = NumericUpDownMessage<T>;

  explicit RangeUi(Range<T> value) {
    // The transcripts are about these two message types: the editor's ranges and the fields'
    // numbers.
    kept = {TypeId::of<Message>(), TypeId::of<Field>()};
    start(RangeEditorBuilder<T>(WidgetBuilder()).with_value(value).build(BuildContext(ui)).template transmute<UiNode>());
    // The fields exist only once the editor is built, so their names come after start().
    // Transcripts then read "start" and "end", whatever the handles are.
    names.emplace_back(start_field(), "start");
    names.emplace_back(end_field(), "end");
  }
  RangeEditor<T>& get() { return *ui.try_get_of_mut<RangeEditor<T>>(h); }
  Handle<UiNode> start_field() { return get().start.get().template transmute<UiNode>(); }
  Handle<UiNode> end_field() { return get().end.get().template transmute<UiNode>(); }
  // The number the field holds, which can differ from the bound stored in the editor after a
  // correction.
  T shown(Handle<UiNode> field) { return ui.try_get_of<NumericUpDown<T>>(field)->value.get(); }

  Lines request(Range<T> r, u64 flags = 0) { return send(h, range_message<T>(r.start, r.end), flags); }
  // The field takes `v` (as typing it would) and reports it.
  Lines type_into(Handle<UiNode> field, T v) { return send(field, Field(typename Field::Value{v})); }
};

// ---- Requests ------------------------------------------------------------------------------------

TEST(RangeEditorRequests, AnEqualRequestIsSilentADifferingOneUpdatesBothFieldsAndAnswersOnce) {
  RangeUi<i32> e({1, 5});
  // The request's own line is all there is: no field is updated and no answer follows.
  EXPECT_EQ(e.request({1, 5}), (Lines{"To self Value(1..5)"}));
  // The fields' requests pass the editor again as ranges equal to the stored one: not answered.
  EXPECT_EQ(e.request({2, 7}),
            (Lines{"To self Value(2..7)", "To start Value(2)", "To end Value(7)", "From self Value(2..7)",
                   "From start Value(2)", "To self Value(2..7)", "From end Value(7)", "To self Value(2..7)"}));
  // Both bounds are stored by the single request; what comes back from the fields changes nothing
  // further.
  EXPECT_EQ(e.get().value.get(), (Range<i32>{2, 7}));
  // A request also marks the range for syncing, while a freshly built editor has MODIFIED alone.
  EXPECT_EQ(e.get().value.flags(), VariableFlags::MODIFIED | VariableFlags::NEED_SYNC);
  // Sync-only: stored and shown, never answered.
  e.ui.send_sync(e.h, range_message<i32>(3, 7));
  const Lines synced = e.drain();
  EXPECT_EQ(std::count(synced.begin(), synced.end(), "From self Value(3..7)"), 0);
  EXPECT_EQ(e.shown(e.start_field()), 3);
}

TEST(RangeEditorRequests, ARequestOutOfOrderIsStoredAsItComesAndOnlyTheFieldsAreCorrected) {
  // The range is stored as 5..3 and passed to the fields, and there each number is checked against
  // the other stored bound. The start's 5 is not below the end 3 and is corrected to 3; the end's
  // 3 is not above the start 5 and is corrected to 5. The corrections carry flags 1, so the editor
  // does not take them as edits, and the exchange ends with the fields showing 3 and 5.
  RangeUi<i32> e({0, 0});
  EXPECT_EQ(e.request({5, 3}),
            (Lines{"To self Value(5..3)", "To start Value(5)", "To end Value(3)", "From self Value(5..3)",
                   "From start Value(5)", "To start Value(3) flags 1", "From end Value(3)",
                   "To end Value(5) flags 1", "From start Value(3) flags 1", "From end Value(5) flags 1"}));
  EXPECT_EQ(e.get().value.get(), (Range<i32>{5, 3}));
  EXPECT_EQ(e.shown(e.start_field()), 3);
  EXPECT_EQ(e.shown(e.end_field()), 5);
}

TEST(RangeEditorRequests, ARangeHoldingNanIsAChangeEveryTimeAndThePassSettles) {
  // NaN is unequal to itself, so the second, identical request is a change again and is answered
  // again. The exchange with the fields must still come to an end in each round.
  RangeUi<f32> e({0.0f, 0.0f});
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const Lines lines = e.request({kNan, 1.0f});
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "From self Value(NaN..1.0)"), 1);
    // Tested with isnan, since comparing the whole range would fail on its NaN start.
    EXPECT_TRUE(std::isnan(e.get().value.get().start));
    EXPECT_EQ(e.get().value.get().end, 1.0f);
  }
}

TEST(RangeEditorRequests, OnlyFlagsExactlyOneAreTheCorrectionMark) {
  struct Case {
    u64 flags;
    bool taken;
  };
  // Flags 3 include the bit of 1 and are still taken, so the editor has to compare the whole
  // number and not test a bit.
  for (const Case c : {Case{1, false}, Case{2, true}, Case{3, true}, Case{0, true}}) {
    SCOPED_TRACE(c.flags);
    // Built afresh for each case, so 1..2 at the end means the request was ignored and not that an
    // earlier one was undone.
    RangeUi<u8> e({1, 2});
    e.request({4, 9}, c.flags);
    EXPECT_EQ(e.get().value.get(), (c.taken ? Range<u8>{4, 9} : Range<u8>{1, 2}));
  }
}

TEST(RangeEditorRequests, MessagesNotForThisEditorChangeNothing) {
  RangeUi<i32> e({1, 5});
  // Another T, an answer, another field variant, a request addressed to a field.
  e.send(e.h, range_message<u32>(7, 9));
  // Posted as coming from the editor: an answer reports a change and must not cause one.
  e.post(e.h, range_message<i32>(7, 9));
  // A field message, but not about its value.
  e.send(e.start_field(), NumericUpDownMessage<i32>(NumericUpDownMessage<i32>::MinValue{-3}));
  e.send(e.start_field(), range_message<i32>(7, 9));
  EXPECT_EQ(e.get().value.get(), (Range<i32>{1, 5}));
}

// ---- Field edits ---------------------------------------------------------------------------------

TEST(RangeEditorEdits, AnEditKeepingTheOrderBecomesARequestOneThatBreaksItIsCorrected) {
  RangeUi<i32> e({1, 5});
  // The editor acts on the request that passes its field. With the start at 1, an end of 8 keeps
  // the order, so the editor asks itself for 1..8, updates both fields and answers once. The
  // fields already hold 1 and 8 and do not answer, but the two requests to them pass the editor as
  // well and become the two closing ranges, equal to the stored one.
  EXPECT_EQ(e.type_into(e.end_field(), 8),
            (Lines{"To end Value(8)", "From end Value(8)", "To self Value(1..8)", "To start Value(1)",
                   "To end Value(8)", "From self Value(1..8)", "To self Value(1..8)", "To self Value(1..8)"}));
  // Equal to the end: refused, the field shows the end, no answer.
  EXPECT_EQ(e.type_into(e.start_field(), 8),
            (Lines{"To start Value(8)", "From start Value(8)", "To start Value(8) flags 1"}));
  // The refused edit left no trace in the range; a correction is addressed to the field alone.
  EXPECT_EQ(e.get().value.get(), (Range<i32>{1, 8}));
  // Past the end by one: 9 is corrected to the end, 8. This time the correction changes the field,
  // so the field answers, with the same flags 1.
  EXPECT_EQ(e.type_into(e.start_field(), 9),
            (Lines{"To start Value(9)", "From start Value(9)", "To start Value(8) flags 1",
                   "From start Value(8) flags 1"}));
  EXPECT_EQ(e.shown(e.start_field()), 8);
  EXPECT_EQ(e.get().value.get(), (Range<i32>{1, 8}));

  // Unsigned: the end at the start (0) is corrected to it.
  RangeUi<u16> u({0, 4});
  // The correction is the other bound itself and not a neighbouring number, so it needs no
  // arithmetic that could leave the type's range.
  EXPECT_EQ(u.type_into(u.end_field(), 0),
            (Lines{"To end Value(0)", "From end Value(0)", "To end Value(0) flags 1"}));
  EXPECT_EQ(u.get().value.get(), (Range<u16>{0, 4}));
}

TEST(RangeEditorEdits, ATypedNanIsCorrectedAStoredNanBoundImposesNoOrder) {
  RangeUi<f32> e({1.0f, 5.0f});
  const Lines typed = e.type_into(e.end_field(), kNan);
  // NaN compares false with any number, so it cannot pass as lying above the start. The field is
  // set to the start, 1.0, and its answer to that closes the transcript.
  EXPECT_EQ(typed.back(), "From end Value(1.0) flags 1");
  EXPECT_EQ(e.get().value.get(), (Range<f32>{1.0f, 5.0f}));

  // With the start NaN, the end takes any number; NaN..NaN takes a start.
  RangeUi<f32> half({kNan, 0.0f});
  // Comparing 3.0 with the NaN start is false too, so the stored bound must be checked for NaN
  // separately; otherwise no number could be typed in.
  const Lines end_edit = half.type_into(half.end_field(), 3.0f);
  EXPECT_EQ(std::count(end_edit.begin(), end_edit.end(), "From self Value(NaN..3.0)"), 1);
  EXPECT_EQ(half.get().value.get().end, 3.0f);
  EXPECT_EQ(half.shown(half.end_field()), 3.0f);

  RangeUi<f32> both({kNan, kNan});
  // The same from the other side: the NaN end does not hold back the start and is itself kept.
  const Lines start_edit = both.type_into(both.start_field(), 2.0f);
  EXPECT_EQ(std::count(start_edit.begin(), start_edit.end(), "From self Value(2.0..NaN)"), 1);
  EXPECT_EQ(both.get().value.get().start, 2.0f);
  EXPECT_TRUE(std::isnan(both.get().value.get().end));
}

// ---- Building ------------------------------------------------------------------------------------

TEST(RangeEditorBuilding, TwoFieldsAroundASeparatorInAThreeColumnGrid) {
  // Eleven nodes for each of the two number fields make 22; the separator, the grid and the editor
  // make 25.
  EXPECT_EQ(scalar_editor_test::nodes_built(
                [](const BuildContext& ctx) { RangeEditorBuilder<f64>(WidgetBuilder()).build(ctx); }),
            25u);

  // The builder keeps the range; the fields show it within their bounds (infinity as the largest
  // finite number).
  const f32 inf = std::numeric_limits<f32>::infinity();
  RangeUi<f32> e({-inf, 2.5f});
  EXPECT_EQ(e.get().value.get().start, -inf);
  EXPECT_EQ(e.shown(e.start_field()), std::numeric_limits<f32>::lowest());
  // Building marks the range and the field handles as modified, so they are saved, but asks for no
  // sync.
  EXPECT_EQ(e.get().value.flags(), VariableFlags::MODIFIED);
  EXPECT_EQ(e.get().start.flags(), VariableFlags::MODIFIED);

  const Widget& editor = e.ui.node(e.h).widget();
  ASSERT_EQ(editor.children.size(), 1u);
  const Grid* grid = e.ui.try_get_of<Grid>(editor.children[0]);
  ASSERT_NE(grid, nullptr);
  // The separator's column has a fixed width of 10, and the two fields share the remaining width.
  ASSERT_EQ(grid->columns.get().size(), 3u);
  EXPECT_EQ(grid->columns.get()[0].size_mode, SizeMode::Stretch);
  EXPECT_EQ(grid->columns.get()[1].size_mode, SizeMode::Strict);
  EXPECT_EQ(grid->columns.get()[1].desired_size, 10.0f);
  EXPECT_EQ(grid->columns.get()[2].size_mode, SizeMode::Stretch);
  const auto& children = grid->widget.children;
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[0], e.start_field());
  EXPECT_EQ(editors_test::shown_text(e.ui, children[1]), "..");
  EXPECT_EQ(e.ui.node(children[1]).widget().column.get(), 1u);
  EXPECT_EQ(children[2], e.end_field());
  EXPECT_EQ(e.ui.node(children[2]).widget().column.get(), 2u);
  EXPECT_EQ(e.ui.node(children[2]).widget().margin.get(), Thickness::uniform(1.0f));
}

// ---- Saved form ----------------------------------------------------------------------------------

TEST(RangeEditorSaving, TheRangeAndBothHandlesUnderTheirNamesAndAnUnmodifiedRangeNotAtAll) {
  RangeUi<u32> e({3, 9});
  RangeEditor<u32>& editor = e.get();
  const std::string saved = editors_test::saved_ascii(editor, "Editor");
  // The base widget's region first, then the three inheritable entries.
  ASSERT_TRUE(saved.starts_with("QXTN:0;\n__ROOT__[]\n{\n\tEditor[]\n\t{\n\t\tWidget[")) << saved;
  // The base widget's region before it is long and not the subject here, so the comparison starts
  // at the range. The check for npos comes first because substr would throw on it.
  const usize tail = saved.find("\t\tValue[Flags");
  ASSERT_NE(tail, std::string::npos) << saved;
  // The indices 11 and 22 follow from the order of building: each field's own node comes after its
  // inner ones. A change in the number of nodes built before them changes this text.
  EXPECT_EQ(saved.substr(tail),
            "\t\tValue[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Start<u32:3>End<u32:9>]{}\n\t\t}\n"
            "\t\tStart[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Index<u32:11>Generation<u32:1>]{}\n\t\t}\n"
            "\t\tEnd[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Index<u32:22>Generation<u32:1>]{}\n\t\t}\n\t}\n}\n");

  // Read back into a default editor: the range and the handles come back.
  Visitor writer;
  ASSERT_TRUE(editor.visit("Editor", writer).has_value());
  Visitor reader = ui_test::reader_of(writer);
  // Just the handles are restored; the nodes they name belong to the interface and are not part of
  // this data.
  RangeEditor<u32> read;
  ASSERT_TRUE(read.visit("Editor", reader).has_value());
  EXPECT_EQ(read.value.get(), (Range<u32>{3, 9}));
  EXPECT_EQ(read.start.get(), editor.start.get());
  EXPECT_EQ(read.end.get(), editor.end.get());

  // Not modified: no "Value" written, and reading keeps the range the editor has.
  editor.value.reset_modified_flag();
  Visitor bare;
  ASSERT_TRUE(editor.visit("Editor", bare).has_value());
  const std::string text = bare.save_ascii_to_string();
  // The two tabs select the editor's own level; the "Value" inside the Start and End entries is
  // indented deeper and would match a looser search.
  EXPECT_EQ(text.find("\n\t\tValue["), std::string::npos) << text;
  EXPECT_NE(text.find("\n\t\tStart["), std::string::npos) << text;
  Visitor bare_reader = ui_test::reader_of(bare);
  RangeEditor<u32> kept;
  kept.value = InheritableVariable<Range<u32>>(Range<u32>{1, 2});
  ASSERT_TRUE(kept.visit("Editor", bare_reader).has_value());
  EXPECT_EQ(kept.value.get(), (Range<u32>{1, 2}));
  // The variable was modified when constructed. Reading clears the mark even though there was no
  // entry to read.
  EXPECT_FALSE(kept.value.flags().contains(VariableFlags::MODIFIED));
}

// The editor reads its range as the variable alone would: a stored range that is broken or only
// half there leaves the range whole, and the flags come out the same.
TEST(RangeEditorSaving, AStoredRangeIsReadAsTheVariableAloneReadsIt) {
  // What is stored under "Value": the current form, its parts, or the older bare form.
  enum class Stored { Whole, StartOnly, EndOfAnotherType, Nothing, OlderForm };
  const auto store = [](Visitor& w, Stored stored) {
    // Writes 7 and 8 into whichever region is open. The end can be left out, or written as an i32
    // where the reader expects a u32.
    const auto put_range = [&](bool start, bool end, bool end_as_i32) {
      u32 s = 7, e = 8;
      i32 other = 8;
      if (start) {
        ASSERT_TRUE(torvu::visit("Start", s, w).has_value());
      }
      if (end && !end_as_i32) {
        ASSERT_TRUE(torvu::visit("End", e, w).has_value());
      }
      if (end && end_as_i32) {
        ASSERT_TRUE(torvu::visit("End", other, w).has_value());
      }
    };
    // Not even an empty "Value" region is written in this case.
    if (stored == Stored::Nothing) return;
    auto variable = w.enter_region("Value");
    ASSERT_TRUE(variable.has_value());
    // The older form has the bounds directly under "Value", with no flags and no inner region. The
    // outer region must still be open here, so its variable is held until the lambda returns.
    if (stored == Stored::OlderForm) return put_range(true, true, false);
    u8 flags = 1;
    ASSERT_TRUE(torvu::visit("Flags", flags, w).has_value());
    auto value = w.enter_region("Value");
    ASSERT_TRUE(value.has_value());
    // The start is written in each of these cases; the stored form decides just how the end goes.
    put_range(true, stored != Stored::StartOnly, stored == Stored::EndOfAnotherType);
  };
  struct Case {
    Stored stored;
    Range<u32> read;
  };
  // The reading editor begins with 1..2. A broken entry must leave both of its bounds: a stored
  // start of 7 without a usable end gives 1..2 and not 7..2.
  const Case cases[] = {{Stored::Whole, {7, 8}},
                        {Stored::StartOnly, {1, 2}},
                        {Stored::EndOfAnotherType, {1, 2}},
                        {Stored::Nothing, {1, 2}},
                        {Stored::OlderForm, {7, 8}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.stored));
    Visitor writer;
    {
      // The editor's data is written by hand to control the range entry. The Start and End entries
      // are left out, and reading has to succeed without them.
      auto editor_region = writer.enter_region("Editor");
      ASSERT_TRUE(editor_region.has_value());
      ASSERT_TRUE(RangeEditor<u32>().widget.visit("Widget", writer).has_value());
      store(writer, c.stored);
    }
    RangeEditor<u32> editor;
    editor.value = InheritableVariable<Range<u32>>(Range<u32>{1, 2});
    Visitor editor_reader = ui_test::reader_of(writer);
    ASSERT_TRUE(editor.visit("Editor", editor_reader).has_value());

    // A bare variable with the same starting range reads the same data, as the measure for the
    // editor's result.
    InheritableVariable<Range<u32>> alone(Range<u32>{1, 2});
    Visitor alone_reader = ui_test::reader_of(writer);
    {
      auto editor_region = alone_reader.enter_region("Editor");
      ASSERT_TRUE(editor_region.has_value());
      ASSERT_TRUE(alone.visit("Value", alone_reader).has_value());
    }
    EXPECT_EQ(editor.value.get(), c.read);
    EXPECT_EQ(alone.get(), c.read);
    // The flags are compared with the bare variable's and not with a fixed value, so the editor
    // has to follow whatever the variable does for each form.
    EXPECT_EQ(editor.value.flags(), alone.flags());
  }
}

TEST(RangeEditorSaving, DebugTextsNameTheRange) {
  EXPECT_EQ(range_message<f32>(-1.5f, 2.0f).debug(), "Value(-1.5..2.0)");
  // The text shows the bounds as stored, without putting them in order.
  EXPECT_EQ(range_message<i8>(5, 3).debug(), "Value(5..3)");
  const std::string text = RangeEditor<u8>().debug();
  EXPECT_TRUE(text.starts_with("RangeEditor { widget: ")) << text;
  // A default editor's range is 0..0 and already counts as modified.
  EXPECT_NE(text.find(", value: 0..0 (flags:MOD), start: "), std::string::npos) << text;
}

}  // namespace
}  // namespace torvu::range_test
