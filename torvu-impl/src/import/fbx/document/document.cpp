#include "torvu-impl/import/fbx/document/document.hpp"

#include <fmt/format.h>
#include <zlib.h>

#include <cstring>
#include <string>

namespace torvu::fbx {

namespace {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool fbx_is_utf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const u8*>(text.data());
  const usize size = text.size();
  usize i = 0;
  while (i < size) {
    const u8 lead = bytes[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    usize length = 0;
    u32 min = 0;
    u32 code = 0;
    if ((lead & 0xE0) == 0xC0) {
      length = 2;
      min = 0x80;
      code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      min = 0x800;
      code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      min = 0x10000;
      code = lead & 0x07;
    } else {
      return false;
    }
    if (size - i < length) return false;
    for (usize k = 1; k < length; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) return false;
      code = (code << 6) | (bytes[i + k] & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

template <class T>
std::expected<T, FbxError> fbx_take(BinaryReader& reader) {
  if (reader.position > reader.data.size() || reader.data.size() - reader.position < sizeof(T)) {
    return std::unexpected(FbxError::unexpected_end());
  }
  T value;
  std::memcpy(&value, reader.data.data() + reader.position, sizeof(T));
  reader.position += sizeof(T);
  return value;
}

std::expected<std::span<const u8>, FbxError> fbx_take_bytes(BinaryReader& reader, u64 count) {
  if (reader.position > reader.data.size() || reader.data.size() - reader.position < count) {
    return std::unexpected(FbxError::unexpected_end());
  }
  const auto bytes = reader.data.subspan(reader.position, static_cast<usize>(count));
  reader.position += static_cast<usize>(count);
  return bytes;
}

std::string_view fbx_as_text(std::span<const u8> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

#define FBX_TRY(var, expr)                                         \
  auto var##_result = (expr);                                      \
  if (!var##_result) return std::unexpected(var##_result.error()); \
  auto var = *var##_result

template <class T>
FbxAttribute::Value fbx_element(std::span<const u8> raw, usize i) {
  T value;
  std::memcpy(&value, raw.data() + i * sizeof(T), sizeof(T));
  if constexpr (std::is_same_v<T, u8>) {
    return FbxAttribute::Value(value != 0);
  } else {
    return FbxAttribute::Value(value);
  }
}

// An array attribute: count, encoding (0 plain, 1 zlib), stored length, then the data.
std::expected<std::vector<FbxAttribute>, FbxError> fbx_read_array(BinaryReader& reader, u8 code,
                                                                  DecodeBudget& budget) {
  FBX_TRY(count, fbx_take<u32>(reader));
  FBX_TRY(encoding, fbx_take<u32>(reader));
  FBX_TRY(stored, fbx_take<u32>(reader));
  FBX_TRY(bytes, fbx_take_bytes(reader, stored));
  const usize size = code == 'b' ? 1 : (code == 'f' || code == 'i') ? 4 : 8;
  if (count > kMaxArrayElements) {
    return std::unexpected(FbxError::custom(fmt::format("an array of {} elements is too long", count)));
  }
  // Charged before anything is inflated: the count alone says what the elements will take.
  if (auto spent = budget.spend(usize(count) * sizeof(FbxAttribute)); !spent) return std::unexpected(spent.error());
  const usize raw_size = usize(count) * size;
  std::vector<u8> inflated;
  std::span<const u8> raw;
  if (encoding == 0) {
    if (stored != raw_size) {
      return std::unexpected(
          FbxError::custom(fmt::format("an array of {} elements holds {} bytes", count, stored)));
    }
    raw = bytes;
  } else if (encoding == 1) {
    if (raw_size > 0) {
      inflated.resize(raw_size);
      uLongf length = static_cast<uLongf>(raw_size);
      const int result = uncompress(inflated.data(), &length, bytes.data(), static_cast<uLong>(bytes.size()));
      if (result != Z_OK || length != raw_size) {
        return std::unexpected(
            FbxError::custom(fmt::format("a compressed array of {} elements is damaged", count)));
      }
    }
    raw = inflated;
  } else {
    return std::unexpected(FbxError::custom(fmt::format("unknown array encoding {}", encoding)));
  }
  std::vector<FbxAttribute> elements;
  elements.reserve(count);
  for (usize i = 0; i < count; ++i) {
    switch (code) {
      case 'f':
        elements.emplace_back(fbx_element<f32>(raw, i));
        break;
      case 'd':
        elements.emplace_back(fbx_element<f64>(raw, i));
        break;
      case 'l':
        elements.emplace_back(fbx_element<i64>(raw, i));
        break;
      case 'i':
        elements.emplace_back(fbx_element<i32>(raw, i));
        break;
      default:
        elements.emplace_back(fbx_element<u8>(raw, i));
        break;
    }
  }
  return elements;
}

// One property of a record: a scalar into `attributes`, an array into `arrays`.
std::expected<void, FbxError> fbx_read_property(BinaryReader& reader, std::vector<FbxAttribute>& attributes,
                                                std::vector<std::vector<FbxAttribute>>& arrays, DecodeBudget& budget) {
  FBX_TRY(code, fbx_take<u8>(reader));
  if (auto spent = budget.spend(sizeof(FbxAttribute)); !spent) return std::unexpected(spent.error());
  switch (code) {
    case 'C': {
      FBX_TRY(value, fbx_take<u8>(reader));
      attributes.emplace_back(FbxAttribute::Value(value != 0 && value != 'F' && value != 'N'));
      return {};
    }
    case 'Y': {
      FBX_TRY(value, fbx_take<i16>(reader));
      attributes.emplace_back(FbxAttribute::Value(i32(value)));
      return {};
    }
    case 'I': {
      FBX_TRY(value, fbx_take<i32>(reader));
      attributes.emplace_back(FbxAttribute::Value(value));
      return {};
    }
    case 'F': {
      FBX_TRY(value, fbx_take<f32>(reader));
      attributes.emplace_back(FbxAttribute::Value(value));
      return {};
    }
    case 'D': {
      FBX_TRY(value, fbx_take<f64>(reader));
      attributes.emplace_back(FbxAttribute::Value(value));
      return {};
    }
    case 'L': {
      FBX_TRY(value, fbx_take<i64>(reader));
      attributes.emplace_back(FbxAttribute::Value(value));
      return {};
    }
    case 'S':
    case 'R': {
      FBX_TRY(length, fbx_take<u32>(reader));
      FBX_TRY(bytes, fbx_take_bytes(reader, length));
      if (auto spent = budget.spend(bytes.size()); !spent) return std::unexpected(spent.error());
      if (code == 'R') {
        attributes.emplace_back(FbxAttribute::Value(std::vector<u8>(bytes.begin(), bytes.end())));
        return {};
      }
      const std::string_view text = fbx_as_text(bytes);
      if (!fbx_is_utf8(text)) return std::unexpected(FbxError(FbxError::Kind::InvalidString));
      attributes.emplace_back(FbxAttribute::Value(std::string(text)));
      return {};
    }
    case 'f':
    case 'd':
    case 'l':
    case 'i':
    case 'b': {
      FBX_TRY(elements, fbx_read_array(reader, code, budget));
      arrays.push_back(std::move(elements));
      return {};
    }
    default:
      return std::unexpected(FbxError::unknown_attribute_type(code));
  }
}

Handle<FbxNode> fbx_add_child(Pool<FbxNode>& pool, Handle<FbxNode> parent, FbxNode node) {
  node.parent = parent;
  const Handle<FbxNode> handle = pool.spawn(std::move(node));
  pool.borrow_mut(parent).children.push_back(handle);
  return handle;
}

}  // namespace

std::expected<void, FbxError> DecodeBudget::spend(usize bytes) {
  if (bytes > remaining_) {
    return std::unexpected(FbxError::custom(fmt::format("the document needs more than the {} bytes an FBX import may decode", limit_)));
  }
  remaining_ -= bytes;
  return {};
}

FbxDocument::FbxDocument() {
  FbxNode root_node;
  root_node.name = std::string(kRootName);
  root = nodes.spawn(std::move(root_node));
}

Handle<FbxNode> FbxDocument::find_child(Handle<FbxNode> parent, std::string_view name) const {
  const auto node = nodes.try_borrow(parent);
  if (!node) return Handle<FbxNode>();
  for (const Handle<FbxNode> child : (*node)->children) {
    const auto found = nodes.try_borrow(child);
    if (found && (*found)->name == name) return child;
  }
  return Handle<FbxNode>();
}

std::expected<Handle<FbxNode>, FbxError> read_binary_node(BinaryReader& reader, Pool<FbxNode>& pool,
                                                          i32 version, DecodeBudget& budget, usize depth) {
  if (depth > kMaxRecordDepth) {
    return std::unexpected(
        FbxError::custom(fmt::format("records are nested deeper than {} levels", kMaxRecordDepth)));
  }
  u64 end_offset = 0;
  u64 property_count = 0;
  u64 property_length = 0;
  if (version >= kWideRecordVersion) {
    FBX_TRY(end, fbx_take<u64>(reader));
    FBX_TRY(count, fbx_take<u64>(reader));
    FBX_TRY(length, fbx_take<u64>(reader));
    end_offset = end;
    property_count = count;
    property_length = length;
  } else {
    FBX_TRY(end, fbx_take<u32>(reader));
    FBX_TRY(count, fbx_take<u32>(reader));
    FBX_TRY(length, fbx_take<u32>(reader));
    end_offset = end;
    property_count = count;
    property_length = length;
  }
  FBX_TRY(name_length, fbx_take<u8>(reader));
  if (end_offset == 0) {
    if (property_count != 0 || property_length != 0 || name_length != 0) {
      return std::unexpected(FbxError(FbxError::Kind::InvalidNullRecord));
    }
    return Handle<FbxNode>();
  }
  FBX_TRY(name_bytes, fbx_take_bytes(reader, name_length));
  const std::string_view name = fbx_as_text(name_bytes);
  if (!fbx_is_utf8(name)) return std::unexpected(FbxError(FbxError::Kind::InvalidString));
  if (end_offset > reader.data.size()) return std::unexpected(FbxError::unexpected_end());
  if (end_offset < reader.position) {
    return std::unexpected(FbxError::custom(fmt::format("record \"{}\" ends at {}, before its content at {}",
                                                        name, end_offset, reader.position)));
  }
  const usize properties_start = reader.position;
  if (property_length > end_offset - properties_start) {
    return std::unexpected(
        FbxError::custom(fmt::format("the properties of record \"{}\" reach beyond it", name)));
  }
  const usize properties_end = properties_start + static_cast<usize>(property_length);

  if (auto spent = budget.spend(sizeof(FbxNode) + name.size()); !spent) return std::unexpected(spent.error());
  FbxNode node;
  node.name = std::string(name);
  std::vector<std::vector<FbxAttribute>> arrays;
  // Properties are read from their own span, so that none reaches past the list.
  BinaryReader properties{reader.data.first(properties_end), properties_start};
  for (u64 i = 0; i < property_count; ++i) {
    if (auto read = fbx_read_property(properties, node.attributes, arrays, budget); !read)
      return std::unexpected(read.error());
  }
  const Handle<FbxNode> handle = pool.spawn(std::move(node));
  for (auto& elements : arrays) {
    if (auto spent = budget.spend(sizeof(FbxNode)); !spent) return std::unexpected(spent.error());
    FbxNode array;
    array.name = std::string(kArrayNodeName);
    array.attributes = std::move(elements);
    fbx_add_child(pool, handle, std::move(array));
  }

  // Nested records lie between the properties and the record's end.
  BinaryReader nested{reader.data.first(static_cast<usize>(end_offset)), properties_end};
  while (nested.position < nested.data.size()) {
    auto child = read_binary_node(nested, pool, version, budget, depth + 1);
    if (!child) return std::unexpected(child.error());
    if (child->is_none()) break;
    pool.borrow_mut(*child).parent = handle;
    pool.borrow_mut(handle).children.push_back(*child);
  }
  reader.position = static_cast<usize>(end_offset);
  return handle;
}

std::expected<FbxDocument, FbxError> FbxDocument::read_binary(std::span<const u8> bytes, usize budget_bytes) {
  if (bytes.size() < kBinaryHeaderSize) return std::unexpected(FbxError::unexpected_end());
  i32 version;
  std::memcpy(&version, bytes.data() + 23, sizeof(version));
  if (version < kMinBinaryVersion) return std::unexpected(FbxError::unsupported_version(version));
  FbxDocument document;
  DecodeBudget budget(budget_bytes);
  BinaryReader reader{bytes, kBinaryHeaderSize};
  while (reader.position < bytes.size()) {
    auto node = read_binary_node(reader, document.nodes, version, budget);
    if (!node) return std::unexpected(node.error());
    if (node->is_none()) break;
    document.nodes.borrow_mut(*node).parent = document.root;
    document.nodes.borrow_mut(document.root).children.push_back(*node);
  }
  return document;
}

std::expected<FbxDocument, FbxError> FbxDocument::read_ascii(std::span<const u8> bytes, usize budget_bytes) {
  FbxDocument document;
  DecodeBudget budget(budget_bytes);
  Pool<FbxNode>& pool = document.nodes;
  Handle<FbxNode> parent = document.root;
  Handle<FbxNode> current;
  std::string name;
  std::string value;

  // Stores the value buffer as a text attribute of the current node.
  const auto store_value = [&]() -> std::expected<void, FbxError> {
    if (!fbx_is_utf8(value)) return std::unexpected(FbxError(FbxError::Kind::InvalidString));
    if (auto spent = budget.spend(sizeof(FbxAttribute) + value.size()); !spent) return std::unexpected(spent.error());
    const auto node = pool.try_borrow_mut(current);
    if (!node) return std::unexpected(FbxError(FbxError::Kind::InvalidPoolHandle));
    (*node)->attributes.push_back(FbxAttribute::text(std::move(value)));
    value.clear();
    return {};
  };

  const std::string_view text = fbx_as_text(bytes);
  std::string line;
  usize start = 0;
  while (start < text.size()) {
    usize end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = text.substr(start, end - start);
    start = end + 1;

    // Quotes protect white space and are dropped; other white space is dropped outside them.
    line.clear();
    bool quoted = false;
    for (const char c : raw) {
      if (c == '"') {
        quoted = !quoted;
      } else if (quoted || (c != ' ' && c != '\t' && c != '\r' && c != '\f')) {
        line += c;
      }
    }
    if (line.empty() || line.front() == ';') continue;

    name.clear();
    // A line that starts with a number continues the values of the current node.
    bool in_values = line.front() == '-' || (line.front() >= '0' && line.front() <= '9');
    for (usize i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (c == ':' && !in_values) {
        if (!fbx_is_utf8(name)) return std::unexpected(FbxError(FbxError::Kind::InvalidString));
        const auto parent_node = pool.try_borrow(parent);
        if (!parent_node) return std::unexpected(FbxError(FbxError::Kind::InvalidPoolHandle));
        if (auto spent = budget.spend(sizeof(FbxNode) + name.size()); !spent) return std::unexpected(spent.error());
        FbxNode node;
        node.name = std::move(name);
        name.clear();
        current = fbx_add_child(pool, parent, std::move(node));
        in_values = true;
      } else if (c == ',') {
        if (auto stored = store_value(); !stored) return std::unexpected(stored.error());
      } else if (c == '{') {
        if (!value.empty()) {
          if (auto stored = store_value(); !stored) return std::unexpected(stored.error());
        }
        if (!pool.is_valid_handle(current))
          return std::unexpected(FbxError(FbxError::Kind::InvalidPoolHandle));
        parent = current;
      } else if (c == '}') {
        const auto node = pool.try_borrow(parent);
        // The root has no parent: a '}' here has no matching '{'.
        if (!node || (*node)->parent.is_none())
          return std::unexpected(FbxError(FbxError::Kind::InvalidPoolHandle));
        parent = (*node)->parent;
      } else if (i + 1 == line.size()) {
        value += c;
        if (auto stored = store_value(); !stored) return std::unexpected(stored.error());
      } else if (in_values) {
        value += c;
      } else {
        name += c;
      }
    }
  }
  return document;
}

std::expected<FbxDocument, FbxError> FbxDocument::read(std::span<const u8> bytes, usize budget) {
  if (bytes.size() >= kBinaryMagic.size() && fbx_as_text(bytes.first(kBinaryMagic.size())) == kBinaryMagic) {
    return read_binary(bytes, budget);
  }
  return read_ascii(bytes, budget);
}

}  // namespace torvu::fbx

#undef FBX_TRY
