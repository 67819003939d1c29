/*
 * Gives owned, interned and path texts their reflected names and a quoted debug form, and lets a
 * std::u32string be read and edited one character at a time. Edits arrive as boxed values: a box
 * of the wrong type is handed back as the error and the text stays unchanged. Removed characters
 * leave in new boxes.
 */
#pragma once

// Reflection of owned texts, interned texts and file-system paths: leaves that answer "self";
// and of texts of Unicode characters, which are also lists of their characters.
#include <filesystem>
#include <string>

#include "torvu-core/immutable_string.hpp"
#include "torvu-core/reflect/reflector.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/vector.hpp"

namespace torvu {

namespace reflect_detail {
void quoted_fmt(std::string_view text, std::string& out);
void quoted_fmt(std::u32string_view text, std::string& out);
}

template <>
struct Reflector<std::string> : LeafReflector {
  static constexpr std::string_view type_name_text = "std::string";
  static constexpr bool holds_no_variables = true;
  static void fmt(const std::string& value, std::string& out, bool) {
    reflect_detail::quoted_fmt(value, out);
  }
};
TORVU_REFLECT_TABLE_ELSEWHERE(std::string)

template <>
struct Reflector<std::filesystem::path> : LeafReflector {
  static constexpr std::string_view type_name_text = "std::filesystem::path";
  static constexpr bool holds_no_variables = true;
  static void fmt(const std::filesystem::path& value, std::string& out, bool) {
    reflect_detail::quoted_fmt(value.native(), out);
  }
};

template <>
struct Reflector<ImmutableString> : LeafReflector {
  static constexpr std::string_view type_name_text = "torvu_core::sstorage::ImmutableString";
  static constexpr bool holds_no_variables = true;
  static void fmt(const ImmutableString& value, std::string& out, bool) {
    reflect_detail::quoted_fmt(value.as_str(), out);
  }
};
TORVU_REFLECT_TABLE_ELSEWHERE(ImmutableString)

// Indexable and growable like a list of char32_t; "self" is the whole text.
template <>
struct Reflector<std::u32string> : LeafReflector {
  static constexpr std::string_view type_name_text = "std::u32string";
  static constexpr bool holds_no_variables = true;
  static void fmt(const std::u32string& value, std::string& out, bool) { reflect_detail::quoted_fmt(value, out); }

  struct ArrayShape {
    static std::optional<ReflectRef> reflect_index(const std::u32string& v, usize i) {
      if (i >= v.size()) return std::nullopt;
      // The check above also keeps the terminator out of reach: v[v.size()] is a valid string
      // access, but not a character of the list.
      return ReflectRef::of(v[i]);
    }
    static std::optional<ReflectMut> reflect_index_mut(std::u32string& v, usize i) {
      if (i >= v.size()) return std::nullopt;
      return ReflectMut::of(v[i]);
    }
    static usize reflect_len(const std::u32string& v) { return v.size(); }
  };

  struct ListShape {
    static ListInsertResult reflect_push(std::u32string& v, ReflectBox value) {
      auto c = take<char32_t>(std::move(value));
      if (!c) return std::unexpected(std::move(c.error()));
      // Runs only once the value is known to be a char32_t, so a refused push leaves the capacity
      // alone. A text full at capacity 10 asks for 20.
      reflect_detail::reserve_for_one_more(v);
      v.push_back(*c);
      return {};
    }
    static std::optional<ReflectBox> reflect_pop(std::u32string& v) {
      if (v.empty()) return std::nullopt;
      // Copied out before pop_back, which ends the validity of a reference to the last character.
      ReflectBox last = ReflectBox::make<char32_t>(v.back());
      v.pop_back();
      return last;
    }
    static std::optional<ReflectBox> reflect_remove(std::u32string& v, usize i) {
      if (i >= v.size()) return std::nullopt;
      ReflectBox removed = ReflectBox::make<char32_t>(v[i]);
      // The count matters: erase(i) alone would drop everything from i to the end.
      v.erase(i, 1);
      return removed;
    }
    // A position past the end is refused, as for every list.
    static ListInsertResult reflect_insert(std::u32string& v, usize i, ReflectBox value) {
      // i == size() is allowed and appends. The type is tested before the box is moved from, so a
      // refusal returns it intact and the unchecked dereference below has a value.
      if (i > v.size() || value.type_id() != TypeId::of<char32_t>()) return std::unexpected(std::move(value));
      const char32_t c = *take<char32_t>(std::move(value));
      reflect_detail::reserve_for_one_more(v);
      // The iterator is formed after the reserve, since a reallocation would invalidate an earlier
      // one.
      v.insert(v.begin() + static_cast<std::ptrdiff_t>(i), c);
      return {};
    }
  };
};

}  // namespace torvu
