#pragma once

// Reflection of growable arrays: an indexable list (as_array, as_list) without fields; every
// name is absent.
#include <algorithm>
#include <vector>

#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/reflect/reflector.hpp"

namespace torvu {

namespace reflect_detail {
inline constexpr std::string_view kVectorOpen = "std::vector<";

// Growth of a full list before a reflected push or insert: at least 4 slots, else twice the
// capacity, whatever the standard container would choose (other code keeps its growth).
template <class List>
void reserve_for_one_more(List& list) {
  if (list.size() == list.capacity()) list.reserve(std::max<usize>(4, 2 * list.capacity()));
}

template <class Range>
void fmt_elements(const Range& values, std::string& out, bool alternate) {
  std::vector<std::string> items;
  items.reserve(values.size());
  for (const auto& value : values) items.push_back(ReflectRef::of(value).debug(alternate));
  out += debug_text::list_text(items, alternate);
}
}  // namespace reflect_detail

// Lists of handles share one body whatever the element type: their reflector is in
// handle_reflect.hpp, which every unit that reflects such a list includes.
template <class T>
class Handle;
template <class T>
struct Reflector<std::vector<Handle<T>>>;

template <class T, class A>
struct Reflector<std::vector<T, A>> : OpaqueReflector {
  static_assert(!std::is_same_v<T, bool>, "std::vector<bool> has no addressable elements");
  using V = std::vector<T, A>;
  static constexpr std::string_view type_name_text =
      joined_text_v<reflect_detail::kVectorOpen, type_name_v<T>, reflect_detail::kCloseAngle>;
  using HeldTypes = ReflectHeld<T>;

  static void fmt(const V& v, std::string& out, bool alternate) {
    reflect_detail::fmt_elements(v, out, alternate);
  }

  struct ArrayShape {
    static std::optional<ReflectRef> reflect_index(const V& v, usize i) {
      if (i >= v.size()) return std::nullopt;
      return ReflectRef::of(v[i]);
    }
    static std::optional<ReflectMut> reflect_index_mut(V& v, usize i) {
      if (i >= v.size()) return std::nullopt;
      return ReflectMut::of(v[i]);
    }
    static usize reflect_len(const V& v) { return v.size(); }
  };

  struct ListShape {
    static ListInsertResult reflect_push(V& v, ReflectBox value) {
      auto element = take<T>(std::move(value));
      if (!element) return std::unexpected(std::move(element.error()));
      reflect_detail::reserve_for_one_more(v);
      v.push_back(std::move(*element));
      return {};
    }
    static std::optional<ReflectBox> reflect_pop(V& v) {
      if (v.empty()) return std::nullopt;
      ReflectBox last = ReflectBox::make<T>(std::move(v.back()));
      v.pop_back();
      return last;
    }
    static std::optional<ReflectBox> reflect_remove(V& v, usize i) {
      if (i >= v.size()) return std::nullopt;
      ReflectBox removed = ReflectBox::make<T>(std::move(v[i]));
      v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
      return removed;
    }
    // A position past the end (it may come from stale UI state) is refused like a value of the
    // wrong type: shifting from there would write past the elements.
    static ListInsertResult reflect_insert(V& v, usize i, ReflectBox value) {
      if (i > v.size() || value.type_id() != TypeId::of<T>()) return std::unexpected(std::move(value));
      auto element = take<T>(std::move(value));
      reflect_detail::reserve_for_one_more(v);
      v.insert(v.begin() + static_cast<std::ptrdiff_t>(i), std::move(*element));
      return {};
    }
  };
};

}  // namespace torvu
