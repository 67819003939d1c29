// The definitions of numbers and the values made of them: synchronising a thousand unchanged
// fields with their editors (the request each definition makes, sent sync-only and handled by
// an editor that already shows the value), and registering the 110 definitions against inserting
// as many keys into a bare map.
#include <benchmark/benchmark.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "alloc_counter.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/range.hpp"
#include "torvu-math/rect.hpp"
#include "torvu-ui/inspector/editors/container.hpp"
#include "torvu-ui/inspector/editors/value_editor.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {
namespace ui_value_editors_bench {

// One field of a value type with its editor, as an inspector row holds them.
struct Row {
  std::shared_ptr<const PropertyEditorDefinition> definition;
  FieldDescriptor descriptor;
  // Owns the value with its type erased; the shared pointer still destroys it as the type it was
  // made with.
  std::shared_ptr<const void> value;
  // Borrows from the two members above, so a row must stay at one address once this is wired up.
  // That is why rows are held by unique_ptr.
  FieldRef field;
  Handle<UiNode> editor;
};

// Needs a definition registered for V, since the result is used without a check.
template <class V>
std::unique_ptr<Row> make_row(const PropertyEditorDefinitionContainer& registry, UserInterface& ui, V value) {
  auto owned = std::make_shared<V>(value);
  // The descriptor pointer starts null because the descriptor has no lasting address until the row
  // is on the heap; it is set just below, before the editor is built from the field.
  auto row = std::make_unique<Row>(Row{.definition = registry.definition_of(TypeId::of<V>()),
                                       .descriptor = {},
                                       .value = owned,
                                       .field = FieldRef{nullptr, FieldValueRef(owned.get(), &reflect_vtable<V>)},
                                       .editor = {}});
  row->descriptor.name = "field";
  row->field.descriptor = &row->descriptor;
  BuildContext ctx(ui);
  row->editor = row->definition->create_instance(PropertyEditorBuildContext{.build_ctx = ctx, .property = row->field})
                    ->editor();
  return row;
}

void BM_SyncThousandUnchangedValueFields(benchmark::State& state) {
  constexpr usize kFields = 1000;
  UserInterface ui(glm::vec2(1920.0f, 1080.0f));
  const PropertyEditorDefinitionContainer registry = PropertyEditorDefinitionContainer::with_default_editors();
  std::vector<std::unique_ptr<Row>> rows;
  const glm::quat rotation = glm::angleAxis(0.5f, glm::vec3(0.0f, 0.0f, 1.0f));
  // Eight kinds in turn, 125 rows of each: row 10 has 10 % 8 = 2 and holds vec3(10, 1, 2).
  for (usize i = 0; i < kFields; ++i) {
    const f32 x = static_cast<f32>(i);
    switch (i % 8) {
      case 0: rows.push_back(make_row(registry, ui, x)); break;
      case 1: rows.push_back(make_row(registry, ui, static_cast<i32>(i))); break;
      case 2: rows.push_back(make_row(registry, ui, glm::vec3(x, 1.0f, 2.0f))); break;
      case 3: rows.push_back(make_row(registry, ui, rotation)); break;
      case 4: rows.push_back(make_row(registry, ui, glm::mat3(x))); break;
      case 5: rows.push_back(make_row(registry, ui, Range<f32>{0.0f, x})); break;
      case 6: rows.push_back(make_row(registry, ui, Rect<i32>(0, 0, static_cast<i32>(i), 5))); break;
      default: rows.push_back(make_row(registry, ui, glm::dvec2(x, -x))); break;
    }
  }
  // Routes what building the editors queued, so the first timed round does not pay for it.
  while (ui.poll_message()) {
  }
  usize sent = 0;
  {
    varlen_bench::AllocationsPerIteration allocations(state);
    for (auto _ : state) {
      for (const auto& row : rows) {
        CreateMessageResult message = row->definition->create_message(
            PropertyEditorMessageContext{.editor = row->editor, .ui = ui, .property = row->field});
        // Two tests: the call may fail, or succeed with no message to send. Neither case counts as
        // sent.
        if (message && *message) {
          ui.send_message(std::move(**message).with_delivery(MessageDelivery::SyncOnly));
          ++sent;
        }
      }
      // Routing starts after all rows have been asked, so the queue can hold up to a thousand
      // messages here.
      while (ui.poll_message()) {
      }
    }
  }
  // The rate is fields per second and the inversion turns it into seconds per field: 1000 fields
  // in 1 ms give 1 000 000 a second, so 0.000001 s each.
  state.counters["per_field_ns"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kFields), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // An average over the rounds; 1000 means that every field sent a message each time.
  state.counters["messages_per_sync"] = static_cast<double>(sent) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SyncThousandUnchangedValueFields)->Unit(benchmark::kMicrosecond);

// The container is new each round, so making and destroying it is part of the time.
void BM_RegisterValueEditors(benchmark::State& state) {
  for (auto _ : state) {
    PropertyEditorDefinitionContainer container;
    register_value_editors(container);
    benchmark::DoNotOptimize(container.len());
  }
}
BENCHMARK(BM_RegisterValueEditors)->Unit(benchmark::kMicrosecond);

// The floor: the same 110 keys into a map of the registry's own entries, no locks, no objects.
void BM_BareMapInsert110Keys(benchmark::State& state) {
  std::vector<TypeId> keys;
  // Calls the lambda once per family, with the family as its template argument; the keys are
  // collected before timing starts.
  for_each_type(value_editors::Families{}, [&]<class Family>() { keys.push_back(TypeId::of<typename Family::Value>()); });
  for (auto _ : state) {
    std::unordered_map<TypeId, PropertyEditorDefinitionContainerEntry> map;
    // The map starts empty and reserves nothing, so its growth is timed along with the inserts.
    for (const TypeId key : keys) map.try_emplace(key, PropertyEditorDefinitionContainerEntry{});
    benchmark::DoNotOptimize(map.size());
  }
}
BENCHMARK(BM_BareMapInsert110Keys)->Unit(benchmark::kMicrosecond);

}  // namespace ui_value_editors_bench
}  // namespace torvu
