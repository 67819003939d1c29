// The typed parts of the collection editors and list definitions for the six matrix types.
#include "inspector/editors/collection/instantiate.hpp"

namespace torvu {

TORVU_COLLECTION_EDITOR_INSTANTIATE(glm::dmat4)
TORVU_COLLECTION_EDITOR_INSTANTIATE(glm::dmat3)
TORVU_COLLECTION_EDITOR_INSTANTIATE(glm::dmat2)
TORVU_COLLECTION_EDITOR_INSTANTIATE(glm::mat4)
TORVU_COLLECTION_EDITOR_INSTANTIATE(glm::mat3)
TORVU_COLLECTION_EDITOR_INSTANTIATE(glm::mat2)

}  // namespace torvu
