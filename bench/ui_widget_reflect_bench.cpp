// By-name access to the common widget part. Goals: `field` of Widget's 37th name and of a miss
// at most 40 ns with no allocation; set_field("width") through the setter path, reusing the
// offered box, no allocation and at most 2x an inheritable set_field on a Button.
#include <benchmark/benchmark.h>

#include <optional>

#include "alloc_counter.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/widget.hpp"

namespace ui_widget_reflect_bench {

using namespace torvu;

void field_by_name(benchmark::State& state, std::string_view name) {
  Widget widget;
  const ReflectRef view = ReflectRef::of(widget);
  varlen_bench::AllocationsPerIteration count(state);
  for (auto _ : state) {
    view.field(name, [&](std::optional<ReflectRef> f) { benchmark::DoNotOptimize(f); });
  }
}
void BM_WidgetFieldLastName(benchmark::State& state) { field_by_name(state, "material"); }
BENCHMARK(BM_WidgetFieldLastName);
void BM_WidgetFieldMiss(benchmark::State& state) { field_by_name(state, "materials"); }
BENCHMARK(BM_WidgetFieldMiss);

// The listings a walk over a widget enters: every field, or those that may hold a variable.
void button_listing(benchmark::State& state, bool variable_fields) {
  Button button;
  const ReflectMut view = ReflectMut::of(button);
  const auto each = [&](std::span<FieldMut> fields) { benchmark::DoNotOptimize(fields.data()); };
  varlen_bench::AllocationsPerIteration count(state);
  for (auto _ : state) {
    if (variable_fields) {
      view.variable_fields_mut(each);
    } else {
      view.fields_mut(each);
    }
  }
}
void BM_ButtonFieldListing(benchmark::State& state) { button_listing(state, false); }
BENCHMARK(BM_ButtonFieldListing);
void BM_ButtonVariableFieldListing(benchmark::State& state) { button_listing(state, true); }
BENCHMARK(BM_ButtonVariableFieldListing);

// The previous value comes back in the box offered, which the next iteration offers again.
template <class T>
void set_by_name(benchmark::State& state, std::string_view name) {
  T value;
  const ReflectMut view = ReflectMut::of(value);
  std::optional<ReflectBox> box = make_reflect_box<f32>(2.0f);
  varlen_bench::AllocationsPerIteration count(state);
  for (auto _ : state) {
    view.set_field(name, std::move(*box), [&](SetFieldResult result) { box = std::move(*result); });
  }
  benchmark::DoNotOptimize(value);
}
void BM_WidgetSetWidthThroughSetter(benchmark::State& state) { set_by_name<Widget>(state, "width"); }
BENCHMARK(BM_WidgetSetWidthThroughSetter);
void BM_ButtonSetRepeatInterval(benchmark::State& state) { set_by_name<Button>(state, "repeat_interval"); }
BENCHMARK(BM_ButtonSetRepeatInterval);

}  // namespace ui_widget_reflect_bench
