// The tables of variables and typed handles are made from one shared body, except where a table
// has a home (built by the typed builder, as every other type's). Both must answer alike: each
// case below runs one script of operations through either table and compares the transcripts.
// Lists of handles share a body too; they must answer as a list of any other element does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/cells.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/table_home.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"

namespace family_tables_test {
using namespace torvu;

struct Probe {
  i32 count = 0;
  std::string label;
  friend bool operator==(const Probe&, const Probe&) = default;
  TORVU_REFLECT(Probe, "family_tables_test::Probe", "torvu-core-tests", reflect_doc(" A probe."),
                TORVU_FIELD(count), TORVU_FIELD(label))
};

// `Node` and `Leaf` are related through the reflection data alone, not by C++ inheritance. They
// mainly serve as element types: `Handle<Node>` and `Handle<Leaf>` are two types that can hold the
// same numbers.
struct Node {
  TORVU_REFLECT(Node, "family_tables_test::Node", "torvu-core-tests")
};
struct Leaf {
  u32 weight = 0;
  TORVU_REFLECT(Leaf, "family_tables_test::Leaf", "torvu-core-tests", TORVU_FIELD(weight),
                reflect_derived<Node>())
};

}  // namespace family_tables_test

// A list of handles whose table has a home, as a type named by many units would have.
namespace torvu {
// `ReflectTableElsewhere` has to be true for this type: the last test asserts it at compile time,
// so that it compares the homed table and not the shared body's.
TORVU_REFLECT_TABLE_ELSEWHERE(std::vector<Handle<family_tables_test::Node>>)
TORVU_REFLECT_TABLE_HOME(std::vector<Handle<family_tables_test::Node>>)
}  // namespace torvu

namespace family_tables_test {
using namespace torvu;

// The typed builder's table for any type, also for those whose `reflect_vtable` comes from the
// shared body. It is a separate object, so both tables can be laid over equal values and
// questioned in turn.
template <class T>
constexpr ReflectVTable kTyped = reflect_detail::VTableBuilder<T>::make();

// The flags are read through the table under test, so a wrong variable view in it shows up as
// well. The answer "-" means that the table gives no variable view at all, as for a bare handle or
// list.
std::string flags_of(ReflectMut view) {
  std::string out = "-";
  view.as_inheritable_variable_mut([&](std::optional<ReflectInheritableVariableMut> v) {
    if (v) out = v->flags().debug();
  });
  return out;
}

// Run between the steps of the script, so that a flag printed after an operation was set by that
// operation and not left over from an earlier one. It does nothing on a value that has no variable
// view.
void clean(ReflectMut view) {
  view.as_inheritable_variable_mut([](std::optional<ReflectInheritableVariableMut> v) {
    if (v) v->set_flags(VariableFlags::NONE);
  });
}

std::string names(ReflectRef view) {
  std::string out;
  view.fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields) out += std::string(f.name()) + ",";
  });
  return out;
}

std::string set_text(const SetFieldResult& r) {
  if (r) return "ok " + r->get().debug();
  if (const auto* missing = std::get_if<FieldSetError::MissingField>(&r.error().error))
    return "missing " + missing->name;
  // Relies on the error being one of two kinds: `std::get` throws for any other alternative, so a
  // new kind needs a branch of its own here.
  return "refused as " + std::string(std::get<FieldSetError::WrongValueType>(r.error().error).type_name);
}

// Everything the table answers for a value, the flags after each operation that may mark it.
// `field` names a field of the value (or "" when it has none); `same` and `other` are values of
// the wrapped type, `wrong` one of another type.
std::string transcript(ReflectMut view, std::string_view field, ReflectBox same, ReflectBox wrong) {
  std::string out;
  auto line = [&](std::string text) { out += text + "\n"; };
  const ReflectVTable& t = *view.vtable();
  line("type " + std::string(t.own_type_name) + " / " + std::string(view.type_name()) + " / " +
       std::string(view.doc()) + " / " + std::string(view.assembly_name()));
  line("debug " + view.debug() + " | " + view.debug(true));
  line("derived " + std::to_string(view.query_derived_types().size()));
  line("held " + std::to_string(t.holds_no_variables()) + std::to_string(t.holds_same_types()) +
       std::to_string(t.variable_shape != nullptr));
  line("fields " + names(view));
  clean(view);
  // The callback is empty on purpose of the step: handing out mutable fields may mark a variable
  // even when nobody writes, and the next line records whether it did.
  view.fields_mut([](std::span<FieldMut>) {});
  line("fields_mut " + flags_of(view));
  std::string handle = "none";
  view.as_handle([&](std::optional<ReflectHandleRef> h) {
    if (h)
      handle = std::string(h->reflect_inner_type_name()) + " " + std::to_string(h->reflect_index()) + ":" +
               std::to_string(h->reflect_generation()) + " " + std::to_string(h->reflect_is_some());
  });
  view.as_handle_mut([&](std::optional<ReflectHandleMut> h) {
    if (!h) return;
    // These writes stay in the value. Whatever answers as a handle goes into the lookups below as
    // index 9, generation 4, and no longer with the numbers it came with.
    h->reflect_set_index(9);
    h->reflect_set_generation(4);
    handle += " then " + h->reflect_as_erased().debug();
  });
  line("handle " + handle);

  // An empty `field` is looked up like any other name, so values without fields test the empty
  // name. The name "nope" belongs to no value here and covers the failed lookup.
  for (const std::string_view name : {field, std::string_view("nope"), std::string_view("self")}) {
    std::string found = "none";
    view.field(name, [&](std::optional<ReflectRef> v) {
      if (v) found = v->debug();
    });
    // Cleaned between the read-only and the mutable lookup, so the flags on this line are due to
    // `field_mut` alone. A failed lookup that marks the variable would show too.
    clean(view);
    std::string found_mut = "none";
    view.field_mut(name, [&](std::optional<ReflectMut> v) {
      if (v) found_mut = std::string(v->type_name());
    });
    line("field " + std::string(name) + ": " + found + " / " + found_mut + " " + flags_of(view));
  }

  clean(view);
  {
    // `set` uses up the box it is given and `wrong` is needed again for `set_field`, hence the
    // copy. A refusal hands the box back, and its text shows that the value came back unchanged.
    std::optional<ReflectBox> copy = wrong.get().try_clone_box();
    std::string result = "none";
    if (copy) {
      SetResult r = view.set(std::move(*copy));
      result = r ? "ok" : "refused " + r.error().get().debug();
    }
    line("set wrong: " + result + " " + flags_of(view));
  }
  clean(view);
  {
    // `same` is moved away here and must not be used further down. If it is accepted, the later
    // steps see it in place of the first value: a list that began empty then holds the two handles
    // of `other`, which is why the list test can look for "array 2 mut" whatever the list started
    // with.
    SetResult r = view.set(std::move(same));
    line("set same: " + (r ? "ok previous " + r->get().debug() : std::string("refused")) + " " + flags_of(view) +
         " now " + view.debug());
  }
  // `wrong` is wrong for the whole value but not necessarily for a field: in the record case it is
  // an i32, which is the type of `count`. The same box can thus be refused by `set` and fit here.
  for (const std::string_view name : {field, std::string_view("nope")}) {
    clean(view);
    std::string result = "none";
    if (auto box = wrong.get().try_clone_box())
      view.set_field(name, std::move(*box), [&](SetFieldResult r) { result = set_text(r); });
    line("set_field " + std::string(name) + ": " + result + " " + flags_of(view));
  }

  clean(view);
  std::string array = "none";
  view.as_array([&](std::optional<ReflectArrayRef> a) {
    if (a) array = std::to_string(a->reflect_len());
  });
  view.as_array_mut([&](std::optional<ReflectArrayMut> a) { array += a ? " mut" : " none"; });
  line("array " + array + " " + flags_of(view));
  clean(view);
  std::string list = "none";
  view.as_list([&](std::optional<ReflectListRef> l) { list = l ? "some" : "none"; });
  view.as_list_mut([&](std::optional<ReflectListMut> l) {
    // An i32 is the element type in the `std::vector<i32>` case and not in a list of handles, so
    // the script can meet both an accepted and a refused push. The text of the value afterwards
    // shows what the push left behind.
    if (l) list += l->reflect_push(make_reflect_box<i32>(7)) ? " pushed" : " refused";
  });
  line("list " + list + " " + flags_of(view) + " now " + view.debug());
  std::string map = "none";
  view.as_hash_map([&](std::optional<ReflectHashMapRef> m) { map = m ? "some" : "none"; });
  view.as_hash_map_mut([&](std::optional<ReflectHashMapMut> m) { map += m ? " some" : " none"; });
  line("map " + map);

  // Tells whether each view exposes the value itself or something inside it, by comparing type ids
  // with the view's own. The flags are printed without a `clean` since the push, so they cover the
  // list, map and any steps together.
  std::string any;
  view.as_any([&](AnyRef a) { any = a.type_id() == view.type_id() ? "self" : "other"; });
  view.as_any_mut([&](AnyMut a) { any += a.type_id() == view.type_id() ? " self" : " other"; });
  view.as_reflect([&](ReflectRef r) { any += " " + std::string(r.vtable()->own_type_name); });
  view.as_reflect_mut([&](ReflectMut r) { any += " " + std::string(r.vtable()->own_type_name); });
  line("any " + any + " " + flags_of(view));

  // The name printed for the clone tells a copy of the whole variable from a copy of its inner
  // value. The text has to be taken first, because `into_any` uses up the box.
  std::optional<ReflectBox> clone = view.try_clone_box();
  line("clone " + (clone ? std::string(clone->get().vtable()->own_type_name) + " " + clone->get().debug()
                         : std::string("none")));
  if (clone) {
    AnyBox given = std::move(*clone).into_any();
    line(std::string("into_any ") + (given.type_id() == view.type_id() ? "self" : "other"));
  }


  std::string variable = "none";
  view.as_inheritable_variable_mut([&](std::optional<ReflectInheritableVariableMut> v) {
    if (!v) return;
    // Starts from two set bits, so that what `reset_modified_flag` leaves alone and what
    // `mark_modified` adds can both be read from the flags printed after each call.
    v->set_flags(VariableFlags{5});
    variable = v->flags().debug() + " " + std::to_string(v->is_modified());
    v->reset_modified_flag();
    variable += " " + v->flags().debug();
    v->mark_modified();
    variable += " " + v->flags().debug();
    // A value compared with itself. Unequal values are covered by the two inheritance tests
    // further down.
    variable += " equal " + std::to_string(v->value_equals(*v));
    variable += " copy " + v->clone_value_box().get().debug();
    variable += " inner " + std::string(v->inner_value_ref().vtable()->own_type_name);
    variable += " " + std::string(v->inner_value_mut().vtable()->own_type_name);
  });
  // Reads the flags once more through the read-only view, which must see what the mutable view
  // above has just left.
  view.as_inheritable_variable([&](std::optional<ReflectInheritableVariableRef> v) {
    variable += v ? " ref " + v->flags().debug() : std::string(" ref none");
  });
  line("variable " + variable);
  return out;
}

// The same script over two equal values, one through each table.
template <class T>
void expect_same_answers(const T& value, std::string_view field, const ReflectBox& same,
                         const ReflectBox& wrong) {
  // The script changes the value it runs on, so each table gets a copy of its own. With one value
  // for both, the second run would start from index 9 or from `same` and the transcripts would
  // differ for no fault of the tables.
  T shared = value;
  T typed = value;
  // The script takes its boxes by value, so each run gets fresh clones. The clones are
  // dereferenced without a check: `same` and `wrong` must hold types that can be cloned.
  const std::string through_shared =
      transcript(ReflectMut(&shared, &reflect_vtable<T>), field, *same.get().try_clone_box(), *wrong.get().try_clone_box());
  const std::string through_typed =
      transcript(ReflectMut(&typed, &kTyped<T>), field, *same.get().try_clone_box(), *wrong.get().try_clone_box());
  EXPECT_EQ(through_shared, through_typed);
  // Two transcripts can agree and still be about the wrong type. Finding the type's own name in
  // the first line shows that the table belongs to `T`.
  EXPECT_NE(through_shared.find("type " + std::string(type_name_v<T>)), std::string::npos) << through_shared;
}

std::string box_text_of(const ReflectBox& box) {
  return std::string(box.get().vtable()->own_type_name) + " " + box.get().debug();
}

TEST(FamilyTables, VariablesAnswerAsTheTypedBuilder) {
  {
    SCOPED_TRACE("record");
    Probe other{4, "four"};
    expect_same_answers(InheritableVariable<Probe>::new_non_modified(Probe{2, "two"}), "count",
                        make_reflect_box<Probe>(other), make_reflect_box<i32>(3));
  }
  {
    SCOPED_TRACE("list");
    expect_same_answers(InheritableVariable<std::vector<i32>>::new_non_modified({1, 2}), "",
                        make_reflect_box<std::vector<i32>>(std::vector<i32>{5}), make_reflect_box<u8>(1));
  }
  {
    SCOPED_TRACE("text, with unnamed flag bits");
    auto variable = InheritableVariable<std::string>::new_with_flags("a", VariableFlags{6});
    expect_same_answers(variable, "", make_reflect_box<std::string>("b"), make_reflect_box<i32>(1));
  }
  {
    SCOPED_TRACE("cell");
    // `same` is an i32 here and not a `RefCell<i32>`: it has the type inside the cell, so the
    // transcript records how `set` deals with a value two wrappers away.
    expect_same_answers(InheritableVariable<RefCell<i32>>::new_non_modified(RefCell<i32>(8)), "",
                        make_reflect_box<i32>(9), make_reflect_box<u8>(1));
  }
  {
    SCOPED_TRACE("handle value");
    expect_same_answers(InheritableVariable<Handle<Leaf>>::new_non_modified(Handle<Leaf>(3, 1)), "Index",
                        make_reflect_box<Handle<Leaf>>(Handle<Leaf>(6, 2)), make_reflect_box<u32>(1));
  }
}

TEST(FamilyTables, HandlesAnswerAsTheTypedBuilder) {
  // An ordinary handle, the default one, and one with index 0 but a non-zero generation, so that
  // `reflect_is_some` is also printed for a handle whose index alone looks like the start of a
  // pool.
  for (const Handle<Leaf> value : {Handle<Leaf>(3, 1), Handle<Leaf>(), Handle<Leaf>(0, 5)}) {
    SCOPED_TRACE(value.debug());
    expect_same_answers(value, "Index", make_reflect_box<Handle<Leaf>>(Handle<Leaf>(6, 2)),
                        make_reflect_box<u32>(1));
    // Here `wrong` is a handle as well, only to another element type. It has to be told apart by
    // type, since its contents look like those of a fitting handle.
    expect_same_answers(value, "Generation", make_reflect_box<Handle<Leaf>>(Handle<Leaf>(6, 2)),
                        make_reflect_box<Handle<Node>>(Handle<Node>(1, 1)));
  }
  expect_same_answers(Handle<Node>(2, 2), "Index", make_reflect_box<Handle<Node>>(Handle<Node>()),
                      make_reflect_box<Handle<Leaf>>(Handle<Leaf>(1, 1)));
}

TEST(FamilyTables, VariableTablesPassInheritanceAndEqualityThroughTheValue) {
  // A non-modified variable takes the parent's value; a modified one keeps its own.
  for (const bool modified : {false, true}) {
    SCOPED_TRACE(modified);
    auto parent = InheritableVariable<Probe>(Probe{7, "parent"});
    auto shared = InheritableVariable<Probe>::new_with_flags(Probe{1, "own"},
                                                             modified ? VariableFlags::MODIFIED : VariableFlags::NONE);
    auto typed = shared;
    // A variable view pairs a value with the `variable_shape` of its type, and the two have to
    // match. The parent is seen through the shared table in both rounds, so a difference in the
    // answers comes from the child's table.
    const ReflectInheritableVariableRef parent_view(ReflectRef(&parent, &reflect_vtable<InheritableVariable<Probe>>),
                                                    reflect_vtable<InheritableVariable<Probe>>.variable_shape);
    std::string answers[2];
    const ReflectVTable* tables[] = {&reflect_vtable<InheritableVariable<Probe>>, &kTyped<InheritableVariable<Probe>>};
    InheritableVariable<Probe>* values[] = {&shared, &typed};
    for (int i = 0; i < 2; ++i) {
      ReflectMut(values[i], tables[i]).as_inheritable_variable_mut([&](std::optional<ReflectInheritableVariableMut> v) {
        // An ASSERT inside the lambda leaves only the lambda, and the loop goes on. It also needs
        // the lambda to return nothing.
        ASSERT_TRUE(v);
        answers[i] += "equal before " + std::to_string(v->value_equals(parent_view));
        InheritResult r = v->try_inherit(parent_view, {});
        ASSERT_TRUE(r);
        // The result has two layers: the outer one tells whether the parent was accepted, the
        // inner one holds the replaced value if there was one. The unmodified child goes from
        // "own" to "parent", so equality reads 0 before and 1 after; the modified child stays at
        // 0.
        answers[i] += std::string(" previous ") + (*r ? (*r)->get().debug() : "none");
        answers[i] += " equal after " + std::to_string(v->value_equals(parent_view));
        answers[i] += " " + v->flags().debug();
      });
      answers[i] += " value " + values[i]->get().label;
    }
    EXPECT_EQ(answers[0], answers[1]);
    // The outcome itself is checked too, because two tables with the same mistake would still
    // agree with each other.
    EXPECT_EQ(shared.get().label, modified ? "own" : "parent");
  }
  // A parent of another type is refused with both type names.
  auto other = InheritableVariable<i32>(1);
  auto mine = InheritableVariable<Probe>::new_non_modified(Probe{});
  ReflectMut::of(mine).as_inheritable_variable_mut([&](std::optional<ReflectInheritableVariableMut> v) {
    ASSERT_TRUE(v);
    InheritResult r = v->try_inherit(
        ReflectInheritableVariableRef(ReflectRef::of(other), reflect_vtable<InheritableVariable<i32>>.variable_shape),
        {});
    ASSERT_FALSE(r);
    // The error carries the names of the wrapped types, not of the variables around them.
    EXPECT_EQ(r.error().child_type, "family_tables_test::Probe");
    EXPECT_EQ(r.error().parent_type, "i32");
  });
}

// The variables of handles share one body for all element types: inheritance and equality go
// by the element type, as the typed builder's do.
TEST(FamilyTables, HandleVariablesInheritAndCompareAsTheTypedBuilder) {
  using Variable = InheritableVariable<Handle<Leaf>>;
  const ReflectVTable* tables[] = {&reflect_vtable<Variable>, &kTyped<Variable>};
  auto parent = Variable(Handle<Leaf>(7, 3));
  auto other_type = InheritableVariable<Handle<Node>>(Handle<Node>(7, 3));
  // The first two parents are the same value under different tables, so a table's address cannot
  // serve to tell whether the types match. The third holds the same numbers, 7 and 3, for another
  // element type: comparing the contents alone would wrongly accept it.
  const ReflectInheritableVariableRef parents[] = {
      ReflectInheritableVariableRef(ReflectRef(&parent, &reflect_vtable<Variable>),
                                    reflect_vtable<Variable>.variable_shape),
      ReflectInheritableVariableRef(ReflectRef(&parent, &kTyped<Variable>), kTyped<Variable>.variable_shape),
      ReflectInheritableVariableRef(ReflectRef::of(other_type),
                                    reflect_vtable<InheritableVariable<Handle<Node>>>.variable_shape),
  };
  struct Case {
    const char* name;
    Handle<Leaf> own;
    VariableFlags flags;
  };
  // The last case shares index 7 with the parent but has generation 4 instead of 3, so equality
  // has to look at both numbers. The third is equal from the start and carries a flag other than
  // the modified one, whose fate shows in the printed flags.
  const Case cases[] = {
      {"not modified", Handle<Leaf>(1, 1), VariableFlags::NONE},
      {"modified", Handle<Leaf>(1, 1), VariableFlags::MODIFIED},
      {"equal, with need-sync", Handle<Leaf>(7, 3), VariableFlags::NEED_SYNC},
      {"same index", Handle<Leaf>(7, 4), VariableFlags::NONE},
  };
  for (const Case& c : cases) {
    for (const ReflectInheritableVariableRef& parent_view : parents) {
      SCOPED_TRACE(std::string(c.name) + " from " + std::string(parent_view.vtable()->own_type_name));
      std::string answers[2];
      Variable values[2] = {Variable::new_with_flags(c.own, c.flags), Variable::new_with_flags(c.own, c.flags)};
      for (int i = 0; i < 2; ++i) {
        ReflectMut(&values[i], tables[i]).as_inheritable_variable_mut([&](std::optional<ReflectInheritableVariableMut> v) {
          ASSERT_TRUE(v);
          answers[i] += "equal before " + std::to_string(v->value_equals(parent_view));
          InheritResult r = v->try_inherit(parent_view, {});
          // A refusal is an expected answer here, for the parent with the other element type, so
          // it becomes part of the transcript instead of failing the test.
          if (!r) {
            answers[i] += " refused " + r.error().to_string();
            return;
          }
          answers[i] += std::string(" previous ") + (*r ? box_text_of(**r) : "none");
          answers[i] += " equal after " + std::to_string(v->value_equals(parent_view));
          answers[i] += " " + v->flags().debug();
        });
        answers[i] += " value " + values[i].get().debug();
      }
      EXPECT_EQ(answers[0], answers[1]);
    }
  }
  // The refusal names both handle types.
  auto mine = Variable::new_non_modified(Handle<Leaf>(1, 1));
  ReflectMut::of(mine).as_inheritable_variable_mut([&](std::optional<ReflectInheritableVariableMut> v) {
    ASSERT_TRUE(v);
    const InheritResult r = v->try_inherit(parents[2], {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().child_type, "torvu_core::pool::handle::Handle<family_tables_test::Leaf>");
    EXPECT_EQ(r.error().parent_type, "torvu_core::pool::handle::Handle<family_tables_test::Node>");
  });
  // A refused parent must leave the child's value as it was.
  EXPECT_EQ(mine.get(), Handle<Leaf>(1, 1));
}

// A list of handles with another allocator is reflected as any other list: the answers of the
// shared body are compared with it.
template <class T>
struct OtherAllocator : std::allocator<T> {
  // Rebinding leads back to this template, so a container that needs memory for another type stays
  // with this allocator. The converting constructor below lets one instance be made from another,
  // which is possible because there is no state to carry over.
  template <class U>
  struct rebind {
    using other = OtherAllocator<U>;
  };
  OtherAllocator() = default;
  template <class U>
  OtherAllocator(const OtherAllocator<U>&) {}  // NOLINT(google-explicit-constructor)
};
using SharedList = std::vector<Handle<Leaf>>;
using PlainList = std::vector<Handle<Leaf>, OtherAllocator<Handle<Leaf>>>;
// The transcripts print type names. If the two lists went by different names, their transcripts
// could never be equal.
static_assert(type_name_v<SharedList> == type_name_v<PlainList>);

std::string box_text(const std::optional<ReflectBox>& box) {
  return box ? std::string(box->get().vtable()->own_type_name) + " " + box->get().debug() : "none";
}
std::string insert_text(const ListInsertResult& r) { return r ? "ok" : "refused " + r.error().get().debug(); }

// Every list operation, in and out of range, with elements of the right and of a wrong type.
std::string list_transcript(ReflectMut view) {
  std::string out;
  auto line = [&](std::string text) { out += text + "\n"; };
  view.as_list_mut([&](std::optional<ReflectListMut> l) {
    if (!l) return line("no list");
    line("push " + insert_text(l->reflect_push(make_reflect_box<Handle<Leaf>>(Handle<Leaf>(8, 1)))));
    line("push node " + insert_text(l->reflect_push(make_reflect_box<Handle<Node>>(Handle<Node>(9, 1)))));
    line("push u32 " + insert_text(l->reflect_push(make_reflect_box<u32>(2))));
    line("insert front " + insert_text(l->reflect_insert(0, make_reflect_box<Handle<Leaf>>(Handle<Leaf>(1, 7)))));
    // Taken before the insertion at the end, which makes the list one longer. From an empty start
    // `len` is 2, the list then has 3 elements, and `len + 2` = 4 is one past the last position
    // where an insertion could go.
    const usize len = l->reflect_len();
    line("insert end " + insert_text(l->reflect_insert(len, make_reflect_box<Handle<Leaf>>(Handle<Leaf>(2, 7)))));
    line("insert past " +
         insert_text(l->reflect_insert(len + 2, make_reflect_box<Handle<Leaf>>(Handle<Leaf>(3, 7)))));
    line("insert node " + insert_text(l->reflect_insert(1, make_reflect_box<Handle<Node>>(Handle<Node>(4, 7)))));
    line("now " + view.debug() + " len " + std::to_string(l->reflect_len()));
    // Index 1 always exists here, since the push and the two insertions have left at least three
    // elements. The other two are the first index past the end and one well beyond it.
    for (const usize i : {usize{1}, l->reflect_len(), l->reflect_len() + 5}) {
      std::optional<ReflectRef> at = l->reflect_index(i);
      std::optional<ReflectMut> at_mut = l->reflect_index_mut(i);
      std::string written = "none";
      // `at` and `at_mut` are views of the same element and the text of `at` is only made in the
      // next statement, so index 1 prints the 5:5 written here and not the earlier handle.
      if (at_mut) written = at_mut->set(make_reflect_box<Handle<Leaf>>(Handle<Leaf>(5, 5))) ? "written" : "refused";
      line("index " + std::to_string(i) + ": " + (at ? std::string(at->type_name()) + " " + at->debug() : "none") +
           " " + written);
    }
    line("remove past " + box_text(l->reflect_remove(l->reflect_len())));
    // Takes out the 5:5 written above. From an empty start this leaves 1:7 and 2:7, and the pops
    // then return 2:7 before 1:7.
    line("remove 1 " + box_text(l->reflect_remove(1)));
    line("now " + view.debug(true));
    while (l->reflect_len() > 0) line("pop " + box_text(l->reflect_pop()));
    line("pop empty " + box_text(l->reflect_pop()));
    // An insertion at 0 has to work on an emptied list too. It leaves 6:6 as the only element,
    // which the caller compares directly.
    line("insert into empty " +
         insert_text(l->reflect_insert(0, make_reflect_box<Handle<Leaf>>(Handle<Leaf>(6, 6)))));
    line("now " + view.debug());
  });
  return out;
}

TEST(FamilyTables, HandleListsAnswerAsEveryOtherList) {
  for (const SharedList& value : {SharedList{}, SharedList{Handle<Leaf>(3, 1)},
                                  SharedList{Handle<Leaf>(), Handle<Leaf>(2, 4), Handle<Leaf>(0, 5)}}) {
    SCOPED_TRACE(ReflectRef::of(value).debug());
    SharedList shared = value;
    PlainList plain(value.begin(), value.end());
    const SharedList other{Handle<Leaf>(6, 2), Handle<Leaf>(7, 3)};
    // Another list of handles is a value of the wrong type, as a single handle is.
    const ReflectBox wrongs[] = {make_reflect_box<std::vector<Handle<Node>>>({Handle<Node>(1, 1)}),
                                 make_reflect_box<Handle<Leaf>>(Handle<Leaf>(1, 1))};
    for (const ReflectBox& wrong : wrongs) {
      // The script gets copies because `shared` and `plain` have to keep their first contents for
      // the second wrong value and for the list operations after the loop.
      SharedList shared_copy = shared;
      PlainList plain_copy = plain;
      // The lists are two C++ types, not one type under two tables, so `expect_same_answers` does
      // not fit. Each side needs a `same` box of its own list type.
      const std::string through_shared = transcript(ReflectMut::of(shared_copy), "", make_reflect_box<SharedList>(other),
                                                    *wrong.get().try_clone_box());
      const std::string through_plain =
          transcript(ReflectMut::of(plain_copy), "", make_reflect_box<PlainList>(PlainList(other.begin(), other.end())),
                     *wrong.get().try_clone_box());
      EXPECT_EQ(through_shared, through_plain);
      EXPECT_NE(through_shared.find("array 2 mut"), std::string::npos) << through_shared;
    }
    const std::string shared_list = list_transcript(ReflectMut::of(shared));
    EXPECT_EQ(shared_list, list_transcript(ReflectMut::of(plain)));
    // 2:7 was inserted at the end, so it is the first handle popped whatever the list began with.
    EXPECT_NE(shared_list.find("pop torvu_core::pool::handle::Handle<family_tables_test::Leaf> [Idx: 2; Gen: 7]"),
              std::string::npos)
        << shared_list;
    EXPECT_EQ(shared, (SharedList{Handle<Leaf>(6, 6)}));
  }
}

TEST(FamilyTables, AHomedHandleListAnswersAsEveryOtherList) {
  using Homed = std::vector<Handle<Node>>;
  using Plain = std::vector<Handle<Node>, OtherAllocator<Handle<Node>>>;
  static_assert(ReflectTableElsewhere<Homed>::value);
  Homed homed{Handle<Node>(4, 2)};
  Plain plain(homed.begin(), homed.end());
  // `same` is an empty list, so the steps after `set` run on a list without elements. `wrong` is
  // empty too and can only be told apart by its element type.
  const std::string through_home = transcript(ReflectMut::of(homed), "", make_reflect_box<Homed>(Homed{}),
                                              make_reflect_box<SharedList>(SharedList{}));
  EXPECT_EQ(through_home, transcript(ReflectMut::of(plain), "", make_reflect_box<Plain>(Plain{}),
                                     make_reflect_box<SharedList>(SharedList{})));
  // Rules out that both sides agree merely because neither gives a list view.
  EXPECT_NE(through_home.find("list some"), std::string::npos) << through_home;
}

}  // namespace family_tables_test
