// List and holder editors: a refresh of a list of unchanged length (each element pushed into its
// editor, no widget made), a rebuild after a length change, a held number's refresh against a
// plain one's, and the add-button preview of many list editors over a message none of them owns.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "alloc_counter.hpp"
#include "torvu-ui/inspector/editors/cell.hpp"
#include "torvu-ui/inspector/editors/collection_members.hpp"
#include "torvu-ui/inspector/editors/container.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {
namespace ui_collection_bench {

struct Texts {
  std::vector<std::string> names;
  // Holds the same 1.0 as `plain`, so the held and plain refresh benchmarks differ in the wrapper
  // and not in the number.
  Cell<f32> held{1.0f};
  f32 plain = 1.0f;
  // Registering the members is what makes them reachable by name: the strings given to
  // `with_field` must match these names exactly.
  TORVU_REFLECT(Texts, "ui_collection_bench::Texts", "torvu-ui", TORVU_FIELD(names), TORVU_FIELD(held),
                TORVU_FIELD(plain))
};

// Walks all reflected fields and calls `f` on a match, inside the `fields_ref` callback, so `f`
// should use the field there and not keep it. If no name matches, `f` is not called and nothing
// reports it.
template <class F>
void with_field(const Texts& object, std::string_view name, F&& f) {
  ReflectRef::of(object).fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& field : fields)
      if (field.name() == name) f(field);
  });
}

struct Scene {
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  Texts object;
  std::shared_ptr<PropertyEditorDefinitionContainer> registry =
      PropertyEditorDefinitionContainer::shared_default_editors();
  Handle<UiNode> editor;

  // Returns the editor's handle, or a default-constructed one if the field is not found or the
  // definition makes no instance. The queue is drained before returning, so later message counts
  // leave out the build's own.
  Handle<UiNode> build(const PropertyEditorDefinition& definition, std::string_view name) {
    Handle<UiNode> built;
    with_field(object, name, [&](const FieldRef& field) {
      BuildContext ctx(ui);
      auto instance = definition.create_instance(PropertyEditorBuildContext{
          .build_ctx = ctx, .property = field, .definition_container = registry, .base_path = std::string(name)});
      if (instance) built = instance->editor();
    });
    drain();
    return built;
  }
  // The refresh; a returned message is sent as the inspector sends it. Returns the messages
  // the UI then processed.
  usize sync(const PropertyEditorDefinition& definition, std::string_view name, Handle<UiNode> target) {
    with_field(object, name, [&](const FieldRef& field) {
      auto message = definition.create_message(PropertyEditorMessageContext{
          .editor = target, .ui = ui, .property = field, .definition_container = registry, .base_path = "n"});
      // Nothing is sent if the result or the message in it is empty. The elements' own requests
      // may still be waiting in the queue by then, and the drain below handles them all the same.
      if (message && *message) ui.send_message(std::move(**message).with_delivery(MessageDelivery::SyncOnly));
    });
    return drain();
  }
  // Counts every message polled, which is what `sync` reports as the cost of one refresh in
  // messages.
  usize drain() {
    usize count = 0;
    while (ui.poll_message()) ++count;
    return count;
  }
};

const VecCollectionPropertyEditorDefinition<std::string> kNames;

void BM_ListRefreshUnchangedLength(benchmark::State& state) {
  Scene scene;
  // The list gets its length before the editor is built, so the editor and the data agree and the
  // refresh takes the unchanged-length path.
  scene.object.names.assign(static_cast<usize>(state.range(0)), "name");
  const Handle<UiNode> editor = scene.build(kNames, "names");
  // The count after the build is the baseline: the difference taken at the end is 0 if refreshing
  // made no widgets.
  const usize nodes = scene.ui.nodes().alive_count();
  usize messages = 0;
  // Overwritten each time, so the counter shows the messages of the last refresh and not a sum.
  for (auto _ : state) messages = scene.sync(kNames, "names", editor);
  state.counters["messages"] = static_cast<double>(messages);
  state.counters["nodes_made"] = static_cast<double>(scene.ui.nodes().alive_count() - nodes);
  // A rate turned upside down gives seconds per element: 2000 iterations over 100 elements in 0.1
  // s are 200 000 elements, hence 500 ns each.
  state.counters["per_element_ns"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ListRefreshUnchangedLength)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The definition's part alone: the UI's routing of the queued requests is left out of the timing.
void BM_ListRefreshUnchangedLengthQueueOnly(benchmark::State& state) {
  Scene scene;
  scene.object.names.assign(static_cast<usize>(state.range(0)), "name");
  const Handle<UiNode> editor = scene.build(kNames, "names");
  for (auto _ : state) {
    with_field(scene.object, "names", [&](const FieldRef& field) {
      // The result is not sent. What is timed is the field lookup and the definition queuing its
      // element requests.
      benchmark::DoNotOptimize(kNames.create_message(PropertyEditorMessageContext{
          .editor = editor, .ui = scene.ui, .property = field, .definition_container = scene.registry}));
    });
    state.PauseTiming();
    // The requests are still handled, off the clock, so the queue is empty again for the next
    // iteration.
    scene.drain();
    state.ResumeTiming();
  }
  state.counters["per_element_ns"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ListRefreshUnchangedLengthQueueOnly)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The rows made anew after a length change, without the UI's processing of the swap.
void BM_ListRebuildQueueOnly(benchmark::State& state) {
  Scene scene;
  const usize length = static_cast<usize>(state.range(0));
  scene.object.names.assign(length, "name");
  const Handle<UiNode> editor = scene.build(kNames, "names");
  for (auto _ : state) {
    // Flips between two lengths, so the data differs in length from the previous iteration: for
    // 100 the lists run 101, 100, 101 and so on. The resize itself is within the timing.
    scene.object.names.resize(scene.object.names.size() == length ? length + 1 : length, "name");
    with_field(scene.object, "names", [&](const FieldRef& field) {
      auto message = kNames.create_message(PropertyEditorMessageContext{
          .editor = editor, .ui = scene.ui, .property = field, .definition_container = scene.registry});
      // Paused inside the callback, while `message` is still in scope. Sending and draining it
      // lets the editor take over the new rows, so the next flip is again a change of length for
      // it.
      state.PauseTiming();
      if (message && *message) scene.ui.send_message(std::move(**message));
      scene.drain();
      state.ResumeTiming();
    });
  }
  // Counted with the nominal length, although every other rebuild has one row more; at 100 that
  // shifts the figure by about half a percent.
  state.counters["per_element_ns"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(length),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ListRebuildQueueOnly)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The length alternates, so every refresh rebuilds every row and the old rows go.
void BM_ListRebuildAfterLengthChange(benchmark::State& state) {
  Scene scene;
  const usize length = static_cast<usize>(state.range(0));
  scene.object.names.assign(length, "name");
  const Handle<UiNode> editor = scene.build(kNames, "names");
  for (auto _ : state) {
    scene.object.names.resize(scene.object.names.size() == length ? length + 1 : length, "name");
    // Unlike the queue-only variant, this times the UI's handling of the swap too, because `sync`
    // drains the queue before it returns.
    scene.sync(kNames, "names", editor);
  }
  state.counters["per_element_ns"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(length),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ListRebuildAfterLengthChange)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_HeldNumberRefresh(benchmark::State& state) {
  Scene scene;
  // Made directly, whereas the plain number's definition comes from the registry by type. Both
  // then run through the same `sync`, so the difference between the two results is the cost of the
  // holder.
  const CellPropertyEditorDefinition<f32> held;
  const Handle<UiNode> editor = scene.build(held, "held");
  for (auto _ : state) benchmark::DoNotOptimize(scene.sync(held, "held", editor));
}
BENCHMARK(BM_HeldNumberRefresh);

void BM_PlainNumberRefresh(benchmark::State& state) {
  Scene scene;
  const auto plain = scene.registry->definition_of(TypeId::of<f32>());
  const Handle<UiNode> editor = scene.build(*plain, "plain");
  for (auto _ : state) benchmark::DoNotOptimize(scene.sync(*plain, "plain", editor));
}
BENCHMARK(BM_PlainNumberRefresh);

// 1 000 list editors preview a click that is none of theirs.
void BM_PreviewOfManyListEditors(benchmark::State& state) {
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  std::vector<CollectionEditor<std::string>> editors(1000);
  // The add buttons get indices 10 to 1009, while the click below comes from index 5, so no editor
  // finds its own button in it.
  for (usize i = 0; i < editors.size(); ++i) editors[i].add = Handle<Button>(static_cast<u32>(i + 10), 1);
  UiMessage click = UiMessage::from_widget(Handle<UiNode>(5, 1), ButtonMessage(ButtonMessage::Click{}));
  {
    varlen_bench::AllocationsPerIteration allocations(state);
    for (auto _ : state) {
      for (CollectionEditor<std::string>& editor : editors) editor.preview_message(ui, click);
      // Makes the compiler treat memory as observed, so writes made by the previews cannot be
      // dropped.
      benchmark::ClobberMemory();
    }
  }
  state.counters["per_editor_ns"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(editors.size()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PreviewOfManyListEditors);

}  // namespace ui_collection_bench
}  // namespace torvu
