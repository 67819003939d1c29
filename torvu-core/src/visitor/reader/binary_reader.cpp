#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-core/visitor/binary_format.hpp"
#include "torvu-core/visitor/visitor_node.hpp"
#include "visitor/reader/normalize.hpp"
#include "visitor/visit_text.hpp"

namespace torvu {

namespace binary_reader {

// Kept out of line so that the reads on the success path stay small enough to inline.
[[gnu::cold, gnu::noinline]] VisitError end_of_input() { return VisitError::unexpected_eof(); }
[[gnu::cold, gnu::noinline]] VisitError too_deep() {
  return VisitError::io(fmt::format("object tree is nested deeper than {} levels", kMaxObjectTreeDepth));
}

}  // namespace binary_reader

std::expected<std::span<const u8>, VisitError> BinaryReader::take(usize count) {
  // Announced lengths are compared with what is left before anything is reserved.
  if (count > data_.size() - position_) [[unlikely]] {
    position_ = data_.size();
    return std::unexpected(binary_reader::end_of_input());
  }
  const auto bytes = data_.subspan(position_, count);
  position_ += count;
  return bytes;
}

std::expected<void, VisitError> BinaryReader::read_exact(std::span<u8> out) {
  auto bytes = take(out.size());
  if (!bytes) return std::unexpected(std::move(bytes).error());
  if (!out.empty()) std::memcpy(out.data(), bytes->data(), out.size());
  return {};
}

template <class T>
std::expected<T, VisitError> BinaryReader::read_scalar() {
  if (sizeof(T) > data_.size() - position_) [[unlikely]] {
    position_ = data_.size();
    return std::unexpected(binary_reader::end_of_input());
  }
  T value;
  std::memcpy(&value, data_.data() + position_, sizeof(T));
  position_ += sizeof(T);
  return value;
}

std::expected<u32, VisitError> BinaryReader::read_u32() { return read_scalar<u32>(); }

namespace binary_reader {

// The smallest records the format has: a field of one-byte value with an empty name, and a node
// with an empty name, no fields and no children.
constexpr usize kMinFieldRecordBytes = 4 + 1 + 1;
constexpr usize kMinNodeRecordBytes = 4 + 4 + 4;
// Field reservations stop here (longer lists grow as they are read): nested nodes each reserve
// before their records are read, and a deep crafted tree must not multiply the file's size.
constexpr usize kMaxReservedRecords = 1024;

usize reservable(u32 count, usize bytes_left, usize min_record_bytes) {
  return std::min({static_cast<usize>(count), bytes_left / min_record_bytes, kMaxReservedRecords});
}

}  // namespace binary_reader

std::expected<Field, VisitError> BinaryReader::read_field() {
  Field field;
  if (auto r = read_field_into(field); !r) return std::unexpected(std::move(r).error());
  return field;
}

namespace binary_reader {

// Names and short texts are nearly always ASCII: checked here without a call.
[[gnu::always_inline]] inline bool is_valid_text(std::string_view text) {
  const usize n = text.size();
  const char* p = text.data();
  u64 high = 0;
  if (n >= 8 && n <= 16) {
    u64 head, tail;
    std::memcpy(&head, p, 8);
    std::memcpy(&tail, p + n - 8, 8);
    high = head | tail;
  } else if (n >= 4 && n < 8) {
    u32 head, tail;
    std::memcpy(&head, p, 4);
    std::memcpy(&tail, p + n - 4, 4);
    high = head | tail;
  } else if (n < 4) {
    for (usize i = 0; i < n; ++i) high |= static_cast<u8>(p[i]);
  } else {
    return visit_text::is_valid_utf8(text);
  }
  return (high & 0x8080808080808080ull) == 0 || visit_text::is_valid_utf8(text);
}

// The bytes of a fixed-size value, which are its storage (the format is little-endian and packed).
template <class V>
[[gnu::always_inline]] inline V load(const u8* at) {
  static_assert(std::is_trivially_copyable_v<V>);
  V value;
  std::memcpy(static_cast<void*>(&value), at, sizeof(V));
  return value;
}

}  // namespace binary_reader

namespace binary_reader {

template <class T>
struct IsFieldVec : std::false_type {};
template <glm::length_t N, class T>
struct IsFieldVec<FieldVec<N, T>> : std::true_type {};

// By kind: how many bytes its value is when the file's bytes are the value kept in place
// (numbers and vectors of up to 16 bytes), else 0.
template <usize... I>
constexpr std::array<u8, kFieldTypeCount> plain_sizes(std::index_sequence<I...>) {
  constexpr auto size_of = []<class T>(std::type_identity<T>) -> u8 {
    if constexpr ((std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) || IsFieldVec<T>::value) {
      return sizeof(T) <= 16 && std::is_trivially_copyable_v<T> ? static_cast<u8>(sizeof(T)) : 0;
    } else {
      return 0;
    }
  };
  return {size_of(std::type_identity<FieldAlternative<I>>{})...};
}
constexpr auto kPlainSize = plain_sizes(std::make_index_sequence<kFieldTypeCount>{});
static_assert(kPlainSize[static_cast<usize>(FieldType::Vector3F32)] == 12);
static_assert(kPlainSize[static_cast<usize>(FieldType::Vector3F64)] == 0);
static_assert(kPlainSize[static_cast<usize>(FieldType::Bool)] == 0);
static_assert(kPlainSize[static_cast<usize>(FieldType::Uuid)] == 0);

// By tag: how the quick path reads a value of it, its kind and, kept in place, its size; one
// lookup after the tag, since each record's start is known only once the one before is read.
struct QuickTag {
  enum How : u8 { Full, InPlace, Bool, Quaternion, Text };
  How how = Full;
  u8 type = 0;
  u8 size = 0;
};
constexpr auto kQuickOfTag = [] {
  std::array<QuickTag, 256> quick{};
  for (usize tag = 0; tag < quick.size(); ++tag) {
    const i8 type = binary_tag_detail::kTypeOfTag[tag];
    if (type < 0) continue;
    quick[tag].type = static_cast<u8>(type);
    if (kPlainSize[static_cast<usize>(type)] != 0) {
      quick[tag].how = QuickTag::InPlace;
      quick[tag].size = kPlainSize[static_cast<usize>(type)];
    } else if (static_cast<FieldType>(type) == FieldType::Bool) {
      quick[tag].how = QuickTag::Bool;
    } else if (static_cast<FieldType>(type) == FieldType::UnitQuaternion) {
      quick[tag].how = QuickTag::Quaternion;
    } else if (static_cast<FieldType>(type) == FieldType::String) {
      quick[tag].how = QuickTag::Text;
    }
  }
  return quick;
}();
static_assert(kQuickOfTag[binary_tag_detail::kTagOfType[static_cast<usize>(FieldType::F32)]].size == 4);
static_assert(kQuickOfTag[binary_tag_detail::kTagOfType[static_cast<usize>(FieldType::Matrix4)]].how == QuickTag::Full);
static_assert(kQuickOfTag[0].how == QuickTag::Full);

// Bytes a field record may need past its start for the quick path to read without a check:
// length, name word, tag and a 16-byte value (or a text's length and 16 bytes).
constexpr usize kQuickRecordBytes = 4 + 8 + 1 + 4 + 16;
// How far ahead of a node record the reader asks for the file's bytes, four lines at a time (a
// small node's record is about 200 bytes).
constexpr usize kPrefetchAhead = 2048;

}  // namespace binary_reader

[[gnu::always_inline]] inline bool BinaryReader::take_short_name(FieldName& name, const u8* at, u32 length) {
  u64 word = binary_reader::load<u64>(at);
  word = length == 0 ? 0 : word & (~u64{0} >> (64 - 8 * length));
  // A file repeats a few names: the word of one seen before is known valid, its number known.
  NameSlot& slot = names_[static_cast<usize>((word * 0x9E3779B97F4A7C15ull) >> (64 - kNameSlotBits))];
  if (slot.word == word && word != 0) [[likely]] {
    name = slot.name;
    return true;
  }
  if (!name.assign_ascii_word(at, length)) return false;
  slot.word = word;
  slot.name = name;
  return true;
}

namespace binary_reader {

// Nodes with more fields are read as Fields at once.
constexpr u32 kMaxPackedFields = 1024;
// Child lists of this many handles and more take their room beside the packed records, in pages
// the records fault in anyway.
constexpr usize kLentChildren = 1024;

// The masks of the first `n` (at most 16) bytes of two words read one after the other.
[[gnu::always_inline]] inline std::array<u64, 2> byte_masks(usize n) {
  const auto low = [](usize bytes) {
    return bytes == 0 ? u64{0} : bytes >= 8 ? ~u64{0} : ~u64{0} >> (64 - 8 * bytes);
  };
  return {low(n), low(n > 8 ? n - 8 : 0)};
}

// Rotations are packed only when stored unit (normalising another warns, which the full reader
// does once).
[[gnu::always_inline]] inline bool is_unit(glm::vec4 c) {
  return c.x * c.x + c.y * c.y + c.z * c.z + c.w * c.w == 1.0f;
}

// As is_unit, for the four floats at `at`, squared at once and summed in the same order.
[[gnu::always_inline]] inline bool is_unit_at(const u8* at) {
  using Floats = float __attribute__((vector_size(16)));
  Floats c;
  std::memcpy(&c, at, sizeof c);
  const Floats squares = c * c;
  return squares[0] + squares[1] + squares[2] + squares[3] == 1.0f;
}

// Whether a rotation's bytes are the file's i, j, k, w in that order.
constexpr bool kQuatInFileOrder = sizeof(glm::quat) == 16 && offsetof(glm::quat, x) == 0 &&
                                  offsetof(glm::quat, y) == 4 && offsetof(glm::quat, z) == 8 &&
                                  offsetof(glm::quat, w) == 12;

// The components i, j, k, w as the full reader keeps them.
[[gnu::always_inline]] inline void put_quat(u8* to, glm::vec4 c) {
  glm::quat q;
  q.x = c.x;
  q.y = c.y;
  q.z = c.z;
  q.w = c.w;
  std::memcpy(to, &q, sizeof q);
}

// Where the processor has them, a node's fixed bytes are checked 32 at a time (the build targets
// processors without): a list of like leaves spent a sixth of its instructions there.
const bool kHasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();

// Whether any of the first `count` bytes at `in` (rounded up to 32; the mask is zero past them)
// differs from `fixed` in a bit `mask` has set.
[[gnu::target("avx2")]] bool differs_avx2(const u8* in, const u8* fixed, const u8* mask, usize count) {
  using Bytes32 = u8 __attribute__((vector_size(32)));
  Bytes32 differ{};
  for (usize at = 0; at < count; at += 32) {
    Bytes32 bytes, fixed_bytes, masks;
    std::memcpy(&bytes, in + at, 32);
    std::memcpy(&fixed_bytes, fixed + at, 32);
    std::memcpy(&masks, mask + at, 32);
    differ |= (bytes ^ fixed_bytes) & masks;
  }
  using Words = long long __attribute__((vector_size(32)));
  const auto words = reinterpret_cast<Words>(differ);
  return __builtin_ia32_ptestz256(words, words) == 0;
}

}  // namespace binary_reader

// Inlined into both callers: for a list of like leaves it is most of the work per leaf.
[[gnu::always_inline]] inline u8* BinaryReader::pack_like_last(u8* record) {
  using binary_reader::load;
  using Bytes16 = u8 __attribute__((vector_size(16)));
  const NodeShape& shape = node_shape_;
  const usize checked = shape.bytes;
  if (data_.size() - position_ < checked + binary_reader::kQuickRecordBytes) return nullptr;
  const u8* const in = data_.data() + position_;
  u8* const out = record + PackedFieldArena::kRecordHeadBytes;
  // The bytes the shape fixes, 32 at a time: the mask is zero past the records.
  const u8* const fixed = shape.fixed.data();
  const u8* const mask = shape.mask.data();
  bool differs = false;
  if (binary_reader::kHasAvx2) [[likely]] {
    differs = binary_reader::differs_avx2(in, fixed, mask, checked);
  } else {
    Bytes16 differ_low{};
    Bytes16 differ_high{};
    const auto masked = [&](usize at) {
      Bytes16 bytes, fixed_bytes, masks;
      std::memcpy(&bytes, in + at, 16);
      std::memcpy(&fixed_bytes, fixed + at, 16);
      std::memcpy(&masks, mask + at, 16);
      return (bytes ^ fixed_bytes) & masks;
    };
    for (usize at = 0; at < checked; at += 32) {
      differ_low |= masked(at);
      differ_high |= masked(at + 16);
    }
    differ_low |= differ_high;
    u64 words[2];
    std::memcpy(words, &differ_low, sizeof words);
    differs = (words[0] | words[1]) != 0;
  }
  // Each value copied 16 bytes at a time, in order, so that the next one overwrites what a copy
  // wrote past its value. Unrolled: the loop's own steps were a third of the copies'.
  // The shape's counts are read once: the stores below could otherwise be taken to change them.
  const u16* const from = shape.copy_from.data();
  const u16* const to = shape.copy_to.data();
  const u32 count = shape.count;
  const u32 text_count = shape.text_count;
  const u32 rotation_count = shape.rotation_count;
  const auto copy = [&](u32 i) { std::memcpy(out + to[i], in + from[i], 16); };
  u32 done = 0;
  for (; done + 4 <= count; done += 4) {
    copy(done);
    copy(done + 1);
    copy(done + 2);
    copy(done + 3);
  }
  switch (count - done) {
    case 3:
      copy(done);
      copy(done + 1);
      copy(done + 2);
      break;
    case 2:
      copy(done);
      copy(done + 1);
      break;
    case 1:
      copy(done);
      break;
    default:
      break;
  }
  // A text's bytes were checked with the fixed ones (ASCII: no high bit set); its length byte is
  // the shape's.
  for (u32 i = 0; i < text_count; ++i) out[shape.texts[i] & 0xffff] = shape.text_lengths[i];
  bool unit = true;
  for (u32 i = 0; i < rotation_count; ++i) {
    const u32 rotation = shape.rotations[i];
    unit &= binary_reader::is_unit_at(in + (rotation >> 16));
    // Where a rotation keeps its components in the file's order the copy above has put them.
    if constexpr (!binary_reader::kQuatInFileOrder) {
      binary_reader::put_quat(out + (rotation & 0xffff), load<glm::vec4>(in + (rotation >> 16)));
    }
  }
  if (differs || !unit) return nullptr;
  position_ += checked;
  return out + shape.values;
}

// Flattened: where the node store and the records' arena are in the same unit (the unity build),
// taking the node's slot and handing it its records are inlined too: as calls they took a sixth
// of a leaf's instructions. One call reads a run of leaves, so a list of them pays for no call
// per leaf.
[[gnu::flatten]] u32 BinaryReader::read_leaves_like_last(Visitor& visitor, VisitorChildList& children, u32 count) {
  using binary_reader::load;
  const NodeShape& shape = node_shape_;
  const u32 fields = shape.count;
  if (fields == 0) return 0;
  const usize records = shape.bytes;
  const u8* const bytes = data_.data();
  const usize size = data_.size();
  u32 read = 0;
  for (; read < count; ++read) {
    const usize start = position_;
    // Name length, up to 15 bytes of name, field count, the records, child count, and the bytes
    // the records' reads may pass their end by.
    if (size - start < 4 + 16 + 4 + records + 4 + binary_reader::kQuickRecordBytes) break;
    // As for any node (see read_node_at): the lines a few leaves on are asked for now.
    if (size - start > 2 * binary_reader::kPrefetchAhead) {
      const u8* const ahead = bytes + start + binary_reader::kPrefetchAhead;
      for (usize line = 0; line < 4; ++line) __builtin_prefetch(ahead + 64 * line);
    }
    const u32 name_length = load<u32>(bytes + start);
    if (name_length > 15) break;
    const auto name_mask = binary_reader::byte_masks(name_length);
    const u8* const name = bytes + start + 4;
    const u64 name_bytes = (load<u64>(name) & name_mask[0]) | (load<u64>(name + 8) & name_mask[1]);
    if ((name_bytes & 0x8080808080808080ull) != 0 || load<u32>(name + name_length) != fields ||
        load<u32>(name + name_length + 4 + records) != 0) {
      break;
    }
    if (visitor.nodes_.size() >= std::numeric_limits<u32>::max()) break;
    u8* const record = packed_fields_.room(
        PackedFieldArena::kRecordHeadBytes + 3 + usize{fields} * PackedFieldArena::kMaxFieldBytes,
        size - start + PackedFieldArena::kRecordHeadBytes + 3);
    if (record == nullptr) break;
    position_ = start + 4 + name_length + 4;
    u8* const end = pack_like_last(record);
    if (end == nullptr) {
      position_ = start;
      break;
    }
    position_ += 4;
    const VisitorNodeHandle leaf{static_cast<u32>(visitor.nodes_.size()), 1};
    VisitorNode& node = visitor.nodes_.emplace_back();
    // The node is new, so its name is set whole: no call, nothing to free.
    node.name = VisitorName(std::string_view(reinterpret_cast<const char*>(name), name_length));
    packed_fields_.lend(node.fields, record, end, shape.heads.data(), fields, true);
    children.push_back(leaf);
  }
  return read;
}

void BinaryReader::keep_node_shape(usize start, usize end, const u32* heads, u32 count) {
  using binary_reader::QuickTag;
  NodeShape& shape = node_shape_;
  shape.count = 0;
  const usize bytes = end - start;
  if (count > kShapeFields || bytes + 32 > kNodeShapeBytes) return;
  std::fill_n(shape.mask.begin(), (bytes + 31) / 32 * 32, u8{0});
  const auto fix = [&](usize from, usize to) {
    std::fill(shape.mask.begin() + from, shape.mask.begin() + to, u8{0xff});
  };
  usize at = 0;
  usize out = 0;
  shape.text_count = 0;
  shape.rotation_count = 0;
  for (u32 i = 0; i < count; ++i) {
    const FieldShape& field = shapes_[i];
    const usize value = at + 4 + field.name_length + 1;
    fix(at, value);
    switch (field.how) {
      case QuickTag::InPlace:
      case QuickTag::Bool: {
        const usize size = field.how == QuickTag::Bool ? 1 : field.size;
        shape.copy_from[i] = static_cast<u16>(value);
        shape.copy_to[i] = static_cast<u16>(out);
        out += size;
        at = value + size;
        break;
      }
      case QuickTag::Quaternion:
        if (shape.rotation_count == kNodeShapeChecks) return;
        shape.copy_from[i] = static_cast<u16>(value);
        shape.copy_to[i] = static_cast<u16>(out);
        shape.rotations[shape.rotation_count++] = static_cast<u32>(value << 16 | out);
        out += 16;
        at = value + 16;
        break;
      default:  // a text: its length is fixed by the shape, its bytes are the value
        if (shape.text_count == kNodeShapeChecks) return;
        fix(value, value + 4);
        // Its bytes are checked with the fixed ones: each must have the high bit clear (ASCII).
        std::fill_n(shape.mask.begin() + value + 4, field.text_length, u8{0x80});
        shape.copy_from[i] = static_cast<u16>(value + 4);
        shape.copy_to[i] = static_cast<u16>(out + 1);
        shape.texts[shape.text_count] = static_cast<u32>(value << 16 | out);
        shape.text_lengths[shape.text_count++] = field.text_length;
        out += 1 + field.text_length;
        at = value + 4 + field.text_length;
        break;
    }
  }
  if (at != bytes) return;
  const u8* const records = data_.data() + start;
  for (usize i = 0; i < bytes; ++i) shape.fixed[i] = records[i] & shape.mask[i];
  for (u32 i = 0; i < shape.text_count; ++i) {
    std::fill_n(shape.fixed.begin() + (shape.texts[i] >> 16) + 4, shape.text_lengths[i], u8{0});
  }
  std::copy_n(heads, count, shape.heads.begin());
  shape.bytes = static_cast<u32>(bytes);
  shape.values = static_cast<u32>(out);
  shape.count = count;
}

bool BinaryReader::pack_fields(FieldList& fields, u32 count) {
  using binary_reader::kQuickOfTag;
  using binary_reader::load;
  using binary_reader::QuickTag;
  const u8* const bytes = data_.data();
  const usize size = data_.size();
  // Each packed field's word and value take fewer bytes than its record in the file.
  const usize bound =
      PackedFieldArena::kRecordHeadBytes + 3 + std::min(usize{count} * PackedFieldArena::kMaxFieldBytes, size - position_);
  u8* const record = packed_fields_.room(bound, size - position_ + PackedFieldArena::kRecordHeadBytes + 3);
  if (record == nullptr) return false;
  if (count == node_shape_.count) {
    if (u8* const end = pack_like_last(record)) {
      packed_fields_.lend(fields, record, end, node_shape_.heads.data(), count, true);
      return true;
    }
  }
  // The shapes change below: the node's whole shape is known again once it is packed.
  node_shape_.count = 0;
  u8* out = record + PackedFieldArena::kRecordHeadBytes;
  // The fields' words, kept apart from the values: the arena stores them once for nodes alike.
  u32 heads[binary_reader::kMaxPackedFields];
  usize at = position_;
  const auto name_word = [&](usize name_at, u32 length) {
    return length == 0 ? u64{0} : load<u64>(bytes + name_at) & (~u64{0} >> (64 - 8 * length));
  };
  using binary_reader::put_quat;
  const auto unit = binary_reader::is_unit;
  for (u32 i = 0; i < count; ++i) {
    if (size - at < binary_reader::kQuickRecordBytes) return false;
    // A record shaped as the one at this place in the node before: where its value stands and
    // where the next record starts follow from the shape alone.
    if (i < kShapeFields) {
      const FieldShape& shape = shapes_[i];
      const usize value_at = at + 4 + shape.name_length + 1;
      if (shape.how != QuickTag::Full && load<u32>(bytes + at) == shape.name_length &&
          bytes[value_at - 1] == shape.tag && name_word(at + 4, shape.name_length) == shape.word) {
        const u8* const value = bytes + value_at;
        if (shape.how == QuickTag::InPlace) {
          heads[i] = shape.head;
          std::memcpy(out, value, 16);
          out += shape.size;
          at = value_at + shape.size;
          continue;
        }
        if (shape.how == QuickTag::Bool) {
          heads[i] = shape.head;
          out[0] = *value != 0 ? 1 : 0;
          out += 1;
          at = value_at + 1;
          continue;
        }
        if (shape.how == QuickTag::Quaternion && unit(load<glm::vec4>(value))) {
          heads[i] = shape.head;
          put_quat(out, load<glm::vec4>(value));
          out += 16;
          at = value_at + 16;
          continue;
        }
        if (shape.how == QuickTag::Text && load<u32>(value) == shape.text_length &&
            binary_reader::is_valid_text(
                std::string_view(reinterpret_cast<const char*>(value + 4), shape.text_length))) {
          heads[i] = shape.head;
          out[0] = shape.text_length;
          std::memcpy(out + 1, value + 4, 16);
          out += 1 + shape.text_length;
          at = value_at + 4 + shape.text_length;
          continue;
        }
      }
    }
    const u32 name_length = load<u32>(bytes + at);
    if (name_length > 8) return false;
    const usize value_at = at + 4 + name_length + 1;
    const u8 tag = bytes[value_at - 1];
    const QuickTag quick = kQuickOfTag[tag];
    FieldName name;
    if (quick.how == QuickTag::Full || !take_short_name(name, bytes + at + 4, name_length)) return false;
    const u32 head = name.id() << 8 | quick.type;
    heads[i] = head;
    const u8* const value = bytes + value_at;
    u8 text_length = 0;
    switch (quick.how) {
      case QuickTag::InPlace:
        std::memcpy(out, value, 16);
        out += quick.size;
        at = value_at + quick.size;
        break;
      case QuickTag::Bool:
        out[0] = *value != 0 ? 1 : 0;
        out += 1;
        at = value_at + 1;
        break;
      case QuickTag::Quaternion: {
        if (!unit(load<glm::vec4>(value))) return false;
        put_quat(out, load<glm::vec4>(value));
        out += 16;
        at = value_at + 16;
        break;
      }
      case QuickTag::Text: {
        const u32 length = load<u32>(value);
        if (length > 16 ||
            !binary_reader::is_valid_text(std::string_view(reinterpret_cast<const char*>(value + 4), length))) {
          return false;
        }
        text_length = static_cast<u8>(length);
        out[0] = text_length;
        std::memcpy(out + 1, value + 4, 16);
        out += 1 + length;
        at = value_at + 4 + length;
        break;
      }
      case QuickTag::Full:
        return false;
    }
    if (i < kShapeFields) {
      shapes_[i] = FieldShape{name_word(value_at - 1 - name_length, name_length), name_length, head, tag,
                              static_cast<u8>(quick.how), quick.size, text_length};
    }
  }
  keep_node_shape(position_, at, heads, count);
  position_ = at;
  packed_fields_.lend(fields, record, out, heads, count, false);
  return true;
}

std::expected<void, VisitError> BinaryReader::read_fields_into(FieldList& fields, u32 count) {
  using binary_reader::kQuickOfTag;
  using binary_reader::load;
  const u8* const bytes = data_.data();
  const usize size = data_.size();
  bool any_full = false;
  // The fields are made in the room the list has; past it (a count above what the bytes left
  // could hold was given less) the list grows as the fields turn up, as it would field by field.
  for (u32 left = count; left != 0;) {
    if (fields.size() == fields.capacity()) fields.reserve(std::max<usize>(4, fields.capacity() * 2));
    const auto in_room = static_cast<u32>(std::min<usize>(left, fields.capacity() - fields.size()));
    Field* const room = fields.room_for(in_room);
    left -= in_room;
    // Kept in a register: the fields' stores could otherwise be taken to change it.
    usize at = position_;
    for (u32 i = 0; i < in_room; ++i) {
      Field* const field = ::new (static_cast<void*>(room + i)) Field();
      // The quick path: a short ASCII name and a value kept in place, with bytes to spare, all read
      // with the bounds checked once for the record. Anything else (and every fault) is the full
      // reader's, from the record's start.
      if (size - at >= binary_reader::kQuickRecordBytes) [[likely]] {
        const u32 name_length = load<u32>(bytes + at);
        if (name_length <= 8) {
          const usize value_at = at + 4 + name_length + 1;
          const binary_reader::QuickTag quick = kQuickOfTag[bytes[value_at - 1]];
          if (quick.how != binary_reader::QuickTag::Full &&
              take_short_name(field->name, bytes + at + 4, name_length)) {
            const u8* const value = bytes + value_at;
            const auto type = static_cast<FieldType>(quick.type);
            switch (quick.how) {
              case binary_reader::QuickTag::InPlace:
                field->kind.assign_in_place_bytes(type, value, quick.size);
                at = value_at + quick.size;
                continue;
              case binary_reader::QuickTag::Bool:
                field->kind.emplace<bool>(*value != 0);
                at = value_at + 1;
                continue;
              case binary_reader::QuickTag::Quaternion: {
                const std::string_view name(reinterpret_cast<const char*>(bytes + at + 4), name_length);
                field->kind.emplace<glm::quat>(
                    visitor_normalize::unit_quaternion_inline(load<glm::vec4>(value), name));
                at = value_at + sizeof(glm::vec4);
                continue;
              }
              case binary_reader::QuickTag::Text: {
                const u32 text_length = load<u32>(value);
                const std::string_view text(reinterpret_cast<const char*>(value + 4), text_length);
                if (text_length <= 16 && binary_reader::is_valid_text(text)) {
                  field->kind.assign_short_text(value + 4, text_length);
                  at = value_at + 4 + text_length;
                  continue;
                }
                break;
              }
              case binary_reader::QuickTag::Full:
                break;
            }
          }
        }
      }
      position_ = at;
      if (auto r = read_field_into(*field); !r) {
        fields.add_made(i + 1, true);
        return r;
      }
      any_full = true;
      at = position_;
    }
    position_ = at;
    fields.add_made(in_room, any_full);
  }
  // Only the full reader keeps values on the heap.
  if (any_full) fields.settle();
  return {};
}

std::expected<void, VisitError> BinaryReader::read_field_into(Field& field) {
  using binary_reader::end_of_input;
  using binary_reader::load;
  // On any shortfall the reader stands at the end, as a byte-wise reader would.
  const auto short_of_input = [&]() {
    position_ = data_.size();
    return std::unexpected(end_of_input());
  };
  const usize size = data_.size();
  const u8* const bytes = data_.data();
  // Name length, name, tag.
  if (size - position_ < 4) return short_of_input();
  const u32 name_length = load<u32>(bytes + position_);
  position_ += 4;
  if (name_length > size - position_) return short_of_input();
  const usize name_at = position_;
  const std::string_view name(reinterpret_cast<const char*>(bytes + name_at), name_length);
  position_ += name_length;
  if (position_ == size) return short_of_input();
  const u8 tag = bytes[position_++];
  // A short ASCII name (nearly every one) is checked and taken with one word's load.
  if (size - name_at < 8 || !field.name.assign_ascii_word(bytes + name_at, name_length)) {
    if (!binary_reader::is_valid_text(name)) return std::unexpected(VisitError::invalid_name());
    if (!field.name.try_assign(name)) {
      return std::unexpected(VisitError::io("the file holds too many distinct field names"));
    }
  }
  const auto type = field_type_of_binary_tag(tag);
  if (!type) return std::unexpected(VisitError::unknown_field_type(tag));

  // A value of kind V read whole.
  const auto component = [&]<class V>(std::type_identity<V>) -> std::expected<void, VisitError> {
    if (size - position_ < sizeof(V)) return short_of_input();
    field.kind.emplace<V>(load<V>(bytes + position_));
    position_ += sizeof(V);
    return {};
  };
  // A u32 count, then that many bytes.
  const auto counted = [&](std::span<const u8>& out) -> bool {
    if (size - position_ < 4) return false;
    const u32 count = load<u32>(bytes + position_);
    if (count > size - position_ - 4) return false;
    out = data_.subspan(position_ + 4, count);
    position_ += 4 + static_cast<usize>(count);
    return true;
  };

  switch (*type) {
    case FieldType::Bool: {
      if (position_ == size) return short_of_input();
      field.kind.emplace<bool>(bytes[position_++] != 0);
      return {};
    }
    case FieldType::U8: return component(std::type_identity<u8>{});
    case FieldType::I8: return component(std::type_identity<i8>{});
    case FieldType::U16: return component(std::type_identity<u16>{});
    case FieldType::I16: return component(std::type_identity<i16>{});
    case FieldType::U32: return component(std::type_identity<u32>{});
    case FieldType::I32: return component(std::type_identity<i32>{});
    case FieldType::U64: return component(std::type_identity<u64>{});
    case FieldType::I64: return component(std::type_identity<i64>{});
    case FieldType::F32: return component(std::type_identity<f32>{});
    case FieldType::F64: return component(std::type_identity<f64>{});
    case FieldType::UnitQuaternion: {
      if (size - position_ < sizeof(glm::vec4)) return short_of_input();
      field.kind.emplace<glm::quat>(visitor_normalize::unit_quaternion_inline(load<glm::vec4>(bytes + position_), name));
      position_ += sizeof(glm::vec4);
      return {};
    }
    case FieldType::Matrix4: return component(std::type_identity<glm::mat4>{});
    case FieldType::Matrix3: return component(std::type_identity<glm::mat3>{});
    case FieldType::Matrix2: return component(std::type_identity<glm::mat2>{});
    case FieldType::BinaryBlob: {
      std::span<const u8> blob;
      if (!counted(blob)) return short_of_input();
      field.kind.emplace<std::vector<u8>>(blob.begin(), blob.end());
      return {};
    }
    case FieldType::Uuid: {
      if (size - position_ < sizeof(Uuid::Bytes)) return short_of_input();
      field.kind.emplace<Uuid>(load<Uuid::Bytes>(bytes + position_));
      position_ += sizeof(Uuid::Bytes);
      return {};
    }
    case FieldType::UnitComplex: {
      if (size - position_ < sizeof(glm::vec2)) return short_of_input();
      field.kind.emplace<UnitComplex>(visitor_normalize::unit_complex(load<glm::vec2>(bytes + position_), name));
      position_ += sizeof(glm::vec2);
      return {};
    }
    case FieldType::PodArray: {
      // Type id, element size, a 64-bit byte count, the bytes.
      if (size - position_ < 1 + 4 + 8) return short_of_input();
      const u8 type_id = bytes[position_];
      const u32 element_size = load<u32>(bytes + position_ + 1);
      const u64 count = load<u64>(bytes + position_ + 5);
      position_ += 13;
      if (count > size - position_) return short_of_input();
      const auto* first = bytes + position_;
      position_ += static_cast<usize>(count);
      field.kind.emplace<PodArray>(PodArray{type_id, element_size, std::vector<u8>(first, first + count)});
      return {};
    }
    case FieldType::String: {
      std::span<const u8> raw;
      if (!counted(raw)) return short_of_input();
      const std::string_view text(reinterpret_cast<const char*>(raw.data()), raw.size());
      if (!binary_reader::is_valid_text(text)) return std::unexpected(VisitError::invalid_name());
      field.kind.emplace_text(text);
      return {};
    }
#define TORVU_VECTOR_CASES(Name, T)                                                         \
  case FieldType::Vector2##Name: return component(std::type_identity<FieldVec<2, T>>{}); \
  case FieldType::Vector3##Name: return component(std::type_identity<FieldVec<3, T>>{}); \
  case FieldType::Vector4##Name: return component(std::type_identity<FieldVec<4, T>>{});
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
  return std::unexpected(VisitError::unknown_field_type(tag));
}

bool BinaryReader::lend_child_room(VisitorChildList& children, usize count) {
  void* const room = packed_fields_.lend_bytes(count * sizeof(VisitorNodeHandle), data_.size() - position_);
  if (room == nullptr) return false;
  children.data_ = static_cast<VisitorNodeHandle*>(room);
  children.capacity_ = static_cast<u32>(count) | VisitorChildList::kLent;
  return true;
}

std::expected<VisitorNodeHandle, VisitError> BinaryReader::read_node(Visitor& visitor) {
  child_room_left_ = (data_.size() - position_) / binary_reader::kMinNodeRecordBytes;
  if (data_.size() >= kLargeObjectTreeFileBytes) field_storage_.expect_many();
  return read_node_at(visitor, 1);
}

std::expected<VisitorNodeHandle, VisitError> BinaryReader::read_node_at(Visitor& visitor, usize depth) {
  using binary_reader::kMinFieldRecordBytes;
  using binary_reader::kMinNodeRecordBytes;
  using binary_reader::reservable;
  if (depth > kMaxObjectTreeDepth) [[unlikely]] return std::unexpected(binary_reader::too_deep());
  // On any shortfall the reader stands at the end, as a byte-wise reader would.
  const auto short_of_input = [&]() {
    position_ = data_.size();
    return std::unexpected(binary_reader::end_of_input());
  };
  const u8* const bytes = data_.data();
  const usize size = data_.size();
  // The bytes a few nodes on are asked for now: each record's start depends on the one before,
  // so the reads would otherwise wait for memory one line at a time.
  if (size - position_ > 2 * binary_reader::kPrefetchAhead) {
    for (usize line = 0; line < 4; ++line) {
      __builtin_prefetch(bytes + position_ + binary_reader::kPrefetchAhead + 64 * line);
    }
  }
  // Name length, name, field count.
  if (size - position_ < 4) return short_of_input();
  const u32 name_length = binary_reader::load<u32>(bytes + position_);
  position_ += 4;
  if (name_length > size - position_) return short_of_input();
  const std::string_view name(reinterpret_cast<const char*>(bytes + position_), name_length);
  position_ += name_length;
  if (!binary_reader::is_valid_text(name)) return std::unexpected(VisitError::invalid_name());
  // The name is made in place: a temporary name's bytes, stored in pieces, would be read back
  // whole before the stores are done.
  VisitorNode node;
  node.name.assign(name);

  // Counts are trusted for reservations only as far as the bytes left could hold that many
  // records, so a crafted count cannot make the reader allocate what the file does not hold.
  if (size - position_ < 4) return short_of_input();
  const u32 field_count = binary_reader::load<u32>(bytes + position_);
  position_ += 4;
  if (field_count == 0 || field_count > binary_reader::kMaxPackedFields || !pack_fields(node.fields, field_count)) {
    field_storage_.reserve(node.fields, reservable(field_count, size - position_, kMinFieldRecordBytes));
    if (auto r = read_fields_into(node.fields, field_count); !r) return std::unexpected(std::move(r).error());
  }

  if (size - position_ < 4) return short_of_input();
  const u32 child_count = binary_reader::load<u32>(bytes + position_);
  position_ += 4;
  if (child_count != 0) {
    const usize room = std::min({usize{child_count}, (size - position_) / kMinNodeRecordBytes, child_room_left_});
    if (room < binary_reader::kLentChildren || !lend_child_room(node.children, room)) node.children.reserve(room);
    child_room_left_ -= room;
  }
  for (u32 i = 0; i < child_count; ++i) {
    if (depth < kMaxObjectTreeDepth) {
      i += read_leaves_like_last(visitor, node.children, child_count - i);
      if (i == child_count) break;
    }
    auto child = read_node_at(visitor, depth + 1);
    if (!child) return std::unexpected(std::move(child).error());
    node.children.push_back(*child);
  }

  // Most nodes are leaves: they have no children to link.
  const bool leaf = node.children.empty();
  const VisitorNodeHandle handle = visitor.spawn_node(std::move(node));
  if (leaf) return handle;
  // The lookups inlined (in one unit with the node store): a list of leaves links one per leaf.
  // The children were spawned by this read, so their handles need no check.
  const auto link = [&]() __attribute__((flatten)) {
    const VisitorChildList& children = visitor.nodes_[handle.index].children;
    for (const VisitorNodeHandle child : children) visitor.nodes_[child.index].parent = handle;
  };
  link();
  return handle;
}

}  // namespace torvu
