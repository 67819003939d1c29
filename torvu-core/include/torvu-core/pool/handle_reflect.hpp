#pragma once

// Reflection of typed and erased handles, and of the inheritable variables that hold a typed one.
// Include this wherever a reflected type holds handles. Both kinds list two u32 fields over their
// own storage (index, then generation); a typed handle also offers the `ReflectHandle` view
// through which handle remapping recognises handles by their element type and rewrites them.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "torvu-core/pool/handle.hpp"
#include "torvu-core/reflect/reflector.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"

namespace torvu {

namespace handle_reflect_detail {

constexpr FieldDescriptor describe(std::string_view name, std::string_view display_name, std::string_view doc,
                                   bool read_only) {
  FieldDescriptor d;
  d.name = name;
  d.display_name = display_name;
  d.doc = doc;
  d.read_only = read_only;
  return d;
}

// Shared by the handles of every element type.
inline constexpr FieldDescriptor INDEX_METADATA = describe("Index", "Index", "", false);
inline constexpr FieldDescriptor GENERATION_METADATA = describe("Generation", "Generation", "", false);

inline constexpr FieldDescriptor ERASED_INDEX_METADATA =
    describe("index", "Index", " Index of object in pool.", true);
inline constexpr FieldDescriptor ERASED_GENERATION_METADATA =
    describe("generation", "Generation",
             " Generation number, if it is same as generation of pool record at index of handle then this is "
             "valid handle.",
             true);

inline void list_pair(const FieldDescriptor& index_metadata, const FieldDescriptor& generation_metadata,
                      const u32& index, const u32& generation, FieldsRefCallback f) {
  const std::array<FieldRef, 2> fields{
      FieldRef{&index_metadata, FieldValueRef(&index, &reflect_vtable<u32>)},
      FieldRef{&generation_metadata, FieldValueRef(&generation, &reflect_vtable<u32>)},
  };
  f(fields);
}

inline void list_pair_mut(const FieldDescriptor& index_metadata, const FieldDescriptor& generation_metadata,
                          u32& index, u32& generation, FieldsMutCallback f) {
  std::array<FieldMut, 2> fields{
      FieldMut{&index_metadata, FieldValueMut(&index, &reflect_vtable<u32>)},
      FieldMut{&generation_metadata, FieldValueMut(&generation, &reflect_vtable<u32>)},
  };
  f(fields);
}

}  // namespace handle_reflect_detail

// The node kinds a handle to T names when T's own reflection lists none. A library whose node
// types all live in one pool specialises it, so that a handle field typed by the concrete kind is
// still recognised, and remapped, as a handle of that pool.
template <class T>
struct HandleNodeKinds {
  static constexpr std::span<const TypeId> value{};
};

namespace handle_reflect_detail {

// T's own derived-type list (the holders that may stand for it), else its node kinds.
template <class T>
constexpr std::span<const TypeId> derived_types_of() {
  if constexpr (requires { Reflector<T>::derived_types; }) {
    if (!std::span<const TypeId>(Reflector<T>::derived_types).empty()) return Reflector<T>::derived_types;
  }
  return HandleNodeKinds<T>::value;
}

// What tells the members of a family of tables apart in the answers all of them share.
struct TableFamily {
  TypeId id;
  const ReflectVTable* table;
  void (*destroy)(void*);
};

// The by-name answers and the owned view of both families below: from the table's own listing.
namespace shared_table {
void set_field(const TableFamily& c, void* s, std::string_view name, ReflectBox value,
               FunctionRef<void(SetFieldResult)> f);
void field(const TableFamily& c, const void* s, std::string_view name,
           FunctionRef<void(std::optional<ReflectRef>)> f);
void field_mut(const TableFamily& c, void* s, std::string_view name,
               FunctionRef<void(std::optional<ReflectMut>)> f);
AnyBox into_any(const TableFamily& c, void* owned);
}  // namespace shared_table

// What the shared body of the typed handles' tables needs to tell the element types apart.
struct HandleFamily : TableFamily {
  const ReflectHandleVTable* shape;
};

// Where a list of handles keeps its elements; any handle is kHandleSize bytes.
struct HandleItems {
  const char* data;
  usize size;
};
inline constexpr usize kHandleSize = 2 * sizeof(u32);

// What the shared body of the handle lists' tables needs: the list's own tables, its element's,
// and the few typed steps that read or change the list.
struct HandleListFamily : TableFamily {
  const ReflectArrayVTable* array;
  const ReflectListVTable* list;
  TypeId element_id;
  const ReflectVTable* element;
  HandleItems (*items)(const void* list);
  void (*insert)(void* list, usize at, const void* element);
  void (*erase)(void* list, usize at);
  void (*swap)(void* list, void* other);
};

// Every typed handle is the index and then the generation, so the operations that do not name the
// element type are shared by all of them (handle_reflect.cpp).
namespace shared_handle {
inline constexpr usize kGenerationAt = sizeof(u32);
void fmt(const void* s, std::string& out, bool alternate);
void fields_ref(const void* s, FieldsRefCallback f);
void fields_mut(void* s, FieldsMutCallback f);
SetResult set(const HandleFamily& c, void* s, ReflectBox value);
void as_handle(const HandleFamily& c, const void* s, FunctionRef<void(std::optional<ReflectHandleRef>)> f);
void as_handle_mut(const HandleFamily& c, void* s, FunctionRef<void(std::optional<ReflectHandleMut>)> f);
// By name, over the two fields every handle lists alike.
void set_field(void* s, std::string_view name, ReflectBox value, FunctionRef<void(SetFieldResult)> f);
void field(const void* s, std::string_view name, FunctionRef<void(std::optional<ReflectRef>)> f);
void field_mut(void* s, std::string_view name, FunctionRef<void(std::optional<ReflectMut>)> f);
bool is_some(const void* s);
void set_index(void* s, u32 index);
u32 index(const void* s);
void set_generation(void* s, u32 generation);
u32 generation(const void* s);
ErasedHandle as_erased(const void* s);
}  // namespace shared_handle

// A list of handles reads and writes its elements through their own table; only indexing,
// growing, shrinking and swapping the list name the element type (handle_reflect.cpp).
namespace shared_handle_list {
void fmt(const HandleListFamily& c, const void* s, std::string& out, bool alternate);
SetResult set(const HandleListFamily& c, void* s, ReflectBox value);
void as_array(const HandleListFamily& c, const void* s, FunctionRef<void(std::optional<ReflectArrayRef>)> f);
void as_array_mut(const HandleListFamily& c, void* s, FunctionRef<void(std::optional<ReflectArrayMut>)> f);
void as_list(const HandleListFamily& c, const void* s, FunctionRef<void(std::optional<ReflectListRef>)> f);
void as_list_mut(const HandleListFamily& c, void* s, FunctionRef<void(std::optional<ReflectListMut>)> f);
ListInsertResult push(const HandleListFamily& c, void* s, ReflectBox value);
std::optional<ReflectBox> pop(const HandleListFamily& c, void* s);
std::optional<ReflectBox> remove(const HandleListFamily& c, void* s, usize i);
ListInsertResult insert(const HandleListFamily& c, void* s, usize i, ReflectBox value);
}  // namespace shared_handle_list

}  // namespace handle_reflect_detail

template <class T>
struct Reflector<Handle<T>> : ReflectorDefaults {
  static constexpr std::string_view type_name_text =
      generic_type_name_v<"torvu_core::pool::handle::Handle", T>;
  static constexpr bool holds_no_variables = true;

  static std::span<const TypeId> query_derived_types(const Handle<T>&) {
    return handle_reflect_detail::derived_types_of<T>();
  }
  static void fields_ref(const Handle<T>& h, FieldsRefCallback f) {
    handle_reflect_detail::list_pair(handle_reflect_detail::INDEX_METADATA,
                                     handle_reflect_detail::GENERATION_METADATA, h.index_, h.generation_, f);
  }
  static void fields_mut(Handle<T>& h, FieldsMutCallback f) {
    handle_reflect_detail::list_pair_mut(handle_reflect_detail::INDEX_METADATA,
                                         handle_reflect_detail::GENERATION_METADATA, h.index_, h.generation_,
                                         f);
  }

  struct HandleShape {
    static TypeId reflect_inner_type_id(const Handle<T>&) { return TypeId::of<T>(); }
    // Through the name part, as the handle's own name: a header may name a node type before it
    // defines the type's reflector.
    static std::string_view reflect_inner_type_name(const Handle<T>&) {
      return reflect_detail::TypeNamePart<T>::text;
    }
    static bool reflect_is_some(const Handle<T>& h) { return h.is_some(); }
    static void reflect_set_index(Handle<T>& h, u32 index) { h.set_index(index); }
    static u32 reflect_index(const Handle<T>& h) { return h.index(); }
    static void reflect_set_generation(Handle<T>& h, u32 generation) { h.set_generation(generation); }
    static u32 reflect_generation(const Handle<T>& h) { return h.generation(); }
    static ErasedHandle reflect_as_erased(const Handle<T>& h) { return h.to_erased(); }
  };

  // The table, unless it has a home: the shared body plus what names T.
  struct SharedTable {
    static_assert(offsetof(Handle<T>, index_) == 0 &&
                  offsetof(Handle<T>, generation_) == handle_reflect_detail::shared_handle::kGenerationAt);
    static TypeId inner_type_id(const void*) { return TypeId::of<T>(); }
    static std::string_view inner_type_name(const void*) { return reflect_detail::TypeNamePart<T>::text; }
    static std::span<const TypeId> derived_types(const void*) {
      return handle_reflect_detail::derived_types_of<T>();
    }
    static std::optional<ReflectBox> clone(const void* s) {
      return ReflectBox::make<Handle<T>>(*static_cast<const Handle<T>*>(s));
    }

    static constexpr ReflectHandleVTable shape{
        .reflect_inner_type_id = &inner_type_id,
        .reflect_inner_type_name = &inner_type_name,
        .reflect_is_some = &handle_reflect_detail::shared_handle::is_some,
        .reflect_set_index = &handle_reflect_detail::shared_handle::set_index,
        .reflect_index = &handle_reflect_detail::shared_handle::index,
        .reflect_set_generation = &handle_reflect_detail::shared_handle::set_generation,
        .reflect_generation = &handle_reflect_detail::shared_handle::generation,
        .reflect_as_erased = &handle_reflect_detail::shared_handle::as_erased,
    };

    static constexpr handle_reflect_detail::HandleFamily family{
        {TypeId::of<Handle<T>>(), &ReflectTable<Handle<T>>::value, &reflect_detail::destroy<Handle<T>>}, &shape};
    template <auto F>
    static constexpr auto bound = &reflect_detail::WithContext<family, F>::call;

    static constexpr ReflectVTable make() {
      namespace sh = handle_reflect_detail::shared_handle;
      namespace st = handle_reflect_detail::shared_table;
      ReflectVTable t = reflect_detail::identified_table<Handle<T>, Reflector>();
      t.no_variables_inside = &reflect_detail::holds_none;
      t.same_types_inside = &reflect_detail::holds_none;
      t.fmt = &sh::fmt;
      t.try_clone_box = &clone;
      t.query_derived_types = &derived_types;
      t.fields_ref = &sh::fields_ref;
      t.fields_mut = &sh::fields_mut;
      t.into_any = bound<&st::into_any>;
      t.set = bound<&sh::set>;
      t.set_field = &sh::set_field;
      t.field = &sh::field;
      t.field_mut = &sh::field_mut;
      reflect_detail::answer_no_views(t);
      t.as_handle = bound<&sh::as_handle>;
      t.as_handle_mut = bound<&sh::as_handle_mut>;
      return t;
    }
  };
};

namespace handle_reflect_detail {

// What a variable holding a handle needs of the element type; every other answer of its table is
// the same for all element types, as the handle's own are.
struct HandleVariableFamily {
  TypeId value_id;
  std::string_view value_name;
  const ReflectVTable* value;
  const ReflectVTable* variable;
  const ReflectInheritableVariableVTable* shape;
  std::optional<ReflectBox> (*clone)(const void* value);
};

// The table of a variable holding a handle, as the variables' shared body answers it for that
// value (handle_reflect.cpp). The flags follow the handle, whatever its element type.
namespace shared_handle_variable {
inline constexpr usize kFlagsAt = kHandleSize;
void fmt(const void* s, std::string& out, bool alternate);
std::string_view doc(const void* s);
void fields_ref(const void* s, FieldsRefCallback f);
void fields_mut(void* s, FieldsMutCallback f);
void set_field(void* s, std::string_view name, ReflectBox value, FunctionRef<void(SetFieldResult)> f);
void field(const void* s, std::string_view name, FunctionRef<void(std::optional<ReflectRef>)> f);
void field_mut(void* s, std::string_view name, FunctionRef<void(std::optional<ReflectMut>)> f);
void as_array(const void* s, FunctionRef<void(std::optional<ReflectArrayRef>)> f);
void as_array_mut(void* s, FunctionRef<void(std::optional<ReflectArrayMut>)> f);
void as_list(const void* s, FunctionRef<void(std::optional<ReflectListRef>)> f);
void as_list_mut(void* s, FunctionRef<void(std::optional<ReflectListMut>)> f);

SetResult set(const HandleVariableFamily& c, void* s, ReflectBox value);
AnyBox into_any(const HandleVariableFamily& c, void* owned);
void as_variable(const HandleVariableFamily& c, const void* s,
                 FunctionRef<void(std::optional<ReflectInheritableVariableRef>)> f);
void as_variable_mut(const HandleVariableFamily& c, void* s,
                     FunctionRef<void(std::optional<ReflectInheritableVariableMut>)> f);
InheritResult try_inherit(const HandleVariableFamily& c, void* s, ReflectInheritableVariableRef parent);
bool value_equals(const HandleVariableFamily& c, const void* s, ReflectInheritableVariableRef other);
}  // namespace shared_handle_variable

}  // namespace handle_reflect_detail

namespace variable_detail {

// The table of InheritableVariable<Handle<T>>: the shared body of handle variables plus the
// identity of T. What needs T are one-line answers reading it from `family`.
template <class T>
struct SharedVariableTable<Handle<T>> {
  using Value = Handle<T>;
  using Variable = InheritableVariable<Value>;
  using R = Reflector<Variable>;
  using ValueTable = typename Reflector<Value>::SharedTable;
  using Flags = FlagsAt<handle_reflect_detail::shared_handle_variable::kFlagsAt>;
  static_assert(Variable::flags_offset() == handle_reflect_detail::shared_handle_variable::kFlagsAt);

  static const handle_reflect_detail::HandleVariableFamily family;
  static const ReflectInheritableVariableVTable shape;

  static std::string_view type_name(const void*) { return type_name_v<Value>; }
  static void as_any(const void* s, FunctionRef<void(AnyRef)> f) { f(AnyRef{s, TypeId::of<Value>()}); }
  static void as_any_mut(void* s, FunctionRef<void(AnyMut)> f) { f(AnyMut{s, TypeId::of<Value>()}); }
  static void as_reflect(const void* s, FunctionRef<void(ReflectRef)> f) { f(ReflectRef(s, &reflect_vtable<Value>)); }
  static void as_reflect_mut(void* s, FunctionRef<void(ReflectMut)> f) { f(ReflectMut(s, &reflect_vtable<Value>)); }
  static ReflectRef inner_value_ref(const void* s) { return ReflectRef(s, &reflect_vtable<Value>); }
  static ReflectMut inner_value_mut(void* s) { return ReflectMut(s, &reflect_vtable<Value>); }
  static SetResult set(void* s, ReflectBox value) {
    return handle_reflect_detail::shared_handle_variable::set(family, s, std::move(value));
  }
  static AnyBox into_any(void* owned) { return handle_reflect_detail::shared_handle_variable::into_any(family, owned); }
  static void as_variable(const void* s, FunctionRef<void(std::optional<ReflectInheritableVariableRef>)> f) {
    handle_reflect_detail::shared_handle_variable::as_variable(family, s, f);
  }
  static void as_variable_mut(void* s, FunctionRef<void(std::optional<ReflectInheritableVariableMut>)> f) {
    handle_reflect_detail::shared_handle_variable::as_variable_mut(family, s, f);
  }
  // A handle holds no variables, so the copy it takes needs no flags cleared inside.
  static InheritResult try_inherit(void* s, ReflectInheritableVariableRef parent, std::span<const TypeId>) {
    return handle_reflect_detail::shared_handle_variable::try_inherit(family, s, parent);
  }
  static bool value_equals(const void* s, ReflectInheritableVariableRef other) {
    return handle_reflect_detail::shared_handle_variable::value_equals(family, s, other);
  }
  static ReflectBox clone_value_box(const void* s) { return *ValueTable::clone(s); }

  static constexpr ReflectVTable make() {
    namespace sv = handle_reflect_detail::shared_handle_variable;
    ReflectVTable t;
    t.type_id = TypeId::of<Variable>();
    t.own_type_name = R::type_name_text;
    t.doc_text = R::doc_text;
    t.assembly_name_text = R::assembly_name_text;
    t.destroy = &reflect_detail::destroy<Variable>;
    t.variable_shape = &shape;
    t.fmt = &sv::fmt;
    t.try_clone_box = &ValueTable::clone;
    t.query_derived_types = &ValueTable::derived_types;
    t.type_name = &type_name;
    t.doc = &sv::doc;
    t.fields_ref = &sv::fields_ref;
    t.fields_mut = &sv::fields_mut;
    t.into_any = &into_any;
    t.as_any = &as_any;
    t.as_any_mut = &as_any_mut;
    t.as_reflect = &as_reflect;
    t.as_reflect_mut = &as_reflect_mut;
    t.set = &set;
    t.set_field = &sv::set_field;
    t.field = &sv::field;
    t.field_mut = &sv::field_mut;
    reflect_detail::answer_no_views(t);
    t.as_array = &sv::as_array;
    t.as_array_mut = &sv::as_array_mut;
    t.as_list = &sv::as_list;
    t.as_list_mut = &sv::as_list_mut;
    t.as_inheritable_variable = &as_variable;
    t.as_inheritable_variable_mut = &as_variable_mut;
    return t;
  }
};

template <class T>
constexpr handle_reflect_detail::HandleVariableFamily SharedVariableTable<Handle<T>>::family{
    TypeId::of<Handle<T>>(), type_name_v<Handle<T>>, &ReflectTable<Handle<T>>::value,
    &ReflectTable<InheritableVariable<Handle<T>>>::value, &shape, &Reflector<Handle<T>>::SharedTable::clone};

template <class T>
constexpr ReflectInheritableVariableVTable SharedVariableTable<Handle<T>>::shape{
    .try_inherit = &try_inherit,
    .reset_modified_flag = &Flags::reset_modified_flag,
    .flags = &Flags::flags,
    .set_flags = &Flags::set_flags,
    .is_modified = &Flags::is_modified,
    .value_equals = &value_equals,
    .clone_value_box = &clone_value_box,
    .mark_modified = &Flags::mark_modified,
    .inner_value_mut = &inner_value_mut,
    .inner_value_ref = &inner_value_ref,
    .value_no_variables_inside = &reflect_detail::holds_none,
};

}  // namespace variable_detail

// A list of handles: an indexable list without fields (as every std::vector), whose table is the
// shared body plus the steps that name the element type.
template <class T>
struct Reflector<std::vector<Handle<T>>> : OpaqueReflector {
  using V = std::vector<Handle<T>>;
  static constexpr std::string_view type_name_text =
      joined_text_v<reflect_detail::kVectorOpen, type_name_v<Handle<T>>, reflect_detail::kCloseAngle>;
  static constexpr bool holds_no_variables = true;

  struct SharedTable {
    static_assert(sizeof(Handle<T>) == handle_reflect_detail::kHandleSize);
    static handle_reflect_detail::HandleItems items(const void* s) {
      const V& v = *static_cast<const V*>(s);
      return {reinterpret_cast<const char*>(v.data()), v.size()};
    }
    static void insert(void* s, usize at, const void* element) {
      V& v = *static_cast<V*>(s);
      reflect_detail::reserve_for_one_more(v);
      v.insert(v.begin() + static_cast<std::ptrdiff_t>(at), *static_cast<const Handle<T>*>(element));
    }
    static void erase(void* s, usize at) {
      V& v = *static_cast<V*>(s);
      v.erase(v.begin() + static_cast<std::ptrdiff_t>(at));
    }
    static void swap(void* s, void* other) { static_cast<V*>(s)->swap(*static_cast<V*>(other)); }
    static std::optional<ReflectBox> clone(const void* s) { return ReflectBox::make<V>(*static_cast<const V*>(s)); }

    static const handle_reflect_detail::HandleListFamily family;
    template <auto F>
    static constexpr auto bound = &reflect_detail::WithContext<family, F>::call;

    // Typed, as the walks that remap handles take every element through them.
    static std::optional<ReflectRef> index(const void* s, usize i) {
      const V& v = *static_cast<const V*>(s);
      if (i >= v.size()) return std::nullopt;
      return ReflectRef(&v[i], &ReflectTable<Handle<T>>::value);
    }
    static std::optional<ReflectMut> index_mut(void* s, usize i) {
      V& v = *static_cast<V*>(s);
      if (i >= v.size()) return std::nullopt;
      return ReflectMut(&v[i], &ReflectTable<Handle<T>>::value);
    }
    static usize len(const void* s) { return static_cast<const V*>(s)->size(); }
    static constexpr ReflectArrayVTable array{
        .reflect_index = &index,
        .reflect_index_mut = &index_mut,
        .reflect_len = &len,
    };
    static constexpr ReflectListVTable list{
        .reflect_push = bound<&handle_reflect_detail::shared_handle_list::push>,
        .reflect_pop = bound<&handle_reflect_detail::shared_handle_list::pop>,
        .reflect_remove = bound<&handle_reflect_detail::shared_handle_list::remove>,
        .reflect_insert = bound<&handle_reflect_detail::shared_handle_list::insert>,
    };

    static constexpr ReflectVTable make() {
      namespace sh = handle_reflect_detail::shared_handle_list;
      namespace st = handle_reflect_detail::shared_table;
      ReflectVTable t = reflect_detail::identified_table<V, Reflector>();
      t.no_variables_inside = &reflect_detail::holds_none;
      t.same_types_inside = &reflect_detail::holds_none;
      t.fmt = bound<&sh::fmt>;
      t.try_clone_box = &clone;
      t.query_derived_types = &reflect_detail::no_derived_types;
      t.fields_ref = &reflect_detail::list_nothing;
      t.fields_mut = &reflect_detail::list_nothing_mut;
      t.into_any = bound<&st::into_any>;
      t.set = bound<&sh::set>;
      t.set_field = bound<&st::set_field>;
      t.field = bound<&st::field>;
      t.field_mut = bound<&st::field_mut>;
      reflect_detail::answer_no_views(t);
      t.as_array = bound<&sh::as_array>;
      t.as_array_mut = bound<&sh::as_array_mut>;
      t.as_list = bound<&sh::as_list>;
      t.as_list_mut = bound<&sh::as_list_mut>;
      return t;
    }
  };
};

template <class T>
constexpr handle_reflect_detail::HandleListFamily Reflector<std::vector<Handle<T>>>::SharedTable::family{
    {TypeId::of<std::vector<Handle<T>>>(), &ReflectTable<std::vector<Handle<T>>>::value,
     &reflect_detail::destroy<std::vector<Handle<T>>>},
    &array,
    &list,
    TypeId::of<Handle<T>>(),
    &ReflectTable<Handle<T>>::value,
    &items,
    &insert,
    &erase,
    &swap};

template <>
struct Reflector<ErasedHandle> : ReflectorDefaults {
  static constexpr std::string_view type_name_text = "torvu_core::pool::handle::ErasedHandle";
  static constexpr std::string_view doc_text = " Type-erased handle.";
  static constexpr bool holds_no_variables = true;

  // The read-only flags are for editors only: by-name writes still go through.
  static void fields_ref(const ErasedHandle& h, FieldsRefCallback f) {
    handle_reflect_detail::list_pair(handle_reflect_detail::ERASED_INDEX_METADATA,
                                     handle_reflect_detail::ERASED_GENERATION_METADATA, h.index_,
                                     h.generation_, f);
  }
  static void fields_mut(ErasedHandle& h, FieldsMutCallback f) {
    handle_reflect_detail::list_pair_mut(handle_reflect_detail::ERASED_INDEX_METADATA,
                                         handle_reflect_detail::ERASED_GENERATION_METADATA, h.index_,
                                         h.generation_, f);
  }
};

}  // namespace torvu
