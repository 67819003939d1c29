#pragma once

// Failures of FBX reading and import, with their display texts.
#include <string>

#include "torvu-core/types.hpp"

namespace torvu::fbx {

class FbxError {
 public:
  enum class Kind : u8 {
    Io,
    UnknownAttributeType,
    InvalidNullRecord,
    InvalidString,
    Custom,
    UnsupportedVersion,
    InvalidPoolHandle,
    UnexpectedType,
    IndexOutOfBounds,
    UnableToFindBone,
    UnableToRemapModelToNode,
    InvalidMapping,
    InvalidReference,
    FileLoadError,
  };

  // The variants without payload.
  explicit FbxError(Kind kind) : kind_(kind) {}
  // An input/output failure with its text ("failed to fill whole buffer" for data that ends early).
  static FbxError io(std::string text) { return FbxError(Kind::Io, std::move(text)); }
  static FbxError unknown_attribute_type(u8 code) {
    FbxError error(Kind::UnknownAttributeType);
    error.number_ = code;
    return error;
  }
  static FbxError custom(std::string text) { return FbxError(Kind::Custom, std::move(text)); }
  static FbxError unsupported_version(i32 version) {
    FbxError error(Kind::UnsupportedVersion);
    error.number_ = version;
    return error;
  }
  // Carries the file error's debug text.
  static FbxError file_load_error(std::string debug_text) {
    return FbxError(Kind::FileLoadError, std::move(debug_text));
  }

  // The reading position ran past the end of the data.
  static FbxError unexpected_end() { return io("failed to fill whole buffer"); }

  Kind kind() const { return kind_; }
  const std::string& text() const { return text_; }
  i64 number() const { return number_; }

  friend bool operator==(const FbxError&, const FbxError&) = default;

  std::string to_string() const;
  // The variant's name, with its payload in parentheses: InvalidMapping, Custom("no \"a\""), ...
  std::string debug() const;

 private:
  FbxError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  Kind kind_;
  std::string text_;
  i64 number_ = 0;
};

}  // namespace torvu::fbx
