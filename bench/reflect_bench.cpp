#include <benchmark/benchmark.h>

#include <glm/mat4x4.hpp>

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "alloc_counter.hpp"
#include "torvu-core/engine_hash.hpp"
#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/array.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/hash_map.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/path.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/sip_hash.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-impl/scene/scene_node_id.hpp"
#include "torvu-material/material.hpp"
#include "torvu-resource/untyped_resource.hpp"

namespace reflect_bench {

using namespace torvu;

struct Joint {
  f32 stiffness = 1.0f;
  f32 damping = 0.5f;
  TORVU_REFLECT(Joint, "bench::Joint", "game", TORVU_FIELD(stiffness), TORVU_FIELD(damping))
};

// A record of a dozen fields, about the size of a scene node's common part.
struct Body {
  std::string name = "body";
  f32 mass = 1.0f;
  f32 friction = 0.5f;
  f32 restitution = 0.0f;
  u32 collision_group = 1;
  u32 collision_mask = 0xFFFF;
  bool enabled = true;
  bool sleeping = false;
  f64 linear_damping = 0.1;
  f64 angular_damping = 0.1;
  InheritableVariable<f32> gravity_scale{1.0f};
  std::vector<Joint> joints{Joint{}, Joint{}, Joint{}};
  TORVU_REFLECT(Body, "bench::Body", "game", TORVU_FIELD(name), TORVU_FIELD(mass), TORVU_FIELD(friction),
                TORVU_FIELD(restitution), TORVU_FIELD(collision_group), TORVU_FIELD(collision_mask),
                TORVU_FIELD(enabled), TORVU_FIELD(sleeping), TORVU_FIELD(linear_damping),
                TORVU_FIELD(angular_damping), TORVU_FIELD(gravity_scale), TORVU_FIELD(joints))
};

// By-name lookup of the first and of the last field: a static table scan, no allocation.
void BM_ReflectFieldByName(benchmark::State& state) {
  Body body;
  const ReflectRef view = ReflectRef::of(body);
  const std::string_view name = state.range(0) == 0 ? "name" : "joints";
  for (auto _ : state) {
    view.field(name, [](std::optional<ReflectRef> field) { benchmark::DoNotOptimize(field); });
  }
}
BENCHMARK(BM_ReflectFieldByName)->Arg(0)->Arg(1);

// The whole field listing, built on the stack.
void BM_ReflectFieldsListing(benchmark::State& state) {
  Body body;
  const ReflectRef view = ReflectRef::of(body);
  for (auto _ : state) {
    view.fields_ref([](std::span<const FieldRef> fields) { benchmark::DoNotOptimize(fields.data()); });
  }
}
BENCHMARK(BM_ReflectFieldsListing);

// A path of three components through a list into a record, as animation bindings resolve them.
void BM_ReflectPathResolve(benchmark::State& state) {
  Body body;
  const ReflectMut view = ReflectMut::of(body);
  for (auto _ : state) {
    resolve_path_mut(view, "joints[2].damping", [](PathResult result) { benchmark::DoNotOptimize(result); });
  }
}
BENCHMARK(BM_ReflectPathResolve);

// Whole-value set of a scalar; the previous value comes back in the same box, which the next
// round offers again, so the loop allocates nothing.
void BM_ReflectSetScalar(benchmark::State& state) {
  f32 target = 0.0f;
  const ReflectMut view = ReflectMut::of(target);
  ReflectBox box = make_reflect_box<f32>(1.0f);
  for (auto _ : state) {
    SetResult result = view.set(std::move(box));
    box = std::move(*result);
  }
  benchmark::DoNotOptimize(target);
}
BENCHMARK(BM_ReflectSetScalar);

// The same through the by-name path of a record: lookup, then the field's own set.
void BM_ReflectSetFieldScalar(benchmark::State& state) {
  Body body;
  const ReflectMut view = ReflectMut::of(body);
  std::optional<ReflectBox> box = make_reflect_box<f64>(0.2);
  for (auto _ : state) {
    view.set_field("angular_damping", std::move(*box),
                   [&](SetFieldResult result) { box = std::move(*result); });
  }
  benchmark::DoNotOptimize(body.angular_damping);
}
BENCHMARK(BM_ReflectSetFieldScalar);

// Variables of values whose tables have no home of their own, as most widget and node fields:
// a by-name write into one (the variable marks itself, then forwards to its value), and the walk
// that marks every variable of an object.
struct Anchor {
  f32 weight = 1.0f;
  u32 layer = 0;
  friend bool operator==(const Anchor&, const Anchor&) = default;
  TORVU_REFLECT(Anchor, "bench::Anchor", "game", TORVU_FIELD(weight), TORVU_FIELD(layer))
};
struct Rig {
  InheritableVariable<Anchor> anchor;
  InheritableVariable<glm::vec3> offset{glm::vec3(0.0f)};
  InheritableVariable<std::string> label{std::string("rig")};
  InheritableVariable<std::vector<u32>> layers{std::vector<u32>{1, 2, 3}};
  InheritableVariable<Handle<Anchor>> target{Handle<Anchor>(3, 1)};
  std::vector<InheritableVariable<Anchor>> spares{4};
  TORVU_REFLECT(Rig, "bench::Rig", "game", TORVU_FIELD(anchor), TORVU_FIELD(offset), TORVU_FIELD(label),
                TORVU_FIELD(layers), TORVU_FIELD(target), TORVU_FIELD(spares))
};

void BM_ReflectVariableSetField(benchmark::State& state) {
  InheritableVariable<Anchor> variable;
  const ReflectMut view = ReflectMut::of(variable);
  std::optional<ReflectBox> box = make_reflect_box<u32>(2);
  for (auto _ : state) {
    view.set_field("layer", std::move(*box), [&](SetFieldResult result) { box = std::move(*result); });
  }
  benchmark::DoNotOptimize(variable.get().layer);
}
BENCHMARK(BM_ReflectVariableSetField);

void BM_ReflectMarkVariables(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) {
    mark_inheritable_properties_modified(ReflectMut::of(rig), {});
    mark_inheritable_properties_non_modified(ReflectMut::of(rig), {});
  }
  benchmark::DoNotOptimize(rig.anchor.flags());
}
BENCHMARK(BM_ReflectMarkVariables);

// A name that no field has, 16 bytes (past the small-string buffer): the one allocation is the
// name's copy in the error; the value comes back in its own box.
void BM_ReflectSetFieldMiss(benchmark::State& state) {
  Body body;
  const ReflectMut view = ReflectMut::of(body);
  std::optional<ReflectBox> box = make_reflect_box<f64>(0.2);
  varlen_bench::AllocationsPerIteration count(state);
  for (auto _ : state) {
    view.set_field("angular_dampinG_", std::move(*box),
                   [&](SetFieldResult result) { box = std::move(result.error()).into_value(); });
  }
}
BENCHMARK(BM_ReflectSetFieldMiss);

// A u32 in and out of a list through its reflected view; the pop's box is the next push's value.
void BM_ReflectListPushPop(benchmark::State& state) {
  std::vector<u32> values(8, 1);
  std::optional<ReflectBox> box = make_reflect_box<u32>(5);
  varlen_bench::AllocationsPerIteration count(state);
  ReflectMut::of(values).as_list_mut([&](std::optional<ReflectListMut> list) {
    for (auto _ : state) {
      (void)list->reflect_push(std::move(*box));
      box = list->reflect_pop();
    }
  });
}
BENCHMARK(BM_ReflectListPushPop);

// The same work in typed code: the value out of its heap box, pushed, popped into a new box.
void BM_ReflectListPushPopPlain(benchmark::State& state) {
  std::vector<u32> values(8, 1);
  values.reserve(16);
  auto box = std::make_unique<u32>(5);
  varlen_bench::AllocationsPerIteration count(state);
  for (auto _ : state) {
    values.push_back(*box);
    box.reset();
    benchmark::DoNotOptimize(values.data());
    box = std::make_unique<u32>(values.back());
    values.pop_back();
  }
}
BENCHMARK(BM_ReflectListPushPopPlain);

// Every number of a 4x4 column storage reached column by column, then row by row.
void BM_ReflectMatrixStorageWalk(benchmark::State& state) {
  std::array<std::array<f32, 4>, 4> storage{};
  const ReflectRef view = ReflectRef::of(storage);
  {
    varlen_bench::AllocationsPerIteration count(state);
    for (auto _ : state) {
      f32 sum = 0.0f;
      view.as_array([&](std::optional<ReflectArrayRef> columns) {
        for (usize c = 0; c < columns->reflect_len(); ++c) {
          columns->reflect_index(c)->as_array([&](std::optional<ReflectArrayRef> rows) {
            for (usize r = 0; r < rows->reflect_len(); ++r)
              sum += *static_cast<const f32*>(rows->reflect_index(r)->data());
          });
        }
      });
      benchmark::DoNotOptimize(sum);
    }
  }
  state.SetItemsProcessed(state.iterations() * 16);
}
BENCHMARK(BM_ReflectMatrixStorageWalk);

// The field listing of a present optional value, built where the call runs.
void BM_ReflectOptionalFieldsRef(benchmark::State& state) {
  std::optional<f32> value = 1.0f;
  const ReflectRef view = ReflectRef::of(value);
  varlen_bench::AllocationsPerIteration count(state);
  for (auto _ : state) {
    view.fields_ref([](std::span<const FieldRef> fields) { benchmark::DoNotOptimize(fields.data()); });
  }
}
BENCHMARK(BM_ReflectOptionalFieldsRef);

// A property group of 1 000 entries visited by position (each position walks from the first
// entry) and by its own iteration, as the inspector and the typed code do.
EngineMap<ImmutableString, MaterialProperty> thousand_properties() {
  EngineMap<ImmutableString, MaterialProperty> map;
  for (int i = 0; i < 1000; ++i)
    map.emplace(ImmutableString("property " + std::to_string(i)), MaterialProperty(f32(i)));
  return map;
}

void BM_ReflectMapWalkByPosition(benchmark::State& state) {
  auto map = thousand_properties();
  ReflectRef::of(map).as_hash_map([&](std::optional<ReflectHashMapRef> view) {
    for (auto _ : state) {
      const usize len = view->reflect_len();
      for (usize i = 0; i < len; ++i) benchmark::DoNotOptimize(view->reflect_get_at(i));
    }
  });
}
BENCHMARK(BM_ReflectMapWalkByPosition)->Unit(benchmark::kMicrosecond);

void BM_ReflectMapWalkByIterator(benchmark::State& state) {
  const auto map = thousand_properties();
  for (auto _ : state) {
    for (const auto& [key, value] : map) {
      auto pair = std::pair(ReflectRef::of(key), ReflectRef::of(value));
      benchmark::DoNotOptimize(pair);
    }
  }
}
BENCHMARK(BM_ReflectMapWalkByIterator)->Unit(benchmark::kMicrosecond);

// A resource handle's "0" (the shared header, under its lock) then "uuid".
void BM_ReflectHeaderUuid(benchmark::State& state) {
  UntypedResource resource = UntypedResource::new_unloaded(Uuid::new_v4(), ResourceKind::External);
  const ReflectRef view = ReflectRef::of(resource);
  varlen_bench::AllocationsPerIteration count(state);
  for (auto _ : state) {
    view.field("0", [](std::optional<ReflectRef> header) {
      header->field("uuid", [](std::optional<ReflectRef> uuid) { benchmark::DoNotOptimize(uuid); });
    });
  }
}
BENCHMARK(BM_ReflectHeaderUuid);

// The lock a holder takes, with and without recording its owner thread.
void BM_HolderLockPlain(benchmark::State& state) {
  std::timed_mutex mutex;
  for (auto _ : state) {
    auto lock = safe_lock(mutex);
    benchmark::DoNotOptimize(lock);
  }
}
BENCHMARK(BM_HolderLockPlain);

void BM_HolderLockOwned(benchmark::State& state) {
  std::timed_mutex mutex;
  LockOwner owner;
  for (auto _ : state) {
    auto lock = lock_owned(mutex, owner);
    benchmark::DoNotOptimize(lock);
  }
}
BENCHMARK(BM_HolderLockOwned);

// The engine's hash of one key of each kind its maps use.
template <class K>
void BM_EngineHash(benchmark::State& state, K key) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(key);
    benchmark::DoNotOptimize(engine_hash(key));
  }
}
struct BenchNode {};
BENCHMARK_CAPTURE(BM_EngineHash, Handle, Handle<BenchNode>(12, 3));
BENCHMARK_CAPTURE(BM_EngineHash, Uuid, Uuid::new_v4());
BENCHMARK_CAPTURE(BM_EngineHash, SceneNodeId, SceneNodeId::new_v4());
BENCHMARK_CAPTURE(BM_EngineHash, ImmutableString, ImmutableString("diffuseTexture"));
BENCHMARK_CAPTURE(BM_EngineHash, IVec2, glm::ivec2(-3, 17));

void BM_SipHasher13Of16Bytes(benchmark::State& state) {
  const SipKeys keys = SipKeys::next();
  std::array<u8, 16> bytes{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(bytes);
    benchmark::DoNotOptimize(SipHasher13(keys).write(bytes).finish());
  }
}
BENCHMARK(BM_SipHasher13Of16Bytes);

// A rigid body's mass by name: reading and handing out the field allocate nothing.
void BM_ReflectRigidBodyFieldByName(benchmark::State& state) {
  RigidBody body;
  const ReflectMut view = ReflectMut::of(body);
  varlen_bench::AllocationsPerIteration count(state);
  for (auto _ : state) {
    if (state.range(0) == 0) {
      view.field("mass", [](std::optional<ReflectRef> field) { benchmark::DoNotOptimize(field); });
    } else {
      view.field_mut("mass", [](std::optional<ReflectMut> field) { benchmark::DoNotOptimize(field); });
    }
  }
}
BENCHMARK(BM_ReflectRigidBodyFieldByName)->ArgName("mut")->Arg(0)->Arg(1);

// The mass through its setter (type test first, then store and mark) against the same kind of
// field set through its own `set`; both hand the previous value back in the offered box.
struct PlainMass {
  Base base;
  InheritableVariable<f32> mass{1.0f};
  TORVU_REFLECT(PlainMass, "bench::PlainMass", "game", TORVU_FIELD(base), TORVU_FIELD(mass))
};

template <class T>
void set_mass_by_name(benchmark::State& state) {
  T body;
  const ReflectMut view = ReflectMut::of(body);
  std::optional<ReflectBox> box = make_reflect_box<f32>(2.0f);
  varlen_bench::AllocationsPerIteration count(state);
  for (auto _ : state) {
    view.set_field("mass", std::move(*box), [&](SetFieldResult result) { box = std::move(*result); });
  }
  benchmark::DoNotOptimize(body);
}
void BM_ReflectSetMassThroughSetter(benchmark::State& state) { set_mass_by_name<RigidBody>(state); }
BENCHMARK(BM_ReflectSetMassThroughSetter);
void BM_ReflectSetMassPlainField(benchmark::State& state) { set_mass_by_name<PlainMass>(state); }
BENCHMARK(BM_ReflectSetMassPlainField);

// A refused value on the setter path: the box comes back untouched, nothing allocated.
void BM_ReflectSetMassRefused(benchmark::State& state) {
  RigidBody body;
  const ReflectMut view = ReflectMut::of(body);
  std::optional<ReflectBox> box = make_reflect_box<f64>(2.0);
  varlen_bench::AllocationsPerIteration count(state);
  for (auto _ : state) {
    view.set_field("mass", std::move(*box),
                   [&](SetFieldResult result) { box = std::move(result.error()).into_value(); });
  }
}
BENCHMARK(BM_ReflectSetMassRefused);

// ---- Vectors and matrices ----------------------------------------------------------------------
// Goals: the chain read allocates nothing and costs at most 4x the direct read through one
// callback; set and set_field("data") make one allocation and one free, at most 1.5x new + delete.

Matrix4<f32> bench_matrix() {
  Matrix4<f32> m(1.0f);
  m[3][2] = 7.0f;
  return m;
}

// "data", "0", column 3, row 2: four callbacks and two array views.
void BM_MatrixChainRead(benchmark::State& state) {
  const Matrix4<f32> m = bench_matrix();
  const ReflectRef view = ReflectRef::of(m);
  varlen_bench::AllocationsPerIteration allocs(state);
  for (auto _ : state) {
    f32 read = 0.0f;
    view.field("data", [&](std::optional<ReflectRef> storage) {
      storage->field("0", [&](std::optional<ReflectRef> columns) {
        columns->as_array([&](std::optional<ReflectArrayRef> array) {
          array->reflect_index(3)->as_array([&](std::optional<ReflectArrayRef> column) {
            read = *static_cast<const f32*>(column->reflect_index(2)->data());
          });
        });
      });
    });
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_MatrixChainRead);

// The same scalar through a path compiled once for the matrix type: the steps lie in the matrix's
// own bytes, so each read is one call and the callback, as the direct read below.
void BM_MatrixCompiledPathRead(benchmark::State& state) {
  const Matrix4<f32> m = bench_matrix();
  const ReflectRef view = ReflectRef::of(m);
  const CompiledPath path("data.0[3][2]", reflect_vtable<Matrix4<f32>>);
  varlen_bench::AllocationsPerIteration allocs(state);
  for (auto _ : state) {
    f32 read = 0.0f;
    path.resolve(view, [&](PathRefResult result) { read = *static_cast<const f32*>(result->data()); });
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_MatrixCompiledPathRead);

// The text of that path walked on every read, as resolve_path does.
void BM_MatrixTextPathRead(benchmark::State& state) {
  const Matrix4<f32> m = bench_matrix();
  const ReflectRef view = ReflectRef::of(m);
  varlen_bench::AllocationsPerIteration allocs(state);
  for (auto _ : state) {
    f32 read = 0.0f;
    resolve_path(view, "data.0[3][2]",
                 [&](PathRefResult result) { read = *static_cast<const f32*>(result->data()); });
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_MatrixTextPathRead);

// The baseline: the same scalar read by one operation that the compiler cannot see through (a slot
// of a table, as every reflected read is) and handed to one callback. A reader the compiler can
// inline is a plain load (0.4 ns), which no callback-based read can be compared with.
using MatrixScalarRead = void (*)(const void* self, FunctionRef<void(const f32&)> f);

void read_row2_column3(const void* self, FunctionRef<void(const f32&)> f) {
  f((*static_cast<const Matrix4<f32>*>(self))[3][2]);
}

void BM_MatrixDirectRead(benchmark::State& state) {
  const Matrix4<f32> m = bench_matrix();
  MatrixScalarRead read_slot = &read_row2_column3;
  for (auto _ : state) {
    f32 read = 0.0f;
    benchmark::DoNotOptimize(read_slot);  // which function the slot holds is unknown here
    read_slot(&m, [&](const f32& scalar) { read = scalar; });
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_MatrixDirectRead);

// Each iteration hands back the previous value's box as the next value.
void BM_MatrixSet(benchmark::State& state) {
  Matrix4<f32> m = bench_matrix();
  const ReflectMut view = ReflectMut::of(m);
  ReflectBox next = make_reflect_box(Matrix4<f32>(2.0f));
  varlen_bench::AllocationsPerIteration allocs(state);
  for (auto _ : state) {
    SetResult result = view.set(std::move(next));
    next = std::move(*result);
  }
}
BENCHMARK(BM_MatrixSet);

void BM_MatrixSetFieldData(benchmark::State& state) {
  Matrix4<f32> m = bench_matrix();
  const ReflectMut view = ReflectMut::of(m);
  ReflectBox next = make_reflect_box(math::MatrixStorage<f32, 4, 4>{});
  varlen_bench::AllocationsPerIteration allocs(state);
  for (auto _ : state) {
    view.set_field("data", std::move(next), [&](SetFieldResult result) { next = std::move(*result); });
  }
}
BENCHMARK(BM_MatrixSetFieldData);

void BM_MatrixNewDelete(benchmark::State& state) {
  const Matrix4<f32> m = bench_matrix();
  for (auto _ : state) {
    auto* copy = new Matrix4<f32>(m);  // NOLINT(cppcoreguidelines-owning-memory)
    benchmark::DoNotOptimize(copy);
    delete copy;  // NOLINT(cppcoreguidelines-owning-memory)
  }
}
BENCHMARK(BM_MatrixNewDelete);

}  // namespace reflect_bench
