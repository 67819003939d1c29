// The matrix family's reflectors over i32, u32, i64, u64.
#include "glm_family.hpp"

namespace torvu {

TORVU_REFLECT_MATRIX_FAMILY(, i32)
TORVU_REFLECT_MATRIX_FAMILY(, u32)
TORVU_REFLECT_MATRIX_FAMILY(, i64)
TORVU_REFLECT_MATRIX_FAMILY(, u64)
TORVU_GLM_TABLE_HOMES(i32)
TORVU_GLM_TABLE_HOMES(u32)
TORVU_GLM_TABLE_HOMES(i64)
TORVU_GLM_TABLE_HOMES(u64)

namespace reflect_detail::glm_family {
void add_in_place_b(std::vector<InPlaceEntry>& out) {
  add_in_place_family<i32>(out);
  add_in_place_family<u32>(out);
  add_in_place_family<i64>(out);
  add_in_place_family<u64>(out);
}
}  // namespace reflect_detail::glm_family

}  // namespace torvu
