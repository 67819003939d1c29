#pragma once

// The text encoding of a visitor's tree (magic "QXTN"): one line per childless node, braced
// blocks for children, tab indentation, fields as Name<kind:value>.
#include <expected>
#include <string>

#include "torvu-core/visitor/byte_reader.hpp"
#include "torvu-core/visitor/field.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

inline constexpr std::string_view kAsciiMagic = "QXTN";

// "vec3f32", "str", ...
std::string_view ascii_kind_tag(FieldType type);

class AsciiWriter {
 public:
  // `node` with everything below it, indented by `depth` tabs.
  static VisitResult write_node(const Visitor& visitor, const VisitorNode& node, usize depth, std::string& out);
  static VisitResult write_field(const Field& field, std::string& out);
};

// Lenient about layout (whitespace, line ends, one-line trees); strict about values. Refuses
// trees nested deeper than kMaxObjectTreeDepth.
class AsciiReader {
 public:
  static std::expected<VisitorNodeHandle, VisitError> read_node(ByteReader& reader, Visitor& visitor);
  static std::expected<Field, VisitError> read_field(ByteReader& reader);
};

}  // namespace torvu
