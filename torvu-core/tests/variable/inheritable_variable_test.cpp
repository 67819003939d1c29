/*
 * Exercises a value wrapper that carries flags beside its value, directly and through reflection.
 * Many cases start from known flag bits, run an operation and compare value and flags, because an
 * access that marks by mistake would stop the variable from following its parent. Reflection views
 * are handed to callbacks, so several cases count calls or preset a result that fails if the
 * callback never runs. Later parts cover the variable's own interface, the walk that marks nested
 * variables, and one set of checks repeated over a list of value types.
 */
#include "torvu-core/variable/inheritable_variable.hpp"

#include <gtest/gtest.h>

#include "reflect/fixtures.hpp"
#include "torvu-core/color.hpp"
#include "torvu-core/color_gradient.hpp"
#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/cells.hpp"
#include "torvu-core/reflect/path.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visit_path.hpp"
#include "torvu-test/expect_panic.hpp"
#include "visitor/visitor_test_support.hpp"

namespace inheritable_variable_test {
using namespace torvu;
using namespace reflect_fixtures;

constexpr VariableFlags kClean = VariableFlags::NONE;
// The value 1 is the modified flag and 2 is the sync request. Marking sets both, 1 + 2 = 3.
constexpr u8 kMarked = 3;

TEST(InheritableVariable, MadeFromAValueItIsModified) {
  InheritableVariable<f32> made(1.0f);
  InheritableVariable<f32> defaulted;
  // Built variables read 1 rather than 3: they hold a value of their own but have no change
  // waiting to be synced.
  EXPECT_EQ(made.flags().bits, 1);
  EXPECT_EQ(defaulted.flags().bits, 1);
  EXPECT_TRUE(made.is_modified());
  EXPECT_EQ(InheritableVariable<f32>::new_non_modified(1.0f).flags(), kClean);
}

TEST(InheritableVariable, FlagOperations) {
  // Each row starts from raw bits, applies one operation to a variable holding 1.0 and gives the
  // bits expected after it. Rows starting at 0xF0 or 0xFF show that unrelated bits survive
  // marking, resetting and syncing (0xF0 becomes 0xF3), while set_flags overwrites them all.
  struct Case {
    u8 before;
    void (*op)(InheritableVariable<f32>&);
    u8 after;
  };
  const Case cases[] = {
      {0, [](InheritableVariable<f32>& v) { v.mark_modified(); }, 3},
      {1, [](InheritableVariable<f32>& v) { v.mark_modified(); }, 3},
      {3, [](InheritableVariable<f32>& v) { v.reset_modified_flag(); }, 2},
      {1, [](InheritableVariable<f32>& v) { v.reset_modified_flag(); }, 0},
      {0, [](InheritableVariable<f32>& v) { v.reset_modified_flag(); }, 0},
      {0xFF, [](InheritableVariable<f32>& v) { v.reset_modified_flag(); }, 0xFE},
      {0, [](InheritableVariable<f32>& v) { v.get_mut() = 2.0f; }, 3},
      {0, [](InheritableVariable<f32>& v) { (void)v.get_mut(); }, 3},
      {0, [](InheritableVariable<f32>& v) { v.get_value_mut_silent() = 2.0f; }, 0},
      {0, [](InheritableVariable<f32>& v) { EXPECT_EQ(v.replace_and_mark(1.0f), 1.0f); }, 3},
      {0xF0, [](InheritableVariable<f32>& v) { EXPECT_EQ(v.replace_and_mark(2.0f), 1.0f); }, 0xF3},
      {0xFF, [](InheritableVariable<f32>& v) { v.set_flags(VariableFlags{5}); }, 5},
      {3, [](InheritableVariable<f32>& v) { v.sync_if_needed([](const f32&) {}); }, 1},
      {0xFF, [](InheritableVariable<f32>& v) { v.sync_if_needed([](const f32&) {}); }, 0xFD},
  };
  for (const Case& c : cases) {
    // A fresh variable for each row keeps one operation's flags and value out of the next, so
    // replace_and_mark can count on returning the old 1.0.
    auto variable = InheritableVariable<f32>::new_with_flags(1.0f, VariableFlags{c.before});
    c.op(variable);
    EXPECT_EQ(variable.flags().bits, c.after) << int(c.before);
  }
}

TEST(InheritableVariable, SyncHandsEachChangeOverOnce) {
  InheritableVariable<f32> variable(1.0f);  // built: nothing to hand over
  std::vector<f32> handed;
  auto sync = [&] { variable.sync_if_needed([&](const f32& value) { handed.push_back(value); }); };
  sync();
  EXPECT_TRUE(handed.empty());

  variable.replace_and_mark(2.0f);
  sync();
  // The second call finds the sync request already cleared and hands over nothing. Syncing leaves
  // the modified flag alone, so 1 remains of 3.
  sync();
  EXPECT_EQ(handed, (std::vector<f32>{2.0f}));
  EXPECT_EQ(variable.flags().bits, 1);

  // A change made while the value is handed over is handed over again next time.
  variable.get_mut() = 3.0f;
  // The sync request has to be cleared before the callback runs, not after it, or the mark set
  // inside would be wiped and the change lost. 3.0 is therefore handed over here and once more by
  // the next call.
  variable.sync_if_needed([&](const f32& value) {
    handed.push_back(value);
    variable.mark_modified();
  });
  sync();
  EXPECT_EQ(handed, (std::vector<f32>{2.0f, 3.0f, 3.0f}));
}

// -- reflection sees the wrapped value

TEST(InheritableVariableReflection, AnswersForTheWrappedValue) {
  auto variable = InheritableVariable<Rgba>::new_non_modified(Rgba{1, 2, 3, 4});
  const ReflectRef view = ReflectRef::of(variable);
  // The view names the wrapped value's type, while its vtable names the wrapper itself.
  EXPECT_EQ(view.type_name(), "torvu_core::color::Color");
  EXPECT_EQ(view.vtable()->own_type_name,
            "torvu_core::variable::InheritableVariable<torvu_core::color::Color>");
  EXPECT_EQ(field_names(view), (std::vector<std::string>{"r", "g", "b", "a"}));
  EXPECT_EQ(field_address(view, "g"), &variable.get().g);
  EXPECT_EQ(view.debug(), "Color { r: 1, g: 2, b: 3, a: 4 } (flags:NONE)");

  auto lamp = InheritableVariable<Lamp>::new_non_modified(Lamp{});
  EXPECT_EQ(ReflectRef::of(lamp).assembly_name(), "torvu-core");
  EXPECT_EQ(ReflectRef::of(lamp).doc(), " A light.\n Second line.");
  EXPECT_EQ(lamp.flags(), kClean);
}

TEST(InheritableVariableReflection, MarkingOperationsMarkWhateverTheyAnswer) {
  using Op = void (*)(ReflectMut);
  // marks tells whether the flags go from 0 to 3. Marking depends on the route asked for and not
  // on its outcome: a refused set and a missing field mark as well, while fields_mut and
  // as_any_mut hand out mutable access without marking.
  struct Case {
    const char* name;
    Op op;
    bool marks;
  };
  const Case cases[] = {
      {"set same type", [](ReflectMut v) { EXPECT_TRUE(v.set(make_reflect_box(std::vector<u32>{}))); }, true},
      {"set other type", [](ReflectMut v) { EXPECT_FALSE(v.set(make_reflect_box<f32>(1))); }, true},
      {"set_field missing",
       [](ReflectMut v) { v.set_field("x", make_reflect_box<f32>(1), [](SetFieldResult) {}); }, true},
      {"field_mut absent", [](ReflectMut v) { v.field_mut("x", [](std::optional<ReflectMut>) {}); }, true},
      {"as_array_mut", [](ReflectMut v) { v.as_array_mut([](std::optional<ReflectArrayMut>) {}); }, true},
      {"as_list_mut", [](ReflectMut v) { v.as_list_mut([](std::optional<ReflectListMut>) {}); }, true},
      {"fields_mut", [](ReflectMut v) { v.fields_mut([](std::span<FieldMut>) {}); }, false},
      {"as_any_mut", [](ReflectMut v) { v.as_any_mut([](AnyMut) {}); }, false},
      {"as_reflect_mut", [](ReflectMut v) { v.as_reflect_mut([](ReflectMut) {}); }, false},
      {"as_hash_map_mut", [](ReflectMut v) { v.as_hash_map_mut([](std::optional<ReflectHashMapMut>) {}); },
       false},
      {"as_handle_mut", [](ReflectMut v) { v.as_handle_mut([](std::optional<ReflectHandleMut>) {}); }, false},
      {"read-only views",
       [](ReflectMut v) {
         v.field("self", [](std::optional<ReflectRef>) {});
         v.as_array([](std::optional<ReflectArrayRef>) {});
         v.as_list([](std::optional<ReflectListRef>) {});
         v.fields_ref([](std::span<const FieldRef>) {});
       },
       false},
      {"inner_value_mut",
       [](ReflectMut v) {
         v.as_inheritable_variable_mut([](std::optional<ReflectInheritableVariableMut> var) {
           ASSERT_TRUE(var);
           // Writing through inner_value_mut goes past the wrapper, so the list becomes {1} and
           // the flags stay 0. A caller that wants the write to count as a change has to mark the
           // variable itself.
           EXPECT_TRUE(var->inner_value_mut().set(make_reflect_box(std::vector<u32>{1})));
         });
       },
       false},
  };
  for (const Case& c : cases) {
    auto variable = InheritableVariable<std::vector<u32>>::new_non_modified({});
    c.op(ReflectMut::of(variable));
    EXPECT_EQ(variable.flags().bits, c.marks ? kMarked : 0) << c.name;
  }
}

TEST(InheritableVariableReflection, NoMapOrHandleViewEvenForAHandleValue) {
  auto handle = InheritableVariable<Handle<Kind>>::new_non_modified(Handle<Kind>(3, 1));
  auto map = InheritableVariable<std::unordered_map<std::string, f32>>::new_non_modified({{"a", 1.0f}});
  for (const ReflectMut view : {ReflectMut::of(handle), ReflectMut::of(map)}) {
    // The count proves that the four callbacks ran, each with an empty optional. Without it a view
    // that never called back would pass unnoticed.
    int calls = 0;
    view.as_handle([&](std::optional<ReflectHandleRef> h) {
      ++calls;
      EXPECT_FALSE(h);
    });
    view.as_handle_mut([&](std::optional<ReflectHandleMut> h) {
      ++calls;
      EXPECT_FALSE(h);
    });
    view.as_hash_map([&](std::optional<ReflectHashMapRef> m) {
      ++calls;
      EXPECT_FALSE(m);
    });
    view.as_hash_map_mut([&](std::optional<ReflectHashMapMut> m) {
      ++calls;
      EXPECT_FALSE(m);
    });
    EXPECT_EQ(calls, 4);
  }
  EXPECT_EQ(handle.flags(), kClean);
  EXPECT_EQ(map.flags(), kClean);

  // The handle itself is reached through the variable's inner value.
  bool present = false;
  ReflectRef::of(handle).as_inheritable_variable([&](std::optional<ReflectInheritableVariableRef> v) {
    // v can be dereferenced unchecked because handle is a variable. h is tested before it is read,
    // and 3 is the index the handle was built with.
    v->inner_value_ref().as_handle(
        [&](std::optional<ReflectHandleRef> h) { present = h && h->reflect_index() == 3; });
  });
  EXPECT_TRUE(present);
  // Everything else is the handle's: its fields and the types it may stand for.
  const ReflectRef view = ReflectRef::of(handle);
  EXPECT_EQ(field_names(view), (std::vector<std::string>{"Index", "Generation"}));
  ASSERT_EQ(view.query_derived_types().size(), 1u);
  EXPECT_EQ(view.query_derived_types()[0], TypeId::of<Node>());
  EXPECT_EQ(view.type_name(), type_name_v<Handle<Kind>>);
}

TEST(InheritableVariableReflection, APathThroughAVariableMarksIt) {
  struct Case {
    const char* path;
    bool resolves;
  };
  // The path intensity.missing marks although it fails to resolve, since asking the variable for a
  // mutable field marks it whether or not the field exists.
  const Case cases[] = {{"intensity", true}, {"intensity.self", true}, {"intensity.missing", false}};
  for (const Case& c : cases) {
    Lamp lamp;
    lamp.intensity.set_flags(kClean);
    bool resolved = false;
    resolve_path_mut(ReflectMut::of(lamp), c.path, [&](PathResult r) { resolved = r.has_value(); });
    EXPECT_EQ(resolved, c.resolves) << c.path;
    // Only a route into the value marks: naming the variable itself asks it for nothing.
    EXPECT_EQ(lamp.intensity.flags().bits, std::string_view(c.path) == "intensity" ? 0 : kMarked) << c.path;
  }
}

TEST(InheritableVariableReflection, FieldRoutesReachIntoTheValue) {
  // A refused name hands the offered value back, and the variable is marked all the same.
  auto number = InheritableVariable<f32>::new_non_modified(1.0f);
  ReflectBox offered = make_reflect_box<f32>(2.0f);
  // The address is taken before the box is moved away, so comparing it later shows that the
  // refused value itself came back and not a copy.
  const void* address = offered->data();
  bool refused = false;
  ReflectMut::of(number).set_field("x", std::move(offered), [&](SetFieldResult r) {
    ASSERT_FALSE(r);
    ASSERT_TRUE(r.error().is_missing_field());
    EXPECT_EQ(std::get<FieldSetError::MissingField>(r.error().error).name, "x");
    refused = r.error().value()->data() == address;
  });
  EXPECT_TRUE(refused);
  EXPECT_EQ(number.flags().bits, kMarked);

  // Writing through a listed field does not mark; only the routes by name or view do.
  auto color = InheritableVariable<Rgba>::new_non_modified(Rgba{});
  ReflectMut::of(color).fields_mut([](std::span<FieldMut> fields) {
    // The fields are r, g, b and a, so index 1 below is g. The byte is written straight through
    // the field's pointer, which the variable cannot notice.
    ASSERT_EQ(fields.size(), 4u);
    *static_cast<u8*>(fields[1].value.field_value_as_any_mut().ptr) = 7;
  });
  EXPECT_EQ(color.get().g, 7);
  EXPECT_EQ(color.flags(), kClean);

  // An optional value lists "Some@0" only while present.
  auto range = InheritableVariable<std::optional<f32>>::new_non_modified(std::nullopt);
  EXPECT_TRUE(field_names(ReflectRef::of(range)).empty());
  EXPECT_EQ(field_address(ReflectRef::of(range), "Some@0"), nullptr);
  range.get_value_mut_silent() = 3.0f;
  EXPECT_EQ(field_names(ReflectRef::of(range)), std::vector<std::string>{"Some@0"});
  EXPECT_EQ(range.flags(), kClean);

  // The list view marks once, before the caller's function runs.
  auto list = InheritableVariable<std::vector<u32>>::new_non_modified({1});
  ReflectMut::of(list).as_list_mut([&](std::optional<ReflectListMut> view) {
    EXPECT_EQ(list.flags().bits, kMarked);
    // The mark is cleared inside the callback so that a second mark, set by the push, would be
    // visible. The flags end at 0, so the push itself marks nothing.
    list.set_flags(kClean);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->reflect_push(make_reflect_box<u32>(2)));
  });
  EXPECT_EQ(list.get(), (std::vector<u32>{1, 2}));
  EXPECT_EQ(list.flags(), kClean);
}

TEST(InheritableVariableReflection, ScalarValueAnswersSelfAndSetHandsBackOtherTypes) {
  auto variable = InheritableVariable<f32>::new_non_modified(1.0f);
  // ok starts false, so a callback that never runs fails the check. On success the result carries
  // the previous value, 1.0.
  bool ok = false;
  ReflectMut::of(variable).set_field("self", make_reflect_box<f32>(2.0f), [&](SetFieldResult r) {
    ok = r && *static_cast<const f32*>((*r)->data()) == 1.0f;
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(variable.get(), 2.0f);
  EXPECT_EQ(variable.flags().bits, kMarked);

  auto flag = InheritableVariable<bool>::new_non_modified(true);
  ReflectBox offered = make_reflect_box<f32>(1.0f);
  const void* address = offered->data();
  // A bool variable refuses an f32 box: the value stays true and the same box content comes back,
  // but the variable ends up marked regardless.
  auto refused = ReflectMut::of(flag).set(std::move(offered));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error()->data(), address);
  EXPECT_TRUE(flag.get());
  EXPECT_EQ(flag.flags().bits, kMarked);
}

TEST(InheritableVariableReflection, PreviousValueAndCloneHaveTheValuesType) {
  auto variable = InheritableVariable<f32>::new_non_modified(1.0f);
  // The previous value is returned as a plain f32, not as a variable, which is what allows it to
  // be set again below.
  auto previous = ReflectMut::of(variable).set(make_reflect_box<f32>(2.0f));
  ASSERT_TRUE(previous);
  EXPECT_EQ(previous->type_id(), TypeId::of<f32>());
  EXPECT_TRUE(ReflectMut::of(variable).set(std::move(*previous)));  // accepted again
  EXPECT_EQ(variable.get(), 1.0f);

  auto clone = ReflectRef::of(variable).try_clone_box();
  ASSERT_TRUE(clone);
  EXPECT_EQ(clone->type_id(), TypeId::of<f32>());
  // Starts true, so the check passes only if the callback ran and received an empty optional.
  bool is_variable = true;
  (*clone)->as_inheritable_variable(
      [&](std::optional<ReflectInheritableVariableRef> v) { is_variable = v.has_value(); });
  EXPECT_FALSE(is_variable);
  // A whole variable is not accepted by a variable of its value type.
  EXPECT_FALSE(ReflectMut::of(variable).set(make_reflect_box(InheritableVariable<f32>(3.0f))));
}

TEST(InheritableVariableReflection, IntoAnyYieldsTheBareValue) {
  ReflectBox box = make_reflect_box(InheritableVariable<std::vector<u32>>(std::vector<u32>{1, 2}));
  AnyBox any = std::move(box).into_any();
  ASSERT_EQ(any.type_id(), TypeId::of<std::vector<u32>>());
  EXPECT_EQ(**std::move(any).downcast<std::vector<u32>>(), (std::vector<u32>{1, 2}));
}

// A list held in a cell that tracks its borrows: the wrapper reaches through the cell.
struct Dimension {
  f32 size = 0.0f;
  friend bool operator==(const Dimension&, const Dimension&) = default;
  TORVU_REFLECT(Dimension, "test::Dimension", "torvu-ui", TORVU_FIELD(size))
};
using Dimensions = RefCell<std::vector<Dimension>>;

TEST(InheritableVariableReflection, CellHeldListIsSeenThroughItsCell) {
  auto rows = InheritableVariable<Dimensions>::new_non_modified(Dimensions({{1.0f}, {2.0f}}));
  int views = 0;
  ReflectMut::of(rows).as_any_mut([&](AnyMut any) {
    ++views;
    EXPECT_EQ(any.type_id(), TypeId::of<std::vector<Dimension>>());
  });
  ReflectRef::of(rows).as_list([&](std::optional<ReflectListRef> list) {
    ++views;
    ASSERT_TRUE(list);
    EXPECT_EQ(list->reflect_len(), 2u);
  });
  EXPECT_EQ(views, 2);
  EXPECT_EQ(rows.flags(), kClean);

  // The clone is a fresh cell, which `set` refuses; a bare list is accepted.
  std::optional<ReflectBox> clone;
  // The clone is made while a view of the same rows is open, so copying has to cope with the list
  // already being in use by a reader.
  ReflectRef::of(rows).as_reflect([&](ReflectRef) { clone = ReflectRef::of(rows).try_clone_box(); });
  ASSERT_TRUE(clone);
  ASSERT_EQ(clone->type_id(), TypeId::of<Dimensions>());
  EXPECT_FALSE(static_cast<const Dimensions*>((*clone)->data())->is_borrowed());
  // set expects the type that the view shows, a vector, and not the cell that stores it.
  EXPECT_FALSE(ReflectMut::of(rows).set(std::move(*clone)));
  EXPECT_TRUE(ReflectMut::of(rows).set(make_reflect_box(std::vector<Dimension>{{3.0f}})));
  EXPECT_EQ(rows.flags().bits, kMarked);

  // rows is moved from here and should not be read afterwards. into_any removes the wrapper and
  // the cell alike, leaving the vector with the 3.0 set above.
  AnyBox taken = ReflectBox(std::make_unique<InheritableVariable<Dimensions>>(std::move(rows))).into_any();
  ASSERT_EQ(taken.type_id(), TypeId::of<std::vector<Dimension>>());
  EXPECT_EQ(**std::move(taken).downcast<std::vector<Dimension>>(), (std::vector<Dimension>{{3.0f}}));
}

TEST(InheritableVariableReflection, CellHeldListInExclusiveUseCannotBeCopied) {
  InheritableVariable<Dimensions> rows(Dimensions(std::vector<Dimension>{{1.0f}}));
  // borrow has to stay alive until the clone is attempted. Ending it earlier would free the cell,
  // and the copy would then succeed instead of panicking.
  const auto borrow = rows.get_value_mut_silent().try_borrow_mut();
  EXPECT_PANIC(ReflectRef::of(rows).try_clone_box(), "already mutably borrowed");
}

// -- the variable's own interface

template <class T, class F>
void with_variable(InheritableVariable<T>& variable, F f) {
  // ASSERT_TRUE in the lambda leaves just the lambda, and a callback that never runs checks
  // nothing, so the count is verified outside. One call means that f was reached or a failure was
  // recorded.
  int calls = 0;
  ReflectMut::of(variable).as_inheritable_variable_mut([&](std::optional<ReflectInheritableVariableMut> v) {
    ++calls;
    ASSERT_TRUE(v);
    EXPECT_EQ(v->data(), &variable);
    f(*v);
  });
  EXPECT_EQ(calls, 1);
}

// Copies the view out of its callback. value must reflect an InheritableVariable, since the
// optional is dereferenced unchecked, and that variable has to outlive the returned view, which
// refers to it and does not own it.
ReflectInheritableVariableRef variable_view(const ReflectRef& value) {
  std::optional<ReflectInheritableVariableRef> view;
  value.as_inheritable_variable([&](std::optional<ReflectInheritableVariableRef> v) { view = v; });
  return *view;
}

TEST(InheritableVariableInterface, FlagsAndInnerValue) {
  auto variable = InheritableVariable<f32>::new_non_modified(1.0f);
  // The bits go 0, 3, 2 and then 0xFF: resetting removes the modified flag and leaves the sync
  // request standing.
  with_variable(variable, [&](ReflectInheritableVariableMut v) {
    EXPECT_FALSE(v.is_modified());
    v.mark_modified();
    EXPECT_EQ(v.flags().bits, kMarked);
    v.reset_modified_flag();
    EXPECT_EQ(v.flags().bits, 2);
    v.set_flags(VariableFlags{0xFF});
    EXPECT_TRUE(v.is_modified());
    EXPECT_EQ(v.inner_value_mut().data(), &variable.get());
    EXPECT_EQ(v.inner_value_ref().type_name(), "f32");
    ReflectBox copy = v.clone_value_box();
    EXPECT_EQ(copy.type_id(), TypeId::of<f32>());
    EXPECT_NE(copy->data(), &variable.get());
  });
  EXPECT_EQ(variable.flags().bits, 0xFF);
}

TEST(InheritableVariableInterface, ValueEqualsComparesValuesOfTheSameTypeOnly) {
  auto a = InheritableVariable<f32>::new_non_modified(1.0f);
  InheritableVariable<f32> same(1.0f);  // other flags
  InheritableVariable<f32> other(2.0f);
  InheritableVariable<f64> wider(1.0);
  InheritableVariable<f32> nan(std::numeric_limits<f32>::quiet_NaN());
  const auto view = variable_view(ReflectRef::of(a));
  EXPECT_TRUE(view.value_equals(variable_view(ReflectRef::of(same))));
  EXPECT_FALSE(view.value_equals(variable_view(ReflectRef::of(other))));
  EXPECT_FALSE(view.value_equals(variable_view(ReflectRef::of(wider))));
  // NaN compared with itself gives false, so equality compares the floats and takes no shortcut
  // when both sides are the same variable.
  EXPECT_FALSE(variable_view(ReflectRef::of(nan)).value_equals(variable_view(ReflectRef::of(nan))));
  // Both hold 1 in 32 bits, so a comparison of raw bytes would call them equal. The type has to be
  // checked as well.
  InheritableVariable<i32> signed_one(1);
  InheritableVariable<u32> unsigned_one(1);
  EXPECT_FALSE(
      variable_view(ReflectRef::of(signed_one)).value_equals(variable_view(ReflectRef::of(unsigned_one))));
  EXPECT_TRUE(
      variable_view(ReflectRef::of(signed_one)).value_equals(variable_view(ReflectRef::of(signed_one))));
}

TEST(InheritableVariableInterface, ValueEqualsComparesCellHeldListsByTheirContent) {
  InheritableVariable<Dimensions> rows(Dimensions(std::vector<Dimension>{{1.0f}, {2.0f}}));
  auto same =
      InheritableVariable<Dimensions>::new_non_modified(Dimensions(std::vector<Dimension>{{1.0f}, {2.0f}}));
  InheritableVariable<Dimensions> shorter(Dimensions(std::vector<Dimension>{{1.0f}}));
  const auto view = variable_view(ReflectRef::of(rows));
  EXPECT_TRUE(view.value_equals(variable_view(ReflectRef::of(same))));
  EXPECT_FALSE(view.value_equals(variable_view(ReflectRef::of(shorter))));
  // Comparing a view with itself reads one cell from both sides, which must not panic. The last
  // check shows that no borrow is left behind.
  EXPECT_TRUE(view.value_equals(view));
  EXPECT_FALSE(rows.get().is_borrowed());
}

TEST(InheritableVariableInterface, TryInheritTakesTheParentsValueUnlessModified) {
  const InheritableVariable<u32> parent(5);
  // The pending sync request does not block inheriting, since the modified flag is clear.
  auto clean = InheritableVariable<u32>::new_with_flags(1, VariableFlags::NEED_SYNC);
  with_variable(clean, [&](ReflectInheritableVariableMut v) {
    // The result has two layers. An error means that the value types differ, an empty optional
    // means that the variable is modified and kept its value, and a filled one holds the value
    // that was replaced, here 1.
    auto result = v.try_inherit(variable_view(ReflectRef::of(parent)), {});
    ASSERT_TRUE(result);
    ASSERT_TRUE(*result);
    EXPECT_EQ(*static_cast<const u32*>((**result)->data()), 1u);
  });
  EXPECT_EQ(clean.get(), 5u);
  EXPECT_EQ(clean.flags(), VariableFlags::NEED_SYNC);  // flags are never written

  InheritableVariable<u32> modified(1);
  with_variable(modified, [&](ReflectInheritableVariableMut v) {
    auto result = v.try_inherit(variable_view(ReflectRef::of(parent)), {});
    ASSERT_TRUE(result);
    EXPECT_FALSE(*result);
  });
  EXPECT_EQ(modified.get(), 1u);

  const InheritableVariable<f32> other_type(1.0f);
  auto target = InheritableVariable<u32>::new_non_modified(1);
  with_variable(target, [&](ReflectInheritableVariableMut v) {
    auto result = v.try_inherit(variable_view(ReflectRef::of(other_type)), {});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().to_string(), "Child type (u32) does not match parent type (f32)");
  });
  EXPECT_EQ(target.get(), 1u);
}

struct Inner {
  InheritableVariable<f32> weight{1.0f};
  friend bool operator==(const Inner&, const Inner&) = default;
  TORVU_REFLECT(Inner, "test::Inner", "game", TORVU_FIELD(weight))
};

TEST(InheritableVariableInterface, InheritedCopyFollowsThePrefabInside) {
  InheritableVariable<Inner> parent(Inner{});  // nested variable is MODIFIED in the prefab
  auto child = InheritableVariable<Inner>::new_non_modified(Inner{});
  with_variable(child, [&](ReflectInheritableVariableMut v) {
    // The whole Inner is copied, and its nested flag is cleared on the child's side alone. Left
    // MODIFIED, weight would count as the child's own value and ignore later changes of the
    // parent.
    ASSERT_TRUE(v.try_inherit(variable_view(ReflectRef::of(parent)), {}));
  });
  EXPECT_FALSE(child.get().weight.is_modified());
  EXPECT_TRUE(parent.get().weight.is_modified());
}

// -- marking every variable inside an object

struct Prefab {
  InheritableVariable<f32> scale{1.0f};
  InheritableVariable<std::vector<InheritableVariable<u32>>> items{std::vector<InheritableVariable<u32>>(2)};
  Inner skipped;
  std::unordered_map<std::string, InheritableVariable<f32>> named{{"a", InheritableVariable<f32>(1.0f)}};
  TORVU_REFLECT(Prefab, "test::Prefab", "game", TORVU_FIELD(scale), TORVU_FIELD(items), TORVU_FIELD(skipped),
                TORVU_FIELD(named))
};

TEST(InheritableVariableMarking, ReachesEveryLevelAndSkipsIgnoredTypes) {
  Prefab prefab;
  const TypeId ignored[] = {TypeId::of<Inner>()};
  mark_inheritable_properties_non_modified(ReflectMut::of(prefab), ignored);
  EXPECT_FALSE(prefab.scale.is_modified());
  EXPECT_FALSE(prefab.items.is_modified());
  EXPECT_FALSE(prefab.items.get()[0].is_modified());
  EXPECT_FALSE(prefab.items.get()[1].is_modified());
  // Marking reaches map values, although inheriting does not walk into them.
  EXPECT_FALSE(prefab.named.at("a").is_modified());
  EXPECT_TRUE(prefab.skipped.weight.is_modified());

  mark_inheritable_properties_modified(ReflectMut::of(prefab), {});
  EXPECT_EQ(prefab.items.get()[1].flags().bits, kMarked);
  EXPECT_EQ(prefab.skipped.weight.flags().bits, kMarked);

  usize count = 0;
  do_with_inheritable_variables(ReflectMut::of(prefab), [&](ReflectInheritableVariableMut) { ++count; }, {});
  // Six variables: scale, items, its two elements, skipped.weight and the map entry a. A variable
  // nested in another variable's value is counted as well as the outer one.
  EXPECT_EQ(count, 6u);
}

TEST(InheritableVariableMarking, WalkingAListVariableDoesNotMarkIt) {
  auto list = InheritableVariable<std::vector<u32>>::new_non_modified({1, 2});
  // Asking a variable for its mutable list view sets 3, and resetting the modified flag afterwards
  // would still leave 2. A result of 0 shows that the walk leaves neither bit behind.
  mark_inheritable_properties_non_modified(ReflectMut::of(list), {});
  EXPECT_EQ(list.flags(), kClean);
}

// -- every value type of the engine core gets the whole set of operations

template <class T>
struct Samples;
// a() and b() must be unequal for each type: b fills the variables that are about to be loaded or
// inherited into, and a is the value they have to end up with. Commas in an argument must sit
// inside parentheses, as the preprocessor would otherwise split it.
#define INHERITABLE_SAMPLES(T, first, second) \
  template <>                                 \
  struct Samples<T> {                         \
    static T a() { return first; }            \
    static T b() { return second; }           \
  }
INHERITABLE_SAMPLES(bool, true, false);
INHERITABLE_SAMPLES(i8, -5, 6);
// -500 needs more than 8 bits. Cut down to a byte it would come back as 12, and the comparisons
// would fail.
INHERITABLE_SAMPLES(i16, -500, 6);
INHERITABLE_SAMPLES(i32, -5, 6);
INHERITABLE_SAMPLES(i64, -5, 1ll << 40);
INHERITABLE_SAMPLES(isize, -5, 6);
INHERITABLE_SAMPLES(u8, 5, 6);
INHERITABLE_SAMPLES(u16, 5, 60000);
INHERITABLE_SAMPLES(u32, 5, 6);
INHERITABLE_SAMPLES(u64, 5, 1ull << 40);
INHERITABLE_SAMPLES(usize, 5, 6);
INHERITABLE_SAMPLES(f32, 1.5f, -0.25f);
INHERITABLE_SAMPLES(f64, 1.5, 1e300);
INHERITABLE_SAMPLES(std::string, "left", "right");
INHERITABLE_SAMPLES(std::filesystem::path, "data/a.png", "data/b.png");
INHERITABLE_SAMPLES(std::optional<f32>, 2.0f, std::nullopt);
INHERITABLE_SAMPLES(std::optional<usize>, 2, 3);
INHERITABLE_SAMPLES(std::optional<bool>, std::nullopt, false);
// The same index with generations 2 and 3, so comparing indices alone would find them equal.
INHERITABLE_SAMPLES(Handle<Kind>, Handle<Kind>(1, 2), Handle<Kind>(1, 3));
INHERITABLE_SAMPLES(std::vector<Handle<Kind>>, {Handle<Kind>(1, 2)}, {});
INHERITABLE_SAMPLES(Color, Color(1, 2, 3, 4), Color(1, 2, 3, 5));
INHERITABLE_SAMPLES(ColorGradient, ColorGradient(), [] {
  ColorGradient gradient;
  gradient.add_point(color_gradient::GradientPoint(0.5f, Color(9, 9, 9, 9)));
  return gradient;
}());
#undef INHERITABLE_SAMPLES

template <class T>
class InheritableValueType : public ::testing::Test {};
using ValueTypes =
    ::testing::Types<bool, i8, i16, i32, i64, isize, u8, u16, u32, u64, usize, f32, f64, std::string,
                     std::filesystem::path, std::optional<f32>, std::optional<usize>, std::optional<bool>,
                     Handle<Kind>, std::vector<Handle<Kind>>, Color, ColorGradient>;
// Each type listed needs a Samples specialisation, since the primary template is declared without
// a body and a missing one fails to compile.
TYPED_TEST_SUITE(InheritableValueType, ValueTypes);

TYPED_TEST(InheritableValueType, AnswersLikeItsValue) {
  using T = TypeParam;
  // Built from a value, so its flags read 1, shown as MOD in the debug text below. bare holds the
  // same value unwrapped and serves as the reference.
  InheritableVariable<T> variable(Samples<T>::a());
  const T bare = Samples<T>::a();
  const ReflectRef view = ReflectRef::of(variable);
  EXPECT_EQ(view.type_name(), ReflectRef::of(bare).type_name());
  EXPECT_EQ(view.vtable()->own_type_name,
            std::string("torvu_core::variable::InheritableVariable<") + std::string(type_name_v<T>) + ">");
  EXPECT_EQ(view.assembly_name(), "torvu-core");
  EXPECT_EQ(field_names(view), field_names(ReflectRef::of(bare)));
  EXPECT_EQ(view.debug(), ReflectRef::of(bare).debug() + " (flags:MOD)");

  // Saved and read back with its flags.
  Visitor writer;
  ASSERT_TRUE(torvu::visit("Property", variable, writer));
  Visitor reader = visitor_support::reread(writer);
  // Starts clean and with the other sample, so both the value and the flag seen after loading come
  // from the saved data.
  auto loaded = InheritableVariable<T>::new_non_modified(Samples<T>::b());
  ASSERT_TRUE(torvu::visit("Property", loaded, reader));
  EXPECT_EQ(loaded.flags().bits, 1);

  // Compared and copied by value.
  const auto other = InheritableVariable<T>::new_non_modified(Samples<T>::b());
  const auto as_variable = [](const ReflectRef& value) {
    std::optional<ReflectInheritableVariableRef> found;
    value.as_inheritable_variable([&](std::optional<ReflectInheritableVariableRef> v) { found = v; });
    return *found;
  };
  EXPECT_TRUE(as_variable(ReflectRef::of(loaded)).value_equals(as_variable(view)));
  EXPECT_FALSE(as_variable(ReflectRef::of(other)).value_equals(as_variable(view)));
  ReflectBox copy = as_variable(view).clone_value_box();
  // Checked first, because the cast below is valid only when the box really holds a T.
  ASSERT_EQ(copy.type_id(), TypeId::of<T>());
  EXPECT_TRUE(value_equal(*static_cast<const T*>(copy->data()), bare));

  // Inherited by a clean variable.
  auto child = InheritableVariable<T>::new_non_modified(Samples<T>::b());
  ReflectMut::of(child).as_inheritable_variable_mut([&](std::optional<ReflectInheritableVariableMut> v) {
    EXPECT_TRUE(v->try_inherit(as_variable(view), {}));
  });
  EXPECT_TRUE(value_equal(child.get(), bare));
  // The parent's modified flag does not travel with the value, so child goes on following it.
  EXPECT_EQ(child.flags(), kClean);
}

}  // namespace inheritable_variable_test
