// Which types the variable walks may skip whole ("holds no variables"), and that skipping them
// changes nothing the walks find: variables deep inside optionals, lists and nested records are
// still reached, in the order of the walk that visits everything.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/array.hpp"
#include "torvu-core/reflect/cells.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/hash_map.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/range.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/reflect/traverse.hpp"
#include "torvu-core/reflect/uuid.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"

namespace variable_free_types_test {
using namespace torvu;

enum class Mode : u8 { Off, On };
TORVU_REFLECT_ENUM(Mode, "test::free::Mode", "torvu-core", "Off", "On")

// The shape of an animation track's binding: a flag and a handle (to its own kind, which must
// not make the answer depend on itself).
struct Binding {
  bool enabled = true;
  Handle<Binding> target;
  friend bool operator==(const Binding&, const Binding&) = default;
  TORVU_REFLECT(Binding, "test::free::Binding", "torvu-core", TORVU_FIELD(enabled), TORVU_FIELD(target))
};

struct Plain {
  f32 weight = 1.0f;
  std::string label = "x";
  glm::vec3 position{1.0f, 2.0f, 3.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  Uuid id;
  Mode mode = Mode::On;
  std::vector<Binding> bindings{Binding{}, Binding{}};
  std::unordered_map<std::string, Binding> named{{"a", Binding{}}};
  std::optional<Range<f32>> span = Range<f32>{0.0f, 1.0f};
  std::array<ErasedHandle, 2> handles{};
  TORVU_REFLECT(Plain, "test::free::Plain", "torvu-core", TORVU_FIELD(weight), TORVU_FIELD(label),
                TORVU_FIELD(position), TORVU_FIELD(rotation), TORVU_FIELD(id), TORVU_FIELD(mode),
                TORVU_FIELD(bindings), TORVU_FIELD(named), TORVU_FIELD(span), TORVU_FIELD(handles))
};

struct Empty {
  TORVU_REFLECT(Empty, "test::free::Empty", "torvu-core")
};

struct Inner {
  u32 plain = 0;
  InheritableVariable<f32> deep{0.5f};
  TORVU_REFLECT(Inner, "test::free::Inner", "torvu-core", TORVU_FIELD(plain), TORVU_FIELD(deep))
};

struct Middle {
  Plain skipped;
  Inner inner;
  TORVU_REFLECT(Middle, "test::free::Middle", "torvu-core", TORVU_FIELD(skipped), TORVU_FIELD(inner))
};

// A variable three containers down, beside subtrees that hold none.
struct Deep {
  Plain before;
  std::optional<std::vector<Middle>> middles = std::vector<Middle>(2);
  std::unordered_map<u32, std::vector<InheritableVariable<bool>>> flags{{7, {InheritableVariable<bool>(true)}}};
  Locked<Inner> locked{Inner{}};
  Plain after;
  TORVU_REFLECT(Deep, "test::free::Deep", "torvu-core", TORVU_FIELD(before), TORVU_FIELD(middles),
                TORVU_FIELD(flags), TORVU_FIELD(locked), TORVU_FIELD(after))
};

// A type holding a list of itself: its answer cannot be folded to the end, so it may hold.
struct Tree {
  u32 value = 0;
  std::vector<Tree> children;
  TORVU_REFLECT(Tree, "test::free::Tree", "torvu-core", TORVU_FIELD(value), TORVU_FIELD(children))
};

struct TreeWithVariable {
  std::vector<TreeWithVariable> children;
  std::optional<InheritableVariable<u32>> leaf;
  TORVU_REFLECT(TreeWithVariable, "test::free::TreeWithVariable", "torvu-core", TORVU_FIELD(children),
                TORVU_FIELD(leaf))
};

// A record whose reflector lists other fields than its table: the table's types say nothing.
struct Relisted {
  u32 shown = 0;
  InheritableVariable<u32> hidden{3u};
  TORVU_REFLECT(Relisted, "test::free::Relisted", "torvu-core", TORVU_FIELD(shown))
};

// Counts how often the walks look inside; what it holds is declared per kind.
struct Probe {
  InheritableVariable<f32> value{2.0f};
  usize looked_inside = 0;
};
struct QuietProbe : Probe {};     // declares it holds only f32 values (a lie the walk must believe)
struct OpenProbe : Probe {};      // declares nothing
struct VariableProbe : Probe {};  // declares its variable

struct Probes {
  Binding binding;
  QuietProbe quiet;
  TORVU_REFLECT(Probes, "test::free::Probes", "torvu-core", TORVU_FIELD(binding), TORVU_FIELD(quiet))
};
struct OpenProbes {
  Binding binding;
  OpenProbe open;
  VariableProbe variable;
  TORVU_REFLECT(OpenProbes, "test::free::OpenProbes", "torvu-core", TORVU_FIELD(binding), TORVU_FIELD(open),
                TORVU_FIELD(variable))
};

// Variants: what the walk may skip is folded from every case's fields, the inactive ones too.
struct Still {
  TORVU_REFLECT_CASE(Still, "Still")
};
struct Spinning {
  f32 speed = 1.0f;
  glm::vec3 axis{0.0f, 1.0f, 0.0f};
  TORVU_REFLECT_CASE(Spinning, "Spinning", TORVU_FIELD(speed), TORVU_FIELD(axis))
};
struct Motion {
  std::variant<Still, Spinning> cases;
  TORVU_REFLECT_VARIANT(Motion, "test::free::Motion", "torvu-core", cases)
};
struct Followed {
  u32 id = 0;
  std::vector<InheritableVariable<f32>> weights{InheritableVariable<f32>(0.25f)};
  TORVU_REFLECT_CASE(Followed, "Followed", TORVU_FIELD(id), TORVU_FIELD(weights))
};
// The variable sits in the second case only.
struct Source {
  std::variant<Spinning, Followed> cases;
  TORVU_REFLECT_VARIANT(Source, "test::free::Source", "torvu-core", cases)
};

// Node-like records whose reflector lists the table's fields its own way (counting each look
// inside) and says so: the record's answer is kept.
struct ListedPlain {
  std::string name = "plain";
  Motion motion;
  usize looked_inside = 0;
  TORVU_REFLECT(ListedPlain, "test::free::ListedPlain", "torvu-core", TORVU_FIELD(name), TORVU_FIELD(motion))
};
struct ListedWithVariable {
  std::string name = "tracked";
  Source source{Followed{}};
  usize looked_inside = 0;
  TORVU_REFLECT(ListedWithVariable, "test::free::ListedWithVariable", "torvu-core", TORVU_FIELD(name),
                TORVU_FIELD(source))
};
struct ListedPair {
  ListedPlain plain;
  ListedWithVariable tracked;
  TORVU_REFLECT(ListedPair, "test::free::ListedPair", "torvu-core", TORVU_FIELD(plain), TORVU_FIELD(tracked))
};

}  // namespace variable_free_types_test

namespace torvu {

template <class T>
struct CountingListingReflector : RecordReflector<T> {
  static void fields_mut(T& self, FieldsMutCallback f) {
    ++self.looked_inside;
    RecordReflector<T>::fields_mut(self, f);
  }
  static constexpr FieldsMutFn<T> fields_mut_of_table = &fields_mut;
};
template <>
struct Reflector<variable_free_types_test::ListedPlain>
    : CountingListingReflector<variable_free_types_test::ListedPlain> {};
template <>
struct Reflector<variable_free_types_test::ListedWithVariable>
    : CountingListingReflector<variable_free_types_test::ListedWithVariable> {};

template <class P>
struct ProbeReflector : ReflectorDefaults {
  static constexpr FieldDescriptor descriptor = [] {
    FieldDescriptor d;
    d.name = "value";
    d.display_name = "Value";
    return d;
  }();
  static void fields_ref(const P& probe, FieldsRefCallback f) {
    const std::array<FieldRef, 1> list{FieldRef{&descriptor, FieldValueRef(&probe.value, &reflect_vtable<InheritableVariable<f32>>)}};
    f(list);
  }
  static void fields_mut(P& probe, FieldsMutCallback f) {
    ++probe.looked_inside;
    std::array<FieldMut, 1> list{FieldMut{&descriptor, FieldValueMut(&probe.value, &reflect_vtable<InheritableVariable<f32>>)}};
    f(list);
  }
};

template <>
struct Reflector<variable_free_types_test::QuietProbe> : ProbeReflector<variable_free_types_test::QuietProbe> {
  static constexpr std::string_view type_name_text = "test::free::QuietProbe";
  using HeldTypes = ReflectHeldInPlace<f32>;
};
template <>
struct Reflector<variable_free_types_test::OpenProbe> : ProbeReflector<variable_free_types_test::OpenProbe> {
  static constexpr std::string_view type_name_text = "test::free::OpenProbe";
};
template <>
struct Reflector<variable_free_types_test::VariableProbe>
    : ProbeReflector<variable_free_types_test::VariableProbe> {
  static constexpr std::string_view type_name_text = "test::free::VariableProbe";
  using HeldTypes = ReflectHeldInPlace<InheritableVariable<f32>>;
};

template <>
struct Reflector<variable_free_types_test::Relisted> : RecordReflector<variable_free_types_test::Relisted> {
  static constexpr FieldDescriptor descriptor = [] {
    FieldDescriptor d;
    d.name = "hidden";
    d.display_name = "Hidden";
    return d;
  }();
  static void fields_mut(variable_free_types_test::Relisted& self, FieldsMutCallback f) {
    std::array<FieldMut, 1> list{
        FieldMut{&descriptor, FieldValueMut(&self.hidden, &reflect_vtable<InheritableVariable<u32>>)}};
    f(list);
  }
};

}  // namespace torvu

namespace variable_free_types_test {

struct Row {
  const char* type;
  const ReflectVTable* table;
  bool holds_no_variables;
};

TEST(VariableFreeTypes, LeavesContainersAndRecordsFoldTheirAnswer) {
  const Row rows[] = {
      {"u32", &reflect_vtable<u32>, true},
      {"std::string", &reflect_vtable<std::string>, true},
      {"std::u32string", &reflect_vtable<std::u32string>, true},
      {"glm::vec3", &reflect_vtable<glm::vec3>, true},
      {"glm::mat4", &reflect_vtable<glm::mat4>, true},
      {"glm::quat", &reflect_vtable<glm::quat>, true},
      {"Uuid", &reflect_vtable<Uuid>, true},
      {"enum", &reflect_vtable<Mode>, true},
      {"Handle", &reflect_vtable<Handle<Binding>>, true},
      {"record of a flag and a handle to itself", &reflect_vtable<Binding>, true},
      {"vector of records", &reflect_vtable<std::vector<Binding>>, true},
      {"map of records", &reflect_vtable<std::unordered_map<std::string, Binding>>, true},
      {"optional range", &reflect_vtable<std::optional<Range<f32>>>, true},
      {"record of all of these", &reflect_vtable<Plain>, true},
      {"record without fields", &reflect_vtable<Empty>, true},
      {"lock around a record of these", &reflect_vtable<Locked<Plain>>, true},
      {"variant of plain cases", &reflect_vtable<Motion>, true},
      {"vector of variants of plain cases", &reflect_vtable<std::vector<Motion>>, true},
      {"own listing of plain fields", &reflect_vtable<ListedPlain>, true},

      {"variable", &reflect_vtable<InheritableVariable<f32>>, false},
      {"variable of a plain value", &reflect_vtable<InheritableVariable<Binding>>, false},
      {"vector of variables", &reflect_vtable<std::vector<InheritableVariable<f32>>>, false},
      {"map with variable values", &reflect_vtable<std::unordered_map<u32, InheritableVariable<f32>>>, false},
      {"array of optional variables", &reflect_vtable<std::array<std::optional<InheritableVariable<f32>>, 2>>,
       false},
      {"record with a variable field", &reflect_vtable<Inner>, false},
      {"record with a variable in a nested record", &reflect_vtable<Middle>, false},
      {"record with a variable in an optional list", &reflect_vtable<Deep>, false},
      {"lock around a variable", &reflect_vtable<Locked<Inner>>, false},
      {"list of itself", &reflect_vtable<Tree>, false},
      {"list of itself with a variable", &reflect_vtable<TreeWithVariable>, false},
      {"reflector listing other fields", &reflect_vtable<Relisted>, false},
      {"reflector declaring nothing", &reflect_vtable<OpenProbe>, false},
      {"variant with a variable in its inactive case", &reflect_vtable<Source>, false},
      {"own listing of a field holding a variable", &reflect_vtable<ListedWithVariable>, false},
  };
  for (const Row& row : rows) EXPECT_EQ(row.table->holds_no_variables(), row.holds_no_variables) << row.type;

  // Whether two values of one type hold the same types: not once a variant may be inside, as a
  // walk pairing a prefab's value with an instance's must then look (and report different cases).
  EXPECT_TRUE(reflect_vtable<Plain>.holds_same_types());
  EXPECT_TRUE(reflect_vtable<u32>.holds_same_types());
  EXPECT_FALSE(reflect_vtable<Motion>.holds_same_types());
  EXPECT_FALSE(reflect_vtable<std::vector<Motion>>.holds_same_types());
  EXPECT_FALSE(reflect_vtable<ListedPlain>.holds_same_types());
}

// The variables the walk that visits everything reaches, in its order.
std::vector<const void*> variables_by_full_walk(ReflectMut object) {
  std::vector<const void*> found;
  apply_recursively_mut(
      object,
      [&](ReflectMut visited) {
        visited.as_inheritable_variable_mut([&](std::optional<ReflectInheritableVariableMut> variable) {
          if (variable) found.push_back(visited.data());
        });
      },
      {});
  return found;
}

std::vector<const void*> variables_found(ReflectMut object) {
  std::vector<const void*> found;
  do_with_inheritable_variables(
      object, [&](ReflectInheritableVariableMut variable) { found.push_back(variable.data()); }, {});
  return found;
}

TEST(VariableFreeTypes, SkippingChangesNothingTheWalkFinds) {
  Deep deep;
  std::vector<Middle>& middles = *deep.middles;
  TreeWithVariable tree;
  tree.children.resize(2);
  tree.children[1].children.resize(1);
  tree.children[1].children[0].children.resize(1);
  tree.children[1].children[0].children[0].leaf.emplace(4u);

  const std::vector<const void*> expected = variables_by_full_walk(ReflectMut::of(deep));
  ASSERT_EQ(expected.size(), 4u) << "two middles, the flag, the locked value";
  EXPECT_EQ(expected[0], &middles[0].inner.deep);
  EXPECT_EQ(expected[1], &middles[1].inner.deep);
  EXPECT_EQ(expected[2], &deep.flags.at(7)[0]);
  EXPECT_EQ(variables_found(ReflectMut::of(deep)), expected);

  const auto& leaf = *tree.children[1].children[0].children[0].leaf;
  EXPECT_EQ(variables_found(ReflectMut::of(tree)), std::vector<const void*>{&leaf});

  mark_inheritable_properties_non_modified(ReflectMut::of(deep), {});
  mark_inheritable_properties_non_modified(ReflectMut::of(tree), {});
  EXPECT_FALSE(middles[1].inner.deep.is_modified());
  EXPECT_FALSE(deep.flags.at(7)[0].is_modified());
  EXPECT_FALSE(leaf.is_modified());
  mark_inheritable_properties_modified(ReflectMut::of(deep), {});
  mark_inheritable_properties_modified(ReflectMut::of(tree), {});
  EXPECT_TRUE(middles[0].inner.deep.is_modified());
  EXPECT_TRUE(middles[1].inner.deep.is_modified());
  EXPECT_TRUE(deep.flags.at(7)[0].is_modified());
  EXPECT_TRUE(deep.locked.lock()->deep.is_modified());
  EXPECT_TRUE(leaf.is_modified());
}

TEST(VariableFreeTypes, ARecordThatHoldsNoneIsNotEntered) {
  // The probe says it holds only numbers: the record around it folds to "none" and the walk
  // never asks it for its fields, so the variable it hides is not reached.
  Probes probes;
  usize found = 0;
  do_with_inheritable_variables(ReflectMut::of(probes), [&](ReflectInheritableVariableMut) { ++found; }, {});
  EXPECT_EQ(probes.quiet.looked_inside, 0u);
  EXPECT_EQ(found, 0u);
  // The walk that visits everything still goes in.
  apply_recursively_mut(ReflectMut::of(probes), [](ReflectMut) {}, {});
  EXPECT_EQ(probes.quiet.looked_inside, 1u);

  // A probe declaring nothing, and one declaring its variable, are entered and their variables found.
  OpenProbes open;
  do_with_inheritable_variables(ReflectMut::of(open), [&](ReflectInheritableVariableMut) { ++found; }, {});
  EXPECT_EQ(open.open.looked_inside, 1u);
  EXPECT_EQ(open.variable.looked_inside, 1u);
  EXPECT_EQ(found, 2u);

  // A reflector that lists other fields than its table is entered through its own listing.
  Relisted relisted;
  mark_inheritable_properties_non_modified(ReflectMut::of(relisted), {});
  EXPECT_FALSE(relisted.hidden.is_modified());
}

TEST(VariableFreeTypes, VariantsAndOwnListingsAreSkippedOnlyWhenNothingInsideIsAVariable) {
  ListedPair pair;
  const auto& weight = std::get<Followed>(pair.tracked.source.cases).weights[0];
  const std::vector<const void*> expected = variables_by_full_walk(ReflectMut::of(pair));
  ASSERT_EQ(expected, std::vector<const void*>{&weight});
  pair.plain.looked_inside = pair.tracked.looked_inside = 0;

  EXPECT_EQ(variables_found(ReflectMut::of(pair)), expected);
  EXPECT_EQ(pair.plain.looked_inside, 0u) << "nothing in it can be a variable";
  EXPECT_EQ(pair.tracked.looked_inside, 1u);
  mark_inheritable_properties_non_modified(ReflectMut::of(pair), {});
  EXPECT_FALSE(weight.is_modified());

  // The same type with the variable-free case active holds nothing to find.
  pair.tracked.source.cases = Spinning{};
  EXPECT_TRUE(variables_found(ReflectMut::of(pair)).empty());
  EXPECT_EQ(pair.tracked.looked_inside, 3u);
}

}  // namespace variable_free_types_test
