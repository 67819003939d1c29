#pragma once

// Reflection of owned texts, interned texts and file-system paths: leaves that answer "self".
#include <filesystem>
#include <string>

#include "torvu-core/immutable_string.hpp"
#include "torvu-core/reflect/reflector.hpp"

namespace torvu {

namespace reflect_detail {
void quoted_fmt(std::string_view text, std::string& out);
}

template <>
struct Reflector<std::string> : LeafReflector {
  static constexpr std::string_view type_name_text = "std::string";
  static void fmt(const std::string& value, std::string& out, bool) {
    reflect_detail::quoted_fmt(value, out);
  }
};

template <>
struct Reflector<std::filesystem::path> : LeafReflector {
  static constexpr std::string_view type_name_text = "std::filesystem::path";
  static void fmt(const std::filesystem::path& value, std::string& out, bool) {
    reflect_detail::quoted_fmt(value.native(), out);
  }
};

template <>
struct Reflector<ImmutableString> : LeafReflector {
  static constexpr std::string_view type_name_text = "torvu_core::sstorage::ImmutableString";
  static void fmt(const ImmutableString& value, std::string& out, bool) {
    reflect_detail::quoted_fmt(value.as_str(), out);
  }
};

}  // namespace torvu
