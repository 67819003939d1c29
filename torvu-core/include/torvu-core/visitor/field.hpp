#pragma once

// One named, typed value of a visitor node and the closed set of kinds such values have.
// Heavier than visitor.hpp (full GLM types): included by code that builds or inspects trees.
//
// Loaded trees hold millions of fields, so a field is kept small (24 bytes): values of up to 16
// bytes and texts of up to 16 bytes live in place, larger ones (matrices, wide vectors, byte
// lists, long texts) in one allocation of their own; a field's name is a number in a table of
// names shared by the process (node names of up to 15 bytes live in place).
#include <bit>
#include <cstring>
#include <iosfwd>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat2x2.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "torvu-core/types.hpp"
#include "torvu-core/uuid.hpp"

namespace torvu {

// The kinds in declaration order; the number is the kind's ordinal.
enum class FieldType : u8 {
  Bool, U8, I8, U16, I16, U32, I32, U64, I64, F32, F64,
  UnitQuaternion, Matrix4, BinaryBlob, Matrix3, Uuid, UnitComplex, PodArray, Matrix2,
  Vector2F32, Vector3F32, Vector4F32,
  Vector2F64, Vector3F64, Vector4F64,
  Vector2U8, Vector3U8, Vector4U8,
  Vector2I8, Vector3I8, Vector4I8,
  Vector2U16, Vector3U16, Vector4U16,
  Vector2I16, Vector3I16, Vector4I16,
  Vector2U32, Vector3U32, Vector4U32,
  Vector2I32, Vector3I32, Vector4I32,
  Vector2U64, Vector3U64, Vector4U64,
  Vector2I64, Vector3I64, Vector4I64,
  String,
};
inline constexpr usize kFieldTypeCount = 50;

// "Vector3F32", "Bool", ...
std::string_view field_type_name(FieldType type);

// A unit complex number: a rotation in the plane.
struct UnitComplex {
  f32 re = 1.0f;
  f32 im = 0.0f;
  friend bool operator==(const UnitComplex&, const UnitComplex&) = default;
};

// A typed array of plain numbers: element type code, bytes per element, the elements' storage.
struct PodArray {
  u8 type_id = 0;
  u32 element_size = 0;
  std::vector<u8> bytes;
  friend bool operator==(const PodArray&, const PodArray&) = default;
};

template <glm::length_t N, class T>
using FieldVec = glm::vec<N, T, glm::defaultp>;

// The C++ type of each kind, in ordinal order. `BinaryBlob` is std::vector<u8>, `String`
// std::string (read back as a std::string_view: short texts are stored in place).
using FieldTypes = std::tuple<
    bool, u8, i8, u16, i16, u32, i32, u64, i64, f32, f64,
    glm::quat, glm::mat4, std::vector<u8>, glm::mat3, Uuid, UnitComplex, PodArray, glm::mat2,
    FieldVec<2, f32>, FieldVec<3, f32>, FieldVec<4, f32>,
    FieldVec<2, f64>, FieldVec<3, f64>, FieldVec<4, f64>,
    FieldVec<2, u8>, FieldVec<3, u8>, FieldVec<4, u8>,
    FieldVec<2, i8>, FieldVec<3, i8>, FieldVec<4, i8>,
    FieldVec<2, u16>, FieldVec<3, u16>, FieldVec<4, u16>,
    FieldVec<2, i16>, FieldVec<3, i16>, FieldVec<4, i16>,
    FieldVec<2, u32>, FieldVec<3, u32>, FieldVec<4, u32>,
    FieldVec<2, i32>, FieldVec<3, i32>, FieldVec<4, i32>,
    FieldVec<2, u64>, FieldVec<3, u64>, FieldVec<4, u64>,
    FieldVec<2, i64>, FieldVec<3, i64>, FieldVec<4, i64>,
    std::string>;
static_assert(std::tuple_size_v<FieldTypes> == kFieldTypeCount);

template <usize I>
using FieldAlternative = std::tuple_element_t<I, FieldTypes>;

namespace field_detail {

template <class T, class... Ts>
consteval usize index_of(std::type_identity<std::tuple<Ts...>>) {
  constexpr bool same[] = {std::is_same_v<T, Ts>...};
  for (usize i = 0; i < sizeof...(Ts); ++i) {
    if (same[i]) return i;
  }
  return sizeof...(Ts);
}

}  // namespace field_detail

// Whether T is the type of one kind, and which.
template <class T>
inline constexpr bool kIsFieldAlternative =
    field_detail::index_of<T>(std::type_identity<FieldTypes>{}) < kFieldTypeCount;
template <class T>
  requires kIsFieldAlternative<T>
inline constexpr FieldType kFieldTypeOf =
    static_cast<FieldType>(field_detail::index_of<T>(std::type_identity<FieldTypes>{}));

namespace field_detail {

// Copies up to 16 bytes without a call: short names and texts are copied by the million.
inline void copy_short(void* to, const void* from, usize count) {
  auto* out = static_cast<unsigned char*>(to);
  const auto* in = static_cast<const unsigned char*>(from);
  if (count >= 8) {
    u64 head, tail;
    std::memcpy(&head, in, 8);
    std::memcpy(&tail, in + count - 8, 8);
    std::memcpy(out, &head, 8);
    std::memcpy(out + count - 8, &tail, 8);
  } else if (count >= 4) {
    u32 head, tail;
    std::memcpy(&head, in, 4);
    std::memcpy(&tail, in + count - 4, 4);
    std::memcpy(out, &head, 4);
    std::memcpy(out + count - 4, &tail, 4);
  } else if (count > 0) {
    out[0] = in[0];
    out[count / 2] = in[count / 2];
    out[count - 1] = in[count - 1];
  }
}

}  // namespace field_detail

namespace field_detail {

// What a name class with `data()` and `size()` gives as text.
template <class Name>
class NameText {
 public:
  std::string_view view() const {
    const auto& name = static_cast<const Name&>(*this);
    return {name.data(), name.size()};
  }
  operator std::string_view() const { return view(); }
  std::string str() const { return std::string(view()); }

  friend bool operator==(const Name& a, std::string_view b) { return a.view() == b; }
  friend auto operator<=>(const Name& a, std::string_view b) { return a.view() <=> b; }
};

}  // namespace field_detail

// The name of a node. Names of up to 15 bytes (nearly all) are kept in place.
class VisitorName : public field_detail::NameText<VisitorName> {
 public:
  VisitorName() noexcept { clear_inline(); }
  VisitorName(std::string_view text) { init(text); }
  VisitorName(const std::string& text) { init(text); }
  VisitorName(const char* text) { init(std::string_view(text)); }
  VisitorName(const VisitorName& other) { init(other.view()); }
  VisitorName(VisitorName&& other) noexcept {
    std::memcpy(static_cast<void*>(this), &other, sizeof(VisitorName));
    other.clear_inline();
  }
  VisitorName& operator=(const VisitorName& other) {
    if (this != &other) assign(other.view());
    return *this;
  }
  VisitorName& operator=(VisitorName&& other) noexcept {
    if (this != &other) {
      release();
      std::memcpy(static_cast<void*>(this), &other, sizeof(VisitorName));
      other.clear_inline();
    }
    return *this;
  }
  ~VisitorName() { release(); }

  void assign(std::string_view text) {
    if (!is_heap() && text.size() <= kInlineCapacity && !overlaps(text)) {
      init(text);
      return;
    }
    // `text` may lie inside this name's own storage.
    VisitorName copy(text);
    *this = std::move(copy);
  }

  const char* data() const { return is_heap() ? heap_.data : inline_; }
  usize size() const { return is_heap() ? static_cast<usize>(heap_.size & ~kHeapFlag) : inline_size(); }
  bool empty() const { return size() == 0; }
  // Whether the bytes are kept on the heap (destroying the name frees them).
  bool owns_heap() const { return is_heap(); }
  friend std::ostream& operator<<(std::ostream& out, const VisitorName& name);

 private:
  static constexpr usize kInlineCapacity = 15;
  // In the size word of a name kept on the heap; its last byte is the one that tells the forms
  // apart, and no name is long enough to reach that bit.
  static constexpr u64 kHeapFlag = u64{1} << 63;

  bool overlaps(std::string_view text) const {
    return text.data() < inline_ + sizeof(inline_) && inline_ < text.data() + text.size();
  }
  bool is_heap() const { return (static_cast<u8>(inline_[kInlineCapacity]) & 0x80) != 0; }
  usize inline_size() const { return static_cast<u8>(inline_[kInlineCapacity]); }
  void clear_inline() { std::memset(inline_, 0, sizeof(inline_)); }
  void init(std::string_view text) {
    if (text.size() <= kInlineCapacity) {
      clear_inline();
      field_detail::copy_short(inline_, text.data(), text.size());
      inline_[kInlineCapacity] = static_cast<char>(text.size());
    } else {
      init_heap(text);
    }
  }
  void init_heap(std::string_view text);
  void release() {
    if (is_heap()) release_heap();
  }
  void release_heap();

  struct Heap {
    char* data;
    u64 size;
  };
  union {
    char inline_[kInlineCapacity + 1];
    Heap heap_;
  };
};
static_assert(sizeof(VisitorName) == 16);

namespace field_detail {

// The process's field names, each kept once and never freed: a loaded tree repeats a few names
// millions of times, and a field holds the number of its name. Number 0 is the empty name.
struct FieldNameEntry {
  const char* data;
  usize size;
};
inline constexpr usize kFieldNameChunkBits = 12;
inline constexpr usize kFieldNameChunkEntries = usize{1} << kFieldNameChunkBits;
inline constexpr usize kFieldNameChunks = usize{1} << 12;
extern FieldNameEntry* field_name_chunks[kFieldNameChunks];

inline const FieldNameEntry& field_name_entry(u32 id) {
  return field_name_chunks[id >> kFieldNameChunkBits][id & (kFieldNameChunkEntries - 1)];
}
// The number of `text`, entered when new; false when the table is full (2^24 names), which
// only a crafted file reaches.
bool try_intern_field_name(std::string_view text, u32& id);
// The same for a name of up to 8 bytes not ending in a zero byte, given as a word: its bytes in
// the low bytes, zero-padded (so the word is not zero).
bool try_intern_field_name_word(u64 word, u32& id);

}  // namespace field_detail

// The name of a field: its number in the process's table of field names (see above), so that
// a field takes 24 bytes; copies share the number.
class FieldName : public field_detail::NameText<FieldName> {
 public:
  FieldName() noexcept = default;
  FieldName(std::string_view text) { assign(text); }
  FieldName(const std::string& text) { assign(text); }
  FieldName(const char* text) { assign(std::string_view(text)); }
  FieldName(const FieldName& other) noexcept = default;
  FieldName(FieldName&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  FieldName& operator=(const FieldName& other) noexcept = default;
  FieldName& operator=(FieldName&& other) noexcept {
    const u32 id = std::exchange(other.id_, 0);
    id_ = id;
    return *this;
  }
  ~FieldName() = default;

  // Stops the program when the table of names is full (readers use `try_assign`).
  void assign(std::string_view text);
  // False, leaving the name unchanged, when the table of names is full.
  bool try_assign(std::string_view text) { return field_detail::try_intern_field_name(text, id_); }
  // The name of the `count` bytes at `at` when they are ASCII, at most 8 and not ending in a zero
  // byte, taken with one load of a word: `at` must have 8 bytes to read whatever `count` is.
  // Otherwise false, and the name is unchanged (the caller checks the text and assigns it).
  bool assign_ascii_word(const void* at, usize count) {
    if (count > 8 || count == 0) {
      if (count != 0) return false;
      id_ = 0;
      return true;
    }
    u64 word;
    std::memcpy(&word, at, sizeof word);
    word &= ~u64{0} >> (64 - 8 * count);
    if ((word & 0x8080808080808080ull) != 0 || (word >> (8 * count - 8)) == 0) return false;
    return field_detail::try_intern_field_name_word(word, id_);
  }

  // For readers: the name of number `id`, one the table handed out.
  static FieldName from_id(u32 id) noexcept {
    FieldName name;
    name.id_ = id;
    return name;
  }

  std::string_view view() const {
    const field_detail::FieldNameEntry& entry = field_detail::field_name_entry(id_);
    return {entry.data, entry.size};
  }
  operator std::string_view() const { return view(); }
  const char* data() const { return field_detail::field_name_entry(id_).data; }
  usize size() const { return field_detail::field_name_entry(id_).size; }
  bool empty() const { return id_ == 0; }
  // Names are the table's: destroying one frees nothing.
  bool owns_heap() const { return false; }
  // Equal names have equal numbers.
  u32 id() const { return id_; }
  friend std::ostream& operator<<(std::ostream& out, const FieldName& name);

 private:
  u32 id_ = 0;
};
static_assert(sizeof(FieldName) == 4);

// A value with its kind.
class FieldKind {
 public:
  // Bool(false).
  FieldKind() noexcept { storage_.heap = nullptr; }
  // A value of one of the kinds' types (exactly), or a text.
  template <class T>
    requires(kIsFieldAlternative<std::remove_cvref_t<T>> && !std::is_same_v<std::remove_cvref_t<T>, std::string>)
  FieldKind(T&& value) {
    construct<std::remove_cvref_t<T>>(std::forward<T>(value));
  }
  FieldKind(std::string_view text) { set_text(text); }
  FieldKind(const std::string& text) { set_text(text); }
  FieldKind(std::string&& text) { set_text(std::move(text)); }
  FieldKind(const char* text) { set_text(std::string_view(text)); }
  template <class T, class... Args>
    requires kIsFieldAlternative<T>
  explicit FieldKind(std::in_place_type_t<T>, Args&&... args) {
    if constexpr (std::is_same_v<T, std::string>) {
      set_text(std::string(std::forward<Args>(args)...));
    } else {
      construct<T>(std::forward<Args>(args)...);
    }
  }
  template <usize I, class... Args>
  explicit FieldKind(std::in_place_index_t<I>, Args&&... args)
      : FieldKind(std::in_place_type<FieldAlternative<I>>, std::forward<Args>(args)...) {}

  FieldKind(const FieldKind& other) {
    if (other.heap_) {
      copy_heap_from(other);
    } else {
      std::memcpy(static_cast<void*>(this), &other, kDataBytes);
    }
  }
  FieldKind(FieldKind&& other) noexcept {
    std::memcpy(static_cast<void*>(this), &other, kDataBytes);
    other.reset_bool();
  }
  FieldKind& operator=(const FieldKind& other) {
    if (this != &other) *this = FieldKind(other);
    return *this;
  }
  FieldKind& operator=(FieldKind&& other) noexcept {
    if (this != &other) {
      release();
      std::memcpy(static_cast<void*>(this), &other, kDataBytes);
      other.reset_bool();
    }
    return *this;
  }
  ~FieldKind() { release(); }

  FieldType type() const { return type_; }
  // Whether the value is kept on the heap (destroying the kind frees it).
  bool owns_heap() const { return heap_; }

  // Replaces the value with a T made of `args` (texts: `emplace_text`).
  template <class T, class... Args>
    requires(kIsFieldAlternative<T> && !std::is_same_v<T, std::string>)
  void emplace(Args&&... args) {
    release();
    construct<T>(std::forward<Args>(args)...);
  }
  void emplace_text(std::string_view text) {
    if (heap_ && type_ == FieldType::String) {
      static_cast<std::string*>(storage_.heap)->assign(text);  // `text` may be this text
      if (text.size() > kInPlaceBytes) return;
      std::string owned = std::move(*static_cast<std::string*>(storage_.heap));
      release();
      set_text(owned);
      return;
    }
    release();
    set_text(text);
  }

  // For readers: a value of `type`, a kind whose value is `count` (at most 16) bytes kept in
  // place as they are (numbers, small vectors), taken from `from`, which must have 16 bytes to
  // read. The rest of the storage is zeroed. The kind must hold nothing on the heap.
  void assign_in_place_bytes(FieldType type, const void* from, usize count) {
    u64 low, high;
    std::memcpy(&low, from, 8);
    std::memcpy(&high, static_cast<const unsigned char*>(from) + 8, 8);
    const u64 ones = ~u64{0};
    low &= count >= 8 ? ones : ones >> 1 >> (63 - 8 * count);
    high &= count >= 16 ? ones : count <= 8 ? 0 : ones >> (128 - 8 * count);
    std::memcpy(storage_.bytes, &low, 8);
    std::memcpy(storage_.bytes + 8, &high, 8);
    type_ = type;
  }

  // For readers: a String of the `count` (at most 16) bytes at `from`, which must have 16 bytes to
  // read, kept in place. The kind must hold nothing on the heap.
  void assign_short_text(const void* from, usize count) {
    assign_in_place_bytes(FieldType::String, from, count);
    text_size_ = static_cast<u8>(count);
  }

  // The value when it is of kind T, else null. Texts are read with `text()`.
  template <class T>
  const T* get_if() const {
    static_assert(kIsFieldAlternative<T>, "not the type of a field kind");
    static_assert(!std::is_same_v<T, std::string>, "texts may be stored in place: read them with text()");
    if (type_ != kFieldTypeOf<T>) return nullptr;
    if constexpr (kStoredInPlace<T>) {
      return std::launder(reinterpret_cast<const T*>(storage_.bytes));
    } else {
      return static_cast<const T*>(storage_.heap);
    }
  }
  template <class T>
  T* get_if() {
    return const_cast<T*>(std::as_const(*this).get_if<T>());
  }
  // The text of a String, else nothing.
  std::optional<std::string_view> text() const {
    if (type_ != FieldType::String) return std::nullopt;
    return text_view();
  }

  // Calls `f` with the value: `const T&` of the kind's type, a std::string_view for a String.
  template <class F>
  decltype(auto) visit(F&& f) const {
    return dispatch(std::forward<F>(f), std::make_index_sequence<kFieldTypeCount>{});
  }

  // Same kind and equal values (NaN equals nothing, as with ==).
  friend bool operator==(const FieldKind& a, const FieldKind& b);

  // The kind's name and its value in parentheses: F32(1.5), U32(7), Vector2F32([[1.0, 2.0]]),
  // String("a\nb"), PodArray(PodArray { type_id: 0, element_size: 1, bytes: [1] }).
  std::string debug() const;

 private:
  static constexpr usize kInPlaceBytes = 16;
  template <class T>
  static constexpr bool kStoredInPlace =
      sizeof(T) <= kInPlaceBytes && alignof(T) <= 8 && std::is_trivially_copyable_v<T>;

  template <class T, class... Args>
  void construct(Args&&... args) {
    type_ = kFieldTypeOf<T>;
    if constexpr (kStoredInPlace<T>) {
      ::new (static_cast<void*>(storage_.bytes)) T(std::forward<Args>(args)...);
    } else {
      storage_.heap = new T(std::forward<Args>(args)...);
      heap_ = true;
    }
  }
  void set_text(std::string_view text) {
    type_ = FieldType::String;
    if (text.size() <= kInPlaceBytes) {
      field_detail::copy_short(storage_.bytes, text.data(), text.size());
      text_size_ = static_cast<u8>(text.size());
    } else {
      storage_.heap = new std::string(text);
      heap_ = true;
    }
  }
  void set_text(std::string&& text) {
    if (text.size() <= kInPlaceBytes) {
      set_text(std::string_view(text));
    } else {
      type_ = FieldType::String;
      storage_.heap = new std::string(std::move(text));
      heap_ = true;
    }
  }
  std::string_view text_view() const {
    if (heap_) return *static_cast<const std::string*>(storage_.heap);
    return {reinterpret_cast<const char*>(storage_.bytes), text_size_};
  }
  void reset_bool() {
    storage_.heap = nullptr;
    storage_.bytes[8] = 0;
    type_ = FieldType::Bool;
    text_size_ = 0;
    heap_ = false;
  }
  void release() {
    if (heap_) release_heap();
  }
  void release_heap();
  void copy_heap_from(const FieldKind& other);

  template <usize I>
  decltype(auto) alternative() const {
    using T = FieldAlternative<I>;
    if constexpr (std::is_same_v<T, std::string>) {
      return text_view();
    } else if constexpr (kStoredInPlace<T>) {
      return *std::launder(reinterpret_cast<const T*>(storage_.bytes));
    } else {
      return *static_cast<const T*>(storage_.heap);
    }
  }
  template <class F, usize... I>
  decltype(auto) dispatch(F&& f, std::index_sequence<I...>) const {
    using R = decltype(f(alternative<0>()));
    using Call = R (*)(F&, const FieldKind&);
    static constexpr Call kCalls[] = {[](F& g, const FieldKind& kind) -> R { return g(kind.alternative<I>()); }...};
    return kCalls[static_cast<usize>(type_)](f, *this);
  }

  union Storage {
    alignas(8) unsigned char bytes[kInPlaceBytes];
    void* heap;
  };
  Storage storage_;
  FieldType type_ = FieldType::Bool;
  u8 text_size_ = 0;  // of a String kept in place
  bool heap_ = false;  // whether `storage_.heap` owns the value
  // What a kind's bytes are: a field keeps its name in the rest of the object, so whole-object
  // copies stop here.
  static constexpr usize kDataBytes = kInPlaceBytes + 3;
};
static_assert(sizeof(FieldKind) == 24);

struct Field {
  // The kind first: the name takes the tail of its storage, which the kind never writes.
  [[no_unique_address]] FieldKind kind;
  FieldName name;

  Field() = default;
  Field(FieldName field_name, FieldKind field_kind) : kind(std::move(field_kind)), name(std::move(field_name)) {}

  // Whether destroying the field frees anything.
  bool owns_heap() const { return name.owns_heap() || kind.owns_heap(); }
};
static_assert(sizeof(Field) == 24);

}  // namespace torvu
