/*
 * Writes a visitor tree as indented text. Starting from the root, write_node appends a node's
 * name, its fields in square brackets and its children in braces, calling itself one level deeper
 * for each child. Each field goes through write_field, which adds the kind's tag and lets
 * ValueWriter append the value. Everything is appended to one shared string, so after an error
 * that string holds a partial tree and must be dropped.
 */
#include <fmt/format.h>

#include "torvu-core/base64.hpp"
#include "torvu-core/decimal_text.hpp"
#include "torvu-core/visitor/ascii_format.hpp"
#include "torvu-core/visitor/visitor_node.hpp"

namespace torvu {
namespace ascii_writer {

// Floating-point values go through the positional formatter. For the rest, the unary plus promotes
// narrow integers to int, so a u8 of 200 is printed as the digits 200 and not as a character.
template <class T>
void put_number(std::string& out, T value) {
  if constexpr (std::is_floating_point_v<T>) {
    decimal_text::append_positional(out, value);
  } else {
    fmt::format_to(std::back_inserter(out), "{}", +value);
  }
}

// Elements separated by "; ".
template <class T>
void put_array(std::string& out, const T* values, usize count) {
  // The separator goes before every element but the first: 1, 2, 3 gives "1; 2; 3", and a count of
  // zero appends nothing.
  for (usize i = 0; i < count; ++i) {
    if (i != 0) out += "; ";
    put_number(out, values[i]);
  }
}

struct ValueWriter {
  std::string& out;

  // Being no template, this overload wins over the arithmetic one for bool, which would print 1 or
  // 0.
  void operator()(bool v) const { out += v ? "true" : "false"; }
  void operator()(const glm::quat& q) const {
    const f32 c[4] = {q.x, q.y, q.z, q.w};
    put_array(out, c, 4);
  }
  // glm stores matrices column by column, so columns (1, 2) and (3, 4) come out as "1; 2; 3; 4".
  void operator()(const glm::mat2& m) const { put_array(out, &m[0][0], 4); }
  void operator()(const glm::mat3& m) const { put_array(out, &m[0][0], 9); }
  void operator()(const glm::mat4& m) const { put_array(out, &m[0][0], 16); }
  void operator()(const std::vector<u8>& bytes) const { base64::encode_into(bytes, out); }
  void operator()(const Uuid& uuid) const { out += uuid.to_string(); }
  void operator()(const UnitComplex& c) const {
    const f32 v[2] = {c.re, c.im};
    put_array(out, v, 2);
  }
  void operator()(const PodArray& a) const {
    fmt::format_to(std::back_inserter(out), "{}; {}; ", a.type_id, a.element_size);
    base64::encode_into(a.bytes, out);
  }
  // Line feeds and double quotes escaped; every other byte, the backslash too, as it is.
  void operator()(std::string_view text) const {
    out.push_back('"');
    for (char c : text) {
      switch (c) {
        case '\n': out += "\\n"; break;
        case '"': out += "\\\""; break;
        default: out.push_back(c);
      }
    }
    out.push_back('"');
  }
  template <glm::length_t N, class T>
  void operator()(const glm::vec<N, T, glm::defaultp>& v) const {
    put_array(out, &v[0], N);
  }
  template <class T>
    requires std::is_arithmetic_v<T>
  void operator()(T value) const {
    put_number(out, value);
  }
};

// The text has no escape for the backslash: one before "n" would read back as a line feed, and
// one at the end would swallow the closing quote.
bool is_carried_as_text(std::string_view text) {
  // A text ending in a backslash is refused, and so is "C:\new", where the backslash stands before
  // an "n"; "C:\data" passes.
  if (!text.empty() && text.back() == '\\') return false;
  return text.find("\\n") == std::string_view::npos;
}

}  // namespace ascii_writer

VisitResult AsciiWriter::write_field(const Field& field, std::string& out) {
  // Checked before the field's name is appended, so a refused text adds nothing of its own field
  // to the output.
  if (const auto text = field.kind.text(); text && !ascii_writer::is_carried_as_text(*text)) {
    return std::unexpected(VisitError::user(
        fmt::format("the text of field \"{}\" has a backslash before \"n\" or at its end, which the text encoding "
                    "cannot carry; save it in the binary encoding",
                    field.name.view())));
  }
  out += field.name;
  out.push_back('<');
  out += ascii_kind_tag(field.kind.type());
  out.push_back(':');
  field.kind.visit(ascii_writer::ValueWriter{out});
  out.push_back('>');
  return {};
}

// The root is passed depth 0, so depths 0 to kMaxObjectTreeDepth - 1 are written, which makes
// kMaxObjectTreeDepth levels in all. The depth is also the number of tabs before the node's lines.
VisitResult AsciiWriter::write_node(const Visitor& visitor, const VisitorNode& node, usize depth, std::string& out) {
  // The readers refuse deeper trees; such a file could never be loaded again.
  if (depth >= kMaxObjectTreeDepth) {
    return std::unexpected(
        VisitError::io(fmt::format("object tree is nested deeper than {} levels", kMaxObjectTreeDepth)));
  }
  out.append(depth, '\t');
  out += node.name;
  out.push_back('[');
  for (const Field& field : node.fields) TORVU_VISIT_TRY(write_field(field, out));
  // A node without children closes on its own line, as in "Empty[]{}", instead of opening a brace
  // block.
  if (node.children.empty()) {
    out += "]{}\n";
    return {};
  }
  out += "]\n";
  out.append(depth, '\t');
  out += "{\n";
  for (const VisitorNodeHandle child : node.children) {
    TORVU_VISIT_TRY(write_node(visitor, visitor.node(child), depth + 1, out));
  }
  out.append(depth, '\t');
  out += "}\n";
  return {};
}

}  // namespace torvu
