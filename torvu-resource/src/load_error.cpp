#include "torvu-resource/load_error.hpp"

#include <array>

#include "torvu-core/reflect/debug_text.hpp"

namespace torvu {
namespace load_error_detail {

class TextError final : public ResourceLoadError {
 public:
  explicit TextError(std::string text) : text_(std::move(text)) {}
  std::string to_string() const override { return text_; }
  std::string debug() const override {
    std::string out;
    debug_text::append_quoted(out, text_);
    return out;
  }

 private:
  std::string text_;
};

class NestedError final : public ResourceLoadError {
 public:
  explicit NestedError(LoadError inner) : inner_(std::move(inner)) {}
  std::string to_string() const override { return inner_.to_string(); }
  std::string debug() const override { return inner_.debug(); }

 private:
  LoadError inner_;
};

}  // namespace load_error_detail

LoadError::LoadError(std::string text)
    : error_(std::make_shared<const load_error_detail::TextError>(std::move(text))) {}

LoadError LoadError::wrap(LoadError inner) {
  return LoadError(std::make_shared<const load_error_detail::NestedError>(std::move(inner)));
}

std::string LoadError::to_string() const { return error_ ? error_->to_string() : "None"; }

std::string LoadError::debug(bool alternate) const {
  std::string inner = "None";
  if (error_) {
    const std::array<std::string, 1> items{error_->debug()};
    inner = debug_text::tuple_text("Some", items, alternate);
  }
  const std::array<std::string, 1> items{std::move(inner)};
  return debug_text::tuple_text("LoadError", items, alternate);
}

}  // namespace torvu
