/*
 * Parses the text form of an object tree by recursive descent and spawns its nodes in a Visitor.
 * AsciiReader::read_node starts at depth 1; read_node_at takes a node's name, its fields up to "]"
 * and its children in braces, calling itself for each child. AsciiReader::read_field splits a
 * field into name, tag and value, finds the tag's FieldType by binary search and lets read_value
 * choose the parser. The ByteReader is the one cursor they share, so parts must be read in file
 * order, and the first error ends the whole read.
 */
#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include <fmt/format.h>

#include "torvu-core/base64.hpp"
#include "torvu-core/visitor/ascii_format.hpp"
#include "torvu-core/visitor/visitor_node.hpp"
#include "visitor/reader/normalize.hpp"
#include "visitor/visit_text.hpp"

namespace torvu {
namespace ascii_reader {

// Forwards its argument, so a blob or string the caller moves reaches FieldKind as an rvalue.
template <class T>
FieldKind make_kind(T&& value) {
  return FieldKind(std::forward<T>(value));
}

// Peeks at the next byte that is not whitespace, consuming the whitespace before it.
std::expected<u8, VisitError> peek_skip_ws(ByteReader& reader) {
  for (;;) {
    auto byte = reader.peek();
    // A byte that is found stays unread: callers consume a closing bracket themselves, and leave
    // the first byte of a name for the next read.
    if (!byte || !is_text_whitespace(*byte)) return byte;
    reader.consume();
  }
}

template <class T>
std::expected<FieldKind, VisitError> read_scalar(ByteReader& reader) {
  auto value = reader.read_num<T>();
  if (!value) return std::unexpected(std::move(value).error());
  return make_kind(*value);
}

template <glm::length_t N, class T>
std::expected<FieldKind, VisitError> read_vector(ByteReader& reader) {
  auto values = reader.read_vec_n<T, N>();
  if (!values) return std::unexpected(std::move(values).error());
  FieldVec<N, T> v;
  for (glm::length_t i = 0; i < N; ++i) v[i] = (*values)[static_cast<usize>(i)];
  return make_kind(v);
}

// Elements in column-major order: the k-th value read is row k mod N, column k div N, which is
// exactly the matrix's storage order.
template <class M, usize N>
std::expected<FieldKind, VisitError> read_matrix(ByteReader& reader) {
  auto values = reader.read_vec_n<f32, N * N>();
  if (!values) return std::unexpected(std::move(values).error());
  M m;
  // The memcpy needs a matrix without padding: a 3x3 one must be exactly 9 floats, 36 bytes, or
  // the build stops here.
  static_assert(sizeof(M) == sizeof(*values));
  std::memcpy(static_cast<void*>(&m), values->data(), sizeof(M));
  return make_kind(m);
}

std::expected<std::vector<u8>, VisitError> read_base64(ByteReader& reader) {
  auto token = reader.read_token_until_skip_ws('>');
  if (!token) return std::unexpected(std::move(token).error());
  auto bytes = base64::decode(*token);
  if (!bytes) return std::unexpected(VisitError::decode(bytes.error()));
  return std::move(*bytes);
}

// A quoted body with the escapes \n and \"; any other backslash is an ordinary byte, and the
// byte after it is read as usual.
std::expected<std::string, VisitError> read_quoted(ByteReader& reader) {
  // Parsing runs over a view of the unread bytes; the reader itself moves just once, past the
  // closing ">" or, on a shortfall, to the end of the input.
  const std::span<const u8> in = reader.unread();
  const auto eof = [&] {
    reader.advance(in.size());
    return std::unexpected(VisitError::unexpected_eof());
  };
  const auto* open = static_cast<const u8*>(std::memchr(in.data(), '"', in.size()));
  if (open == nullptr) return eof();
  // Bytes before the opening quote are skipped unchecked; i now stands on the first byte of the
  // body.
  usize i = static_cast<usize>(open - in.data()) + 1;
  std::string body;
  for (;;) {
    // Runs of ordinary bytes are copied whole.
    usize run = i;
    while (run < in.size() && in[run] != '"' && in[run] != '\\') ++run;
    body.append(reinterpret_cast<const char*>(in.data() + i), run - i);
    i = run;
    if (i >= in.size()) return eof();
    if (in[i] == '"') break;
    // A backslash: the byte after it decides, and one must follow.
    if (i + 1 >= in.size()) return eof();
    // For \n one newline is stored and both bytes are passed. For \t only the backslash is stored
    // and passed, and the t joins the next run, so the text keeps both characters.
    const u8 next = in[i + 1];
    if (next == '"' || next == 'n') {
      body.push_back(next == 'n' ? '\n' : '"');
      i += 2;
    } else {
      body.push_back('\\');
      i += 1;
    }
  }
  // The search starts at the closing quote, so a ">" inside the text does not end the field. Bytes
  // between the quote and the ">" are ignored.
  const auto* close = static_cast<const u8*>(std::memchr(in.data() + i, '>', in.size() - i));
  if (close == nullptr) return eof();
  reader.advance(static_cast<usize>(close - in.data()) + 1);
  // Checked after the escapes are resolved, with the reader already past the field.
  if (!visit_text::is_valid_utf8(body)) return std::unexpected(VisitError::invalid_name());
  return body;
}

// Tags sorted by text, for a binary search.
struct AsciiTagEntry {
  // A view, not a copy: the text behind it must live as long as the static table in type_of_tag.
  std::string_view tag;
  FieldType type;
};

std::array<AsciiTagEntry, kFieldTypeCount> make_sorted_ascii_tags() {
  std::array<AsciiTagEntry, kFieldTypeCount> entries{};
  // The casts rely on FieldType's values running from 0 to kFieldTypeCount - 1 without gaps.
  for (usize i = 0; i < kFieldTypeCount; ++i) {
    entries[i] = {ascii_kind_tag(static_cast<FieldType>(i)), static_cast<FieldType>(i)};
  }
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.tag < b.tag; });
  return entries;
}

std::optional<FieldType> type_of_tag(std::string_view tag) {
  // Built and sorted on the first call, then shared by later ones.
  static const std::array<AsciiTagEntry, kFieldTypeCount> sorted = make_sorted_ascii_tags();
  const auto it = std::lower_bound(sorted.begin(), sorted.end(), tag,
                                   [](const AsciiTagEntry& e, std::string_view t) { return e.tag < t; });
  // lower_bound gives the first tag not less than the one sought, so an unknown tag lands on a
  // neighbour or the end; only equality makes it a match.
  if (it == sorted.end() || it->tag != tag) return std::nullopt;
  return it->type;
}

// Expects the reader just past the ":" of the field. Errors from the reader pass through
// unchanged, while base64 and UUID faults are wrapped in a VisitError of their own.
std::expected<FieldKind, VisitError> read_value(ByteReader& reader, FieldType type, std::string_view field_name) {
  switch (type) {
    case FieldType::Bool: {
      auto token = reader.read_token_until_skip_ws('>');
      if (!token) return std::unexpected(std::move(token).error());
      // The match is exact: "True" or "1" is an error.
      if (*token == "true") return make_kind(true);
      if (*token == "false") return make_kind(false);
      return std::unexpected(VisitError::user(fmt::format("bool must be either true or false, got {}", *token)));
    }
    case FieldType::U8: return read_scalar<u8>(reader);
    case FieldType::I8: return read_scalar<i8>(reader);
    case FieldType::U16: return read_scalar<u16>(reader);
    case FieldType::I16: return read_scalar<i16>(reader);
    case FieldType::U32: return read_scalar<u32>(reader);
    case FieldType::I32: return read_scalar<i32>(reader);
    case FieldType::U64: return read_scalar<u64>(reader);
    case FieldType::I64: return read_scalar<i64>(reader);
    case FieldType::F32: return read_scalar<f32>(reader);
    case FieldType::F64: return read_scalar<f64>(reader);
    case FieldType::UnitQuaternion: {
      auto c = reader.read_vec_n<f32, 4>();
      if (!c) return std::unexpected(std::move(c).error());
      // The components enter the vector in file order, and the normaliser's result is what the
      // field keeps.
      return make_kind(visitor_normalize::unit_quaternion(glm::vec4((*c)[0], (*c)[1], (*c)[2], (*c)[3]), field_name));
    }
    case FieldType::UnitComplex: {
      auto c = reader.read_vec_n<f32, 2>();
      if (!c) return std::unexpected(std::move(c).error());
      return make_kind(visitor_normalize::unit_complex(glm::vec2((*c)[0], (*c)[1]), field_name));
    }
    case FieldType::Matrix4: return read_matrix<glm::mat4, 4>(reader);
    case FieldType::Matrix3: return read_matrix<glm::mat3, 3>(reader);
    case FieldType::Matrix2: return read_matrix<glm::mat2, 2>(reader);
    case FieldType::BinaryBlob: {
      auto bytes = read_base64(reader);
      if (!bytes) return std::unexpected(std::move(bytes).error());
      return make_kind(std::move(*bytes));
    }
    case FieldType::Uuid: {
      auto token = reader.read_token_until_skip_ws('>');
      if (!token) return std::unexpected(std::move(token).error());
      auto uuid = Uuid::parse(*token);
      if (!uuid) return std::unexpected(VisitError::uuid(uuid.error()));
      return make_kind(*uuid);
    }
    // Three parts in a row: type id, ";", element size, ";", then the base64 bytes.
    case FieldType::PodArray: {
      auto type_id = reader.read_num_until<u8>(';');
      if (!type_id) return std::unexpected(std::move(type_id).error());
      auto element_size = reader.read_num_until<u32>(';');
      if (!element_size) return std::unexpected(std::move(element_size).error());
      auto bytes = read_base64(reader);
      if (!bytes) return std::unexpected(std::move(bytes).error());
      return make_kind(PodArray{*type_id, *element_size, std::move(*bytes)});
    }
    case FieldType::String: {
      auto text = read_quoted(reader);
      if (!text) return std::unexpected(std::move(text).error());
      return make_kind(std::move(*text));
    }
// One line per component type makes three cases: (F32, f32) covers Vector2F32, Vector3F32 and
// Vector4F32.
#define TORVU_VECTOR_CASES(Name, T)                                    \
  case FieldType::Vector2##Name: return read_vector<2, T>(reader);     \
  case FieldType::Vector3##Name: return read_vector<3, T>(reader);     \
  case FieldType::Vector4##Name: return read_vector<4, T>(reader);
      TORVU_VECTOR_CASES(F32, f32)
      TORVU_VECTOR_CASES(F64, f64)
      TORVU_VECTOR_CASES(U8, u8)
      TORVU_VECTOR_CASES(I8, i8)
      TORVU_VECTOR_CASES(U16, u16)
      TORVU_VECTOR_CASES(I16, i16)
      TORVU_VECTOR_CASES(U32, u32)
      TORVU_VECTOR_CASES(I32, i32)
      TORVU_VECTOR_CASES(U64, u64)
      TORVU_VECTOR_CASES(I64, i64)
#undef TORVU_VECTOR_CASES
  }
  // Reached only by a type that none of the cases names.
  return std::unexpected(VisitError::invalid_name());
}

// `scratch` collects one node's fields (they all come before its children), so that the node
// keeps them in room of the exact size, from blocks shared by the tree's nodes.
std::expected<VisitorNodeHandle, VisitError> read_node_at(ByteReader& reader, Visitor& visitor, usize depth,
                                                         std::vector<Field>& scratch, FieldArena& storage) {
  // Bounds the recursion. The root has depth 1, so exactly kMaxObjectTreeDepth levels are
  // accepted, and a node one deeper fails before its name is read.
  if (depth > kMaxObjectTreeDepth) {
    return std::unexpected(
        VisitError::io(fmt::format("object tree is nested deeper than {} levels", kMaxObjectTreeDepth)));
  }
  auto name = reader.read_str_until_skip_ws('[');
  if (!name) return std::unexpected(std::move(name).error());
  VisitorNode node(std::move(*name));

  scratch.clear();
  for (;;) {
    auto next = peek_skip_ws(reader);
    if (!next) return std::unexpected(std::move(next).error());
    // A "]" straight after the "[" is a node without fields.
    if (*next == ']') {
      reader.consume();
      break;
    }
    auto field = AsciiReader::read_field(reader);
    if (!field) return std::unexpected(std::move(field).error());
    scratch.push_back(std::move(*field));
  }
  // The count is final here, so the room is reserved once and the fields are moved over in file
  // order.
  storage.reserve(node.fields, scratch.size());
  for (Field& field : scratch) node.fields.emplace_back(std::move(field));
  node.fields.settle();
  // The children reuse this vector. That works because this node's fields have already moved into
  // its own list before the first recursive call.
  scratch.clear();

  // Whatever stands between "]" and "{" is skipped.
  for (;;) {
    auto byte = reader.take();
    if (!byte) return std::unexpected(std::move(byte).error());
    if (*byte == '{') break;
  }

  for (;;) {
    auto next = peek_skip_ws(reader);
    if (!next) return std::unexpected(std::move(next).error());
    if (*next == '}') {
      reader.consume();
      break;
    }
    // The child spawns its own subtree first; only its handle is kept here, in file order.
    auto child = read_node_at(reader, visitor, depth + 1, scratch, storage);
    if (!child) return std::unexpected(std::move(child).error());
    node.children.push_back(*child);
  }

  // Children are spawned before their parent: a root with children A and B, where A has a child C,
  // spawns C, A, B, root. The parent's handle exists only now, so the links back to it are set
  // last.
  const VisitorNodeHandle handle = visitor.spawn_node(std::move(node));
  // The list is read from the spawned node, since the local one has been moved from.
  const VisitorChildList& children = visitor.node(handle).children;
  for (const VisitorNodeHandle child : children) visitor.node(child).parent = handle;
  return handle;
}

}  // namespace ascii_reader

std::expected<Field, VisitError> AsciiReader::read_field(ByteReader& reader) {
  auto name = reader.read_str_until_skip_ws('<');
  if (!name) return std::unexpected(std::move(name).error());
  auto tag = reader.read_token_until_skip_ws(':');
  if (!tag) return std::unexpected(std::move(tag).error());
  const auto type = ascii_reader::type_of_tag(*tag);
  if (!type) return std::unexpected(VisitError::user(fmt::format("unexpected field type: {}", *tag)));
  // The name is still a plain string here, as the normalisers take it as text.
  auto kind = ascii_reader::read_value(reader, *type, *name);
  if (!kind) return std::unexpected(std::move(kind).error());
  FieldName field_name;
  // Assigning a name can fail, which ends the read with an error of its own. It comes after the
  // value, so a faulty value is reported first.
  if (!field_name.try_assign(*name)) return std::unexpected(VisitError::io("the file holds too many distinct field names"));
  return Field(std::move(field_name), std::move(*kind));
}

std::expected<VisitorNodeHandle, VisitError> AsciiReader::read_node(ByteReader& reader, Visitor& visitor) {
  // One scratch vector and one arena serve the whole tree, passed by reference through each level
  // of the recursion.
  std::vector<Field> scratch;
  FieldArena storage;
  return ascii_reader::read_node_at(reader, visitor, 1, scratch, storage);
}

}  // namespace torvu
