// The value editors' hot paths: a number's text at a precision and back against bare
// to_chars/from_chars, the drag arithmetic at any offset, building a numeric field against eleven
// plain nodes, and the handling of a request that changes nothing; for the vector and matrix
// editors, one committed cell value routed to quiescence against as many plain messages, an
// unchanged request, the field listing and building; for the curve editor, a frame of four
// 256-key cubic curves (fitted and far past both zoom limits), one key-drag move and a report of
// all curves.
#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <limits>
#include <string>

#include "alloc_counter.hpp"
#include "torvu-ui/bit/bit_field.hpp"
#include "torvu-ui/canvas.hpp"
#include "torvu-ui/color/bars.hpp"
#include "torvu-ui/color/gradient.hpp"
#include "torvu-ui/color/picker.hpp"
#include "torvu-ui/curve/mod.hpp"
#include "torvu-ui/draw.hpp"
#include "torvu-ui/image.hpp"
#include "torvu-ui/matrix/matrix_editor.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/range.hpp"
#include "torvu-ui/rect.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/vec/vec_editor.hpp"

namespace torvu {
namespace ui_editors_bench {

template <class T>
std::array<T, 64> sample_values() {
  std::array<T, 64> values{};
  for (usize i = 0; i < values.size(); ++i) {
    const f64 v = (static_cast<f64>(i) * 37.25 - 900.0) * (i % 3 == 0 ? 0.001 : 1.0);
    values[i] = ScalarTraits<T>::is_signed || v >= 0 ? static_cast<T>(v) : static_cast<T>(-v);
  }
  return values;
}

// ---- Text ----------------------------------------------------------------------------------------

template <class T>
void BM_NumericText(benchmark::State& state) {
  const auto values = sample_values<T>();
  std::string out;
  out.reserve(64);
  usize i = 0;
  for (auto _ : state) {
    out.clear();
    ScalarTraits<T>::append_text(values[i++ % values.size()], 3, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_NumericText<f32>);
BENCHMARK(BM_NumericText<f64>);
BENCHMARK(BM_NumericText<i32>);
BENCHMARK(BM_NumericText<i64>);
BENCHMARK(BM_NumericText<u64>);

template <class T>
void BM_BareToChars(benchmark::State& state) {
  const auto values = sample_values<T>();
  char buffer[512];
  usize i = 0;
  for (auto _ : state) {
    std::to_chars_result r{};
    if constexpr (ScalarTraits<T>::is_float) {
      r = std::to_chars(buffer, buffer + sizeof(buffer), values[i++ % values.size()],
                        std::chars_format::fixed, 3);
    } else {
      r = std::to_chars(buffer, buffer + sizeof(buffer), values[i++ % values.size()]);
    }
    benchmark::DoNotOptimize(r.ptr);
  }
}
BENCHMARK(BM_BareToChars<f32>);
BENCHMARK(BM_BareToChars<f64>);
BENCHMARK(BM_BareToChars<i32>);
BENCHMARK(BM_BareToChars<i64>);
BENCHMARK(BM_BareToChars<u64>);

template <class T>
std::array<std::string, 64> sample_texts() {
  const auto values = sample_values<T>();
  std::array<std::string, 64> texts;
  for (usize i = 0; i < texts.size(); ++i) texts[i] = ScalarTraits<T>::to_text(values[i], 3);
  return texts;
}

template <class T>
void BM_NumericParse(benchmark::State& state) {
  const auto texts = sample_texts<T>();
  usize i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(ScalarTraits<T>::parse(texts[i++ % texts.size()]));
}
BENCHMARK(BM_NumericParse<f32>);
BENCHMARK(BM_NumericParse<f64>);
BENCHMARK(BM_NumericParse<i32>);
BENCHMARK(BM_NumericParse<i64>);
BENCHMARK(BM_NumericParse<u64>);

template <class T>
void BM_BareFromChars(benchmark::State& state) {
  const auto texts = sample_texts<T>();
  usize i = 0;
  for (auto _ : state) {
    const std::string& text = texts[i++ % texts.size()];
    T value{};
    const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), value);
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(r.ptr);
  }
}
BENCHMARK(BM_BareFromChars<f32>);
BENCHMARK(BM_BareFromChars<f64>);
BENCHMARK(BM_BareFromChars<i32>);
BENCHMARK(BM_BareFromChars<i64>);
BENCHMARK(BM_BareFromChars<u64>);

// ---- Drag arithmetic -----------------------------------------------------------------------------

template <class T>
void BM_CalculateValueByOffset(benchmark::State& state) {
  const i32 offset = static_cast<i32>(state.range(0));
  const T step = ScalarTraits<T>::is_float ? static_cast<T>(0.001) : T(1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(calculate_value_by_offset<T>(T(1), offset, step, ScalarTraits<T>::lowest(),
                                                          ScalarTraits<T>::highest()));
  }
}
void offsets(benchmark::internal::Benchmark* b) {
  for (i64 offset : {1ll, 100ll, 4096ll, 4097ll, 2147483647ll, -2147483648ll}) b->Arg(offset);
}
BENCHMARK(BM_CalculateValueByOffset<i32>)->Apply(offsets);
BENCHMARK(BM_CalculateValueByOffset<u64>)->Apply(offsets);
BENCHMARK(BM_CalculateValueByOffset<f32>)->Apply(offsets);
BENCHMARK(BM_CalculateValueByOffset<f64>)->Apply(offsets);

// ---- Building ------------------------------------------------------------------------------------

// Builds `make` into a user interface, taking the built nodes out again untimed. A layout pass
// follows each removal, as a frame would: otherwise every build's layout events stay queued for
// the whole run and the timed builds pay for the queue's growth.
template <class Make>
void time_builds(benchmark::State& state, Make make) {
  UserInterface ui(glm::vec2(800.0f, 600.0f));
  for (auto _ : state) {
    const Handle<UiNode> built = make(BuildContext(ui));
    state.PauseTiming();
    ui.remove_node(built);
    while (ui.poll_message()) {
    }
    ui.update_layout(ui.screen_size);
    state.ResumeTiming();
  }
}

void BM_BuildNumericUpDown(benchmark::State& state) {
  time_builds(state, [](const BuildContext& ctx) {
    return NumericUpDownBuilder<f32>(WidgetBuilder()).with_value(1.5f).build(ctx).transmute<UiNode>();
  });
}
BENCHMARK(BM_BuildNumericUpDown);

// The same number of nodes with nothing to set up: what building a tree costs at least.
void BM_BuildElevenPlainNodes(benchmark::State& state) {
  time_builds(state, [](const BuildContext& ctx) {
    std::array<Handle<UiNode>, 10> children;
    for (Handle<UiNode>& child : children) child = ctx.add(Canvas(WidgetBuilder().build(ctx)));
    return ctx.add(Canvas(WidgetBuilder().with_children(children).build(ctx)));
  });
}
BENCHMARK(BM_BuildElevenPlainNodes);

// ---- Requests ------------------------------------------------------------------------------------

// A sync-only request for the value the field holds: handled, answered by nothing, allocating nothing.
void BM_UnchangedSyncRequest(benchmark::State& state) {
  UserInterface ui(glm::vec2(800.0f, 600.0f));
  const Handle<UiNode> field =
      NumericUpDownBuilder<f32>(WidgetBuilder()).with_value(2.5f).build(BuildContext(ui)).transmute<UiNode>();
  while (ui.poll_message()) {
  }
  using M = NumericUpDownMessage<f32>;
  UiMessage request = UiMessage::to_widget(field, M(M::Value{2.5f})).with_delivery(MessageDelivery::SyncOnly);
  UiNode& node = ui.node_mut(field);
  {
    varlen_bench::AllocationsPerIteration counted(state);
    for (auto _ : state) node->handle_routed_message(ui, request);
  }
  if (ui.poll_message()) state.SkipWithError("an unchanged request was answered");
}
BENCHMARK(BM_UnchangedSyncRequest);

// ---- Vector and matrix editors -----------------------------------------------------------------

usize route_all(UserInterface& ui) {
  usize routed = 0;
  while (ui.poll_message()) ++routed;
  return routed;
}

// One cell takes a new value and reports it; the editor requests, applies, updates the cell and
// answers: every message routed until nothing is queued. The count must not vary.
template <class Editor, class T, class Builder>
void time_commits(benchmark::State& state, Builder builder, usize cell) {
  UserInterface ui(glm::vec2(800.0f, 600.0f));
  const Handle<UiNode> h = std::move(builder).build(BuildContext(ui));
  (void)ui.link_nodes(h, ui.root_canvas);
  route_all(ui);
  const Handle<UiNode> target = ui.try_get_of<Editor>(h)->fields[cell].template transmute<UiNode>();
  using M = NumericUpDownMessage<T>;
  usize expected = 0;
  // Neither is what a cell of a new editor holds (zero, or one on a diagonal).
  T next = T(2);
  for (auto _ : state) {
    ui.send(target, M(typename M::Value{next}));
    next = next == T(2) ? T(3) : T(2);
    const usize routed = route_all(ui);
    if (expected == 0) expected = routed;
    if (routed != expected) {
      state.SkipWithError("the message count of a commit varied");
      break;
    }
  }
  state.counters["messages"] = static_cast<double>(expected);
}

void BM_VecEditorCommit(benchmark::State& state) {
  time_commits<VecEditor<f32, 3>, f32>(state, VecEditorBuilder<f32, 3>(WidgetBuilder()), 1);
}
BENCHMARK(BM_VecEditorCommit);

void BM_MatrixEditorCommit(benchmark::State& state) {
  time_commits<MatrixEditor<3, 3, f32>, f32>(state, MatrixEditorBuilder<3, 3, f32>(WidgetBuilder()), 4);
}
BENCHMARK(BM_MatrixEditorCommit);

// As many plain messages as a commit routes (the argument), to a widget nested as deep as a cell.
void BM_RoutePlainMessages(benchmark::State& state) {
  UserInterface ui(glm::vec2(800.0f, 600.0f));
  Handle<UiNode> parent = ui.root_canvas;
  for (int depth = 0; depth < 4; ++depth) {
    const Handle<UiNode> child = ui.add_node(UiNode(Canvas(WidgetBuilder().build(BuildContext(ui)))));
    (void)ui.link_nodes(child, parent);
    parent = child;
  }
  route_all(ui);
  const auto count = static_cast<usize>(state.range(0));
  for (auto _ : state) {
    // A payload no widget on the route reacts to: the routing alone.
    for (usize i = 0; i < count; ++i)
      ui.send(parent, NumericUpDownMessage<f32>(NumericUpDownMessage<f32>::Value{1.0f}));
    benchmark::DoNotOptimize(route_all(ui));
  }
}
BENCHMARK(BM_RoutePlainMessages)->Arg(5)->Arg(9);

// A request equal to what the matrix holds: no cell message, no answer, no allocation.
template <usize N>
void BM_UnchangedMatrixRequest(benchmark::State& state) {
  UserInterface ui(glm::vec2(800.0f, 600.0f));
  const Handle<UiNode> h = MatrixEditorBuilder<N, N, f32>(WidgetBuilder()).build(BuildContext(ui));
  route_all(ui);
  using M = MatrixEditorMessage<N, N, f32>;
  UiMessage request = UiMessage::to_widget(h, M({typename M::Matrix(1.0f)}));
  UiNode& node = ui.node_mut(h);
  {
    varlen_bench::AllocationsPerIteration counted(state);
    for (auto _ : state) node->handle_routed_message(ui, request);
  }
  if (ui.poll_message()) state.SkipWithError("an unchanged request sent a message");
}
BENCHMARK(BM_UnchangedMatrixRequest<2>);
BENCHMARK(BM_UnchangedMatrixRequest<4>);

void BM_VecEditorFieldsRef(benchmark::State& state) {
  VecEditor<f32, 3> editor;
  editor.fields.resize(3);
  const ReflectRef view = ReflectRef::of(editor);
  varlen_bench::AllocationsPerIteration counted(state);
  for (auto _ : state) {
    view.fields_ref([](std::span<const FieldRef> fields) { benchmark::DoNotOptimize(fields.data()); });
  }
}
BENCHMARK(BM_VecEditorFieldsRef);

// Per node built: an editor against plain nodes (BM_BuildElevenPlainNodes: 11 nodes).
template <class Make>
void time_builds_per_node(benchmark::State& state, usize nodes, Make make) {
  time_builds(state, make);
  state.counters["s_per_node"] =
      benchmark::Counter(static_cast<double>(nodes),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BuildVecEditor(benchmark::State& state) {
  time_builds_per_node(state, 12 * 3 + 2, [](const BuildContext& ctx) {
    return VecEditorBuilder<f32, 3>(WidgetBuilder()).build(ctx);
  });
}
BENCHMARK(BM_BuildVecEditor);

void BM_BuildMatrixEditor(benchmark::State& state) {
  time_builds_per_node(state, 11 * 9 + 2, [](const BuildContext& ctx) {
    return MatrixEditorBuilder<3, 3, f32>(WidgetBuilder()).build(ctx);
  });
}
BENCHMARK(BM_BuildMatrixEditor);

void BM_BuildPlainNodesPerNode(benchmark::State& state) {
  time_builds_per_node(state, 11, [](const BuildContext& ctx) {
    std::array<Handle<UiNode>, 10> children;
    for (Handle<UiNode>& child : children) child = ctx.add(Canvas(WidgetBuilder().build(ctx)));
    return ctx.add(Canvas(WidgetBuilder().with_children(children).build(ctx)));
  });
}
BENCHMARK(BM_BuildPlainNodesPerNode);


// ---- Range, rectangle and bit-field editors ------------------------------------------------------

// Per node built, against BM_BuildPlainNodesPerNode: 25 nodes for a range editor, 58 for a
// rectangle editor.
void BM_BuildRangeEditor(benchmark::State& state) {
  time_builds_per_node(state, 25, [](const BuildContext& ctx) {
    return RangeEditorBuilder<f32>(WidgetBuilder()).with_value({0.0f, 1.0f}).build(ctx).transmute<UiNode>();
  });
}
BENCHMARK(BM_BuildRangeEditor);

void BM_BuildRectEditor(benchmark::State& state) {
  time_builds_per_node(state, 58, [](const BuildContext& ctx) {
    return RectEditorBuilder<u32>(WidgetBuilder()).with_value(Rect<u32>(0, 0, 64, 32)).build(ctx);
  });
}
BENCHMARK(BM_BuildRectEditor);

// A 64-bit field with a mix of set and clear cells and a hovered one, drawn into a context that is
// cleared between draws: the commands it issues, and the allocations once the buffers have grown.
void BM_BitFieldDraw(benchmark::State& state) {
  const f32 widths[] = {160.0f, 500.0f, std::numeric_limits<f32>::infinity()};
  BitField<u64> field;
  field.value = 0xF0F0'1234'8000'00FFull;
  field.bit_state = BitState::Hovered;
  field.current_bit = 40;
  field.widget.actual_local_size = glm::vec2(widths[state.range(0)], 200.0f);
  DrawingContext ctx;
  field.draw(ctx);
  const usize commands = ctx.render_data.command_buffer.size();
  {
    varlen_bench::AllocationsPerIteration counted(state);
    for (auto _ : state) {
      ctx.clear();
      field.draw(ctx);
      benchmark::DoNotOptimize(ctx.render_data.vertex_buffer.data());
    }
  }
  state.counters["commands"] = static_cast<double>(commands);
}
BENCHMARK(BM_BitFieldDraw)->Arg(0)->Arg(1)->Arg(2);

// Points over the cells, the gaps and outside a 64-bit field laid out two bytes a row.
void BM_BitFieldHitTest(benchmark::State& state) {
  std::array<glm::vec2, 64> points;
  for (usize i = 0; i < points.size(); ++i) {
    points[i] = glm::vec2(static_cast<f32>(i * 37 % 360), static_cast<f32>(i * 11 % 90));
  }
  usize i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bit_layout::hit_test(points[i++ % points.size()], 344.0f, 64));
  }
}
BENCHMARK(BM_BitFieldHitTest);
// ---- Colour widgets ----------------------------------------------------------------------------
// A hue-bar drag step routed to quiescence (a bare bar, and the bar inside a picker, whose
// cascade reaches the field, the picker and its seven numeric fields), the hue bar's drawing,
// and a huge gradient strip's checkerboard under a small clip.

// The bar picking, then moves alternating between two heights: every step changes the hue.
void time_hue_moves(benchmark::State& state, UserInterface& ui, Handle<UiNode> bar) {
  ui.update(ui.screen_size, 0.0f);
  route_all(ui);
  ui.post(bar, WidgetMessage(WidgetMessage::MouseDown{glm::vec2(0.0f), MouseButton::left()}));
  route_all(ui);
  const Rect<f32> bounds = ui.node(bar).widget().screen_bounds();
  MouseState held;
  held.left = ButtonState::Pressed;
  bool up = false;
  usize expected = 0;
  for (auto _ : state) {
    const f32 y = bounds.y() + bounds.h() * (up ? 0.25f : 0.75f);
    up = !up;
    ui.post(bar, WidgetMessage(WidgetMessage::MouseMove{glm::vec2(bounds.x() + 1.0f, y), held}));
    const usize routed = route_all(ui);
    if (expected == 0) expected = routed;
    if (routed != expected) {
      state.SkipWithError("the message count of a hue-bar move varied");
      break;
    }
  }
  state.counters["messages"] = static_cast<double>(expected);
}

void BM_HueBarMove(benchmark::State& state) {
  UserInterface ui(glm::vec2(800.0f, 600.0f));
  const Handle<UiNode> bar = HueBarBuilder(WidgetBuilder().with_width(20.0f).with_height(200.0f)).build(BuildContext(ui));
  (void)ui.link_nodes(bar, ui.root_canvas);
  time_hue_moves(state, ui, bar);
}
BENCHMARK(BM_HueBarMove);

void BM_PickerHueBarMove(benchmark::State& state) {
  UserInterface ui(glm::vec2(800.0f, 600.0f));
  const Handle<ColorPicker> picker =
      ColorPickerBuilder(WidgetBuilder().with_width(300.0f).with_height(200.0f)).with_color(Color::RED).build(BuildContext(ui));
  (void)ui.link_nodes(picker, ui.root_canvas);
  ui.update(ui.screen_size, 0.0f);
  time_hue_moves(state, ui, ui.try_get_of(picker)->hue_bar);
}
BENCHMARK(BM_PickerHueBarMove);

void BM_HueBarDraw(benchmark::State& state) {
  HueBar bar;
  bar.widget.actual_local_size = glm::vec2(20.0f, 200.0f);
  bar.hue = 120.0f;
  DrawingContext ctx;
  for (auto _ : state) {
    ctx.clear();
    bar.draw(ctx);
    benchmark::DoNotOptimize(ctx.render_data.vertex_buffer.data());
  }
  state.counters["triangles"] = static_cast<double>(ctx.render_data.triangle_buffer.size());
}
BENCHMARK(BM_HueBarDraw);

void BM_HugeGradientFieldCheckerboard(benchmark::State& state) {
  ColorGradientField field;
  field.widget.actual_local_size = glm::vec2(4096.0f, 4096.0f);
  field.widget.clip_bounds = Rect<f32>(1203.0f, 707.0f, 200.0f, 20.0f);
  const f32 bound = (200.0f / 6.0f + 2.0f) * (20.0f / 6.0f + 2.0f);
  DrawingContext ctx;
  usize squares = 0;
  for (auto _ : state) {
    ctx.clear();
    draw_checker_board(Rect<f32>(glm::vec2(0.0f), field.widget.actual_local_size), field.widget.clip_bounds, 6.0f,
                       field.widget.material_resource(), ctx);
    squares = ctx.render_data.vertex_buffer.size() / 4;
    benchmark::DoNotOptimize(ctx.render_data.vertex_buffer.data());
  }
  if (static_cast<f32>(squares) > bound) state.SkipWithError("more squares than the clip can show");
  state.counters["squares"] = static_cast<double>(squares);
}
BENCHMARK(BM_HugeGradientFieldCheckerboard);
// ---- Curve editor --------------------------------------------------------------------------------

namespace curve_editor_bench {

using curve::CurveEditor;
using curve::CurveEditorMessage;

constexpr usize kCurves = 4;
constexpr usize kKeysPerCurve = 256;

// Four cubic curves of 256 keys each, a unit apart, with varied values and tangents.
std::vector<Curve> cubic_curves() {
  std::vector<Curve> curves;
  for (usize c = 0; c < kCurves; ++c) {
    std::vector<CurveKey> keys;
    for (usize k = 0; k < kKeysPerCurve; ++k) {
      const f32 x = static_cast<f32>(k);
      keys.emplace_back(x, std::sin(x * 0.37f + static_cast<f32>(c)) * 3.0f + static_cast<f32>(c),
                        CurveKeyKind::cubic(std::cos(x) * 0.5f, std::sin(x) * 0.5f));
    }
    curves.emplace_back(std::move(keys));
  }
  return curves;
}

// An editor of 1920 x 400 pixels over those curves, laid out and fitted.
struct FittedEditor {
  UserInterface ui{glm::vec2(1920.0f, 400.0f)};
  Handle<CurveEditor> h;
  FittedEditor() {
    h = curve::CurveEditorBuilder(WidgetBuilder().with_width(1920.0f).with_height(400.0f))
            .with_curves(cubic_curves())
            .build(BuildContext(ui));
    (void)ui.link_nodes(h, ui.root_canvas);
    ui.update(ui.screen_size, 0.0f);
    route_all(ui);
    ui.send(h, CurveEditorMessage(CurveEditorMessage::ZoomToFit{false}));
    route_all(ui);
    ui.update(ui.screen_size, 0.0f);
    route_all(ui);
  }
  CurveEditor& editor() { return *ui.try_get_of_mut(h); }
};

// One frame of the editor's own drawing: background, grid, labels, four curves, 1024 keys. The
// argument scales the zoom along x: 0 leaves the fit, 1 goes to 1e-12 and 2 to 1e8 (a wheel
// run far past either limit), where the grid and the cubic spans must stay as cheap.
void BM_CurveEditorDraw(benchmark::State& state) {
  FittedEditor fitted;
  CurveEditor& editor = fitted.editor();
  if (state.range(0) != 0) {
    const glm::vec2 s = editor.curve_transform.scale();
    editor.curve_transform.set_scale({state.range(0) == 1 ? 1e-12f : 1e8f, s.y});
  }
  DrawingContext ctx;
  editor.draw(ctx);
  const curve::CurveTransform view = editor.curve_transform.copy();
  const usize labels = view.x_step_iter(editor.grid_size.x).size() + view.y_step_iter(editor.grid_size.y).size();
  const usize expected = 1 + 1 + labels + kCurves + kCurves * kKeysPerCurve;
  if (ctx.render_data.command_buffer.size() != expected) {
    state.SkipWithError("the frame's command count is not 1 + 1 + labels + curves + keys");
    return;
  }
  for (auto _ : state) {
    ctx.clear();
    editor.draw(ctx);
    benchmark::DoNotOptimize(ctx.render_data.vertex_buffer.data());
  }
  state.counters["commands"] = static_cast<double>(ctx.render_data.command_buffer.size());
  state.counters["labels"] = static_cast<double>(labels);
  state.counters["vertices"] = static_cast<double>(ctx.render_data.vertex_buffer.size());
}
BENCHMARK(BM_CurveEditorDraw)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// One pointer move of a key drag with 64 of the 1024 keys selected: the keys follow, every curve
// is sorted again, the visual invalidated; nothing is reported.
void BM_CurveEditorDragMove(benchmark::State& state) {
  FittedEditor fitted;
  CurveEditor& editor = fitted.editor();
  curve::Selection::Keys selected;
  for (usize c = 0; c < kCurves; ++c)
    for (usize k = 0; k < kKeysPerCurve; k += 16) selected.keys.insert(editor.curves.curves[c].keys[k].id);
  editor.selection = curve::Selection{std::move(selected)};
  UiNode& node = fitted.ui.node_mut(fitted.h);
  const auto move_to = [&](glm::vec2 p) {
    MouseState held;
    held.left = ButtonState::Pressed;
    UiMessage move = UiMessage::from_widget(fitted.h, WidgetMessage(WidgetMessage::MouseMove{p, held}));
    node->handle_routed_message(fitted.ui, move);
  };
  move_to({900.0f, 200.0f});  // starts the drag
  move_to({901.0f, 200.0f});  // the first move of a drag also shows the grabbing cursor
  route_all(fitted.ui);
  usize i = 0;
  for (auto _ : state) {
    // Back and forth by a few pixels: keys pass their neighbours now and then.
    move_to({900.0f + static_cast<f32>(i % 64), 200.0f + static_cast<f32>(i % 7)});
    if (++i % 1024 == 0) {
      state.PauseTiming();
      fitted.ui.update_layout(fitted.ui.screen_size);
      state.ResumeTiming();
    }
  }
  if (route_all(fitted.ui) != 0) state.SkipWithError("a drag move sent a message");
}
BENCHMARK(BM_CurveEditorDragMove)->Unit(benchmark::kMicrosecond);

// The report of every curve (4 x 256 keys) after an edit, routed: at most one allocation for the
// list and two per curve (keys; a name past the short-string size).
void BM_CurveEditorSendCurves(benchmark::State& state) {
  FittedEditor fitted;
  const CurveEditor& editor = fitted.editor();
  {
    varlen_bench::AllocationsPerIteration counted(state);
    for (auto _ : state) {
      editor.send_curves(fitted.ui);
      benchmark::DoNotOptimize(route_all(fitted.ui));
    }
  }
}
BENCHMARK(BM_CurveEditorSendCurves)->Unit(benchmark::kMicrosecond);

}  // namespace curve_editor_bench

}  // namespace ui_editors_bench
}  // namespace torvu
