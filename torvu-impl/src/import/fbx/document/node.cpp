#include "torvu-impl/import/fbx/document/node.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace torvu::fbx {

namespace {

template <class T>
std::expected<T, FbxError> fbx_parse_number(const std::string& text) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || at != end) {
    return std::unexpected(FbxError::custom(fmt::format("\"{}\" is not a number", text)));
  }
  return value;
}

// Integers from any number; floating point values must be finite and fit.
template <class T>
std::expected<T, FbxError> fbx_to_integer(const FbxAttribute::Value& value) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    if (text->find_first_of(".eE") != std::string::npos) {
      auto number = fbx_parse_number<f64>(*text);
      if (!number) return std::unexpected(number.error());
      return fbx_to_integer<T>(FbxAttribute::Value(*number));
    }
    return fbx_parse_number<T>(*text);
  }
  if (const auto* d = std::get_if<f64>(&value)) {
    if (!std::isfinite(*d) || *d < static_cast<f64>(std::numeric_limits<T>::min()) ||
        *d > static_cast<f64>(std::numeric_limits<T>::max())) {
      return std::unexpected(FbxError(FbxError::Kind::UnexpectedType));
    }
    return static_cast<T>(*d);
  }
  if (const auto* f = std::get_if<f32>(&value)) return fbx_to_integer<T>(FbxAttribute::Value(f64(*f)));
  if (const auto* i = std::get_if<i32>(&value)) return static_cast<T>(*i);
  if (const auto* l = std::get_if<i64>(&value)) {
    if (*l < std::numeric_limits<T>::min() || *l > std::numeric_limits<T>::max()) {
      return std::unexpected(FbxError(FbxError::Kind::UnexpectedType));
    }
    return static_cast<T>(*l);
  }
  if (const auto* b = std::get_if<bool>(&value)) return static_cast<T>(*b ? 1 : 0);
  return std::unexpected(FbxError(FbxError::Kind::UnexpectedType));
}

std::expected<f64, FbxError> fbx_to_f64(const FbxAttribute::Value& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return fbx_parse_number<f64>(*text);
  if (const auto* d = std::get_if<f64>(&value)) return *d;
  if (const auto* f = std::get_if<f32>(&value)) return *f;
  if (const auto* i = std::get_if<i32>(&value)) return *i;
  if (const auto* l = std::get_if<i64>(&value)) return static_cast<f64>(*l);
  if (const auto* b = std::get_if<bool>(&value)) return *b ? 1.0 : 0.0;
  return std::unexpected(FbxError(FbxError::Kind::UnexpectedType));
}

}  // namespace

std::expected<i32, FbxError> FbxAttribute::as_i32() const { return fbx_to_integer<i32>(value_); }
std::expected<i64, FbxError> FbxAttribute::as_i64() const { return fbx_to_integer<i64>(value_); }
std::expected<f64, FbxError> FbxAttribute::as_f64() const { return fbx_to_f64(value_); }

std::expected<f32, FbxError> FbxAttribute::as_f32() const {
  if (const auto* f = std::get_if<f32>(&value_)) return *f;
  auto value = fbx_to_f64(value_);
  if (!value) return std::unexpected(value.error());
  return static_cast<f32>(*value);
}

std::expected<bool, FbxError> FbxAttribute::as_bool() const {
  if (const auto* text = std::get_if<std::string>(&value_)) {
    if (*text == "T" || *text == "Y" || *text == "1" || *text == "true") return true;
    if (*text == "F" || *text == "N" || *text == "0" || *text == "false") return false;
    return std::unexpected(FbxError::custom(fmt::format("\"{}\" is not a truth value", *text)));
  }
  if (const auto* b = std::get_if<bool>(&value_)) return *b;
  auto number = fbx_to_f64(value_);
  if (!number) return std::unexpected(number.error());
  return *number != 0.0;
}

std::expected<std::string, FbxError> FbxAttribute::as_string() const {
  if (const auto* text = std::get_if<std::string>(&value_)) return *text;
  if (const auto* d = std::get_if<f64>(&value_)) return fmt::format("{}", *d);
  if (const auto* f = std::get_if<f32>(&value_)) return fmt::format("{}", *f);
  if (const auto* i = std::get_if<i32>(&value_)) return fmt::format("{}", *i);
  if (const auto* l = std::get_if<i64>(&value_)) return fmt::format("{}", *l);
  if (const auto* b = std::get_if<bool>(&value_)) return std::string(*b ? "true" : "false");
  return std::unexpected(FbxError(FbxError::Kind::UnexpectedType));
}

}  // namespace torvu::fbx
