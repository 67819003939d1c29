#pragma once

// Reflection of pools: no fields; the pool is a `ReflectArray` whose positions are its records,
// so a walk from 0 to `reflect_len` meets the object of every occupied record and none for the
// free and reserved ones. `set` exchanges whole pools of the identical type.
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/pool/polymorphic_payload.hpp"
#include "torvu-core/pool/pool.hpp"
#include "torvu-core/reflect/reflector.hpp"

namespace torvu {

// A polymorphic container is named by its kind ("torvu_impl::scene::node::container::NodeContainer").
template <class Kind>
requires requires { Kind::kContainerTypeName; }
struct Reflector<PolymorphicPayload<Kind>> : OpaqueReflector {
  static constexpr std::string_view type_name_text = Kind::kContainerTypeName;
};

namespace pool_reflect_detail {

// A pool over the plain optional container names only its element type.
template <class T, class P>
constexpr std::string_view pool_type_name() {
  if constexpr (std::is_same_v<P, OptionPayload<T>>) {
    return generic_type_name_v<"torvu_core::pool::Pool", T>;
  } else {
    return generic_type_name_v<"torvu_core::pool::Pool", T, P>;
  }
}

}  // namespace pool_reflect_detail

template <class T, class P>
struct Reflector<Pool<T, P>> : OpaqueReflector {
  static constexpr std::string_view type_name_text = pool_reflect_detail::pool_type_name<T, P>();
  static constexpr bool copyable = std::is_copy_constructible_v<P>;
  using HeldTypes = ReflectHeld<T>;

  // The objects' own reflected debug texts, labelled by their handles.
  static void fmt(const Pool<T, P>& pool, std::string& out, bool alternate) {
    std::vector<pool_detail::DebugEntry> entries;
    for (auto [handle, object] : pool.iter_with_handles()) {
      entries.push_back({fmt::format("{}", handle), ReflectRef::of(object).debug(alternate)});
    }
    out += pool_detail::debug_text(entries, alternate);
  }

  struct ArrayShape {
    // Positions are record indices (their low 32 bits); the generation is not consulted.
    static std::optional<ReflectRef> reflect_index(const Pool<T, P>& pool, usize index) {
      const T* object = pool.object_at(static_cast<u32>(index));
      if (object == nullptr) return std::nullopt;
      return ReflectRef::of(*object);
    }
    static std::optional<ReflectMut> reflect_index_mut(Pool<T, P>& pool, usize index) {
      T* object = pool.object_at_mut(static_cast<u32>(index));
      if (object == nullptr) return std::nullopt;
      return ReflectMut::of(*object);
    }
    static usize reflect_len(const Pool<T, P>& pool) { return pool.record_count(); }
  };
};

}  // namespace torvu
