#pragma once

// Reflection of typed and erased handles. Include this wherever a reflected type holds handles.
// Both kinds list two u32 fields over their own storage (index, then generation); a typed
// handle also offers the `ReflectHandle` view through which handle remapping recognises handles
// by their element type and rewrites them.
#include <array>
#include <span>
#include <string_view>

#include "torvu-core/pool/handle.hpp"
#include "torvu-core/reflect/reflector.hpp"
#include "torvu-core/reflect/scalars.hpp"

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
};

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
