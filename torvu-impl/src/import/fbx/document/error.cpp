/*
 * Turns an FbxError into text in two forms. to_string gives a sentence for people, while debug
 * gives a compact form made of the variant name and its payload, which the mesh reader puts in its
 * warnings. Both switch on kind_, and the kind also decides whether text_ or number_ carries the
 * payload.
 */
#include "torvu-impl/import/fbx/document/error.hpp"

#include <fmt/format.h>

namespace torvu::fbx {

std::string FbxError::to_string() const {
  switch (kind_) {
    case Kind::Io:
      return fmt::format("FBX: Io error: {}", text_);
    case Kind::UnknownAttributeType:
      return fmt::format("FBX: Unknown or unsupported attribute type {}", number_);
    case Kind::InvalidNullRecord:
      return "FBX: Corrupted null record of binary FBX";
    case Kind::InvalidString:
      return "FBX: A string has invalid content (non UTF8-compliant)";
    case Kind::Custom:
      return fmt::format("FBX: An error has occurred: {}", text_);
    case Kind::UnsupportedVersion:
      return fmt::format("FBX: Version is not supported: {}", number_);
    case Kind::InvalidPoolHandle:
      return "FBX: Internal handle is invalid.";
    case Kind::UnexpectedType:
      return "FBX: Internal invalid cast.";
    case Kind::IndexOutOfBounds:
      return "FBX: Index is out-of-bounds.";
    case Kind::UnableToFindBone:
      return "FBX: Vertex references non existing bone.";
    case Kind::UnableToRemapModelToNode:
      return "FBX: There is no corresponding scene node for a FBX model.";
    case Kind::InvalidMapping:
      return "FBX: Unknown or unsupported mapping.";
    case Kind::InvalidReference:
      return "FBX: Unknown or unsupported reference.";
    case Kind::FileLoadError:
      return fmt::format("FBX: File load error {}", text_);
  }
  // Reached when kind_ holds a value outside the cases above; the result is then an empty string.
  return {};
}

namespace {

// Indexed by the numeric value of kind_, so the order here has to follow the order of the
// enumerators. A new kind needs its name at the matching position.
constexpr std::string_view kFbxErrorNames[] = {
    "Io",
    "UnknownAttributeType",
    "InvalidNullRecord",
    "InvalidString",
    "Custom",
    "UnsupportedVersion",
    "InvalidPoolHandle",
    "UnexpectedType",
    "IndexOutOfBounds",
    "UnableToFindBone",
    "UnableToRemapModelToNode",
    "InvalidMapping",
    "InvalidReference",
    "FileLoadError",
};

// Wraps the text in quotes and escapes quotes, backslashes, newlines and tabs, so a"b comes out as
// "a\"b". Other bytes pass through unchanged.
std::string fbx_quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

}  // namespace

std::string FbxError::debug() const {
  const std::string_view name = kFbxErrorNames[static_cast<usize>(kind_)];
  switch (kind_) {
    case Kind::Io:
    case Kind::Custom:
      return fmt::format("{}({})", name, fbx_quoted(text_));
    // This text goes in without quotes or escapes, unlike the two kinds above.
    case Kind::FileLoadError:
      return fmt::format("{}({})", name, text_);
    case Kind::UnknownAttributeType:
    case Kind::UnsupportedVersion:
      return fmt::format("{}({})", name, number_);
    default:
      return std::string(name);
  }
}

}  // namespace torvu::fbx
