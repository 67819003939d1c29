// The typed parts of the collection editors and list definitions for shapes, points, paths and texts.
#include "inspector/editors/collection/instantiate.hpp"

namespace torvu {

TORVU_COLLECTION_EDITOR_INSTANTIATE(Primitive)
TORVU_COLLECTION_EDITOR_INSTANTIATE(GradientPoint)
TORVU_COLLECTION_EDITOR_INSTANTIATE(std::filesystem::path)
TORVU_COLLECTION_EDITOR_INSTANTIATE(ImmutableString)
TORVU_COLLECTION_EDITOR_INSTANTIATE(std::string)

}  // namespace torvu
