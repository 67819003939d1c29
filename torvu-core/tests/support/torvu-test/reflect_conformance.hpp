#pragma once

// One check of the answers that every member of a generic reflector's family shares (leaves,
// optional values, ranges, growable lists, fixed-size arrays), run over a member table:
//
//   using Lists = TypeList<std::vector<u32>, std::vector<Curve>>;
//   TEST(CurveLists, MembersConform) { torvu::reflect_conformance::check_family(Family::List, Lists{}); }
//
// The typed part only gathers a member's facts and makes its values; the checks themselves run
// over the erased view, so a table of a hundred members stays cheap to compile.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <concepts>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "torvu-core/reflect/reflector.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/type_list.hpp"
#include "torvu-core/visitor/range.hpp"

namespace torvu::reflect_conformance {

enum class Family : u8 {
  Leaf,        // no fields, "self" is the value
  Identifier,  // a leaf without "self" (the UUID)
  Optional,    // "Some@0" while present
  Range,       // "start" and "end"
  List,        // elements by position, growable; no names at all
  Array,       // elements by position, fixed length; "self" is the whole array
  Map,         // entries by key and by position; "self" is the whole map
};

// What the typed side knows of a member.
struct MemberFacts {
  Family family;
  TypeId id;
  std::string_view declared_name;  // type_name_v of the member
  TypeId inner_id = TypeId::of<void>();
  std::string_view inner_name = {};  // element or inner type's name; empty for leaves
  usize length = 0;                  // arrays: N
  TypeId key_id = TypeId::of<void>();
  std::string_view key_name = {};  // maps: the key type's name
};

// The value in a box, seen as the T it holds.
template <class T>
const T& held(const ReflectBox& box) {
  return *static_cast<const T*>(box->data());
}

// Runs `f` with the list view of `value`, which must be given, exactly once.
template <class F>
void with_list_mut(ReflectMut value, F f) {
  int calls = 0;
  value.as_list_mut([&](std::optional<ReflectListMut> list) {
    ++calls;
    ASSERT_TRUE(list);
    f(*list);
  });
  EXPECT_EQ(calls, 1);
}

// set_field(name, offered) on `value` reports a missing field carrying exactly `name` and hands
// the very box back; the callback runs once.
inline void expect_missing_field(ReflectMut value, std::string_view name, ReflectBox offered) {
  const void* offered_at = offered->data();
  int calls = 0;
  value.set_field(name, std::move(offered), [&](SetFieldResult result) {
    ++calls;
    ASSERT_FALSE(result) << '"' << name << '"';
    ASSERT_TRUE(result.error().is_missing_field()) << '"' << name << '"';
    EXPECT_EQ(std::get<FieldSetError::MissingField>(result.error().error).name, name);
    EXPECT_EQ(result.error().value()->data(), offered_at);
  });
  EXPECT_EQ(calls, 1) << '"' << name << '"';
}

// set_field(name, offered) on `value` finds the field, whose own set refuses the value: the
// error names `type_name` and hands the very box back; the callback runs once.
inline void expect_wrong_value_type(ReflectMut value, std::string_view name, ReflectBox offered,
                                    std::string_view type_name) {
  const void* offered_at = offered->data();
  int calls = 0;
  value.set_field(name, std::move(offered), [&](SetFieldResult result) {
    ++calls;
    ASSERT_FALSE(result) << '"' << name << '"';
    ASSERT_TRUE(result.error().is_wrong_value_type()) << '"' << name << '"';
    EXPECT_EQ(std::get<FieldSetError::WrongValueType>(result.error().error).type_name, type_name);
    EXPECT_EQ(result.error().value()->data(), offered_at);
  });
  EXPECT_EQ(calls, 1) << '"' << name << '"';
}

// Runs `body` with a counter and checks the callback it hands out ran exactly once.
template <class Body>
void expect_called_once(std::string_view what, Body body) {
  int calls = 0;
  body(calls);
  EXPECT_EQ(calls, 1) << what;
}

inline std::span<const TypeId> shared_empty_derived_types() {
  static const std::vector<u8> probe;
  return ReflectRef::of(probe).query_derived_types();
}

inline void check_views(const MemberFacts& facts, ReflectMut value) {
  const bool indexable = facts.family == Family::List || facts.family == Family::Array;
  const bool list = facts.family == Family::List;
  const bool map = facts.family == Family::Map;
  expect_called_once("as_array", [&](int& calls) {
    value.as_array([&](std::optional<ReflectArrayRef> view) {
      ++calls;
      EXPECT_EQ(view.has_value(), indexable);
      if (view) {
        EXPECT_EQ(view->data(), value.data());
      }
    });
  });
  expect_called_once("as_array_mut", [&](int& calls) {
    value.as_array_mut([&](std::optional<ReflectArrayMut> view) {
      ++calls;
      EXPECT_EQ(view.has_value(), indexable);
    });
  });
  expect_called_once("as_list", [&](int& calls) {
    value.as_list([&](std::optional<ReflectListRef> view) {
      ++calls;
      EXPECT_EQ(view.has_value(), list);
    });
  });
  expect_called_once("as_list_mut", [&](int& calls) {
    value.as_list_mut([&](std::optional<ReflectListMut> view) {
      ++calls;
      EXPECT_EQ(view.has_value(), list);
      if (view) {
        EXPECT_EQ(view->data(), value.data());
      }
    });
  });
  const auto none = [](int& calls) {
    return [&calls](const auto& view) {
      ++calls;
      EXPECT_FALSE(view.has_value());
    };
  };
  expect_called_once("as_inheritable_variable", [&](int& c) { value.as_inheritable_variable(none(c)); });
  expect_called_once("as_inheritable_variable_mut",
                     [&](int& c) { value.as_inheritable_variable_mut(none(c)); });
  expect_called_once("as_hash_map", [&](int& calls) {
    value.as_hash_map([&](std::optional<ReflectHashMapRef> view) {
      ++calls;
      EXPECT_EQ(view.has_value(), map);
      if (view) {
        EXPECT_EQ(view->data(), value.data());
        EXPECT_EQ(view->type_id(), facts.id);
      }
    });
  });
  expect_called_once("as_hash_map_mut", [&](int& calls) {
    value.as_hash_map_mut([&](std::optional<ReflectHashMapMut> view) {
      ++calls;
      EXPECT_EQ(view.has_value(), map);
      if (view) {
        EXPECT_EQ(view->data(), value.data());
      }
    });
  });
  expect_called_once("as_handle", [&](int& c) { value.as_handle(none(c)); });
  expect_called_once("as_handle_mut", [&](int& c) { value.as_handle_mut(none(c)); });

  expect_called_once("as_any", [&](int& calls) {
    value.as_any([&](AnyRef any) {
      ++calls;
      EXPECT_EQ(any.ptr, value.data());
      EXPECT_EQ(any.type_id(), facts.id);
    });
  });
  expect_called_once("as_any_mut", [&](int& calls) {
    value.as_any_mut([&](AnyMut any) {
      ++calls;
      EXPECT_EQ(any.ptr, value.data());
    });
  });
  expect_called_once("as_reflect_mut", [&](int& calls) {
    value.as_reflect_mut([&](ReflectMut self) {
      ++calls;
      EXPECT_EQ(self.data(), value.data());
      EXPECT_EQ(self.type_id(), facts.id);
    });
  });
}

// The names a member lists, in order.
inline std::vector<std::string> listed_names(ReflectMut value) {
  std::vector<std::string> names;
  expect_called_once("fields_ref", [&](int& calls) {
    value.fields_ref([&](std::span<const FieldRef> fields) {
      ++calls;
      for (const FieldRef& field : fields) names.emplace_back(field.name());
    });
  });
  usize mut_count = 0;
  expect_called_once("fields_mut", [&](int& calls) {
    value.fields_mut([&](std::span<FieldMut> fields) {
      ++calls;
      mut_count = fields.size();
    });
  });
  EXPECT_EQ(mut_count, names.size());
  return names;
}

// Whether field(name) and field_mut(name) find the value itself (`self`), something else, or
// nothing; each callback once.
inline const void* found_address(ReflectMut value, std::string_view name) {
  const void* address = nullptr;
  const void* mut_address = nullptr;
  expect_called_once(name, [&](int& calls) {
    value.field(name, [&](std::optional<ReflectRef> f) {
      ++calls;
      if (f) address = f->data();
    });
  });
  expect_called_once(name, [&](int& calls) {
    value.field_mut(name, [&](std::optional<ReflectMut> f) {
      ++calls;
      if (f) mut_address = f->data();
    });
  });
  EXPECT_EQ(address, mut_address) << name;
  return address;
}

// A boxed value of a type the member is not.
inline ReflectBox foreign_value(TypeId member) {
  if (member == TypeId::of<u8>()) return make_reflect_box<i8>(-1);
  return make_reflect_box<u8>(1);
}

inline void check_texts_and_set(const MemberFacts& facts, ReflectMut value) {
  const std::string_view name = value.type_name();
  EXPECT_FALSE(name.empty());
  EXPECT_EQ(name, facts.declared_name);
  EXPECT_EQ(value.type_id(), facts.id);
  EXPECT_EQ(value.assembly_name(), "torvu-core") << name;
  EXPECT_EQ(value.doc(), "") << name;
  const std::span<const TypeId> derived = value.query_derived_types();
  EXPECT_TRUE(derived.empty()) << name;
  EXPECT_EQ(derived.data(), shared_empty_derived_types().data()) << name;
  if (!facts.inner_name.empty()) {
    EXPECT_NE(name, facts.inner_name);
    EXPECT_NE(facts.id, facts.inner_id);
    EXPECT_NE(name.find(facts.inner_name), std::string_view::npos) << name << " names " << facts.inner_name;
  }
  if (!facts.key_name.empty()) {
    EXPECT_NE(name.find(facts.key_name), std::string_view::npos) << name << " names " << facts.key_name;
  }
  if (facts.family == Family::Array) {
    const std::string length = std::to_string(facts.length);
    const usize after_element = name.find(facts.inner_name) + facts.inner_name.size();
    EXPECT_NE(name.substr(std::min(after_element, name.size())).find(length), std::string_view::npos)
        << name << " names its length " << length;
  }
  const std::string text = value.debug();
  EXPECT_FALSE(text.empty()) << name;

  std::optional<ReflectBox> copy = value.try_clone_box();
  ASSERT_TRUE(copy) << name;
  EXPECT_EQ(copy->type_id(), facts.id);
  EXPECT_NE(copy->get().data(), value.data());
  EXPECT_EQ(copy->get().debug(), text) << name;

  // An accepted value swaps into the box that brought it: the previous value comes back there.
  const void* offered = copy->get().data();
  SetResult replaced = value.set(std::move(*copy));
  ASSERT_TRUE(replaced) << name;
  EXPECT_EQ((*replaced)->data(), offered) << name;
  EXPECT_EQ(value.debug(), text) << name;

  ReflectBox stranger = foreign_value(facts.id);
  const void* stranger_at = stranger->data();
  SetResult refused = value.set(std::move(stranger));
  ASSERT_FALSE(refused) << name;
  EXPECT_EQ(refused.error()->data(), stranger_at);

  std::optional<ReflectBox> owned = value.try_clone_box();
  ASSERT_TRUE(owned);
  const void* owned_at = owned->get().data();
  AnyBox any = std::move(*owned).into_any();
  EXPECT_EQ(any.type_id(), facts.id);
  EXPECT_EQ(any.get().ptr, owned_at);
}

inline void check_names(const MemberFacts& facts, ReflectMut value) {
  const std::string_view name = value.type_name();
  const bool answers_self =
      facts.family == Family::Leaf || facts.family == Family::Array || facts.family == Family::Map;
  EXPECT_EQ(found_address(value, "self"), answers_self ? value.data() : nullptr) << name;
  for (std::string_view near_miss : {"", "Self", "self ", "sel", "selfx", "0", "Some@1"})
    EXPECT_EQ(found_address(value, near_miss), nullptr) << name << " answers \"" << near_miss << '"';

  // A name that is no field hands the very box back with the exact name; "self" on a whole value
  // runs its own set, which refuses a stranger under the member's name.
  for (std::string_view missing : {"", "Self", "0"})
    expect_missing_field(value, missing, foreign_value(facts.id));
  if (answers_self) {
    expect_wrong_value_type(value, "self", foreign_value(facts.id), name);
  } else {
    expect_missing_field(value, "self", foreign_value(facts.id));
  }

  const std::vector<std::string> listed = listed_names(value);
  if (facts.family == Family::Range) {
    EXPECT_EQ(listed, (std::vector<std::string>{"start", "end"})) << name;
  } else if (facts.family == Family::Optional) {
    EXPECT_TRUE(listed.empty() || listed == std::vector<std::string>{"Some@0"}) << name;
  } else {
    EXPECT_TRUE(listed.empty()) << name;
  }
}

// Optional values: an absent one lists nothing; a present one lists "Some@0" over the inner
// value in place, with the shared plain descriptor.
inline void check_present_optional(ReflectMut present, TypeId inner_id) {
  present.fields_ref([&](std::span<const FieldRef> fields) {
    ASSERT_EQ(fields.size(), 1u);
    const FieldDescriptor& d = *fields[0].descriptor;
    EXPECT_EQ(d.name, "Some@0");
    EXPECT_EQ(d.display_name, "0");
    EXPECT_EQ(d.tag, "");
    EXPECT_EQ(d.doc, "");
    EXPECT_FALSE(d.minimum || d.maximum || d.step || d.precision);
    EXPECT_FALSE(d.read_only || d.fixed_collection);
    EXPECT_EQ(fields[0].value.type_id(), inner_id);
  });
  const void* inner = found_address(present, "Some@0");
  EXPECT_NE(inner, nullptr);
  for (std::string_view miss : {"Some", "0", "some@0", "Some@0 ", ""})
    EXPECT_EQ(found_address(present, miss), nullptr);
}

// Lists and arrays: bounds, and elements under the element type's own reflection.
inline void check_elements(const MemberFacts& facts, ReflectMut value) {
  value.as_array_mut([&](std::optional<ReflectArrayMut> array) {
    ASSERT_TRUE(array);
    const usize len = array->reflect_len();
    if (facts.family == Family::Array) {
      EXPECT_EQ(len, facts.length);
    }
    EXPECT_FALSE(array->reflect_index(len));
    EXPECT_FALSE(array->reflect_index_mut(len));
    EXPECT_FALSE(array->reflect_index(std::numeric_limits<usize>::max()));
    if (len > 0) {
      const std::optional<ReflectMut> last = array->reflect_index_mut(len - 1);
      ASSERT_TRUE(last);
      EXPECT_EQ(last->type_id(), facts.inner_id);
      EXPECT_EQ(last->type_name(), facts.inner_name);
    }
  });
}

// A list takes a default element, hands it out by position and pops it again.
inline void check_list_round_trip(const MemberFacts& facts, ReflectMut value, ReflectBox element) {
  value.as_list_mut([&](std::optional<ReflectListMut> list) {
    ASSERT_TRUE(list);
    const usize len = list->reflect_len();
    ASSERT_TRUE(list->reflect_push(std::move(element))) << facts.declared_name;
    EXPECT_EQ(list->reflect_len(), len + 1);
    ASSERT_TRUE(list->reflect_index(len));
    EXPECT_EQ(list->reflect_index(len)->type_id(), facts.inner_id);
    ReflectBox stranger = foreign_value(facts.inner_id);
    const void* stranger_at = stranger->data();
    ListInsertResult refused = list->reflect_push(std::move(stranger));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error()->data(), stranger_at);
    std::optional<ReflectBox> popped = list->reflect_pop();
    ASSERT_TRUE(popped);
    EXPECT_EQ(popped->type_id(), facts.inner_id);
    EXPECT_EQ(list->reflect_len(), len);
  });
}

// Maps: lookups of a stranger key find nothing, positions end at the length, and one entry
// (`key`, `value`) goes in, is found by key and position under K's and V's reflection, and comes
// out again.
inline void check_map_round_trip(const MemberFacts& facts, ReflectMut value, ReflectBox key,
                                 ReflectBox entry) {
  value.as_hash_map_mut([&](std::optional<ReflectHashMapMut> map) {
    ASSERT_TRUE(map);
    const usize len = map->reflect_len();
    EXPECT_FALSE(map->reflect_get_at(len));
    EXPECT_FALSE(map->reflect_get_nth_value_ref(len));
    EXPECT_FALSE(map->reflect_get_nth_value_mut(len));
    EXPECT_FALSE(map->reflect_get_at_mut(len));
    ReflectBox stranger = foreign_value(facts.key_id);
    expect_called_once("reflect_get of a stranger key", [&](int& calls) {
      map->reflect_get(stranger.get(), [&](std::optional<ReflectRef> found) {
        ++calls;
        EXPECT_FALSE(found);
      });
    });
    std::optional<ReflectBox> copy_of_key = key->try_clone_box();
    ASSERT_TRUE(copy_of_key);
    EXPECT_FALSE(map->reflect_insert(std::move(key), std::move(entry)));
    ASSERT_EQ(map->reflect_len(), len + 1) << facts.declared_name;
    bool found_at = false;
    for (usize i = 0; i <= len; ++i) {
      const auto at = map->reflect_get_at(i);
      ASSERT_TRUE(at);
      EXPECT_EQ(at->first.type_id(), facts.key_id);
      EXPECT_EQ(at->second.type_id(), facts.inner_id);
      EXPECT_EQ(at->second.data(), map->reflect_get_nth_value_ref(i)->data());
      if (at->first.debug() == copy_of_key->get().debug()) found_at = true;
    }
    EXPECT_TRUE(found_at);
    expect_called_once("reflect_remove", [&](int& calls) {
      map->reflect_remove(copy_of_key->get(), [&](std::optional<ReflectBox> removed) {
        ++calls;
        ASSERT_TRUE(removed);
        EXPECT_EQ(removed->type_id(), facts.inner_id);
        EXPECT_EQ(removed->get().type_name(), facts.inner_name);
      });
    });
    EXPECT_EQ(map->reflect_len(), len);
  });
}

namespace conformance_detail {
template <class T>
struct Inner {
  using type = void;
};
template <class T>
struct Inner<std::optional<T>> {
  using type = T;
};
template <class T, class A>
struct Inner<std::vector<T, A>> {
  using type = T;
};
template <class T, usize N>
struct Inner<std::array<T, N>> {
  using type = T;
  static constexpr usize length = N;
};
template <class T>
struct Inner<Range<T>> {
  using type = T;
};
// Maps, and the records' own map types derived from one.
template <class T>
requires requires {
  typename T::key_type;
  typename T::mapped_type;
  typename T::hasher;
}
struct Inner<T> {
  using type = typename T::mapped_type;
  using key = typename T::key_type;
};
}  // namespace conformance_detail

template <class T>
MemberFacts facts_of(Family family) {
  using I = typename conformance_detail::Inner<T>::type;
  MemberFacts facts{.family = family, .id = TypeId::of<T>(), .declared_name = type_name_v<T>};
  if constexpr (!std::is_void_v<I>) {
    facts.inner_id = TypeId::of<I>();
    facts.inner_name = type_name_v<I>;
  }
  if constexpr (requires { conformance_detail::Inner<T>::length; })
    facts.length = conformance_detail::Inner<T>::length;
  if constexpr (requires { typename conformance_detail::Inner<T>::key; }) {
    using K = typename conformance_detail::Inner<T>::key;
    facts.key_id = TypeId::of<K>();
    facts.key_name = type_name_v<K>;
  }
  return facts;
}

// Every shared answer of one member, on `value` (a default value unless given).
template <class T>
void check_member(Family family, T value) {
  SCOPED_TRACE(type_name_v<T>);
  const MemberFacts facts = facts_of<T>(family);
  ReflectMut view = ReflectMut::of(value);
  check_texts_and_set(facts, view);
  check_views(facts, view);
  check_names(facts, view);
  using I = typename conformance_detail::Inner<T>::type;
  if constexpr (std::is_same_v<T, std::optional<I>> && std::default_initializable<I>) {
    T present{std::in_place};
    check_present_optional(ReflectMut::of(present), facts.inner_id);
  }
  if constexpr (std::is_same_v<T, std::vector<I>> && std::default_initializable<I>) {
    check_list_round_trip(facts, view, ReflectBox::make<I>());
  }
  if (family == Family::List || family == Family::Array) check_elements(facts, view);
  if constexpr (requires { typename conformance_detail::Inner<T>::key; }) {
    using K = typename conformance_detail::Inner<T>::key;
    if constexpr (std::default_initializable<K> && std::default_initializable<I>) {
      check_map_round_trip(facts, view, ReflectBox::make<K>(), ReflectBox::make<I>());
    }
  }
}

template <class T>
requires std::default_initializable<T>
void check_member(Family family) { check_member<T>(family, T{}); }

// Type identities and type names: distinct within a table (and across tables, given together).
struct Identity {
  TypeId id;
  std::string_view name;
};

template <class... Ts>
std::vector<Identity> identities(TypeList<Ts...>) {
  return {Identity{TypeId::of<Ts>(), type_name_v<Ts>}...};
}

inline void expect_distinct(const std::vector<Identity>& members) {
  for (usize i = 0; i < members.size(); ++i) {
    for (usize j = i + 1; j < members.size(); ++j) {
      EXPECT_FALSE(members[i].id == members[j].id) << members[i].name;
      EXPECT_NE(members[i].name, members[j].name);
    }
  }
}

// The shared check over every member of a table, and their distinct identities and names.
template <class... Ts>
void check_family(Family family, TypeList<Ts...> table) {
  for_each_type(table, [&]<class T>() { check_member<T>(family); });
  expect_distinct(identities(table));
}

}  // namespace torvu::reflect_conformance

namespace torvu::reflect_conformance {

// Holders (transparent ones present their inner type; the copy cell is a leaf of its own):
// their identities, texts and the views that never touch the content.
enum class HolderKind : u8 { Transparent, CopyCell };

struct HolderFacts {
  TypeId id;
  std::string_view declared_name;
  TypeId inner_id;
  std::string_view inner_name;
  bool inner_copyable;
};

inline void check_holder(HolderKind kind, const HolderFacts& facts, ReflectMut view) {
  SCOPED_TRACE(facts.declared_name);
  const bool transparent = kind == HolderKind::Transparent;
  const TypeId presented = transparent ? facts.inner_id : facts.id;
  EXPECT_EQ(view.type_id(), facts.id);
  EXPECT_EQ(view.vtable()->own_type_name, facts.declared_name);
  EXPECT_EQ(view.type_name(), transparent ? facts.inner_name : facts.declared_name);
  EXPECT_EQ(view.doc(), "");
  EXPECT_EQ(view.assembly_name(), "torvu-core");
  EXPECT_TRUE(view.query_derived_types().empty());
  const auto none = [](int& calls) {
    return [&calls](const auto& v) {
      ++calls;
      EXPECT_FALSE(v.has_value());
    };
  };
  expect_called_once("as_handle", [&](int& c) { view.as_handle(none(c)); });
  expect_called_once("as_handle_mut", [&](int& c) { view.as_handle_mut(none(c)); });
  expect_called_once("as_any", [&](int& calls) {
    view.as_any([&](AnyRef any) {
      ++calls;
      EXPECT_EQ(any.type_id(), presented);
    });
  });
  expect_called_once("as_reflect_mut", [&](int& calls) {
    view.as_reflect_mut([&](ReflectMut inner) {
      ++calls;
      EXPECT_EQ(inner.type_id(), presented);
    });
  });
  std::optional<ReflectBox> copy = view.try_clone_box();
  EXPECT_EQ(copy.has_value(), facts.inner_copyable);
  if (copy) {
    EXPECT_EQ(copy->type_id(), presented);
    EXPECT_EQ(copy->get().debug(), view.debug());
  }
  // A bare inner value is the transparent holder's own `set`; the copy cell takes whole cells.
  ReflectBox stranger = foreign_value(facts.inner_id);
  const void* stranger_at = stranger->data();
  SetResult refused = view.set(std::move(stranger));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error()->data(), stranger_at);
  if (!transparent) {
    EXPECT_TRUE(listed_names(view).empty());
    EXPECT_EQ(found_address(view, "self"), nullptr);
    expect_missing_field(view, "self", foreign_value(facts.inner_id));
    expect_called_once("as_array", [&](int& c) { view.as_array(none(c)); });
    expect_called_once("as_list", [&](int& c) { view.as_list(none(c)); });
    expect_called_once("as_hash_map", [&](int& c) { view.as_hash_map(none(c)); });
    expect_called_once("as_inheritable_variable", [&](int& c) { view.as_inheritable_variable(none(c)); });
  }
}

// The typed side only gathers the facts; the checks run over the erased view.
template <class T, class Inner>
void check_holder(HolderKind kind, T& holder) {
  check_holder(kind,
               HolderFacts{TypeId::of<T>(), type_name_v<T>, TypeId::of<Inner>(), type_name_v<Inner>,
                           ReflectCopyable<Inner>::value},
               ReflectMut::of(holder));
}

}  // namespace torvu::reflect_conformance
