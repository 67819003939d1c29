// The property inspector: a definition lookup in a registry of the default set's size against a
// bare find in the same kind of map, building the rows of a 64-field record, and synchronising
// them with the record.
#include <benchmark/benchmark.h>

#include <unordered_map>
#include <utility>

#include "torvu-core/color_gradient.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/reflect/uuid.hpp"
#include "torvu-math/curve.hpp"
#include "torvu-ui/inspector/context.hpp"
#include "torvu-ui/key_binding.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {
namespace ui_inspector_bench {

// Distinct value types, so that the registry holds as many keys as the full default set.
template <usize N>
struct Tag {};

// An editor definition that exists to occupy one registry slot, under the type id of Tag<N>. It
// makes no editor and no message, so a benchmark that registers it measures the lookup alone and
// must not build rows with it.
template <usize N>
class TagDefinition final : public PropertyEditorDefinition {
 public:
  std::string debug() const override { return "TagDefinition"; }
  TypeId value_type_id() const override { return TypeId::of<Tag<N>>(); }
  // Reports an error instead of an instance, so a tag that did end up as a field's type would
  // yield no editor node from here.
  CreateInstanceResult create_instance(PropertyEditorBuildContext) const override {
    return std::unexpected(InspectorError::out_of_sync());
  }
  CreateMessageResult create_message(PropertyEditorMessageContext) const override { return std::nullopt; }
  std::optional<PropertyChanged> translate_message(PropertyEditorTranslationContext) const override {
    return std::nullopt;
  }
};

// Shares no factor with the step of 97 used by the lookup loops (640 is 2^7 * 5), which is what
// lets them reach all the keys. Keep that true when changing either number.
constexpr usize kKeys = 640;

// The comma fold inserts TagDefinition<0>, TagDefinition<1> and so on from left to right, with one
// class instantiated per index. An empty sequence inserts nothing.
template <usize... Ns>
void fill(PropertyEditorDefinitionContainer& registry, std::index_sequence<Ns...>) {
  (registry.insert(TagDefinition<Ns>{}), ...);
}
// Gives the ids in index order, so element i is the id under which TagDefinition<i> is registered.
// The sequence must not be empty for the loops below, since they take a remainder by the size of
// this vector.
template <usize... Ns>
std::vector<TypeId> tag_ids(std::index_sequence<Ns...>) {
  return {TypeId::of<Tag<Ns>>()...};
}

void BM_RegistryLookup(benchmark::State& state) {
  // The tags are added to whatever with_default_editors() already registered, whereas the map in
  // BM_BareMapFind holds the kKeys tags and nothing else.
  PropertyEditorDefinitionContainer registry = PropertyEditorDefinitionContainer::with_default_editors();
  fill(registry, std::make_index_sequence<kKeys>());
  // Collected before the loop, so that working out the type ids is not part of the measured
  // lookup.
  const std::vector<TypeId> keys = tag_ids(std::make_index_sequence<kKeys>());
  usize i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(registry.definition_of(keys[i]));
    // Strides through the keys instead of taking neighbours: 0, 97, 194, 291, 388, 485, 582, then
    // 679 % 640 = 39. All 640 keys come up once before the sequence repeats.
    i = (i + 97) % keys.size();
  }
}
BENCHMARK(BM_RegistryLookup);

// The same probe without the lock and the shared pointer's copy.
void BM_BareMapFind(benchmark::State& state) {
  std::unordered_map<TypeId, PropertyEditorDefinitionContainerEntry> map;
  const std::vector<TypeId> keys = tag_ids(std::make_index_sequence<kKeys>());
  // A null definition is enough here because the loop reads the stored pointer's value and never
  // follows it.
  for (const TypeId key : keys) map.emplace(key, PropertyEditorDefinitionContainerEntry{nullptr, key});
  usize i = 0;
  for (auto _ : state) {
    // Dereferenced below without a check against end(), which holds because the map was filled
    // from this same list of keys.
    const auto found = map.find(keys[i]);
    benchmark::DoNotOptimize(found->second.definition.get());
    i = (i + 97) % keys.size();
  }
}
BENCHMARK(BM_BareMapFind);

// The bare find copying out the shared pointer as a lookup must: the floor under any lookup that
// hands out an owner (its increment and the caller's decrement are two atomic read-modify-writes).
void BM_BareMapFindCopied(benchmark::State& state) {
  PropertyEditorDefinitionContainer registry;
  fill(registry, std::make_index_sequence<kKeys>());
  const std::vector<TypeId> keys = tag_ids(std::make_index_sequence<kKeys>());
  std::unordered_map<TypeId, PropertyEditorDefinitionContainerEntry> map;
  // Real definitions are needed here, unlike the null ones in BM_BareMapFind: copying an empty
  // shared pointer has no reference count to touch, so the cost this benchmark is after would
  // vanish.
  for (const TypeId key : keys) map.emplace(key, PropertyEditorDefinitionContainerEntry{registry.definition_of(key), key});
  usize i = 0;
  for (auto _ : state) {
    const auto found = map.find(keys[i]);
    // The copy is a temporary that dies at the end of this statement, so both taking and releasing
    // the ownership fall inside the iteration.
    benchmark::DoNotOptimize(std::shared_ptr<const PropertyEditorDefinition>(found->second.definition));
    i = (i + 97) % keys.size();
  }
}
BENCHMARK(BM_BareMapFindCopied);

// Declares eight fields of eight different types, with n pasted onto the names so that the macro
// can be expanded several times in one struct.
#define TORVU_BENCH_FIELDS8(n)                                                                    \
  bool flag##n = true;                                                                            \
  std::string text##n = "text";                                                                   \
  ImmutableString interned##n{"interned"};                                                        \
  std::u32string characters##n = U"chars";                                                        \
  char32_t letter##n = U'x';                                                                      \
  std::filesystem::path path##n = "data/file.bin";                                                \
  Uuid id##n;                                                                                     \
  KeyBinding key##n = KeyBinding::of(KeyCode::KeyW);
// Must name the same fields as TORVU_BENCH_FIELDS8, since a field left out here is not handed to
// TORVU_REFLECT.
#define TORVU_BENCH_TABLE8(n)                                                                     \
  TORVU_FIELD(flag##n), TORVU_FIELD(text##n), TORVU_FIELD(interned##n), TORVU_FIELD(characters##n), \
      TORVU_FIELD(letter##n), TORVU_FIELD(path##n), TORVU_FIELD(id##n), TORVU_FIELD(key##n)

// Eight expansions of eight fields give the 64 that the benchmark names state. Changing the number
// of expansions means changing both lists and those names.
struct Wide {
  TORVU_BENCH_FIELDS8(0)
  TORVU_BENCH_FIELDS8(1)
  TORVU_BENCH_FIELDS8(2)
  TORVU_BENCH_FIELDS8(3)
  TORVU_BENCH_FIELDS8(4)
  TORVU_BENCH_FIELDS8(5)
  TORVU_BENCH_FIELDS8(6)
  TORVU_BENCH_FIELDS8(7)
  TORVU_REFLECT(Wide, "bench::Wide", "bench", TORVU_BENCH_TABLE8(0), TORVU_BENCH_TABLE8(1), TORVU_BENCH_TABLE8(2),
                TORVU_BENCH_TABLE8(3), TORVU_BENCH_TABLE8(4), TORVU_BENCH_TABLE8(5), TORVU_BENCH_TABLE8(6),
                TORVU_BENCH_TABLE8(7))
};

// The entries of the result hold handles to nodes inside ui, so the context is of use only
// together with that same interface and while it lives.
InspectorContext build(UserInterface& ui, const Wide& wide,
                       const std::shared_ptr<PropertyEditorDefinitionContainer>& registry) {
  BuildContext ctx(ui);
  return InspectorContext::from_object(InspectorContextArgs{
      .object = ReflectRef::of(wide), .ctx = ctx, .definition_container = registry, .layer_index = 0});
}

void BM_FromObject64Fields(benchmark::State& state) {
  const Wide wide;
  const auto registry = PropertyEditorDefinitionContainer::shared_default_editors();
  for (auto _ : state) {
    state.PauseTiming();
    // A new interface for each iteration keeps the node pool from growing from one build to the
    // next, and its construction stays outside the timing.
    auto ui = std::make_unique<UserInterface>(glm::vec2(1280.0f, 720.0f));
    state.ResumeTiming();
    // The returned context is a temporary, so its destruction is timed along with the building of
    // the rows.
    benchmark::DoNotOptimize(build(*ui, wide, registry).entries.size());
    state.PauseTiming();
    // Destroyed by hand while the clock is stopped. Left to the end of the scope, the teardown of
    // all the nodes would run after ResumeTiming and be measured.
    ui.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FromObject64Fields)->Unit(benchmark::kMicrosecond);

// Counts the sync-only requests routed (polling consumes them).
class SyncCounter final : public ControlOf<SyncCounter> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("5b0f8c1e-2d47-4e6a-8f13-9a7c6b5d4e21");
  Widget widget;
  // Points at a tally owned by the benchmark, not by this control. Null means that nothing is
  // counted, which is the state after either constructor.
  usize* count = nullptr;
  SyncCounter() = default;
  explicit SyncCounter(Widget base) : widget(std::move(base)) {}
  // Only looks at the message and leaves it unchanged. Other deliveries are ignored, so ordinary
  // traffic does not inflate the tally.
  void preview_message(const UserInterface&, UiMessage& message) override {
    if (count != nullptr && message.delivery() == MessageDelivery::SyncOnly) ++*count;
  }
  VisitResult visit(std::string_view name, Visitor& visitor) override { return widget.visit(name, visitor); }
  TORVU_REFLECT(SyncCounter, "bench::SyncCounter", "bench", TORVU_FIELD(widget))
};

void BM_Sync64Fields(benchmark::State& state) {
  Wide wide;
  const auto registry = PropertyEditorDefinitionContainer::shared_default_editors();
  UserInterface ui(glm::vec2(1280.0f, 720.0f));
  const InspectorContext context = build(ui, wide, registry);
  // Empties the queue of what building the rows posted, before the counter joins the tree, so that
  // those messages are neither counted nor left for the first iteration.
  while (ui.poll_message()) {
  }
  usize messages = 0;
  usize syncs = 0;
  // Preview has to be switched on in the widget, because preview_message is where this control
  // does its counting.
  SyncCounter counter(WidgetBuilder().with_preview_messages(true).build(BuildContext(ui)));
  counter.count = &messages;
  ui.add_node(UiNode(std::move(counter)));
  // Read after the counter's own node was added, otherwise that node would show up in
  // widgets_created.
  const u32 nodes = ui.nodes().alive_count();
  for (auto _ : state) {
    // The record is the one the rows were built from and nothing modifies it in between, so this
    // is the cost of a sync that finds equal values.
    const SyncResult result = context.sync(ReflectRef::of(wide), ui, 0, false, nullptr, "");
    benchmark::DoNotOptimize(result.has_value());
    state.PauseTiming();
    // What the sync queued, delivered and counted outside the timing.
    while (ui.poll_message()) {
    }
    ++syncs;
    state.ResumeTiming();
  }
  // An average over the run: 640 counted messages after 10 syncs would be shown as 64.
  state.counters["messages_per_sync"] = static_cast<double>(messages) / static_cast<double>(syncs);
  // The net change in living nodes over the whole run, so 0 is expected when the sync reuses the
  // rows it has.
  state.counters["widgets_created"] = static_cast<double>(ui.nodes().alive_count() - nodes);
}
BENCHMARK(BM_Sync64Fields)->Unit(benchmark::kMicrosecond);

// Colour, gradient and curve rows: 8 of each, a three-point gradient and a three-key curve.
ColorGradient bench_gradient() {
  ColorGradient gradient;
  gradient.add_point({0.0f, Color{255, 200, 0, 255}});
  gradient.add_point({0.5f, Color{230, 60, 40, 255}});
  gradient.add_point({1.0f, Color{60, 20, 120, 255}});
  return gradient;
}
// Uses one key of each kind: linear, cubic and constant. The ids are generated afresh on each
// call, so two curves made here differ in their key ids even though their shapes match.
Curve bench_curve() {
  return Curve({CurveKey(Uuid::new_v4(), 0.0f, 0.0f, CurveKeyKind::linear()),
                CurveKey(Uuid::new_v4(), 1.0f, 1.0f, CurveKeyKind::cubic(0.0f, 0.0f)),
                CurveKey(Uuid::new_v4(), 2.0f, 0.5f, CurveKeyKind::constant())});
}

// Three fields per expansion, so the eight in Looks make the 24 of the benchmark names. The list
// in TORVU_BENCH_LOOKS_TABLE has to match.
#define TORVU_BENCH_LOOKS(n)                \
  Color tint##n = Color{40, 160, 255, 255}; \
  ColorGradient fade##n = bench_gradient(); \
  Curve falloff##n = bench_curve();
#define TORVU_BENCH_LOOKS_TABLE(n) TORVU_FIELD(tint##n), TORVU_FIELD(fade##n), TORVU_FIELD(falloff##n)

// The default initialisers call bench_gradient() and bench_curve() once per field, so the
// benchmarks construct their Looks ahead of the loop to keep that work out of the timing.
struct Looks {
  TORVU_BENCH_LOOKS(0)
  TORVU_BENCH_LOOKS(1)
  TORVU_BENCH_LOOKS(2)
  TORVU_BENCH_LOOKS(3)
  TORVU_BENCH_LOOKS(4)
  TORVU_BENCH_LOOKS(5)
  TORVU_BENCH_LOOKS(6)
  TORVU_BENCH_LOOKS(7)
  TORVU_REFLECT(Looks, "bench::Looks", "bench", TORVU_BENCH_LOOKS_TABLE(0), TORVU_BENCH_LOOKS_TABLE(1),
                TORVU_BENCH_LOOKS_TABLE(2), TORVU_BENCH_LOOKS_TABLE(3), TORVU_BENCH_LOOKS_TABLE(4),
                TORVU_BENCH_LOOKS_TABLE(5), TORVU_BENCH_LOOKS_TABLE(6), TORVU_BENCH_LOOKS_TABLE(7))
};

InspectorContext build_looks(UserInterface& ui, const Looks& looks,
                             const std::shared_ptr<PropertyEditorDefinitionContainer>& registry) {
  BuildContext ctx(ui);
  return InspectorContext::from_object(InspectorContextArgs{
      .object = ReflectRef::of(looks), .ctx = ctx, .definition_container = registry, .layer_index = 0});
}

void BM_FromObject24ColourGradientCurveFields(benchmark::State& state) {
  const Looks looks;
  const auto registry = PropertyEditorDefinitionContainer::shared_default_editors();
  for (auto _ : state) {
    state.PauseTiming();
    auto ui = std::make_unique<UserInterface>(glm::vec2(1280.0f, 720.0f));
    state.ResumeTiming();
    // The baseline is taken per iteration because the interface is new each time, and it leaves
    // out nodes the interface already had before the rows.
    const u32 before = ui->nodes().alive_count();
    benchmark::DoNotOptimize(build_looks(*ui, looks, registry).entries.size());
    state.PauseTiming();
    // Assigned, not summed, so the counter shows the last iteration's build and needs no division
    // by the iteration count.
    state.counters["widgets_built"] = static_cast<double>(ui->nodes().alive_count() - before);
    ui.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FromObject24ColourGradientCurveFields)->Unit(benchmark::kMicrosecond);

void BM_Sync24ColourGradientCurveFields(benchmark::State& state) {
  const Looks looks;
  const auto registry = PropertyEditorDefinitionContainer::shared_default_editors();
  UserInterface ui(glm::vec2(1280.0f, 720.0f));
  const InspectorContext context = build_looks(ui, looks, registry);
  while (ui.poll_message()) {
  }
  const u32 nodes = ui.nodes().alive_count();
  for (auto _ : state) {
    const SyncResult result = context.sync(ReflectRef::of(looks), ui, 0, false, nullptr, "");
    benchmark::DoNotOptimize(result.has_value());
    state.PauseTiming();
    // Drains the queue in every iteration so that requests do not pile up across syncs. As the
    // clock is stopped, the result covers producing the requests but not the editors' handling of
    // them.
    while (ui.poll_message()) {
    }
    state.ResumeTiming();
  }
  state.counters["widgets_created"] = static_cast<double>(ui.nodes().alive_count() - nodes);
}
BENCHMARK(BM_Sync24ColourGradientCurveFields)->Unit(benchmark::kMicrosecond);

}  // namespace ui_inspector_bench
}  // namespace torvu
