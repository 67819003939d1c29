// The matrix family's reflectors over i8, u8, i16, u16.
#include "glm_family.hpp"

namespace torvu {

TORVU_REFLECT_MATRIX_FAMILY(, i8)
TORVU_REFLECT_MATRIX_FAMILY(, u8)
TORVU_REFLECT_MATRIX_FAMILY(, i16)
TORVU_REFLECT_MATRIX_FAMILY(, u16)
TORVU_GLM_TABLE_HOMES(i8)
TORVU_GLM_TABLE_HOMES(u8)
TORVU_GLM_TABLE_HOMES(i16)
TORVU_GLM_TABLE_HOMES(u16)

namespace reflect_detail::glm_family {
void add_in_place_a(std::vector<InPlaceEntry>& out) {
  add_in_place_family<i8>(out);
  add_in_place_family<u8>(out);
  add_in_place_family<i16>(out);
  add_in_place_family<u16>(out);
}
}  // namespace reflect_detail::glm_family

}  // namespace torvu
