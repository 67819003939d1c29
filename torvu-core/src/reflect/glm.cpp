// The unit quaternions' reflectors, the derived-type lists and the matrix family's layout checks
// (its reflectors are instantiated in glm_family_*.cpp).
//
// How the aliasing stays defined: "data" views a GLM vector or matrix as its MatrixStorage and
// "0" views a storage as its column array, without a copy. All three are standard-layout values
// of R * C scalars of one type T, column after column, with no padding (checked below). Whole
// values are only ever read or written with memcpy, which may copy any object's bytes, and single
// scalars only through lvalues of T itself (the column array's elements), so every access the
// compiler sees has the scalar's own type.
#include "glm_family.hpp"
#include "in_place.hpp"

namespace torvu {
namespace reflect_detail {

using namespace glm_family;

namespace {

template <class T, glm::length_t L>
void check_vector_layout() {
  using G = glm::vec<L, T, glm::defaultp>;
  using S = math::MatrixStorage<T, static_cast<usize>(L), 1>;
  static_assert(std::is_standard_layout_v<S> && std::is_trivially_copyable_v<S>);
  static_assert(std::is_trivially_copyable_v<G>);
  static_assert(sizeof(G) == sizeof(S) && alignof(G) == alignof(S) && sizeof(S) == sizeof(T) * L);
  static_assert(offsetof(S, columns) == 0);
}

template <class T, glm::length_t L>
void check_matrix_layout() {
  using G = glm::mat<L, L, T, glm::defaultp>;
  using S = math::MatrixStorage<T, static_cast<usize>(L), static_cast<usize>(L)>;
  static_assert(std::is_standard_layout_v<S> && std::is_trivially_copyable_v<S>);
  static_assert(std::is_trivially_copyable_v<G>);
  static_assert(sizeof(G) == sizeof(S) && alignof(G) == alignof(S) && sizeof(S) == sizeof(T) * L * L);
  static_assert(sizeof(typename G::col_type) == sizeof(std::array<T, static_cast<usize>(L)>));
}

template <class T>
void check_layouts() {
  check_vector_layout<T, 2>();
  check_vector_layout<T, 3>();
  check_vector_layout<T, 4>();
  check_matrix_layout<T, 2>();
  check_matrix_layout<T, 3>();
  check_matrix_layout<T, 4>();
}

[[maybe_unused]] void check_all_layouts() {
#define TORVU_CHECK_LAYOUT(T) check_layouts<T>();
  TORVU_REFLECT_MATRIX_SCALARS(TORVU_CHECK_LAYOUT)
#undef TORVU_CHECK_LAYOUT
}

}  // namespace

namespace glm_family {

ReflectBox boxed_copy(const void* value, const FamilyShape& shape) {
  void* copy = shape.allocate();
  std::memcpy(copy, value, shape.size);
  return ReflectBox(copy, shape.self);
}

void family_fmt(const void* value, const FamilyShape& shape, std::string& out, bool alternate) {
  const auto* scalars = static_cast<const unsigned char*>(value);
  std::vector<std::string> columns;
  columns.reserve(shape.columns);
  std::vector<std::string> items(shape.rows);
  for (usize c = 0; c < shape.columns; ++c) {
    for (usize r = 0; r < shape.rows; ++r) {
      items[r].clear();
      shape.scalar_text(scalars + (c * shape.rows + r) * shape.scalar_size, items[r]);
    }
    columns.push_back(debug_text::list_text(items, alternate));
  }
  out += debug_text::list_text(columns, alternate);
}

namespace {

template <usize N>
void swap_piece(unsigned char* a, unsigned char* b) {
  unsigned char held[N];
  std::memcpy(held, a, N);
  std::memcpy(a, b, N);
  std::memcpy(b, held, N);
}

// Swaps two separate runs of `size` bytes in pieces of fixed sizes, so the copies stay inline:
// three calls to memcpy were half the time of a replacement.
void swap_bytes(unsigned char* a, unsigned char* b, usize size) {
  for (; size >= 16; size -= 16, a += 16, b += 16) swap_piece<16>(a, b);
  if (size >= 8) swap_piece<8>(a, b), size -= 8, a += 8, b += 8;
  if (size >= 4) swap_piece<4>(a, b), size -= 4, a += 4, b += 4;
  if (size >= 2) swap_piece<2>(a, b), size -= 2, a += 2, b += 2;
  if (size >= 1) swap_piece<1>(a, b);
}

}  // namespace

SetResult replace_whole(void* target, ReflectBox&& given, TypeId type, usize size) {
  if (given.type_id() != type) return std::unexpected(std::move(given));
  swap_bytes(static_cast<unsigned char*>(target), static_cast<unsigned char*>(given.get_mut().data()), size);
  return std::move(given);
}

namespace {

// The refusals build an error text and a variant: apart, so that the success path below keeps a
// small frame (with them inline it saved six registers and 264 bytes of stack on every call).
[[gnu::noinline]] void refuse_set_field(bool name_matches, std::string_view name, ReflectBox&& given,
                                        FunctionRef<void(SetFieldResult)> f, const FamilyShape& shape) {
  if (!name_matches) {
    return f(
        std::unexpected(FieldSetError{FieldSetError::MissingField{std::string(name), std::move(given)}}));
  }
  f(std::unexpected(FieldSetError{FieldSetError::WrongValueType{shape.field->own_type_name, std::move(given)}}));
}

}  // namespace

// By name: the one field (exact bytes). The field is the value's own bytes under the field's type,
// so its replacement is the same swap, checked against the field's type; the box goes straight
// into the answer.
void family_set_field(void* value, std::string_view name, ReflectBox&& given,
                      FunctionRef<void(SetFieldResult)> f, const FamilyShape& shape) {
  // "data" or "0": compared in place, cheaper than a call to memcmp for one to four bytes.
  const std::string_view field_name = shape.ref_descriptor->name;
  bool same = name.size() == field_name.size();
  for (usize i = 0; same && i < name.size(); ++i) same = name[i] == field_name[i];
  if (!same || given.type_id() != shape.field->type_id) {
    return refuse_set_field(same, name, std::move(given), f, shape);
  }
  swap_bytes(static_cast<unsigned char*>(value), static_cast<unsigned char*>(given.get_mut().data()),
             shape.size);
  f(std::move(given));
}

void family_fields_ref(const void* value, FieldsRefCallback f, const FamilyShape& shape) {
  const FieldRef entry{shape.ref_descriptor, FieldValueRef(value, shape.field)};
  f(std::span<const FieldRef>(&entry, 1));
}

void family_fields_mut(void* value, FieldsMutCallback f, const FamilyShape& shape) {
  FieldMut entry{shape.mut_descriptor, FieldValueMut(value, shape.field)};
  f(std::span<FieldMut>(&entry, 1));
}

}  // namespace glm_family

std::span<const TypeId> matrix_derived_types() {
  static const std::vector<TypeId> list;  // function-local static: built once, under a guard
  return list;
}
std::span<const TypeId> storage_derived_types() {
  static const std::vector<TypeId> list;
  return list;
}
std::span<const TypeId> quaternion_derived_types() {
  static const std::vector<TypeId> list;
  return list;
}

// ---- Parts in place ------------------------------------------------------------------------

const std::vector<InPlaceEntry>& in_place_entries() {
  static const std::vector<InPlaceEntry> entries = [] {
    std::vector<InPlaceEntry> out;
    glm_family::add_in_place_a(out);
    glm_family::add_in_place_b(out);
    glm_family::add_in_place_c(out);
    return out;
  }();
  return entries;
}

// A short scan: paths are compiled once, and read many times.
const InPlaceParts* in_place_parts(const ReflectVTable& table) {
  for (const InPlaceEntry& entry : in_place_entries()) {
    if (entry.table == &table) return &entry.parts;
  }
  return nullptr;
}

// ---- Unit quaternions ----------------------------------------------------------------------

template <class T>
void QuaternionReflector<T>::fmt(const Q& value, std::string& out, bool alternate) {
  const std::string items[4] = {glm_scalar_text(value.x), glm_scalar_text(value.y), glm_scalar_text(value.z),
                                glm_scalar_text(value.w)};
  out += debug_text::list_text(items, alternate);
}

template <class T>
std::optional<ReflectBox> QuaternionReflector<T>::try_clone_box(const Q& value) {
  return ReflectBox(copy_to_heap(value), &reflect_vtable<Q>);
}

template <class T>
std::span<const TypeId> QuaternionReflector<T>::query_derived_types(const Q&) {
  return quaternion_derived_types();
}

template <class T>
SetResult QuaternionReflector<T>::set(Q& value, ReflectBox given) {
  return replace_whole(&value, std::move(given), TypeId::of<Q>(), sizeof(Q));
}

template <class T>
void QuaternionReflector<T>::set_field(Q&, std::string_view name, ReflectBox given,
                                       FunctionRef<void(SetFieldResult)> f) {
  f(std::unexpected(FieldSetError{FieldSetError::MissingField{std::string(name), std::move(given)}}));
}

template <class T>
void QuaternionReflector<T>::field(const Q&, std::string_view,
                                   FunctionRef<void(std::optional<ReflectRef>)> f) {
  f(std::nullopt);
}

template <class T>
void QuaternionReflector<T>::field_mut(Q&, std::string_view, FunctionRef<void(std::optional<ReflectMut>)> f) {
  f(std::nullopt);
}

}  // namespace reflect_detail

template struct reflect_detail::QuaternionReflector<f32>;
template struct reflect_detail::QuaternionReflector<f64>;
TORVU_REFLECT_TABLE_HOME(UnitQuaternion<f32>)
TORVU_REFLECT_TABLE_HOME(UnitQuaternion<f64>)

}  // namespace torvu
