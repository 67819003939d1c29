#pragma once

// How a type becomes reflected: one `Reflector<T>` specialisation per type (or per family of
// types), from which `reflect_vtable<T>` is built. A reflector states what differs from the
// defaults and nothing else:
//
//   template <>
//   struct Reflector<f32> : LeafReflector {
//     static constexpr std::string_view type_name_text = "f32";
//     static void fmt(const f32& value, std::string& out, bool alternate);
//   };
//
// Optional members, each looked up by name:
//   type_name_text (required), doc_text, assembly_name_text, by_name, copyable, derived_types;
//   what the variable walks may skip: `holds_no_variables` or `HeldTypes` (below), and the
//   listing a walk that only marks variables enters, `variable_fields_mut` (reflect.hpp; a
//   record's keeps while `variable_fields_of` names the reflector's `fields_mut`, record.hpp);
//   typed slot functions (`fmt`, `try_clone_box`, `type_name`, `fields_ref`, `set`, `field`,
//   `as_array_mut`, …) taking `const T&` or `T&` in place of the `void*` of the table;
//   nested shapes `ArrayShape`, `ListShape`, `HashMapShape`, `VariableShape`, `HandleShape` whose typed
//   functions make the sub-interface table and make the accessors answer with the value itself.
// Records and variants are declared with their field table instead (record.hpp).
#include <concepts>
#include <optional>
#include <type_traits>
#include <vector>

#include "torvu-core/reflect/reflect.hpp"
#include "torvu-core/reflect/static_text.hpp"

namespace torvu {

// How `field`, `field_mut` and `set_field` answer when a reflector does not supply them.
enum class ByName : u8 {
  Fields,    // look the name up in the field listing (first match wins)
  SelfOnly,  // "self" is the value itself, every other name is absent
};

struct ReflectorDefaults {
  static constexpr std::string_view doc_text = "";
  static constexpr std::string_view assembly_name_text = "torvu-core";
  static constexpr ByName by_name = ByName::Fields;
};

// What `fields_mut_of_table` and `variable_fields_of` point at. A reflector spells the type out
// (never `auto`): a deduced one would make the whole field listing, and the tables of every field
// type, wherever the reflector is only named (for its type name, say).
template <class T>
using FieldsMutFn = void (*)(T&, FieldsMutCallback);

// Scalars, texts, paths and the other values that answer "self".
struct LeafReflector : ReflectorDefaults {
  static constexpr ByName by_name = ByName::SelfOnly;
};

// Values without fields that answer every name with none (identifiers and the like).
struct OpaqueReflector : ReflectorDefaults {};

// Declared here, defined in record.hpp: the reflector of types that declare a field table.
template <class T>
struct RecordReflector;

// A type without a reflector of its own: its declared field table, as it declares it.
template <class T>
struct Reflector : RecordReflector<T> {
  using PlainRecordOf = T;
};

// Record types whose tables come from the shared record body (shared_record.hpp) whenever their
// reflector is the plain record one: the header of a kind of type that many types share
// (widgets, say) marks the kind, and includes shared_record.hpp.
template <class T>
struct RecordTableShared : std::false_type {};

// Whether copies of T can be made; containers answer for their elements, since the standard
// traits say yes for a std::vector of move-only values.
template <class T>
struct ReflectCopyable : std::bool_constant<std::is_copy_constructible_v<T>> {};
template <class T, class A>
struct ReflectCopyable<std::vector<T, A>> : ReflectCopyable<T> {};
template <class T>
struct ReflectCopyable<std::optional<T>> : ReflectCopyable<T> {};

// What a reflector's views (variable, array, map values, fields) reach, for the walks that look
// for inheritable variables: `ReflectHeld` for values kept elsewhere (list elements, map values,
// the value behind a lock that a forwarding type presents as itself), `ReflectHeldInPlace` for
// values inside the object (fields, an optional's value). A reflector declares
// `using HeldTypes = ...;`, or `static constexpr bool holds_no_variables = true;` when nothing it
// reaches can be a variable. Records and variants declare their field types themselves
// (record.hpp); a reflector built on a record that lists the same fields its own way keeps them
// by pointing `fields_mut_of_table` at its own `fields_mut`.
template <class... Types>
struct ReflectHeld {};
template <class... Types>
struct ReflectHeldInPlace {};

namespace reflect_detail {

// Named rather than asked inline: clang 16 crashes on a requires-expression over a lambda's
// parameters.
template <class T>
concept WritesDebugText = requires(const T& self, bool alternate) {
  { self.debug(alternate) } -> std::convertible_to<std::string>;
};
template <class R, class T>
concept FormatsItself = requires(const T& self, std::string& out, bool alternate) { R::fmt(self, out, alternate); };

enum class HeldAnswer : u8 { None, Unknown, Fold };

// Whether two function pointers name one function, asked of template arguments rather than by
// comparing the addresses: where null checks are kept (-fsanitize=null), GCC does not fold `&f == &g`
// of two distinct functions in a constant expression.
template <auto F>
struct FunctionIdentity {};
template <auto A, auto B>
inline constexpr bool same_function = std::is_same_v<FunctionIdentity<A>, FunctionIdentity<B>>;

// A type's own answer; anything the walks could enter that is not declared is Unknown.
template <class T>
constexpr HeldAnswer held_answer() {
  using R = Reflector<T>;
  constexpr bool variable_view =
      requires { typename R::VariableShape; } ||
      requires(FunctionRef<void(std::optional<ReflectInheritableVariableMut>)> f) {
        R::as_inheritable_variable_mut(std::declval<T&>(), f);
      };
  constexpr bool array_or_map_view =
      requires { typename R::ArrayShape; } || requires { typename R::HashMapShape; } ||
      requires(FunctionRef<void(std::optional<ReflectArrayMut>)> f) { R::as_array_mut(std::declval<T&>(), f); } ||
      requires(FunctionRef<void(std::optional<ReflectHashMapMut>)> f) {
        R::as_hash_map_mut(std::declval<T&>(), f);
      };
  constexpr bool fields_view = requires(FieldsMutCallback f) { R::fields_mut(std::declval<T&>(), f); };
  if constexpr (requires { R::not_reflected; }) {
    return HeldAnswer::Unknown;
  } else if constexpr (requires { R::holds_no_variables; }) {
    return R::holds_no_variables ? HeldAnswer::None : HeldAnswer::Unknown;
  } else if constexpr (requires { R::fields_mut_of_table; }) {
    // A record's field types hold only while its reflector lists those fields and adds no view.
    if constexpr (variable_view || array_or_map_view) {
      return HeldAnswer::Unknown;
    } else {
      return same_function<R::fields_mut_of_table, FieldsMutFn<T>{&R::fields_mut}> ? HeldAnswer::Fold
                                                                                  : HeldAnswer::Unknown;
    }
  } else if constexpr (requires { typename R::HeldTypes; }) {
    // Every view's values, the variable a forwarding view presents included.
    return HeldAnswer::Fold;
  } else if constexpr (variable_view || array_or_map_view || fields_view) {
    return HeldAnswer::Unknown;
  } else {
    return HeldAnswer::None;
  }
}

// Values kept elsewhere are followed this many levels down; a type that holds a list of itself
// ends there, as "may hold".
inline constexpr int kHeldDepth = 4;

// The questions folded over what a type holds. Both are true of the types that hold nothing and
// folded through the declared held types; whether values of a type hold the same types is also
// false for a variant (whose active case decides its fields), so a walk that pairs a prefab's
// value with an instance's looks inside and reports different cases.
enum class HeldQuestion : u8 { NoVariables, SameTypes };

template <HeldQuestion Q, class T>
constexpr bool stops_fold() {
  return Q == HeldQuestion::SameTypes && requires { Reflector<T>::value_decides_fields; };
}

template <HeldQuestion Q, class T, int Depth>
constexpr bool held_fold();

template <HeldQuestion Q, int Depth, class... Types>
constexpr bool all_held(ReflectHeld<Types...>) {
  if constexpr (Depth == 0) {
    return false;
  } else {
    return (held_fold<Q, Types, Depth - 1>() && ...);
  }
}
template <HeldQuestion Q, int Depth, class... Types>
constexpr bool all_held(ReflectHeldInPlace<Types...>) {
  return (held_fold<Q, Types, Depth>() && ...);
}

template <HeldQuestion Q, class T, int Depth>
constexpr bool held_fold() {
  constexpr HeldAnswer answer = held_answer<T>();
  if constexpr (stops_fold<Q, T>()) {
    return false;
  } else if constexpr (answer == HeldAnswer::Fold) {
    return all_held<Q, Depth>(typename Reflector<T>::HeldTypes{});
  } else {
    return answer == HeldAnswer::None;
  }
}

template <class T>
constexpr bool holds_no_variables() {
  return held_fold<HeldQuestion::NoVariables, T, kHeldDepth>();
}

// The table's answers: shared for the types that hold nothing, folded for the others.
bool holds_none();
template <HeldQuestion Q, class T>
bool folded_answer() {
  constexpr bool answer = held_fold<Q, T, kHeldDepth>();
  return answer;
}

}  // namespace reflect_detail

namespace reflect_detail {

// By-name defaults, shared by every type (reflect.cpp).
void field_from_listing(const ReflectVTable* vt, const void* self, std::string_view name,
                        FunctionRef<void(std::optional<ReflectRef>)> f);
void field_mut_from_listing(const ReflectVTable* vt, void* self, std::string_view name,
                            FunctionRef<void(std::optional<ReflectMut>)> f);
void set_field_from_listing(const ReflectVTable* vt, void* self, std::string_view name, ReflectBox value,
                            FunctionRef<void(SetFieldResult)> f);
void field_self(const ReflectVTable* vt, const void* self, std::string_view name,
                FunctionRef<void(std::optional<ReflectRef>)> f);
void field_mut_self(const ReflectVTable* vt, void* self, std::string_view name,
                    FunctionRef<void(std::optional<ReflectMut>)> f);
void set_field_self(const ReflectVTable* vt, void* self, std::string_view name, ReflectBox value,
                    FunctionRef<void(SetFieldResult)> f);

template <class T>
const T& as(const void* p) {
  return *static_cast<const T*>(p);
}
template <class T>
T& as(void* p) {
  return *static_cast<T*>(p);
}

template <class T>
void destroy(void* owned) {
  delete static_cast<T*>(owned);
}

template <class R>
constexpr bool copyable() {
  if constexpr (requires { R::copyable; }) {
    return R::copyable;
  } else {
    return true;
  }
}

template <class T>
struct VTableBuilder;

// Whether a reflector's walk listing stands: one built for another `fields_mut` (a record's,
// inherited by a reflector that lists its fields its own way) does not.
template <class R, class T>
constexpr bool walks_list_own_fields() {
  if constexpr (!requires(FieldsMutCallback f) { R::variable_fields_mut(std::declval<T&>(), f); }) {
    return false;
  } else if constexpr (requires { R::variable_fields_of; }) {
    return requires { requires same_function<R::variable_fields_of, FieldsMutFn<T>{&R::fields_mut}>; };
  } else {
    return true;
  }
}

inline constexpr std::string_view kCloseAngle = ">";

// The answers every type without a view or a field shares: one function for all types keeps
// each type's table cheap to build.
template <class Callback>
void answer_none(const void*, Callback f) {
  f(std::nullopt);
}
template <class Callback>
void answer_none_mut(void*, Callback f) {
  f(std::nullopt);
}
// The ten views of a type that is no array, list, variable, map or handle: each answers none.
constexpr void answer_no_views(ReflectVTable& t) {
  t.as_array = &answer_none<FunctionRef<void(std::optional<ReflectArrayRef>)>>;
  t.as_array_mut = &answer_none_mut<FunctionRef<void(std::optional<ReflectArrayMut>)>>;
  t.as_list = &answer_none<FunctionRef<void(std::optional<ReflectListRef>)>>;
  t.as_list_mut = &answer_none_mut<FunctionRef<void(std::optional<ReflectListMut>)>>;
  t.as_inheritable_variable = &answer_none<FunctionRef<void(std::optional<ReflectInheritableVariableRef>)>>;
  t.as_inheritable_variable_mut = &answer_none_mut<FunctionRef<void(std::optional<ReflectInheritableVariableMut>)>>;
  t.as_hash_map = &answer_none<FunctionRef<void(std::optional<ReflectHashMapRef>)>>;
  t.as_hash_map_mut = &answer_none_mut<FunctionRef<void(std::optional<ReflectHashMapMut>)>>;
  t.as_handle = &answer_none<FunctionRef<void(std::optional<ReflectHandleRef>)>>;
  t.as_handle_mut = &answer_none_mut<FunctionRef<void(std::optional<ReflectHandleMut>)>>;
}
void list_nothing(const void* self, FieldsRefCallback f);
void list_nothing_mut(void* self, FieldsMutCallback f);
std::span<const TypeId> no_derived_types(const void* self);
std::optional<ReflectBox> no_clone(const void* self);
SetResult refuse_set(void* self, ReflectBox value);

}  // namespace reflect_detail

// Where T's operation table lives. By default each unit that names it builds it, a constant the
// optimiser sees through. A type named by many units gives it one home instead: after its reflector,
// TORVU_REFLECT_TABLE_ELSEWHERE(T) (which every unit naming the table must see), and in one source
// TORVU_REFLECT_TABLE_HOME(T) (table_home.hpp). The other units then refer to that one object and
// instantiate none of its functions.
template <class T>
struct ReflectTableElsewhere : std::false_type {};

namespace reflect_detail {

// A family of types whose tables differ only in a few entries (variables, handles) has its
// reflector name `SharedTable`, whose `make()` fills the table from one body defined once in a
// source, plus the entries that need the type: each member of the family then costs a small
// constant. A table with a home is built by the typed builder still: it is made once, and the
// optimiser sees through its calls.
template <class T>
struct SharedRecordTable;

// A marked record type whose reflector adds nothing to its field table.
template <class T>
concept SharedPlainRecord = RecordTableShared<T>::value && requires {
  typename Reflector<T>::PlainRecordOf;
  typename Reflector<T>::FieldTypes;
} && std::is_same_v<typename Reflector<T>::PlainRecordOf, T>;

template <class T>
constexpr ReflectVTable built_table() {
  if constexpr (requires { typename Reflector<T>::SharedTable; }) {
    return Reflector<T>::SharedTable::make();
  } else if constexpr (SharedPlainRecord<T>) {
    return SharedRecordTable<T>::make();
  } else {
    return VTableBuilder<T>::make();
  }
}

// A table function made from a shared body that takes what tells the family's members apart
// (`Context`) first: `&WithContext<layout, &shared_fmt>::call`.
template <const auto& Context, auto F>
struct WithContext;
template <const auto& Context, class R, class C, class... A, R (*F)(const C&, A...)>
struct WithContext<Context, F> {
  static R call(A... args) { return F(Context, static_cast<A&&>(args)...); }
};

}  // namespace reflect_detail

template <class T>
struct ReflectTable {
  static constexpr ReflectVTable value = reflect_detail::built_table<T>();
};
namespace reflect_detail {
// The one table of a type homed in one source (table_home.hpp defines it). A base of its own, not
// a member of the constrained specialisation: clang 16 matches no out-of-line definition of that.
template <class T>
struct HomedTable {
  static const ReflectVTable value;
};
}  // namespace reflect_detail
template <class T>
requires ReflectTableElsewhere<T>::value
struct ReflectTable<T> : reflect_detail::HomedTable<T> {};

#define TORVU_REFLECT_TABLE_ELSEWHERE(...) \
  template <>                              \
  struct ReflectTableElsewhere<__VA_ARGS__> : std::true_type {};

// The operation table of T.
template <class T>
inline constexpr const ReflectVTable& reflect_vtable = ReflectTable<T>::value;

// The reflected type name of T, a static text.
template <class T>
inline constexpr std::string_view type_name_v = Reflector<T>::type_name_text;

// "Path<A, B>" from the arguments' type names; `std::integral_constant` arguments are written as
// their number: generic_type_name_v<"torvu_ui::vec::VecEditor", isize, std::integral_constant<usize, 2>>.
namespace reflect_detail {
template <class T>
struct TypeNamePart {
  static constexpr std::string_view text = type_name_v<T>;
};
template <class I, I N>
struct TypeNamePart<std::integral_constant<I, N>> {
  static constexpr std::string_view text = number_text_v<static_cast<u64>(N)>;
};
template <FixedString Path, class... Args>
struct GenericTypeName {
  static constexpr usize size =
      Path.size + 2 + (TypeNamePart<Args>::text.size() + ... + 0) + 2 * (sizeof...(Args) - 1);
  static constexpr std::array<char, size + 1> storage = [] {
    std::array<char, size + 1> out{};
    usize at = 0;
    for (usize i = 0; i < Path.size; ++i) out[at++] = Path.data[i];
    out[at++] = '<';
    bool first = true;
    (
        (void)[&] {
          if (!first) {
            out[at++] = ',';
            out[at++] = ' ';
          }
          first = false;
          for (const char c : TypeNamePart<Args>::text) out[at++] = c;
        }(),
        ...);
    out[at++] = '>';
    return out;
  }();
};
}  // namespace reflect_detail

template <FixedString Path, class... Args>
requires(sizeof...(Args) > 0) inline constexpr std::string_view generic_type_name_v{
    reflect_detail::GenericTypeName<Path, Args...>::storage.data(),
    reflect_detail::GenericTypeName<Path, Args...>::size};

template <class T>
ReflectRef ReflectRef::of(const T& value) {
  return ReflectRef(&value, &reflect_vtable<T>);
}
template <class T>
requires(!std::is_const_v<T>) ReflectMut ReflectMut::of(T& value) {
  return ReflectMut(&value, &reflect_vtable<T>);
}
template <class T, class... Args>
ReflectBox ReflectBox::make(Args&&... args) {
  return ReflectBox(new T(std::forward<Args>(args)...), &reflect_vtable<T>);
}
template <class T>
ReflectBox::ReflectBox(std::unique_ptr<T> value) : ReflectBox(value.release(), &reflect_vtable<T>) {}

// A boxed copy of `value`.
template <class T>
ReflectBox make_reflect_box(T value) {
  return ReflectBox::make<T>(std::move(value));
}

namespace reflect_detail {

template <class T>
struct VTableBuilder {
  using R = Reflector<T>;
  static constexpr const ReflectVTable* vt() { return &reflect_vtable<T>; }

  // -- sub-interface tables made from the reflector's nested shapes

  static constexpr ReflectArrayVTable array_vtable() {
    using A = typename R::ArrayShape;
    return ReflectArrayVTable{
        .reflect_index = [](const void* s, usize i) { return A::reflect_index(as<T>(s), i); },
        .reflect_index_mut = [](void* s, usize i) { return A::reflect_index_mut(as<T>(s), i); },
        .reflect_len = [](const void* s) { return A::reflect_len(as<T>(s)); },
    };
  }
  static constexpr ReflectListVTable list_vtable() {
    using L = typename R::ListShape;
    return ReflectListVTable{
        .reflect_push = [](void* s, ReflectBox v) { return L::reflect_push(as<T>(s), std::move(v)); },
        .reflect_pop = [](void* s) { return L::reflect_pop(as<T>(s)); },
        .reflect_remove = [](void* s, usize i) { return L::reflect_remove(as<T>(s), i); },
        .reflect_insert = [](void* s, usize i,
                             ReflectBox v) { return L::reflect_insert(as<T>(s), i, std::move(v)); },
    };
  }
  static constexpr ReflectHashMapVTable map_vtable() {
    using M = typename R::HashMapShape;
    return ReflectHashMapVTable{
        .reflect_insert =
            [](void* s, ReflectBox k, ReflectBox v) {
              return M::reflect_insert(as<T>(s), std::move(k), std::move(v));
            },
        .reflect_len = [](const void* s) { return M::reflect_len(as<T>(s)); },
        .reflect_get = [](const void* s, ReflectRef k,
                          FunctionRef<void(std::optional<ReflectRef>)> f) { M::reflect_get(as<T>(s), k, f); },
        .reflect_get_mut =
            [](void* s, ReflectRef k, FunctionRef<void(std::optional<ReflectMut>)> f) {
              M::reflect_get_mut(as<T>(s), k, f);
            },
        .reflect_get_nth_value_ref =
            [](const void* s, usize i, MapCursor& c) { return M::reflect_get_nth_value_ref(as<T>(s), i, c); },
        .reflect_get_nth_value_mut =
            [](void* s, usize i, MapCursor& c) { return M::reflect_get_nth_value_mut(as<T>(s), i, c); },
        .reflect_get_at = [](const void* s, usize i,
                             MapCursor& c) { return M::reflect_get_at(as<T>(s), i, c); },
        .reflect_get_at_mut = [](void* s, usize i,
                                 MapCursor& c) { return M::reflect_get_at_mut(as<T>(s), i, c); },
        .reflect_remove =
            [](void* s, ReflectRef k, FunctionRef<void(std::optional<ReflectBox>)> f) {
              M::reflect_remove(as<T>(s), k, f);
            },
    };
  }
  static constexpr ReflectInheritableVariableVTable variable_vtable() {
    using V = typename R::VariableShape;
    return ReflectInheritableVariableVTable{
        .try_inherit =
            [](void* s, ReflectInheritableVariableRef parent, std::span<const TypeId> ignored) {
              return V::try_inherit(as<T>(s), parent, ignored);
            },
        .reset_modified_flag = [](void* s) { V::reset_modified_flag(as<T>(s)); },
        .flags = [](const void* s) { return V::flags(as<T>(s)); },
        .set_flags = [](void* s, VariableFlags flags) { V::set_flags(as<T>(s), flags); },
        .is_modified = [](const void* s) { return V::is_modified(as<T>(s)); },
        .value_equals = [](const void* s,
                           ReflectInheritableVariableRef other) { return V::value_equals(as<T>(s), other); },
        .clone_value_box = [](const void* s) { return V::clone_value_box(as<T>(s)); },
        .mark_modified = [](void* s) { V::mark_modified(as<T>(s)); },
        .inner_value_mut = [](void* s) { return V::inner_value_mut(as<T>(s)); },
        .inner_value_ref = [](const void* s) { return V::inner_value_ref(as<T>(s)); },
        .value_no_variables_inside = value_answer<V>(),
    };
  }
  // A variable's shape names the type of the value it wraps (`Value`) for its answer.
  template <class V>
  static constexpr bool (*value_answer())() {
    if constexpr (requires { typename V::Value; }) {
      return &folded_answer<HeldQuestion::NoVariables, typename V::Value>;
    } else {
      return nullptr;
    }
  }
  static constexpr ReflectHandleVTable handle_vtable() {
    using H = typename R::HandleShape;
    return ReflectHandleVTable{
        .reflect_inner_type_id = [](const void* s) { return H::reflect_inner_type_id(as<T>(s)); },
        .reflect_inner_type_name = [](const void* s) { return H::reflect_inner_type_name(as<T>(s)); },
        .reflect_is_some = [](const void* s) { return H::reflect_is_some(as<T>(s)); },
        .reflect_set_index = [](void* s, u32 i) { H::reflect_set_index(as<T>(s), i); },
        .reflect_index = [](const void* s) { return H::reflect_index(as<T>(s)); },
        .reflect_set_generation = [](void* s, u32 g) { H::reflect_set_generation(as<T>(s), g); },
        .reflect_generation = [](const void* s) { return H::reflect_generation(as<T>(s)); },
        .reflect_as_erased = [](const void* s) { return H::reflect_as_erased(as<T>(s)); },
    };
  }

  static constexpr ReflectVTable make();
};

// Static storage for the sub-interface tables; only instantiated for the shapes a type has.
template <class T>
struct ListTable {
  static constexpr ReflectListVTable value = VTableBuilder<T>::list_vtable();
};
template <class T>
struct ArrayTable {
  static constexpr ReflectArrayVTable value = VTableBuilder<T>::array_vtable();
};
template <class T>
struct MapTable {
  static constexpr ReflectHashMapVTable value = VTableBuilder<T>::map_vtable();
};
template <class T>
struct VariableTable {
  static constexpr ReflectInheritableVariableVTable value = VTableBuilder<T>::variable_vtable();
};
template <class T>
struct HandleTable {
  static constexpr ReflectHandleVTable value = VTableBuilder<T>::handle_vtable();
};

// What every table says first: the type, the texts its reflector R gives and how to destroy one.
template <class T, class R>
constexpr ReflectVTable identified_table() {
  ReflectVTable t;
  t.type_id = TypeId::of<T>();
  t.own_type_name = R::type_name_text;
  t.doc_text = R::doc_text;
  t.assembly_name_text = R::assembly_name_text;
  t.destroy = &destroy<T>;
  return t;
}

// The held-types answers, worked out at compile time where the type allows.
template <class T>
constexpr void answer_held(ReflectVTable& t) {
  if constexpr (held_answer<T>() == HeldAnswer::None) {
    t.no_variables_inside = &holds_none;
    t.same_types_inside = &holds_none;
  } else if constexpr (held_answer<T>() == HeldAnswer::Fold) {
    t.no_variables_inside = &folded_answer<HeldQuestion::NoVariables, T>;
    t.same_types_inside = &folded_answer<HeldQuestion::SameTypes, T>;
  }
}

template <class T>
constexpr ReflectVTable VTableBuilder<T>::make() {
  static_assert(
      !requires { R::not_reflected; },
      "this type is not reflected: declare its field table (TORVU_REFLECT) or include the header of "
      "its reflector");
  ReflectVTable t = identified_table<T, R>();
  answer_held<T>(t);

  t.fmt = [](const void* s, std::string& out, bool alternate) {
    if constexpr (FormatsItself<R, T>) {
      R::fmt(as<T>(s), out, alternate);
    } else if constexpr (WritesDebugText<T>) {
      out += as<T>(s).debug(alternate);
    } else {
      out += R::type_name_text;
    }
  };

  if constexpr (requires { R::try_clone_box(std::declval<const T&>()); }) {
    t.try_clone_box = [](const void* s) { return R::try_clone_box(as<T>(s)); };
  } else if constexpr (copyable<R>() && ReflectCopyable<T>::value) {
    t.try_clone_box = [](const void* s) -> std::optional<ReflectBox> {
      return ReflectBox::make<T>(as<T>(s));
    };
  } else {
    t.try_clone_box = &no_clone;
  }

  if constexpr (requires { R::query_derived_types(std::declval<const T&>()); }) {
    t.query_derived_types = [](const void* s) -> std::span<const TypeId> {
      return R::query_derived_types(as<T>(s));
    };
  } else if constexpr (requires { R::derived_types; }) {
    t.query_derived_types = [](const void*) -> std::span<const TypeId> { return R::derived_types; };
  } else {
    t.query_derived_types = &no_derived_types;
  }

  // Null text and self-view slots mean the value itself (see ReflectVTable).
  if constexpr (requires { R::type_name(std::declval<const T&>()); }) {
    t.type_name = [](const void* s) -> std::string_view { return R::type_name(as<T>(s)); };
  }
  if constexpr (requires { R::doc(std::declval<const T&>()); }) {
    t.doc = [](const void* s) -> std::string_view { return R::doc(as<T>(s)); };
  }
  if constexpr (requires { R::assembly_name(std::declval<const T&>()); }) {
    t.assembly_name = [](const void* s) -> std::string_view { return R::assembly_name(as<T>(s)); };
  }

  if constexpr (requires(FieldsRefCallback f) { R::fields_ref(std::declval<const T&>(), f); }) {
    t.fields_ref = [](const void* s, FieldsRefCallback f) { R::fields_ref(as<T>(s), f); };
  } else {
    t.fields_ref = &list_nothing;
  }
  if constexpr (requires(FieldsMutCallback f) { R::fields_mut(std::declval<T&>(), f); }) {
    t.fields_mut = [](void* s, FieldsMutCallback f) { R::fields_mut(as<T>(s), f); };
  } else {
    t.fields_mut = &list_nothing_mut;
  }

  if constexpr (walks_list_own_fields<R, T>()) {
    t.variable_fields_mut = [](void* s, FieldsMutCallback f) { R::variable_fields_mut(as<T>(s), f); };
  }

  if constexpr (requires { R::into_any(std::declval<std::unique_ptr<T>>()); }) {
    t.into_any = [](void* owned) { return R::into_any(std::unique_ptr<T>(static_cast<T*>(owned))); };
  } else {
    t.into_any = [](void* owned) { return AnyBox(owned, TypeId::of<T>(), &destroy<T>); };
  }

  if constexpr (requires(FunctionRef<void(AnyRef)> f) { R::as_any(std::declval<const T&>(), f); }) {
    t.as_any = [](const void* s, FunctionRef<void(AnyRef)> f) { R::as_any(as<T>(s), f); };
  }
  if constexpr (requires(FunctionRef<void(AnyMut)> f) { R::as_any_mut(std::declval<T&>(), f); }) {
    t.as_any_mut = [](void* s, FunctionRef<void(AnyMut)> f) { R::as_any_mut(as<T>(s), f); };
  }
  if constexpr (requires(FunctionRef<void(ReflectRef)> f) { R::as_reflect(std::declval<const T&>(), f); }) {
    t.as_reflect = [](const void* s, FunctionRef<void(ReflectRef)> f) { R::as_reflect(as<T>(s), f); };
  }
  if constexpr (requires(FunctionRef<void(ReflectMut)> f) { R::as_reflect_mut(std::declval<T&>(), f); }) {
    t.as_reflect_mut = [](void* s, FunctionRef<void(ReflectMut)> f) { R::as_reflect_mut(as<T>(s), f); };
  }

  if constexpr (requires { R::set(std::declval<T&>(), std::declval<ReflectBox>()); }) {
    t.set = [](void* s, ReflectBox v) { return R::set(as<T>(s), std::move(v)); };
  } else if constexpr (std::is_swappable_v<T>) {
    // The previous value goes back in the box that brought the new one: no allocation.
    t.set = [](void* s, ReflectBox v) -> SetResult {
      if (v.type_id() != TypeId::of<T>()) return std::unexpected(std::move(v));
      using std::swap;
      swap(as<T>(s), as<T>(v.get_mut().data()));
      return v;
    };
  } else {
    t.set = [](void*, ReflectBox v) -> SetResult { return std::unexpected(std::move(v)); };
  }

  using SetFieldCallback = FunctionRef<void(SetFieldResult)>;
  using FieldCallback = FunctionRef<void(std::optional<ReflectRef>)>;
  using FieldMutCallback = FunctionRef<void(std::optional<ReflectMut>)>;
  if constexpr (requires(SetFieldCallback f) {
                  R::set_field(std::declval<T&>(), "", std::declval<ReflectBox>(), f);
                }) {
    t.set_field = [](void* s, std::string_view n, ReflectBox v, SetFieldCallback f) {
      R::set_field(as<T>(s), n, std::move(v), f);
    };
  } else if constexpr (R::by_name == ByName::SelfOnly) {
    t.set_field = [](void* s, std::string_view n, ReflectBox v, SetFieldCallback f) {
      set_field_self(vt(), s, n, std::move(v), f);
    };
  } else {
    t.set_field = [](void* s, std::string_view n, ReflectBox v, SetFieldCallback f) {
      set_field_from_listing(vt(), s, n, std::move(v), f);
    };
  }
  if constexpr (requires(FieldCallback f) { R::field(std::declval<const T&>(), "", f); }) {
    t.field = [](const void* s, std::string_view n, FieldCallback f) { R::field(as<T>(s), n, f); };
  } else if constexpr (R::by_name == ByName::SelfOnly) {
    t.field = [](const void* s, std::string_view n, FieldCallback f) { field_self(vt(), s, n, f); };
  } else {
    t.field = [](const void* s, std::string_view n, FieldCallback f) { field_from_listing(vt(), s, n, f); };
  }
  if constexpr (requires(FieldMutCallback f) { R::field_mut(std::declval<T&>(), "", f); }) {
    t.field_mut = [](void* s, std::string_view n, FieldMutCallback f) { R::field_mut(as<T>(s), n, f); };
  } else if constexpr (R::by_name == ByName::SelfOnly) {
    t.field_mut = [](void* s, std::string_view n, FieldMutCallback f) { field_mut_self(vt(), s, n, f); };
  } else {
    t.field_mut = [](void* s, std::string_view n, FieldMutCallback f) {
      field_mut_from_listing(vt(), s, n, f);
    };
  }

  // Accessors: a reflector function wins (wrappers forward), then a nested shape answers with
  // the value itself, else none.
  using ArrayCb = FunctionRef<void(std::optional<ReflectArrayRef>)>;
  using ArrayMutCb = FunctionRef<void(std::optional<ReflectArrayMut>)>;
  if constexpr (requires(ArrayCb f) { R::as_array(std::declval<const T&>(), f); }) {
    t.as_array = [](const void* s, ArrayCb f) { R::as_array(as<T>(s), f); };
  } else if constexpr (requires { typename R::ArrayShape; }) {
    t.as_array = [](const void* s, ArrayCb f) {
      f(ReflectArrayRef(ReflectRef(s, vt()), &ArrayTable<T>::value));
    };
  } else {
    t.as_array = &answer_none<ArrayCb>;
  }
  if constexpr (requires(ArrayMutCb f) { R::as_array_mut(std::declval<T&>(), f); }) {
    t.as_array_mut = [](void* s, ArrayMutCb f) { R::as_array_mut(as<T>(s), f); };
  } else if constexpr (requires { typename R::ArrayShape; }) {
    t.as_array_mut = [](void* s, ArrayMutCb f) {
      f(ReflectArrayMut(ReflectMut(s, vt()), &ArrayTable<T>::value));
    };
  } else {
    t.as_array_mut = &answer_none_mut<ArrayMutCb>;
  }

  using ListCb = FunctionRef<void(std::optional<ReflectListRef>)>;
  using ListMutCb = FunctionRef<void(std::optional<ReflectListMut>)>;
  if constexpr (requires(ListCb f) { R::as_list(std::declval<const T&>(), f); }) {
    t.as_list = [](const void* s, ListCb f) { R::as_list(as<T>(s), f); };
  } else if constexpr (requires { typename R::ListShape; }) {
    t.as_list = [](const void* s, ListCb f) {
      f(ReflectListRef(ReflectArrayRef(ReflectRef(s, vt()), &ArrayTable<T>::value), &ListTable<T>::value));
    };
  } else {
    t.as_list = &answer_none<ListCb>;
  }
  if constexpr (requires(ListMutCb f) { R::as_list_mut(std::declval<T&>(), f); }) {
    t.as_list_mut = [](void* s, ListMutCb f) { R::as_list_mut(as<T>(s), f); };
  } else if constexpr (requires { typename R::ListShape; }) {
    t.as_list_mut = [](void* s, ListMutCb f) {
      f(ReflectListMut(ReflectArrayMut(ReflectMut(s, vt()), &ArrayTable<T>::value), &ListTable<T>::value));
    };
  } else {
    t.as_list_mut = &answer_none_mut<ListMutCb>;
  }

  using VarCb = FunctionRef<void(std::optional<ReflectInheritableVariableRef>)>;
  using VarMutCb = FunctionRef<void(std::optional<ReflectInheritableVariableMut>)>;
  if constexpr (requires(VarCb f) { R::as_inheritable_variable(std::declval<const T&>(), f); }) {
    t.as_inheritable_variable = [](const void* s, VarCb f) { R::as_inheritable_variable(as<T>(s), f); };
  } else if constexpr (requires { typename R::VariableShape; }) {
    t.as_inheritable_variable = [](const void* s, VarCb f) {
      f(ReflectInheritableVariableRef(ReflectRef(s, vt()), &VariableTable<T>::value));
    };
  } else {
    t.as_inheritable_variable = &answer_none<VarCb>;
  }
  if constexpr (requires(VarMutCb f) { R::as_inheritable_variable_mut(std::declval<T&>(), f); }) {
    t.as_inheritable_variable_mut = [](void* s, VarMutCb f) { R::as_inheritable_variable_mut(as<T>(s), f); };
  } else if constexpr (requires { typename R::VariableShape; }) {
    t.as_inheritable_variable_mut = [](void* s, VarMutCb f) {
      f(ReflectInheritableVariableMut(ReflectMut(s, vt()), &VariableTable<T>::value));
    };
    t.variable_shape = &VariableTable<T>::value;
  } else {
    t.as_inheritable_variable_mut = &answer_none_mut<VarMutCb>;
  }

  using MapCb = FunctionRef<void(std::optional<ReflectHashMapRef>)>;
  using MapMutCb = FunctionRef<void(std::optional<ReflectHashMapMut>)>;
  if constexpr (requires(MapCb f) { R::as_hash_map(std::declval<const T&>(), f); }) {
    t.as_hash_map = [](const void* s, MapCb f) { R::as_hash_map(as<T>(s), f); };
  } else if constexpr (requires { typename R::HashMapShape; }) {
    t.as_hash_map = [](const void* s, MapCb f) {
      f(ReflectHashMapRef(ReflectRef(s, vt()), &MapTable<T>::value));
    };
  } else {
    t.as_hash_map = &answer_none<MapCb>;
  }
  if constexpr (requires(MapMutCb f) { R::as_hash_map_mut(std::declval<T&>(), f); }) {
    t.as_hash_map_mut = [](void* s, MapMutCb f) { R::as_hash_map_mut(as<T>(s), f); };
  } else if constexpr (requires { typename R::HashMapShape; }) {
    t.as_hash_map_mut = [](void* s, MapMutCb f) {
      f(ReflectHashMapMut(ReflectMut(s, vt()), &MapTable<T>::value));
    };
  } else {
    t.as_hash_map_mut = &answer_none_mut<MapMutCb>;
  }

  using HandleCb = FunctionRef<void(std::optional<ReflectHandleRef>)>;
  using HandleMutCb = FunctionRef<void(std::optional<ReflectHandleMut>)>;
  if constexpr (requires(HandleCb f) { R::as_handle(std::declval<const T&>(), f); }) {
    t.as_handle = [](const void* s, HandleCb f) { R::as_handle(as<T>(s), f); };
  } else if constexpr (requires { typename R::HandleShape; }) {
    t.as_handle = [](const void* s, HandleCb f) {
      f(ReflectHandleRef(ReflectRef(s, vt()), &HandleTable<T>::value));
    };
  } else {
    t.as_handle = &answer_none<HandleCb>;
  }
  if constexpr (requires(HandleMutCb f) { R::as_handle_mut(std::declval<T&>(), f); }) {
    t.as_handle_mut = [](void* s, HandleMutCb f) { R::as_handle_mut(as<T>(s), f); };
  } else if constexpr (requires { typename R::HandleShape; }) {
    t.as_handle_mut = [](void* s, HandleMutCb f) {
      f(ReflectHandleMut(ReflectMut(s, vt()), &HandleTable<T>::value));
    };
  } else {
    t.as_handle_mut = &answer_none_mut<HandleMutCb>;
  }
  return t;
}

}  // namespace reflect_detail
}  // namespace torvu
