#pragma once

// Why a resource failed to load. A `LoadError` is cheap to copy: copies share one error
// object, so a failure committed into a handle can be handed to every waiter.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "torvu-core/reflect/reflector.hpp"

namespace torvu {

// Any error that can say what went wrong and may cross threads.
class ResourceLoadError {
 public:
  virtual ~ResourceLoadError() = default;
  virtual std::string to_string() const = 0;
  virtual std::string debug() const = 0;
};

namespace load_error_detail {

// An error value of a type with `to_string()` (and, when it has one, `debug()`).
template <class E>
class ErrorValue final : public ResourceLoadError {
 public:
  explicit ErrorValue(E error) : error_(std::move(error)) {}
  std::string to_string() const override { return error_.to_string(); }
  std::string debug() const override {
    if constexpr (requires { { error_.debug() } -> std::convertible_to<std::string>; }) {
      return error_.debug();
    } else {
      return error_.to_string();
    }
  }

 private:
  E error_;
};

}  // namespace load_error_detail

class LoadError {
 public:
  // No error object; displays as "None".
  LoadError() = default;
  // A text error: displays as the text, debug text is the text quoted.
  LoadError(std::string text);  // NOLINT(google-explicit-constructor)
  LoadError(const char* text) : LoadError(std::string(text)) {}  // NOLINT(google-explicit-constructor)
  explicit LoadError(std::shared_ptr<const ResourceLoadError> error) : error_(std::move(error)) {}

  // Any error value with `to_string()`, wrapped in a new shared object.
  template <class E>
    requires(!std::is_convertible_v<E, std::string> && !std::is_same_v<std::decay_t<E>, LoadError> &&
             requires(const E& e) { { e.to_string() } -> std::convertible_to<std::string>; })
  static LoadError from(E error) {
    return LoadError(std::make_shared<const load_error_detail::ErrorValue<std::decay_t<E>>>(std::move(error)));
  }
  // A new error whose object is `inner`: displays and debugs as `inner` does.
  static LoadError wrap(LoadError inner);

  bool is_empty() const { return error_ == nullptr; }
  const std::shared_ptr<const ResourceLoadError>& error() const { return error_; }

  // "None" without an error object.
  std::string to_string() const;
  // "LoadError(None)" or "LoadError(Some(...))".
  std::string debug(bool alternate = false) const;

 private:
  std::shared_ptr<const ResourceLoadError> error_;
};

template <>
struct Reflector<LoadError> : OpaqueReflector {
  static constexpr std::string_view type_name_text = "torvu_resource::state::LoadError";
  static constexpr std::string_view assembly_name_text = "torvu-resource";
  static constexpr std::string_view doc_text = " An error that occurred while loading a resource.";
};

}  // namespace torvu
