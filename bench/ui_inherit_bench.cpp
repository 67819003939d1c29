// The inheritable-value editors against the plain editor they wrap: refreshing a row (the row's
// Modified plus the inner value request), building one, and an inner report posted again by the
// row. The plain editor is a numeric field of f32 built and refreshed the way a numeric
// definition does it.
#include <benchmark/benchmark.h>

#include "alloc_counter.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/image.hpp"
#include "torvu-ui/image_button.hpp"
#include "torvu-ui/inspector/editors/container.hpp"
#include "torvu-ui/inspector/editors/inherit/definition.hpp"
#include "torvu-ui/inspector/editors/inherit/editor.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {
namespace ui_inherit_bench {

class NumericF32Definition final : public PropertyEditorDefinition {
 public:
  std::string debug() const override { return "NumericF32Definition"; }
  TypeId value_type_id() const override { return TypeId::of<f32>(); }
  CreateInstanceResult create_instance(PropertyEditorBuildContext ctx) const override {
    const auto value = ctx.property.cast_value<f32>();
    if (!value) return std::unexpected(InspectorError(value.error()));
    return PropertyEditorInstance::simple(NumericUpDownBuilder<f32>(WidgetBuilder()).with_value(**value).build(ctx.build_ctx));
  }
  CreateMessageResult create_message(PropertyEditorMessageContext ctx) const override {
    const auto value = ctx.property.cast_value<f32>();
    if (!value) return std::unexpected(InspectorError(value.error()));
    return UiMessage::to_widget(ctx.editor, NumericUpDownMessage<f32>(NumericUpDownMessage<f32>::Value{**value}));
  }
  std::optional<PropertyChanged> translate_message(PropertyEditorTranslationContext) const override {
    return std::nullopt;
  }
};

struct Fields {
  f32 plain = 1.0f;
  InheritableVariable<f32> inherited{1.0f};
  TORVU_REFLECT(Fields, "ui_inherit_bench::Fields", "torvu-ui", TORVU_FIELD(plain), TORVU_FIELD(inherited))
};

struct Bench {
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  std::shared_ptr<PropertyEditorDefinitionContainer> registry = std::make_shared<PropertyEditorDefinitionContainer>();
  Fields fields;

  Bench() {
    registry->insert(NumericF32Definition());
    registry->insert(InheritablePropertyEditorDefinition<f32>());
  }
  template <class F>
  void with_field(usize index, F&& f) {
    ReflectRef::of(fields).fields_ref([&](std::span<const FieldRef> all) { f(all[index]); });
  }
  const PropertyEditorDefinition& definition(usize index) {
    return index == 0 ? static_cast<const PropertyEditorDefinition&>(plain) : inherited;
  }
  Handle<UiNode> build(usize index) {
    Handle<UiNode> made;
    BuildContext ctx(ui);
    with_field(index, [&](const FieldRef& field) {
      made = definition(index)
                 .create_instance(PropertyEditorBuildContext{.build_ctx = ctx, .property = field, .definition_container = registry})
                 ->editor();
    });
    return made;
  }
  // One refresh as the inspector does it: the definition's request, sent sync-only, and the
  // queue routed.
  usize refresh(usize index, Handle<UiNode> editor) {
    with_field(index, [&](const FieldRef& field) {
      CreateMessageResult message = definition(index).create_message(PropertyEditorMessageContext{
          .editor = editor, .ui = ui, .property = field, .definition_container = registry, .has_parent_object = true});
      if (message && *message) ui.send_message(std::move(**message).with_delivery(MessageDelivery::SyncOnly));
    });
    usize routed = 0;
    while (ui.poll_message()) ++routed;
    return routed;
  }
  NumericF32Definition plain;
  InheritablePropertyEditorDefinition<f32> inherited;
};

// Refreshes alternate between two values so that the field really changes each time.
void sync_bench(benchmark::State& state, usize index) {
  Bench b;
  const Handle<UiNode> editor = b.build(index);
  while (b.ui.poll_message()) {
  }
  usize messages = 0;
  f32 value = 1.0f;
  for (auto _ : state) {
    value = value == 1.0f ? 2.0f : 1.0f;
    b.fields.plain = value;
    b.fields.inherited.get_value_mut_silent() = value;
    messages += b.refresh(index, editor);
  }
  state.counters["messages"] = static_cast<double>(messages) / static_cast<double>(state.iterations());
}
void BM_NumericSync(benchmark::State& state) { sync_bench(state, 0); }
BENCHMARK(BM_NumericSync)->Name("BM_NumericSync/f32");
void BM_InheritableSync(benchmark::State& state) { sync_bench(state, 1); }
BENCHMARK(BM_InheritableSync)->Name("BM_InheritableSync/f32");

// Builds into a fresh interface every so often, so the pool does not grow without bound.
void build_bench(benchmark::State& state, usize index) {
  std::optional<Bench> b(std::in_place);
  usize built = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(b->build(index));
    if (++built % 256 == 0) {
      state.PauseTiming();
      b.emplace();
      state.ResumeTiming();
    }
  }
}
void BM_NumericBuild(benchmark::State& state) { build_bench(state, 0); }
BENCHMARK(BM_NumericBuild)->Name("BM_NumericBuild/f32");
void BM_InheritableBuild(benchmark::State& state) { build_bench(state, 1); }
BENCHMARK(BM_InheritableBuild)->Name("BM_InheritableBuild/f32");

// The row's own nodes (tooltip, icon, button, grid, a plain widget) built plainly, without the
// inner editor: what the row adds to the numeric field at most.
void BM_RowNodesPlain(benchmark::State& state) {
  std::optional<UserInterface> ui(std::in_place, glm::vec2(800.0f, 600.0f));
  usize built = 0;
  for (auto _ : state) {
    const BuildContext ctx(*ui);
    ImageButtonBuilder button;
    button.texture = *REVERT_ICON;
    button.tooltip = "Revert To Parent";
    button.column = 1;
    button.size = glm::vec2(22.0f, 22.0f);
    button.image_size = glm::vec2(16.0f, 16.0f);
    const Handle<UiNode> revert = button.build_button(ctx);
    const Handle<UiNode> grid = GridBuilder(WidgetBuilder().with_child(revert))
                                    .add_row(GridDimension::automatic())
                                    .add_column(GridDimension::stretch())
                                    .add_column(GridDimension::automatic())
                                    .build(ctx);
    benchmark::DoNotOptimize(ctx.add(InheritablePropertyEditor(WidgetBuilder().with_child(grid).build(ctx))));
    if (++built % 256 == 0) {
      state.PauseTiming();
      ui.emplace(glm::vec2(800.0f, 600.0f));
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_RowNodesPlain);

// An inner report routed through the row: the report itself and the row's one copy.
void BM_InheritableReportCopy(benchmark::State& state) {
  Bench b;
  const Handle<UiNode> row = b.build(1);
  const Handle<UiNode> inner = b.ui.try_get_of<InheritablePropertyEditor>(row)->inner_editor;
  while (b.ui.poll_message()) {
  }
  usize routed = 0;
  {
    varlen_bench::AllocationsPerIteration allocations(state);
    for (auto _ : state) {
      b.ui.post(inner, NumericUpDownMessage<f32>(NumericUpDownMessage<f32>::Value{2.0f}));
      while (b.ui.poll_message()) ++routed;
    }
  }
  state.counters["messages"] = static_cast<double>(routed) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_InheritableReportCopy);

// The same report from a numeric field outside any row, for the allocations a post costs alone.
void BM_PlainReport(benchmark::State& state) {
  Bench b;
  const Handle<UiNode> editor = b.build(0);
  while (b.ui.poll_message()) {
  }
  {
    varlen_bench::AllocationsPerIteration allocations(state);
    for (auto _ : state) {
      b.ui.post(editor, NumericUpDownMessage<f32>(NumericUpDownMessage<f32>::Value{2.0f}));
      while (b.ui.poll_message()) {
      }
    }
  }
}
BENCHMARK(BM_PlainReport);

}  // namespace ui_inherit_bench
}  // namespace torvu
