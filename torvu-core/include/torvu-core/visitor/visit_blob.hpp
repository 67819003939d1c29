#pragma once

// Whole lists of plain values saved as one field: `BinaryBlob` as raw bytes, `PodVecView` as a
// typed array that also records the element type and size.
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

namespace visit_blob_detail {
// Writing stores `bytes`; reading replaces `out` with the stored bytes, which must be a whole
// number of `element_size` elements.
VisitResult visit_blob(std::string_view name, std::span<const u8> bytes, std::vector<u8>& out,
                       usize element_size, Visitor& visitor);
// The same for a typed array of `type_id` elements of `element_size` bytes; reading refuses
// another element type, another element size and a partial element.
VisitResult visit_pod(std::string_view name, u8 type_id, u32 element_size, std::span<const u8> bytes,
                      std::vector<u8>& out, Visitor& visitor);

template <class T>
std::span<const u8> storage_of(const std::vector<T>& list) {
  return {reinterpret_cast<const u8*>(list.data()), list.size() * sizeof(T)};
}

template <class T>
void assign_storage(std::vector<T>& list, const std::vector<u8>& bytes) {
  list.clear();
  list.resize(bytes.size() / sizeof(T));
  if (!list.empty()) std::memcpy(static_cast<void*>(list.data()), bytes.data(), list.size() * sizeof(T));
}
}  // namespace visit_blob_detail

// The list's storage as one BinaryBlob field: element count times sizeof(T) bytes, each element
// as it lies in memory. T must be a plain value without pointers.
template <class T>
  requires std::is_trivially_copyable_v<T> && std::is_default_constructible_v<T>
class BinaryBlob {
 public:
  explicit BinaryBlob(std::vector<T>& list) : list_(&list) {}

  VisitResult visit(std::string_view name, Visitor& visitor) {
    std::vector<u8> bytes;
    TORVU_VISIT_TRY(visit_blob_detail::visit_blob(name, visit_blob_detail::storage_of(*list_), bytes,
                                                  sizeof(T), visitor));
    if (visitor.is_reading()) visit_blob_detail::assign_storage(*list_, bytes);
    return {};
  }

 private:
  std::vector<T>* list_;
};

// Element type codes of a PodArray field.
template <class T>
inline constexpr u8 kPodTypeCode = 0xFF;
template <> inline constexpr u8 kPodTypeCode<u8> = 0;
template <> inline constexpr u8 kPodTypeCode<i8> = 1;
template <> inline constexpr u8 kPodTypeCode<u16> = 2;
template <> inline constexpr u8 kPodTypeCode<i16> = 3;
template <> inline constexpr u8 kPodTypeCode<u32> = 4;
template <> inline constexpr u8 kPodTypeCode<i32> = 5;
template <> inline constexpr u8 kPodTypeCode<u64> = 6;
template <> inline constexpr u8 kPodTypeCode<i64> = 7;
template <> inline constexpr u8 kPodTypeCode<f32> = 8;
template <> inline constexpr u8 kPodTypeCode<f64> = 9;

// "u8", "i16", ...; "Invalid Type" for a code without a type.
std::string_view pod_type_name(u8 type_id);

// The list as one PodArray field tagged with T's code and size.
template <class T>
  requires(kPodTypeCode<T> != 0xFF)
class PodVecView {
 public:
  explicit PodVecView(std::vector<T>& list) : list_(&list) {}

  VisitResult visit(std::string_view name, Visitor& visitor) {
    std::vector<u8> bytes;
    TORVU_VISIT_TRY(visit_blob_detail::visit_pod(name, kPodTypeCode<T>, sizeof(T),
                                                 visit_blob_detail::storage_of(*list_), bytes, visitor));
    if (visitor.is_reading()) visit_blob_detail::assign_storage(*list_, bytes);
    return {};
  }

 private:
  std::vector<T>* list_;
};

}  // namespace torvu
