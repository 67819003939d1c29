// The matrix family's reflectors over isize, usize, f32, f64.
#include "glm_family.hpp"

namespace torvu {

TORVU_REFLECT_MATRIX_FAMILY(, isize)
TORVU_REFLECT_MATRIX_FAMILY(, usize)
TORVU_REFLECT_MATRIX_FAMILY(, f32)
TORVU_REFLECT_MATRIX_FAMILY(, f64)
TORVU_GLM_TABLE_HOMES(isize)
TORVU_GLM_TABLE_HOMES(usize)
TORVU_GLM_TABLE_HOMES(f32)
TORVU_GLM_TABLE_HOMES(f64)

namespace reflect_detail::glm_family {
void add_in_place_c(std::vector<InPlaceEntry>& out) {
  add_in_place_family<isize>(out);
  add_in_place_family<usize>(out);
  add_in_place_family<f32>(out);
  add_in_place_family<f64>(out);
}
}  // namespace reflect_detail::glm_family

}  // namespace torvu
