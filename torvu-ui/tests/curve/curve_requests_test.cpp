// The curve editor's requests: new curves and colours, the view centre and zoom within their
// limits, zoom to fit at once and after ten updates, the selection with the menu and key fields,
// and the edits with which of them report.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "curve/curve_editor_fixture.hpp"

namespace torvu::curve_test {
namespace {

constexpr f32 kInf = std::numeric_limits<f32>::infinity();

TEST(CurveRequests, ZoomIsLimitedOnlyWhenBothComponentsLeaveTheLimits) {
  EditorUi e(CurveEditorBuilder(placed()).with_min_zoom({1.0f, 1.0f}).with_max_zoom({100.0f, 100.0f}));
  struct Case {
    glm::vec2 requested;
    glm::vec2 applied;
  };
  for (const Case& c : {Case{{0.5f, 0.5f}, {1.0f, 1.0f}}, Case{{200.0f, 200.0f}, {100.0f, 100.0f}},
                        Case{{0.5f, 50.0f}, {0.5f, 50.0f}}, Case{{200.0f, 50.0f}, {200.0f, 50.0f}}}) {
    const std::string zoom = M(M::Zoom{c.requested}).debug();
    EXPECT_EQ(e.request(M::Zoom{c.requested}), (Lines{"To editor " + zoom, "From editor " + zoom}));
    EXPECT_EQ(e.ed().curve_transform.scale(), c.applied);
  }
}

// A view that is not finite never comes back (every conversion NaN, the wheel cannot undo it):
// such requests change nothing and are not answered.
TEST(CurveRequests, NonFiniteViewRequestsChangeNothing) {
  EditorUi e;
  e.request(M::Zoom{{4.0f, 8.0f}});
  e.request(M::ViewPosition{{1.0f, 2.0f}});
  for (const glm::vec2 bad : {glm::vec2(kInf, 1.0f), glm::vec2(1.0f, std::nanf("")), glm::vec2(-kInf, -kInf)}) {
    EXPECT_EQ(e.request(M::Zoom{bad}).size(), 1u);
    EXPECT_EQ(e.request(M::ViewPosition{bad}).size(), 1u);
  }
  EXPECT_EQ(e.ed().curve_transform.scale(), glm::vec2(4.0f, 8.0f));
  EXPECT_EQ(e.ed().curve_transform.position(), glm::vec2(1.0f, 2.0f));
}

TEST(CurveRequests, TheViewCentreStaysWithinUsableViewBounds) {
  struct Case {
    std::optional<Rect<f32>> bounds;
    glm::vec2 requested;
    glm::vec2 applied;
  };
  const Rect<f32> r(-10.0f, -5.0f, 10.0f, 5.0f);
  const Case cases[] = {
      {r, {0.0f, 0.0f}, {0.0f, 0.0f}},
      {r, {20.0f, 0.0f}, {10.0f, 0.0f}},
      {r, {-20.0f, 0.0f}, {-10.0f, 0.0f}},
      {r, {3.0f, 20.0f}, {3.0f, 5.0f}},
      {std::nullopt, {20.0f, 0.0f}, {20.0f, 0.0f}},
      // Crossed or undefined limits (a saved negative size, a NaN) limit nothing.
      {Rect<f32>(-10.0f, -5.0f, -1.0f, 5.0f), {20.0f, 0.0f}, {20.0f, 0.0f}},
      {Rect<f32>(-10.0f, std::nanf(""), 10.0f, 5.0f), {20.0f, 30.0f}, {20.0f, 30.0f}},
      {Rect<f32>(-kInf, -5.0f, 10.0f, 5.0f), {20.0f, 0.0f}, {20.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    EditorUi e(CurveEditorBuilder(placed()).with_view_bounds(c.bounds));
    const Lines lines = e.request(M::ViewPosition{c.requested});
    // The answer carries the requested point.
    EXPECT_EQ(lines.back(), "From editor " + M(M::ViewPosition{c.requested}).debug());
    EXPECT_EQ(e.ed().curve_transform.position(), c.applied) << c.requested.x << " " << c.requested.y;
  }
}

// The zoom and centre that a fit of the editor's curves requests (200 x 100 pixels).
Lines fit(std::vector<Curve> curves) {
  EditorUi e(std::move(curves));
  return e.request(M::ZoomToFit{false});
}

TEST(CurveRequests, ZoomToFitShowsEveryKeyAndCubicExtremes) {
  struct Case {
    const char* what;
    std::vector<Curve> curves;
    Lines expected;
  };
  // Both requests are queued before either is handled; each is answered in turn.
  const Case cases[] = {
      {"two linear keys",
       {make_curve(1, {key(1, 0.0f, 0.0f), key(2, 10.0f, 5.0f)})},
       {"To editor ZoomToFit { after_layout: false }", "To editor Zoom([20.0, 20.0])",
        "To editor ViewPosition([5.0, 2.5])", "From editor Zoom([20.0, 20.0])", "From editor ViewPosition([5.0, 2.5])"}},
      // One key: the size floors to 0.001 (as an f32); both components above the limit give the
      // limit.
      {"one key",
       {make_curve(1, {key(1, 2.0f, 3.0f)})},
       {"To editor ZoomToFit { after_layout: false }", "To editor Zoom([199999.984375, 99999.9921875])",
        "To editor ViewPosition([2.000499963760376, 3.000499963760376])",
        "From editor Zoom([199999.984375, 99999.9921875])",
        "From editor ViewPosition([2.000499963760376, 3.000499963760376])"}},
      // Cubic, tangents 0: the roots are t = 0 and 1, values 0 and 1.
      {"cubic roots",
       {make_curve(1, {key(1, 0.0f, 0.0f, CurveKeyKind::cubic(0.0f, 0.0f)),
                       key(2, 1.0f, 1.0f, CurveKeyKind::cubic(0.0f, 0.0f))})},
       {"To editor ZoomToFit { after_layout: false }", "To editor Zoom([200.0, 100.0])",
        "To editor ViewPosition([0.5, 0.5])", "From editor Zoom([200.0, 100.0])",
        "From editor ViewPosition([0.5, 0.5])"}},
  };
  for (const Case& c : cases) EXPECT_EQ(fit(c.curves), c.expected) << c.what;
  EditorUi e({make_curve(1, {key(1, 2.0f, 3.0f)})});
  e.request(M::ZoomToFit{false});
  EXPECT_EQ(e.ed().curve_transform.scale(), glm::vec2(1000.0f, 1000.0f));
}

// Without keys (the inspector fits every new curve row) the fit used to centre the view on the
// largest float, where "Add Key" then put its keys; an axis no value entered fits the keys' own
// values along it, or 0..1 without keys.
TEST(CurveRequests, AnAxisWithoutValuesFitsTheKeysOrZeroToOne) {
  EXPECT_EQ(fit({}).at(2), "To editor ViewPosition([0.5, 0.5])");
  EXPECT_EQ(fit({}).at(1), "To editor Zoom([200.0, 100.0])");
  EXPECT_EQ(fit({make_curve(1, {})}).at(2), "To editor ViewPosition([0.5, 0.5])");
  // Equal values and zero tangents: no extreme along y (A = 0); the keys' value 2 is fitted.
  const Lines flat = fit({make_curve(1, {key(1, 0.0f, 2.0f, CurveKeyKind::cubic(0.0f, 0.0f)),
                                         key(2, 4.0f, 2.0f, CurveKeyKind::cubic(0.0f, 0.0f))})});
  EXPECT_EQ(flat.at(1), "To editor Zoom([50.0, 99999.9921875])");
  EXPECT_EQ(flat.at(2), "To editor ViewPosition([2.0, 2.000499963760376])");
}

TEST(CurveRequests, ADelayedFitRunsOnTheTenthUpdateAndASecondRequestRestartsIt) {
  EditorUi e({make_curve(1, {key(1, 0.0f, 0.0f), key(2, 10.0f, 5.0f)})});
  e.request(M::ZoomToFit{true});
  for (int pass = 1; pass <= 5; ++pass) {
    e.frame();
    EXPECT_EQ(count_starting(e.drain(), "To editor Zoom"), 0u) << pass;
  }
  e.request(M::ZoomToFit{true});
  for (int pass = 1; pass <= 9; ++pass) {
    e.frame();
    EXPECT_EQ(count_starting(e.drain(), "To editor Zoom"), 0u) << pass;
  }
  e.frame();
  EXPECT_EQ(count_starting(e.drain(), "To editor Zoom([20.0, 20.0])"), 1u);
  EXPECT_FALSE(e.ed().zoom_to_fit_timer);
  e.frame();
  EXPECT_EQ(count_starting(e.drain(), "To editor Zoom"), 0u);
}

TEST(CurveRequests, SyncKeepsTheBrushesOfCurvesThatKeepTheirIds) {
  EditorUi e({make_curve(1, {key(1, 0.0f, 0.0f)}), make_curve(2, {key(2, 0.0f, 0.0f)})});
  const Brush red = Brush::solid(Color(255, 0, 0, 255));
  const Brush blue = Brush::solid(Color(0, 0, 255, 255));
  e.request(M::Colorize{{{id(1), red}, {id(2), blue}, {id(7), blue}}});
  EXPECT_EQ(e.ed().curves.curves[0].brush, red);
  e.ed().selection = Selection::single_key(id(1));
  // Curve 2 goes, curve 3 arrives, curve 1 stays; the selection is left alone.
  e.request(M::Sync{{make_curve(3, {}), make_curve(1, {key(5, 1.0f, 1.0f)})}});
  ASSERT_EQ(e.ed().curves.curves.size(), 2u);
  EXPECT_EQ(e.ed().curves.curves[0].brush, e.ed().key_brush);
  EXPECT_EQ(e.ed().curves.curves[1].brush, red);
  EXPECT_EQ(e.keys(1), (std::vector{CurveKeyView({1.0f, 1.0f}, CurveKeyKind::linear(), id(5))}));
  EXPECT_EQ(e.ed().selection, Selection::single_key(id(1)));
  // Background curves take the background brush; the edited ones are untouched.
  e.request(M::SyncBackground{{make_curve(9, {key(9, 0.0f, 0.0f)})}});
  EXPECT_EQ(e.ed().background_curves.curves.at(0).brush, e.ed().background_curve_brush);
  EXPECT_EQ(e.ed().curves.curves.size(), 2u);
}

// Every edit of a named curve used to report it nameless, so each inspector edit erased the name:
// the container keeps the name and the report gives it back.
TEST(CurveRequests, AReportedCurveKeepsItsName) {
  EditorUi e({make_curve(1, {key(1, 0.0f, 0.0f)}, "Opacity")});
  e.ed().selection = Selection::single_key(id(1));
  e.request(M::ChangeSelectedKeysValue{2.0f});
  e.ed().send_curves(e.ui);
  const std::optional<UiMessage> report = e.ui.poll_message();
  ASSERT_TRUE(report);
  const M::Sync* sync = report->data<M>()->as<M::Sync>();
  ASSERT_NE(sync, nullptr);
  EXPECT_EQ(sync->curves.at(0).name(), "Opacity");
  EXPECT_EQ(sync->curves.at(0).keys()[0].value, 2.0f);
}

TEST(CurveRequests, SelectingEnablesTheMenuAndShowsTheFirstKeyInTheFields) {
  EditorUi e({make_curve(1, {key(1, 2.0f, 3.0f)})});
  e.ed().set_selection(Selection::single_key(id(1)), e.ui);
  EXPECT_EQ(e.drain(), (Lines{"To remove Enabled(true)", "To key Enabled(true)", "To fields Enabled(true)",
                              "To location Value(2.0) handled", "To value Value(3.0) handled",
                              "From location Value(2.0) handled", "From value Value(3.0) handled"}));
  e.ed().set_selection(std::nullopt, e.ui);
  EXPECT_EQ(e.drain(), (Lines{"To remove Enabled(false)", "To key Enabled(false)", "To fields Enabled(false)"}));
  // A tangent handle enables the items without filling the fields; an id no key has fills nothing.
  e.ed().set_selection(Selection{Selection::LeftTangent{id(1)}}, e.ui);
  EXPECT_EQ(e.drain().size(), 3u);
  e.ed().set_selection(Selection::single_key(id(9)), e.ui);
  EXPECT_EQ(e.drain().size(), 3u);
}

TEST(CurveRequests, ValueLocationAndKindChangesReportAsTheySay) {
  EditorUi e({make_curve(1, {key(1, 0.0f, 0.0f), key(2, 1.0f, 5.0f), key(3, 2.0f, 0.0f)})});
  e.ed().selection = Selection::single_key(id(1));
  // The value a key already has: no report. Another: one.
  EXPECT_EQ(count_starting(e.request(M::ChangeSelectedKeysValue{0.0f}), "From editor Sync"), 0u);
  EXPECT_EQ(count_starting(e.request(M::ChangeSelectedKeysValue{4.0f}), "From editor Sync"), 1u);
  // Moved past its neighbour, the key is sorted before the report.
  const Lines moved = e.request(M::ChangeSelectedKeysLocation{1.5f});
  ASSERT_EQ(count_starting(moved, "From editor Sync"), 1u);
  EXPECT_EQ(e.keys()[0].id, id(2));
  EXPECT_EQ(e.keys()[1].id, id(1));
  const usize keys_at = moved.back().find("keys:");
  EXPECT_LT(moved.back().find(id(2).to_string(), keys_at), moved.back().find(id(1).to_string(), keys_at));
  // The kind reports even when nothing changed, but not with a tangent handle selected.
  EXPECT_EQ(count_starting(e.request(M::ChangeSelectedKeysKind{CurveKeyKind::linear()}), "From editor Sync"), 1u);
  e.request(M::ChangeSelectedKeysKind{CurveKeyKind::cubic(0.5f, 0.25f)});
  EXPECT_EQ(e.keys()[1].kind, CurveKeyKind::cubic(0.5f, 0.25f));
  e.ed().selection = Selection{Selection::RightTangent{id(1)}};
  for (const M& request : {M(M::ChangeSelectedKeysKind{}), M(M::ChangeSelectedKeysValue{9.0f}),
                          M(M::ChangeSelectedKeysLocation{9.0f}), M(M::RemoveSelection{})}) {
    EXPECT_EQ(e.request(request).size(), 1u) << request.debug();
  }
  EXPECT_EQ(e.keys().size(), 3u);
}

TEST(CurveRequests, RemovingDropsTheSelectedKeysClearsTheSelectionAndReportsOnce) {
  EditorUi e({make_curve(1, {key(1, 0.0f, 0.0f), key(2, 1.0f, 5.0f)}), make_curve(2, {key(3, 0.0f, 1.0f)})});
  e.ed().selection = Selection{Selection::Keys{{id(1), id(3), id(9)}}};
  const Lines lines = e.request(M::RemoveSelection{});
  EXPECT_EQ(count_starting(lines, "From editor Sync"), 1u);
  EXPECT_EQ(count_starting(lines, "To remove Enabled(false)"), 1u);
  EXPECT_EQ(e.keys(0).size(), 1u);
  EXPECT_EQ(e.keys(0)[0].id, id(2));
  EXPECT_TRUE(e.keys(1).empty());
  EXPECT_FALSE(e.ed().selection);
}

TEST(CurveRequests, PasteAddsEveryCopiedKeyToEveryCurveAroundTheMenuPosition) {
  EditorUi e({make_curve(1, {key(1, 0.0f, 0.0f), key(2, 1.0f, 5.0f)}), make_curve(2, {key(3, 4.0f, 1.0f)})});
  e.request(M::Zoom{{10.0f, 10.0f}});
  e.frame();
  e.ed().selection = Selection{Selection::Keys{{id(2), id(3)}}};
  e.request(M::CopySelection{});
  ASSERT_EQ(e.ed().clipboard.size(), 2u);
  // Pasted at the same menu position, the copies land where the originals are, in every curve.
  const Lines lines = e.request(M::PasteSelection{});
  EXPECT_EQ(count_starting(lines, "From editor Sync"), 1u);
  ASSERT_EQ(e.keys(0).size(), 4u);
  ASSERT_EQ(e.keys(1).size(), 3u);
  EXPECT_EQ(e.selected().size(), 0u);  // fresh ids, none of the fixed ones
  ASSERT_TRUE(e.ed().selection);
  EXPECT_EQ(e.ed().selection->as<Selection::Keys>()->keys.size(), 4u);
  std::vector<f32> xs;
  for (const CurveKeyView& k : e.keys(0)) xs.push_back(k.position.x);
  EXPECT_EQ(xs, (std::vector<f32>{0.0f, 1.0f, 1.0f, 4.0f}));
  // An empty clipboard pastes nothing; copying with a tangent selected keeps the clipboard.
  e.ed().selection = Selection{Selection::LeftTangent{id(1)}};
  e.request(M::CopySelection{});
  EXPECT_EQ(e.ed().clipboard.size(), 2u);
  EditorUi empty({make_curve(1, {})});
  EXPECT_EQ(empty.request(M::PasteSelection{}).size(), 1u);
}

TEST(CurveRequests, AddKeyTargetsTheSelectedCurvesEveryCurveOrNone) {
  struct Case {
    const char* what;
    std::optional<Selection> selection;
    usize added_to_first;
    usize added_to_second;
  };
  const Case cases[] = {
      {"nothing selected", std::nullopt, 1, 1},
      {"a key of the second curve", Selection::single_key(id(3)), 0, 1},
      {"a tangent handle", Selection{Selection::RightTangent{id(1)}}, 0, 0},
  };
  for (const Case& c : cases) {
    EditorUi e({make_curve(1, {key(1, 0.0f, 0.0f)}), make_curve(2, {key(3, 4.0f, 1.0f)})});
    e.request(M::Zoom{{10.0f, 10.0f}});
    e.frame();
    e.ed().selection = c.selection;
    // Screen (130, 60) is curve (2, 1).
    const Lines lines = e.request(M::AddKey{{130.0f, 60.0f}});
    EXPECT_EQ(count_starting(lines, "From editor Sync"), 1u) << c.what;
    EXPECT_EQ(count_starting(lines, "To remove Enabled(true)"), 1u) << c.what;
    EXPECT_EQ(e.keys(0).size(), 1u + c.added_to_first) << c.what;
    EXPECT_EQ(e.keys(1).size(), 1u + c.added_to_second) << c.what;
    const auto* selected = e.ed().selection->as<Selection::Keys>();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->keys.size(), c.added_to_first + c.added_to_second) << c.what;
    if (c.added_to_second == 1) {
      EXPECT_EQ(e.keys(1)[0].position, glm::vec2(2.0f, 1.0f)) << c.what;
      EXPECT_EQ(e.keys(1)[0].kind, CurveKeyKind::linear());
    }
  }
}

TEST(CurveRequests, ShowingTheBackgroundCurvesInvalidatesTheLayoutOnlyOnAChange) {
  EditorUi e;
  e.request(M::ShowBackgroundCurves{true});
  EXPECT_TRUE(e.ed().widget.measure_valid);
  e.request(M::ShowBackgroundCurves{false});
  EXPECT_FALSE(e.ed().show_background_curves);
  EXPECT_FALSE(e.ed().widget.measure_valid);
}

}  // namespace
}  // namespace torvu::curve_test
